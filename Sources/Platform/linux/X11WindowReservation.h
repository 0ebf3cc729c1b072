#pragma once

#include <cstdint>
#include <map>

#include <xcb/xcb.h>

#include "Platform/WindowReservation.h"
#include "Platform/linux/Struts.h"

namespace platform::x11 {

class X11Displays;
class XcbConnection;

// The reservation of an EWMH desktop: each reserving panel carries _NET_WM_STRUT_PARTIAL
// (and _NET_WM_STRUT for older window managers) for its strips, and the window manager
// keeps other windows (maximized ones above all) clear of them. A panel that stops
// reserving loses both properties. The displays service is told which windows are ours,
// so that our own struts never narrow the visible frames the Docks are placed in.
// Main thread only.
class X11WindowReservation final : public WindowReservation {
public:
    X11WindowReservation(XcbConnection& connection, X11Displays& displays);
    ~X11WindowReservation() override;
    X11WindowReservation(const X11WindowReservation&) = delete;
    X11WindowReservation& operator=(const X11WindowReservation&) = delete;

    // What each window carries now.
    const std::map<xcb_window_t, StrutPartial>& struts() const { return struts_; }

protected:
    void apply(const std::vector<ReservedStrip>& strips) override;

private:
    XcbConnection& connection_;
    X11Displays& displays_;
    std::map<xcb_window_t, StrutPartial> struts_;
};

}  // namespace platform::x11
