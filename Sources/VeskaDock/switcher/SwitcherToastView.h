#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>

#include "VeskaDock/switcher/SwitcherToast.h"

namespace platform {
class Appearance;
class Displays;
}  // namespace platform

namespace veskadock {

// The toast's window: a glass capsule with a check mark, the message cut in the middle
// beyond 460 pt, and Undo when there is one; it never takes the focus.
class SwitcherToastWindow final : public SwitcherToastSurface {
public:
    static constexpr double maximumWidth = 460;
    static constexpr double fade = 0.2;
    static constexpr double rise = 8;

    SwitcherToastWindow(const platform::Displays& displays, platform::Appearance& appearance);
    ~SwitcherToastWindow() override;

    void show(const std::string& message, std::function<void()> undo, const zavorovu::Rect& frame) override;
    void hide() override;

    // The toast as drawn in a window of `size` points.
    static QImage render(const std::string& message, bool undo, bool dark, QSize size);

private:
    class Window;

    const platform::Displays& displays_;
    platform::Appearance& appearance_;
    std::unique_ptr<Window> window_;
};

}  // namespace veskadock
