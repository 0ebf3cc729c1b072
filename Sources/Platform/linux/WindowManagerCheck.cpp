/*
 * Finds the running window manager through its EWMH check window, then reads its name and
 * openbox's root properties. The check comes first, so leftover properties are not read for a
 * manager that fails it.
 */
#include "Platform/linux/WindowManagerCheck.h"

#include <vector>

#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

namespace {

std::optional<xcb_window_t> named(XcbConnection& connection, xcb_window_t window) {
    const auto reply = connection.property(window, connection.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    const std::vector<std::uint32_t> windows =
        reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    // No reply, an empty value and a window of None all count as naming no window.
    if (windows.empty() || windows.front() == XCB_WINDOW_NONE) return std::nullopt;
    return windows.front();
}

}  // namespace

std::optional<WindowManagerCheck> windowManagerCheck(XcbConnection& connection, xcb_window_t root) {
    const std::optional<xcb_window_t> check = named(connection, root);
    // An empty result differs from check as well, so a check window that no longer exists fails
    // here too.
    if (!check || named(connection, *check) != check) return std::nullopt;
    WindowManagerCheck found;
    const auto name = connection.property(*check, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
    if (name) found.name = XcbConnection::text(name.get());
    const auto file = connection.property(root, connection.atom("_OB_CONFIG_FILE"));
    // An empty property leaves the field unset instead of holding an empty path.
    if (file && xcb_get_property_value_length(file.get()) > 0)
        found.openboxConfigFile = XcbConnection::text(file.get());
    const auto pid = connection.property(root, connection.atom("_OPENBOX_PID"), XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> pids = pid ? XcbConnection::values32(pid.get()) : std::vector<std::uint32_t>{};
    if (!pids.empty()) found.openboxPid = static_cast<long>(pids.front());
    return found;
}

}  // namespace platform::x11
