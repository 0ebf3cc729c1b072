#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QProcess>

#include "Platform/linux/XcbConnection.h"
#include "ZavoRovu/rules/Rect.h"

// What the tests see of the X server, as a user would: the screen as the compositor
// painted it, and the windows a process shows.
namespace platform::test {

// The whole root window, at its size now (a display plugged or unplugged changes it);
// null when the server gives no picture.
inline QImage grabRoot(x11::XcbConnection& connection) {
    auto geometry =
        connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), connection.root()).sequence);
    if (!geometry) return {};
    auto reply = connection.reply<xcb_get_image_reply_t>(
        xcb_get_image(connection.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(), 0, 0, geometry->width,
                      geometry->height, ~0u)
            .sequence,
        10);
    if (!reply || reply->depth != 24) return {};
    return QImage(xcb_get_image_data(reply.get()), geometry->width, geometry->height, QImage::Format_RGB32).copy();
}

// The root's children and theirs: a client's window is one of them, inside the window
// manager's frame or not.
inline std::vector<xcb_window_t> windowsAndFrames(x11::XcbConnection& connection) {
    auto children = [&](xcb_window_t parent) {
        std::vector<xcb_window_t> list;
        auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), parent).sequence);
        if (!tree) return list;
        const xcb_window_t* windows = xcb_query_tree_children(tree.get());
        list.assign(windows, windows + xcb_query_tree_children_length(tree.get()));
        return list;
    };
    std::vector<xcb_window_t> found;
    for (const xcb_window_t top : children(connection.root())) {
        found.push_back(top);
        for (const xcb_window_t inner : children(top)) found.push_back(inner);
    }
    return found;
}

struct ProcessWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    zavorovu::Rect root;  // root coordinates
};

// Where a window shows on the root, when it is viewable and more than a sliver of 2 pixels.
inline std::optional<ProcessWindow> viewableWindow(x11::XcbConnection& connection, xcb_window_t window) {
    auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(connection.raw(), window).sequence);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), window).sequence);
    auto translated = connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
    if (!geometry || !translated || geometry->width < 2 || geometry->height < 2) return std::nullopt;
    return ProcessWindow{
        window,
        {double(translated->dst_x), double(translated->dst_y), double(geometry->width), double(geometry->height)}};
}

// The viewable windows of a process (by `_NET_WM_PID`), found below the root and below
// the window manager's frames; slivers under 2 pixels are left out.
inline std::vector<ProcessWindow> viewableWindowsOf(x11::XcbConnection& connection, std::int64_t pid) {
    const xcb_atom_t pidAtom = connection.atom("_NET_WM_PID");
    std::vector<ProcessWindow> found;
    for (const xcb_window_t window : windowsAndFrames(connection)) {
        auto owner = connection.property(window, pidAtom, XCB_ATOM_CARDINAL);
        const auto values = owner ? x11::XcbConnection::values32(owner.get()) : std::vector<std::uint32_t>{};
        if (values.empty() || std::int64_t(values.front()) != pid) continue;
        if (const auto shown = viewableWindow(connection, window)) found.push_back(*shown);
    }
    return found;
}

// A window's `WM_WINDOW_ROLE`; empty when it has none.
inline std::string windowRoleOf(x11::XcbConnection& connection, xcb_window_t window) {
    auto role = connection.property(window, connection.atom("WM_WINDOW_ROLE"), XCB_ATOM_STRING);
    if (!role) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(role.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(role.get())));
}

// The first viewable window that carries `role` as its `WM_WINDOW_ROLE`, of process `pid`
// when one is given, of any client of the display otherwise.
inline std::optional<ProcessWindow> viewableWindowWithRole(x11::XcbConnection& connection, const std::string& role,
                                                           std::optional<std::int64_t> pid = std::nullopt) {
    if (pid) {
        for (const ProcessWindow& window : viewableWindowsOf(connection, *pid))
            if (windowRoleOf(connection, window.window) == role) return window;
        return std::nullopt;
    }
    for (const xcb_window_t window : windowsAndFrames(connection))
        if (windowRoleOf(connection, window) == role)
            if (const auto shown = viewableWindow(connection, window)) return shown;
    return std::nullopt;
}

