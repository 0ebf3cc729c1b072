#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "Platform/WindowServer.h"
#include "Platform/linux/DesktopMembership.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::x11 {

// The EWMH atoms that decide a window's level.
struct WindowLevelAtoms {
    xcb_atom_t dockType = XCB_ATOM_NONE;
    xcb_atom_t desktopType = XCB_ATOM_NONE;
    // The other standard window types (normal, dialog, utility, ...): ordinary windows.
    std::vector<xcb_atom_t> ordinaryTypes{};
    xcb_atom_t aboveState = XCB_ATOM_NONE;
    xcb_atom_t hiddenState = XCB_ATOM_NONE;
};

// The level atoms of this connection's EWMH atoms.
WindowLevelAtoms windowLevelAtoms(const xcb_ewmh_connection_t& ewmh);

// What one read of a client window found, before it becomes a window-list entry.
struct WindowReading {
    xcb_window_t id = 0;
    // The window went between the client list and its reads.
    bool gone = false;
    std::optional<std::int32_t> pid{};
    std::optional<std::string> className{};
    std::optional<std::string> name{};
    // The client's outer rectangle in root coordinates.
    std::optional<zavorovu::Rect> clientArea{};
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    std::vector<std::uint32_t> frameExtents{};
    std::optional<std::uint32_t> opacity{};
    std::vector<xcb_atom_t> types{};
    std::vector<xcb_atom_t> states{};
    // _NET_WM_DESKTOP; desktopMembership::allDesktops for every desktop.
    std::optional<std::uint32_t> desktop{};
    bool viewable = false;
};

// The level of a window of these types (the first one known decides, as EWMH says) and
// states: the desktop window at the desktop-icon level, docks at the Dock level, windows
// kept above the others at the floating level (or their own, when higher), the rest 0.
std::int32_t windowLayer(const std::vector<xcb_atom_t>& types, const std::vector<xcb_atom_t>& states,
                         const WindowLevelAtoms& atoms);

// The client area grown by the window manager's frame; unchanged without four extents.
zavorovu::Rect grownByFrame(const zavorovu::Rect& clientArea, const std::vector<std::uint32_t>& extents);

// The window-list entries of windows read bottom to top (the order of
// _NET_CLIENT_LIST_STACKING), front to back. Windows that went are left out. On screen:
// viewable, not hidden, and on `currentDesktop` or on every desktop (any desktop when
// the window manager has none).
std::vector<WindowListEntry> windowListEntries(const std::vector<WindowReading>& bottomToTop,
                                               std::optional<std::uint32_t> currentDesktop,
                                               const WindowLevelAtoms& atoms, WindowListOptions options);

// The first entry on screen whose frame holds the point (window-server space; the
// frame's right and bottom edges are outside it).
std::optional<WindowListEntry> frontmostAt(const std::vector<WindowListEntry>& frontToBack, zavorovu::Point point);

// A Latin-1 text (the STRING type of ICCCM) as UTF-8.
std::string latin1ToUtf8(std::string_view text);

// The class name of a WM_CLASS value ("instance\0class\0"); nothing without one.
std::optional<std::string> wmClassName(std::string_view value);

// The instance and the class name of a WM_CLASS value; a value without its NULs is the
// instance alone.
std::pair<std::string, std::string> wmClassNames(std::string_view value);

// A text property that some clients end with a null byte: up to its first one.
std::string singleText(const xcb_get_property_reply_t* reply);

// UTF-8 text cut after any byte, without the bytes of a character the cut split.
std::string withoutCutCharacter(std::string text);

// A client's title: _NET_WM_NAME, else WM_NAME (Latin-1 where its type says STRING);
// none when it sets neither as text. A title cut by the read's length ends on a whole
// character.
std::optional<std::string> windowTitle(const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* wmName);

}  // namespace platform::x11
