#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Cancellable.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Displays;
class PointerInput;
class Scheduler;
}  // namespace platform

namespace veskadock {

// Where a toast is drawn; `frame` in window-server space.
class SwitcherToastSurface {
public:
    virtual ~SwitcherToastSurface() = default;
    // `undo`: the surface offers an undo button that calls it.
    virtual void show(const std::string& message, std::function<void()> undo, const zavorovu::Rect& frame) = 0;
    virtual void hide() = 0;
};

// The short message after the switcher acted on a window, at the bottom of the display
// under the pointer, with an undo when the caller has one. It hides itself after 5 s; a
// new toast starts the 5 s again. Main thread.
class SwitcherToast final {
public:
    static constexpr double duration = 5;
    static constexpr double orderOutDelay = 0.22;
    static constexpr double width = 560;
    static constexpr double height = 130;
    static constexpr double bottomGap = 52;

    SwitcherToast(platform::Scheduler& scheduler, const platform::Displays& displays,
                  const platform::PointerInput& pointer, SwitcherToastSurface& surface);
    ~SwitcherToast();
    SwitcherToast(const SwitcherToast&) = delete;
    SwitcherToast& operator=(const SwitcherToast&) = delete;

    void show(std::string message, std::function<void()> undo = {});
    void hide();

    bool visible() const { return visible_; }
    const std::string& message() const { return message_; }

private:
    platform::Scheduler& scheduler_;
    const platform::Displays& displays_;
    const platform::PointerInput& pointer_;
    SwitcherToastSurface& surface_;
    std::string message_;
    bool visible_ = false;
    bool onScreen_ = false;
    platform::Cancellable hideTimer_;
    platform::Cancellable orderOut_;
    std::shared_ptr<SwitcherToast*> self_ = std::make_shared<SwitcherToast*>(this);
};

}  // namespace veskadock
