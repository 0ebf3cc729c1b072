#pragma once

#include <memory>

#include "VeskaDock/hover/WindowPreviewController.h"

namespace platform {
class Appearance;
class Displays;
}  // namespace platform

namespace veskadock {

// The preview strip's window: a top-level the window manager does not manage, that
// takes clicks on its pictures but never the focus. Main thread.
class WindowPreviewPanel final : public WindowPreviewSurface {
public:
    WindowPreviewPanel(platform::Displays& displays, platform::Appearance& appearance);
    ~WindowPreviewPanel() override;

    void show(const std::vector<WindowPreview>& previews, const WindowPreviewStrip::Layout& layout,
              const zavorovu::Rect& frame) override;
    void setHovered(std::optional<std::uint32_t> id) override;
    void hide() override;
    bool shown() const override;

    // The height of a title's line (11 pt system font).
    static double titleLine();

private:
    class View;
    platform::Displays& displays_;
    platform::Appearance& appearance_;
    std::unique_ptr<View> view_;
};

}  // namespace veskadock
