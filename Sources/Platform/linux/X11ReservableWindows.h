#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include <xcb/xcb.h>

#include "Platform/Cancellable.h"
#include "Platform/ReservableWindows.h"
#include "Platform/UnmaximizedWindows.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11MenuWindows.h"

namespace platform {
class PointerInput;
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace platform::x11 {

// Other applications' windows for the reservation, over the window tracker, and ours that
// the window manager decorates and titles (the settings window). A snapshot reads the
// managed clients off the main thread: normal windows of live processes, mapped on the
// current desktop, at least 160 x 100 with their decoration; those in full screen or
// hidden are listed as not eligible. Ids are the windows' XIDs. Frames are written as a
// pager asks the window manager for them (_NET_MOVERESIZE_WINDOW). A maximized window is
// eligible, as no strut keeps it clear of a Dock on the edge between two displays: it is
// let out of its maximized state before it is given a frame, and maximized again when it
// is given back the frame it had (`UnmaximizedWindows`). Announcements come from the tracker's signals on the
// main thread: a window's frame names it, its coming, going, state or mapping asks for a
// rescan, a desktop switch ends the writes in flight; a drag of the user's is told from
// the pointer's raw events, and an open menu of a process holds its windows
// (`X11MenuWindows`).
class X11ReservableWindows final : public ReservableWindows {
public:
    static constexpr double minimumWidth = 160;
    static constexpr double minimumHeight = 100;

    // What a reading classifies the clients by.
    struct Context {
        std::int32_t ownPid = 0;
        std::uint32_t currentDesktop = 0;
        xcb_atom_t normalType = XCB_ATOM_NONE;
        xcb_atom_t fullScreen = XCB_ATOM_NONE;
        xcb_atom_t hidden = XCB_ATOM_NONE;
        xcb_atom_t maximizedVertically = XCB_ATOM_NONE;
        xcb_atom_t maximizedHorizontally = XCB_ATOM_NONE;
        // Whether a process still runs.
        std::function<bool(std::int32_t pid)> alive;
    };

    // The reservable windows among `clients` (front to back), all or those of `ids`.
    static std::vector<ReservableWindow> classify(const std::vector<ClientWindow>& clients, const Context& context,
                                                  const Ids& ids);
    static std::string idOf(xcb_window_t window);
    static std::optional<xcb_window_t> windowOf(const std::string& id);

    // `readQueue` runs the snapshots' reading; all outlive the service. Main thread.
    X11ReservableWindows(ClientWindows& clients, PointerInput& pointer, SerialQueue& readQueue, std::int32_t ownPid);
    ~X11ReservableWindows() override;

    void snapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) override;
    bool contains(const std::string& id) const override;
    std::optional<zavorovu::Rect> frame(const std::string& id) override;
    bool apply(const std::string& id, Attribute attribute, const zavorovu::Rect& frame) override;
    bool menuOpen(const std::string& id) const override;
    std::optional<WindowOwner> owner(const std::string& id) const override;
    std::optional<Maximized> maximized(const std::string& id) const override;
    bool maximize(const std::string& id, const Maximized& how) override;
    void observe(Observer observer) override;
    void stopObserving() override;
    void setPointerTracking(bool enabled) override;

private:
    Context context() const;
    void onChanged(const ClientWindow& window, ClientChanges changes);
    bool maximized(const ClientWindow& client) const;
    std::optional<Maximized> maximizedAs(const ClientWindow& client) const;
    UnmaximizedWindows::Seen seen(const ClientWindow& client) const;
    void changeMaximized(xcb_window_t window, bool add, const Maximized& how);
    void moveResize(const ClientWindow& client, const zavorovu::Rect& frame, bool position, bool size);

    ClientWindows& clients_;
    XcbConnection& connection_;
    PointerInput& pointer_;
    SerialQueue& readQueue_;
    std::int32_t ownPid_ = 0;
    UnmaximizedWindows unmaximized_;
    X11MenuWindows menus_;
    std::optional<Observer> observer_;
    std::unique_ptr<QObject> receiver_;
    ScopedCancellable pointerMonitor_;
    bool monitoring_ = false;
    bool dragging_ = false;
    std::shared_ptr<X11ReservableWindows*> self_ = std::make_shared<X11ReservableWindows*>(this);
};

}  // namespace platform::x11
