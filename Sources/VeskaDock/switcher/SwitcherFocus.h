#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/Task.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "VeskaDock/switcher/SwitcherValues.h"

namespace veskadock {

// The window a switcher card stands for, as the rest of the application passes windows.
WindowInfo windowInfo(const SwitcherWindow& window);

// Makes the committed window the key window of the frontmost application, even when it
// is minimized, its application hidden, or another window is its application's front
// one: unhide, restore, raise, activate, then check the window list and the frontmost
// application, once more after a pause before giving up. The window server's private
// calls for keying a window have no X11 counterpart: raising the element and the
// activation message (_NET_ACTIVE_WINDOW from a pager) are the only road. Main thread.
class SwitcherFocus final {
public:
    // The general raise for a window that Accessibility cannot resolve.
    using Raise = std::function<platform::Task<WindowActionResult>(WindowInfo window)>;

    static constexpr double confirmDelay = 0.12;
    static constexpr double retryDelay = 0.15;
    static constexpr double restoreTimeout = 1.2;
    static constexpr double applicationTimeout = 0.08;
    static constexpr double windowTimeout = 0.04;

    SwitcherFocus(WindowActionsContext& context, platform::Workspace& workspace, platform::Accessibility& accessibility,
                  platform::WindowServer& windowServer, Raise raise);

    // The general raise of a window known from the window list, over these services.
    static Raise generalRaise(std::shared_ptr<const FrontWindowServices> services);

    platform::Task<WindowActionResult> switchTo(SwitcherWindow window);

    // The on-screen windows of layer 0 as (pid, number), front to back.
    std::vector<std::pair<std::int32_t, std::uint32_t>> frontRows() const;

private:
    std::optional<platform::ax::Element> element(std::int32_t pid, std::uint32_t number) const;
    void front(const platform::ax::Element& element, const platform::RunningApplication& application);
    bool confirmed(std::int32_t pid, std::uint32_t number) const;

    WindowActionsContext& context_;
    platform::Workspace& workspace_;
    platform::Accessibility& accessibility_;
    platform::WindowServer& windowServer_;
    Raise raise_;
};

}  // namespace veskadock
