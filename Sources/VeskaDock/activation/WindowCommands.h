#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Accessibility.h"
#include "Platform/Task.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "ZavoRovu/rules/WindowTargetMatcher.h"

namespace platform {
class WindowServer;
}

namespace veskadock {

// The commands on one window known from the window list: finding its element, raising
// it (restoring it first) and closing, minimizing or toggling full screen. Main thread.
namespace WindowCommands {

inline constexpr double applicationTimeout = 0.1;
inline constexpr double windowTimeout = 0.02;
inline constexpr double lookupBudget = 0.25;
inline constexpr double minimizeTimeout = 1.2;
// How long a close or a full-screen toggle is given to show.
inline constexpr double confirmTimeout = 0.5;
inline constexpr double confirmInterval = 0.05;

// An Accessibility error as a result; once the window was restored, any failure is that
// it was restored and not raised.
WindowActionResult mapped(platform::ax::Error error, bool restored = false);

// The window as the window server reports it now; none for window 0, a window of another
// process, or one without bounds.
std::optional<zavorovu::WindowActionTarget> currentTarget(const FrontWindowServices& services,
                                                          const WindowInfo& window);

// The element of the window with that number among the process's windows (the window
// system names its windows by number); none for number 0 or past the lookup's bounds.
std::optional<platform::ax::Element> boundWindow(const FrontWindowServices& services, std::int32_t pid,
                                                 std::uint32_t number);

// The element of the window: by its number first, then by title and frame among at most
// 128 windows within 0.25 s.
std::optional<platform::ax::Element> axWindow(const FrontWindowServices& services, const WindowInfo& window,
                                              bool allowMinimizedTitleFallback);

platform::Task<WindowActionResult> raise(const FrontWindowServices& services, WindowInfo window);
// "close", "minimize" or "fullscreen".
platform::Task<WindowActionResult> control(const FrontWindowServices& services, WindowInfo window, std::string command);

}  // namespace WindowCommands

}  // namespace veskadock
