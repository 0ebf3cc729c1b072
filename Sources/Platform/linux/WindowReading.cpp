/*
 * Turns raw window properties into window list entries and finds the window at a point.
 * windowListEntries takes readings in stacking order from the bottom and returns entries from the
 * front, the order frontmostAt relies on to stop at its first hit. Layers come from window types
 * and states through windowLayer, with the atoms that windowLevelAtoms gathers once from the EWMH
 * connection. The text functions decode property bytes, each by the rules of its property.
 */
#include "Platform/linux/WindowReading.h"

#include <algorithm>

#include "Platform/WindowLevels.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

namespace {

// None never matches, even if the list holds it, so an atom without a value cannot mark a window.
bool holds(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

}  // namespace

WindowLevelAtoms windowLevelAtoms(const xcb_ewmh_connection_t& ewmh) {
    return WindowLevelAtoms{
        .dockType = ewmh._NET_WM_WINDOW_TYPE_DOCK,
        .desktopType = ewmh._NET_WM_WINDOW_TYPE_DESKTOP,
        .ordinaryTypes = {ewmh._NET_WM_WINDOW_TYPE_NORMAL, ewmh._NET_WM_WINDOW_TYPE_DIALOG,
                          ewmh._NET_WM_WINDOW_TYPE_UTILITY, ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,
                          ewmh._NET_WM_WINDOW_TYPE_MENU, ewmh._NET_WM_WINDOW_TYPE_SPLASH,
                          ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU,
                          ewmh._NET_WM_WINDOW_TYPE_TOOLTIP, ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION,
                          ewmh._NET_WM_WINDOW_TYPE_COMBO, ewmh._NET_WM_WINDOW_TYPE_DND},
        .aboveState = ewmh._NET_WM_STATE_ABOVE,
        .hiddenState = ewmh._NET_WM_STATE_HIDDEN,
    };
}

std::int32_t windowLayer(const std::vector<xcb_atom_t>& types, const std::vector<xcb_atom_t>& states,
                         const WindowLevelAtoms& atoms) {
    // Stands when the window names no type or none that is known.
    std::int32_t level = windowLevels::normal;
    // Types are listed in order of preference, so the first known one decides: an unknown type
    // followed by dock gives dock, while normal followed by dock stays normal.
    for (const xcb_atom_t type : types) {
        if (type == XCB_ATOM_NONE) continue;
        if (type == atoms.dockType) {
            level = windowLevels::dock;
            break;
        }
        if (type == atoms.desktopType) {
            level = windowLevels::desktopIcon;
            break;
        }
        if (holds(atoms.ordinaryTypes, type)) break;
        // A type of some other convention: the next one in the list is the fallback.
    }
    // The max lets the above state raise a level but never lower one.
    if (holds(states, atoms.aboveState)) level = std::max(level, windowLevels::floating);
    return level;
}

zavorovu::Rect grownByFrame(const zavorovu::Rect& clientArea, const std::vector<std::uint32_t>& extents) {
    // Without all four extents the frame is unknown, and the client area stands for the window.
    if (extents.size() < 4) return clientArea;
    const double left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
    // An 800 by 600 area at (100, 100) with extents 2, 2, 30, 2 becomes 804 by 632 at (98, 70).
    return {clientArea.x - left, clientArea.y - top, clientArea.w + left + right, clientArea.h + top + bottom};
}

std::vector<WindowListEntry> windowListEntries(const std::vector<WindowReading>& bottomToTop,
                                               std::optional<std::uint32_t> currentDesktop,
                                               const WindowLevelAtoms& atoms, WindowListOptions options) {
    std::vector<WindowListEntry> entries;
    entries.reserve(bottomToTop.size());
    // Walked in reverse, so the topmost window comes first.
    for (auto reading = bottomToTop.rbegin(); reading != bottomToTop.rend(); ++reading) {
        if (reading->gone) continue;
        // States are left out on purpose: with the above state a desktop window could get a higher
        // level and would no longer be recognised.
        const bool isDesktop = windowLayer(reading->types, {}, atoms) == windowLevels::desktopIcon;
        if (options.excludeDesktopElements && isDesktop) continue;
        // An unknown current desktop, or a window that names none, counts as being on it, so
        // missing information does not hide windows.
        const bool onDesktop = !currentDesktop || !reading->desktop ||
                               *reading->desktop == desktopMembership::allDesktops ||
                               *reading->desktop == *currentDesktop;
        const bool onScreen = reading->viewable && !holds(reading->states, atoms.hiddenState) && onDesktop;
        if (options.onScreenOnly && !onScreen) continue;

        WindowListEntry entry;
        entry.number = reading->id;
        entry.ownerPid = reading->pid;
        entry.ownerName = reading->className;
        entry.name = reading->name;
        entry.layer = windowLayer(reading->types, reading->states, atoms);
        // Without a client area the bounds stay unset, and frontmostAt passes the entry over.
        if (reading->clientArea) entry.bounds = grownByFrame(*reading->clientArea, reading->frameExtents);
        // The opacity spans the whole 32-bit range: 0xFFFFFFFF gives 1.0 and 0 gives 0.0. A window
        // without the property is opaque.
        entry.alpha = reading->opacity ? static_cast<double>(*reading->opacity) / 0xFFFFFFFFu : 1.0;
        entry.onScreen = onScreen;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<WindowListEntry> frontmostAt(const std::vector<WindowListEntry>& frontToBack, zavorovu::Point point) {
    for (const auto& entry : frontToBack) {
        if (entry.onScreen != true || !entry.bounds) continue;
        const auto& frame = *entry.bounds;
        // The right and bottom edges are exclusive, so where two windows meet at x = 500, that
        // point belongs to the right one alone.
        if (point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() && point.y < frame.maxY())
            return entry;
    }
    return std::nullopt;
}

std::string latin1ToUtf8(std::string_view text) {
    std::string converted;
    converted.reserve(text.size());
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            converted += byte;
        } else {
            // Latin-1 codes equal Unicode code points, and those from 0x80 up take two bytes in
            // UTF-8: 0xE9 becomes 0xC3 0xA9.
            converted += static_cast<char>(0xC0 | (code >> 6));
            converted += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return converted;
}

// WM_CLASS holds the instance name, a NUL, the class name and a NUL: "ed\0Editor\0" gives
// "Editor". A value with no NUL or an empty class gives nothing.
std::optional<std::string> wmClassName(std::string_view value) {
    const auto end = value.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view rest = value.substr(end + 1);
    // If the closing NUL is missing, find gives npos and the rest is kept whole.
    rest = rest.substr(0, rest.find('\0'));
    if (rest.empty()) return std::nullopt;
    return latin1ToUtf8(rest);
}

// Returns instance and class as raw bytes, not converted from Latin-1 as wmClassName does. Without
// a NUL the whole value is the instance and the class is empty.
std::pair<std::string, std::string> wmClassNames(std::string_view value) {
    const auto end = value.find('\0');
    if (end == std::string_view::npos) return {std::string(value), {}};
    std::string_view className = value.substr(end + 1);
    className = className.substr(0, className.find('\0'));
    return {std::string(value.substr(0, end)), std::string(className)};
}

std::string singleText(const xcb_get_property_reply_t* reply) {
    std::string text = XcbConnection::text(reply);
    // Some properties carry a closing NUL or several strings; what follows the first NUL is
    // dropped.
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

std::string withoutCutCharacter(std::string text) {
    // The last character's first byte, at most three bytes back.
    std::size_t start = text.size();
    for (std::size_t back = 0; back < 4 && start > 0; ++back) {
        --start;
        // Continuation bytes have 10 as their top bits, so the first byte without them starts the
        // last character.
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    }
    if (start >= text.size()) return text;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The lead byte tells how long the character should be. "a" followed by 0xE2 0x82 has two
    // bytes of three and is cut to "a"; with the third byte present it stays.
    if (text.size() - start < length) text.resize(start);
    return text;
}

std::optional<std::string> windowTitle(const xcb_get_property_reply_t* netName,
                                       const xcb_get_property_reply_t* wmName) {
    // A _NET_WM_NAME reply in 8-bit format wins even when its text is empty; wmName is used only
    // when that reply is null or has another format.
    if (netName && netName->format == 8) {
        // A title longer than what is read ends where the read did, on a whole character.
        std::string text = XcbConnection::text(netName);
        return netName->bytes_after > 0 ? withoutCutCharacter(std::move(text)) : text;
    }
    if (wmName && wmName->format == 8) {
        const std::string text = XcbConnection::text(wmName);
        // Only the STRING type is defined as Latin-1; text of other types is passed on
        // unconverted.
        return wmName->type == XCB_ATOM_STRING ? latin1ToUtf8(text) : text;
    }
    return std::nullopt;
}

}  // namespace platform::x11
