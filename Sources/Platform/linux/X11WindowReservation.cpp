#include "Platform/linux/X11WindowReservation.h"

#include <set>

#include "Platform/Coordinates.h"
#include "Platform/linux/X11Displays.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

X11WindowReservation::X11WindowReservation(XcbConnection& connection, X11Displays& displays)
    : connection_(connection), displays_(displays) {}

X11WindowReservation::~X11WindowReservation() {
    // Struts left behind would outlive the panels' purpose only while they exist; take
    // them off anyway, so a panel kept open after us reserves nothing.
    if (!isShutDown() && !struts_.empty()) apply({});
}

void X11WindowReservation::apply(const std::vector<ReservedStrip>& strips) {
    RootSpace root{double(connection_.screen().width_in_pixels), double(connection_.screen().height_in_pixels),
                   connection_.rootOrigin()};
    if (const auto primary = displays_.primaryScreen()) {
        const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);
        for (const Screen& screen : displays_.screens()) root.displays.push_back(flip.windowServerRect(screen.frame));
    }
    std::map<xcb_window_t, std::vector<ReservedStrip>> byWindow;
    for (const ReservedStrip& strip : strips)
        if (strip.window != 0) byWindow[static_cast<xcb_window_t>(strip.window)].push_back(strip);
    std::map<xcb_window_t, StrutPartial> next;
    for (const auto& [window, held] : byWindow) {
        const StrutPartial strut = strutFor(held, root);
        if (strut != StrutPartial{}) next.emplace(window, strut);
    }
    std::set<xcb_window_t> own;
    for (const auto& [window, strut] : next) own.insert(window);
    // Before the window manager hears of them, so the change it announces is read without
    // them; the windows that no longer reserve are forgotten.
    displays_.setOwnStrutWindows(own);

    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    xcb_connection_t* raw = connection_.raw();
    for (const auto& [window, strut] : struts_)
        if (!next.contains(window)) {
            xcb_delete_property(raw, window, ewmh->_NET_WM_STRUT_PARTIAL);
            xcb_delete_property(raw, window, ewmh->_NET_WM_STRUT);
        }
    for (const auto& [window, strut] : next) {
        const auto found = struts_.find(window);
        if (found != struts_.end() && found->second == strut) continue;
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 32, 12,
                            strut.data());
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_STRUT, XCB_ATOM_CARDINAL, 32, 4,
                            strut.data());
    }
    struts_ = std::move(next);
    connection_.flush();
}

}  // namespace platform::x11
