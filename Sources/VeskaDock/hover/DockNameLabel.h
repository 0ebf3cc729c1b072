#pragma once

#include <cstdint>
#include <memory>

#include "VeskaDock/hover/DockNameMeasure.h"
#include "VeskaDock/hover/DockNameSurface.h"

namespace platform {
class Appearance;
class Displays;
}  // namespace platform

namespace veskadock {

// The name label's window: a top-level of its own that the window manager does not
// manage, that never takes the focus and lets every click through to what is below
// it. Translucent where a compositor blends windows, else cut to the bubble (and off
// screen while fully transparent). On X11 it names its Dock's window in WM_TRANSIENT_FOR.
// Main thread.
class DockNameLabel final : public DockNameWindow {
public:
    DockNameLabel(platform::Displays& displays, platform::Appearance& appearance);
    ~DockNameLabel() override;

    zavorovu::Rect frame() const override { return frame_; }
    void setFrame(const zavorovu::Rect& frame) override;
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override;
    bool isVisible() const override { return orderedIn_; }
    void orderFront() override;
    void orderOut() override;
    void setBubble(const DockNameBubble& bubble, const zavorovu::Rect& local) override;
    void setParent(const PanelWindow* parent) override;
    const PanelWindow* parent() const override { return parent_; }

    // The X window, once made; 0 before and off X11.
    std::uint32_t nativeWindow() const;

    // The text layout of the label's fonts (14 pt name, 12 pt detail).
    static DockNameMeasure::Text text();

private:
    class View;
    void updateMapping();
    void writeParent();
    void requestBlur();

    platform::Displays& displays_;
    platform::Appearance& appearance_;
    std::unique_ptr<View> view_;
    zavorovu::Rect frame_{};
    double alpha_ = 1;
    bool orderedIn_ = false;
    bool composited_ = false;
    const PanelWindow* parent_ = nullptr;
    std::uint32_t parentWindow_ = 0;
};

}  // namespace veskadock