// The viewable windows of a process whose `_NET_WM_WINDOW_TYPE` names one of `types`
// ("_NET_WM_WINDOW_TYPE_POPUP_MENU" for the Dock's menus, for one).
inline std::vector<ProcessWindow> viewableWindowsOfType(x11::XcbConnection& connection, std::int64_t pid,
                                                        std::initializer_list<const char*> types) {
    std::vector<xcb_atom_t> wanted;
    for (const char* type : types) wanted.push_back(connection.atom(type));
    std::vector<ProcessWindow> found;
    for (const ProcessWindow& window : viewableWindowsOf(connection, pid)) {
        auto type = connection.property(window.window, connection.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
        const auto values = type ? x11::XcbConnection::values32(type.get()) : std::vector<std::uint32_t>{};
        if (std::any_of(values.begin(), values.end(), [&](std::uint32_t value) {
                return std::find(wanted.begin(), wanted.end(), value) != wanted.end();
            }))
            found.push_back(window);
    }
    return found;
}

// The names in a window's `_NET_WM_WINDOW_TYPE`, in its order.
inline std::vector<std::string> windowTypesOf(x11::XcbConnection& connection, xcb_window_t window) {
    auto type = connection.property(window, connection.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    std::vector<std::string> names;
    for (const std::uint32_t atom : type ? x11::XcbConnection::values32(type.get()) : std::vector<std::uint32_t>{})
        names.push_back(connection.atomName(atom));
    return names;
}

inline std::vector<zavorovu::Rect> framesOf(const std::vector<ProcessWindow>& windows) {
    std::vector<zavorovu::Rect> frames;
    for (const ProcessWindow& window : windows) frames.push_back(window.root);
    return frames;
}

// The key code the server's keyboard gives a keysym.
inline std::optional<xcb_keycode_t> keycodeOf(x11::XcbConnection& connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection.raw());
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto mapping = connection.reply<xcb_get_keyboard_mapping_reply_t>(
        xcb_get_keyboard_mapping(connection.raw(), setup->min_keycode, count).sequence);
    if (!mapping) return std::nullopt;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int code = 0; code < count * mapping->keysyms_per_keycode; ++code)
        if (symbols[code] == keysym)
            return static_cast<xcb_keycode_t>(setup->min_keycode + code / mapping->keysyms_per_keycode);
    return std::nullopt;
}

// Whether the keyboard is held by a client (an open bubble grabs it): keys sent before
// would go elsewhere. A grab of the test's own that succeeds is let go at once.
inline bool keyboardHeldElsewhere(x11::XcbConnection& connection) {
    auto grab = connection.reply<xcb_grab_keyboard_reply_t>(xcb_grab_keyboard(connection.raw(), 0, connection.root(),
                                                                              XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                                              XCB_GRAB_MODE_ASYNC)
                                                                .sequence);
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection.raw(), XCB_CURRENT_TIME);
        connection.sync();
        return false;
    }
    return grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Whether a press now would reach a window of the process: the server names the window
// under the pointer by its input shapes, and a Dock lets the pointer through while it
// slides in or until it has seen the pointer come over its icons.
inline bool pointerTakenBy(x11::XcbConnection& connection, std::int64_t pid) {
    auto pointer =
        connection.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection.raw(), connection.root()).sequence);
    if (!pointer || pointer->child == XCB_WINDOW_NONE) return false;
    const xcb_atom_t pidAtom = connection.atom("_NET_WM_PID");
    std::vector<xcb_window_t> candidates{pointer->child};
    if (auto tree =
            connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), pointer->child).sequence)) {
        const xcb_window_t* inner = xcb_query_tree_children(tree.get());
        candidates.insert(candidates.end(), inner, inner + xcb_query_tree_children_length(tree.get()));
    }
    for (const xcb_window_t window : candidates) {
        auto owner = connection.property(window, pidAtom, XCB_ATOM_CARDINAL);
        const auto values = owner ? x11::XcbConnection::values32(owner.get()) : std::vector<std::uint32_t>{};
        if (!values.empty() && std::int64_t(values.front()) == pid) return true;
    }
    return false;
}

// Who holds the tray's selection; none when no tray runs.
inline xcb_window_t trayOwner(x11::XcbConnection& connection) {
    auto reply = connection.reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(connection.raw(), connection.atom("_NET_SYSTEM_TRAY_S0")).sequence);
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// A small tray at the top right of the desktop, as a panel keeps one.
inline void startTrayer(QProcess& tray) {
    tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "48", "--heighttype",
                          "pixel", "--height", "32", "--SetDockType", "true"});
}

// Where a window of process `pid` sits on the root inside the windows of process `host`
// (the application's status item embedded in a tray), if one does.
inline std::optional<zavorovu::Rect> embeddedWindowOf(x11::XcbConnection& connection, std::int64_t host,
                                                      std::int64_t pid) {
    const xcb_atom_t pidAtom = connection.atom("_NET_WM_PID");
    std::vector<xcb_window_t> pending;
    for (const ProcessWindow& strip : viewableWindowsOf(connection, host)) pending.push_back(strip.window);
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        auto owner = connection.property(window, pidAtom, XCB_ATOM_CARDINAL);
        const auto pids = owner ? x11::XcbConnection::values32(owner.get()) : std::vector<std::uint32_t>{};
        if (!pids.empty() && std::int64_t(pids.front()) == pid) {
            auto geometry =
                connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), window).sequence);
            auto at = connection.reply<xcb_translate_coordinates_reply_t>(
                xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
            if (geometry && at && geometry->width > 2)
                return zavorovu::Rect{double(at->dst_x), double(at->dst_y), double(geometry->width),
                                      double(geometry->height)};
        }
        auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), window).sequence);
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    return std::nullopt;
}

}  // namespace platform::test
