#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Cancellable.h"
#include "Platform/ReservableWindows.h"

namespace platform::x11 {

class ClientWindows;
class XcbConnection;

// Which processes have a menu open: a process does while a mapped override-redirect window
// of type POPUP_MENU, DROPDOWN_MENU or MENU that names it (its _NET_WM_PID, else the owner
// of the client it is transient for) exists. A process is its pid and start time, so a
// later one given the same pid has no menu of the one before. Heard from the root's
// structure events while started. Main thread only.
class X11MenuWindows {
public:
    // Told when a process gets its first open menu and when it loses its last one.
    using Changed = std::function<void(const WindowOwner& owner, bool open)>;

    X11MenuWindows(XcbConnection& connection, ClientWindows& clients);
    ~X11MenuWindows();
    X11MenuWindows(const X11MenuWindows&) = delete;
    X11MenuWindows& operator=(const X11MenuWindows&) = delete;

    void start(Changed changed);
    // Forgets every menu; nothing is told.
    void stop();
    bool isOpen(const WindowOwner& owner) const;
    // Some open menu names this pid, of whichever process.
    bool namesPid(std::int32_t pid) const;

    // The process a mapped override-redirect window stands for as a menu, 0 when it is none:
    // its type, pid and the pid of the client it is transient for, as read.
    static std::int32_t menuOwner(const std::vector<xcb_atom_t>& types, const std::vector<xcb_atom_t>& menuTypes,
                                  std::int32_t pid, std::int32_t transientOwner);

private:
    void mapped(xcb_window_t window);
    void unmapped(xcb_window_t window);

    XcbConnection& connection_;
    ClientWindows& clients_;
    Changed changed_;
    std::vector<xcb_atom_t> menuTypes_;
    std::map<xcb_window_t, WindowOwner> menus_;
    std::vector<ScopedCancellable> subscriptions_;
};

}  // namespace platform::x11
