#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace platform::x11 {

class XcbConnection;

// What the X server says of the window manager that runs: the name on its check window,
// and what openbox puts on the root window beside it.
struct WindowManagerCheck {
    std::string name;
    // _OB_CONFIG_FILE: the settings file openbox was started with.
    std::optional<std::string> openboxConfigFile;
    // _OPENBOX_PID.
    std::optional<long> openboxPid;
};

// None when no window manager runs under `root`: the check window the root names must
// name itself, as EWMH asks, for a manager that ended leaves its properties behind.
std::optional<WindowManagerCheck> windowManagerCheck(XcbConnection& connection, xcb_window_t root);

}  // namespace platform::x11
