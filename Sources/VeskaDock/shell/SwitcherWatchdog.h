#pragma once

#include <string>
#include <vector>

namespace veskadock {

// The child process the window switcher leaves behind while it holds the desktop's
// window-cycling keys: it waits for its parent to end, however it ends, so that those
// keys are given back even after a crash: with "--openbox <rc.xml>" it gives openbox's
// Alt+Tab back once the parent is gone, if the parent left it off; with "--mutter <note>"
// GNOME's window manager's keys noted there.
namespace SwitcherWatchdog {

inline constexpr int usageStatus = 64;
inline constexpr const char* openboxOption = "--openbox";
inline constexpr const char* mutterOption = "--mutter";

// `arguments` are those after "--switcher-watchdog": the parent's process id first, then
// optionally "--openbox" and the settings file, or "--mutter" and the note of the keys. Returns 0 once the parent has
// ended and nothing is left off, 1 when giving back failed, `usageStatus` for bad arguments.
int run(const std::vector<std::string>& arguments);

}  // namespace SwitcherWatchdog

}  // namespace veskadock
