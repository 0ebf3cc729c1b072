#pragma once

#include <cstdint>
#include <map>

#include <xcb/xcb.h>

#include "Platform/Cancellable.h"
#include "Platform/Responsiveness.h"

namespace platform {
class Scheduler;
}

namespace platform::x11 {

class ClientWindows;
class XcbConnection;

// Asks with _NET_WM_PING: a window of the process that lists the protocol in
// WM_PROTOCOLS is pinged, and the process answers when its pong reaches the root window
// before the time-out. A process none of whose windows lists it counts as answering, as
// the window manager would treat it. Main thread; nothing here waits on the client.
class X11Responsiveness final : public Responsiveness {
public:
    X11Responsiveness(XcbConnection& connection, const ClientWindows& clients, Scheduler& scheduler);
    ~X11Responsiveness() override;
    X11Responsiveness(const X11Responsiveness&) = delete;
    X11Responsiveness& operator=(const X11Responsiveness&) = delete;

    void probe(std::int32_t pid, double timeout, Answer answered) override;

private:
    struct Pending {
        xcb_window_t window = 0;
        Answer answered;
        Cancellable deadline;
    };

    void onMessage(const xcb_generic_event_t& event);
    void finish(std::uint32_t stamp, bool answered);
    bool listsPing(xcb_window_t window);

    XcbConnection& connection_;
    const ClientWindows& clients_;
    Scheduler& scheduler_;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    // By the stamp the pong echoes back.
    std::map<std::uint32_t, Pending> pending_;
    std::uint32_t nextStamp_ = 1;
    Cancellable messages_;
};

}  // namespace platform::x11
