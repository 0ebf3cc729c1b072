#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Bringing an application's ordinary windows onto the display of the clicked Dock, each
// into its usable area with a small cascade, then activating the application. Main thread.
namespace WindowGather {

inline constexpr double cascadeStep = 26;
inline constexpr int cascadeSteps = 6;

// A standard window that is not minimized (an unreadable minimized state counts as not).
bool isRegular(platform::Accessibility& accessibility, const platform::ax::Element& window);

// The area the window that follows `moved` earlier ones is put in: the usable area, its
// left edge moved right and its top edge down by 26 pt per window moved (at most 6), while
// three times that stays below the area's width and height.
zavorovu::Rect cascaded(const zavorovu::Rect& visible, int moved);

platform::Task<WindowActionResult> gather(const FrontWindowServices& services,
                                          platform::RunningApplicationPtr application,
                                          std::optional<std::string> displayID);

// Whether one of the process's windows lies mostly on a display other than that one.
bool hasWindowsElsewhere(const FrontWindowServices& services, const std::vector<WindowInfo>& windows, std::int32_t pid,
                         const std::optional<std::string>& displayID);

}  // namespace WindowGather

}  // namespace veskadock
