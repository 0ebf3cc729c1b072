#pragma once

#include <string>
#include <vector>

namespace veskadock {

// The child process the window switcher leaves behind while it holds the desktop's
// window-cycling keys: it waits for its parent to end, however it ends, so that those
// keys are given back even after a crash. On this desktop the switcher takes nothing
// from the system, so there is nothing to give back once the parent is gone.
namespace SwitcherWatchdog {

inline constexpr int usageStatus = 64;

// `arguments` are those after "--switcher-watchdog": the parent's process id first.
// Returns 0 once the parent has ended, `usageStatus` when there is no process id.
int run(const std::vector<std::string>& arguments);

}  // namespace SwitcherWatchdog

}  // namespace veskadock
