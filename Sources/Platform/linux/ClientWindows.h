#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>

#include <xcb/xcb.h>

#include "Platform/Cancellable.h"
#include "Platform/Flags.h"
#include "Platform/linux/XcbConnection.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::x11 {

// One client window the window manager manages (an entry of _NET_CLIENT_LIST), as last
// read from its properties.
struct ClientWindow {
    xcb_window_t id = 0;
    // _NET_WM_PID; 0 when the client sets none.
    std::int32_t pid = 0;
    // WM_CLASS: the instance and the class name.
    std::string instanceName{};
    std::string className{};
    // The desktop entry the client names itself: _GTK_APPLICATION_ID (an id without
    // ".desktop") and _KDE_NET_WM_DESKTOP_FILE (the same, or the entry's path); empty
    // when it sets none.
    std::string gtkApplicationId{};
    std::string kdeDesktopFile{};
    // Where the client exports its menu bar on the session bus: the bus name and the
    // object path (_KDE_NET_WM_APPMENU_SERVICE_NAME, _KDE_NET_WM_APPMENU_OBJECT_PATH);
    // empty when it exports none.
    std::string menuService{};
    std::string menuObjectPath{};
    // _NET_WM_NAME, else WM_NAME; `named` false when it sets neither.
    std::string name{};
    bool named = false;
    // _NET_WM_WINDOW_TYPE and _NET_WM_STATE atoms.
    std::vector<xcb_atom_t> types{};
    std::vector<xcb_atom_t> states{};
    // _NET_WM_DESKTOP; `allDesktops` for a window on every desktop.
    std::optional<std::uint32_t> desktop{};
    // The client area, and the window with its decoration (_NET_FRAME_EXTENTS: left,
    // right, top, bottom), in window-server space. A full-screen window has no
    // decoration, whatever extents the window manager leaves on it.
    zavorovu::Rect contentFrame{};
    zavorovu::Rect frame{};
    std::vector<std::uint32_t> frameExtents{};
    // _NET_WM_WINDOW_OPACITY as 0…1; nothing when the client sets none (opaque).
    std::optional<double> opacity{};
    bool mapped = false;
    // WM_TRANSIENT_FOR; 0 for none.
    xcb_window_t transientFor = 0;
    // Iconified by this process to hide its application (`ClientWindows::conceal`): its
    // _NET_WM_STATE_HIDDEN stands for the hidden application, not for a minimized window.
    bool concealed = false;

    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    bool hasState(xcb_atom_t state) const;
    // Minimized by the user or its client: iconified, and not to hide its application.
    bool isMinimized(xcb_atom_t hiddenState) const { return hasState(hiddenState) && !concealed; }
    bool hasType(xcb_atom_t type) const;
    // On the desktop `current` (or on all of them).
    bool isOnDesktop(std::uint32_t current) const;
};

// Whether an application with these windows is hidden: X11 knows no hidden
// application, only iconified windows, so it is one whose windows are all iconified and
// some of them by this process to hide it.
bool isHiddenApplication(const std::vector<ClientWindow>& windows, xcb_atom_t hiddenState);

// What changed of a window.
enum class ClientChange : std::uint32_t {
    name = 1u << 0,
    state = 1u << 1,
    geometry = 1u << 2,
    desktop = 1u << 3,
    opacity = 1u << 4,
    mapping = 1u << 5,
    type = 1u << 6,
    menu = 1u << 7,
};
using ClientChanges = Flags<ClientChange>;
constexpr ClientChanges operator|(ClientChange a, ClientChange b) { return ClientChanges(a) | b; }

// The managed client windows of the desktop, kept current from the X events of our
// connection on the main thread. An event is read back for what it names alone (a
// property, the frame, the mapping), the reads of one pass of the event loop in one
// round trip; an event for a window that went by then is dropped. The queries give
// copies and may be made from any thread; the signals are emitted on the main thread,
// after the state they announce is in place.
class ClientWindows final : public QObject {
    Q_OBJECT

public:
    // Reads the desktop at once. Main thread.
    explicit ClientWindows(XcbConnection& connection);
    ~ClientWindows() override;

    XcbConnection& connection() const { return connection_; }

    // Front to back (_NET_CLIENT_LIST_STACKING, reversed).
    std::vector<ClientWindow> windows() const;
    std::optional<ClientWindow> window(xcb_window_t id) const;
    // The ids of `windows()`, in its order.
    std::vector<std::uint32_t> stackingOrder() const;
    // The windows of one process, front to back.
    std::vector<ClientWindow> windowsOf(std::int32_t pid) const;
    // The process (_NET_WM_PID) of the first window, front to back, that shows the
    // startup-notification id on itself or on its client leader (_NET_STARTUP_ID, where
    // GTK puts it); none while none does. Read anew each time, in two round trips. Main
    // thread.
    std::optional<std::int32_t> processShowingStartup(const std::string& startupID);
    // _NET_ACTIVE_WINDOW; 0 for none.
    xcb_window_t activeWindow() const;
    std::uint32_t currentDesktop() const;
    std::uint32_t numberOfDesktops() const;

    // Marks windows as iconified to hide their application, before that is asked of the
    // window manager; the mark holds until the window shows again, whoever shows it, or
    // `reveal` drops it. Announced as a change of state. Main thread.
    void conceal(const std::vector<xcb_window_t>& ids);
    void reveal(const std::vector<xcb_window_t>& ids);

    // Reads every window again. Main thread.
    void refresh();
    // Reads back now what the events heard so far asked for, instead of at the end of
    // the pass. Main thread.
    void readPending();

signals:
    void windowAdded(const platform::x11::ClientWindow& window);
    // With the window's last known state.
    void windowRemoved(const platform::x11::ClientWindow& window);
    void windowChanged(const platform::x11::ClientWindow& window, platform::x11::ClientChanges changes);
    void activeWindowChanged(xcb_window_t previous, xcb_window_t current);
    void stackingChanged();
    // The current desktop or the number of desktops changed.
    void desktopsChanged();

private:
    // What an event asks to read back of a window.
    enum class Read : std::uint32_t {
        name = 1u << 0,
        states = 1u << 1,
        desktop = 1u << 2,
        extents = 1u << 3,
        opacity = 1u << 4,
        geometry = 1u << 5,
        mapping = 1u << 6,
        // Its kind and owner: everything is read again.
        everything = 1u << 7,
    };
    using Reads = Flags<Read>;

    void readClientList();
    void readStacking();
    void readActiveWindow();
    void readDesktops();
    std::optional<ClientWindow> readWindow(xcb_window_t id);
    void readGeometry(ClientWindow& window);
    void update(xcb_window_t id);
    // Asks for a read at the end of the pass.
    void schedule(xcb_window_t id, Reads reads);
    void onProperty(const xcb_generic_event_t& event);
    void onConfigure(const xcb_generic_event_t& event);
    void onMapping(const xcb_generic_event_t& event, bool mapped);
    void onDestroy(const xcb_generic_event_t& event);
    // Carries the mark of `conceal` over to a fresh read of the window. With `mutex_`.
    void keepConcealed(ClientWindow& fresh);
    void mark(const std::vector<xcb_window_t>& ids, bool concealed);

    XcbConnection& connection_;
    mutable std::mutex mutex_;
    std::unordered_map<xcb_window_t, ClientWindow> windows_;
    // Bottom to top, as the window manager lists them.
    std::vector<xcb_window_t> stacking_;
    xcb_window_t active_ = 0;
    std::uint32_t currentDesktop_ = 0;
    std::uint32_t numberOfDesktops_ = 1;
    // Main thread: the reads the events of this pass asked for.
    std::unordered_map<xcb_window_t, Reads> pending_;
    std::vector<xcb_window_t> pendingOrder_;
    bool readScheduled_ = false;
    xcb_atom_t opacityAtom_ = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationIdAtom_ = XCB_ATOM_NONE;
    xcb_atom_t kdeDesktopFileAtom_ = XCB_ATOM_NONE;
    xcb_atom_t menuServiceAtom_ = XCB_ATOM_NONE;
    xcb_atom_t menuObjectPathAtom_ = XCB_ATOM_NONE;
    xcb_atom_t startupIdAtom_ = XCB_ATOM_NONE;
    xcb_atom_t clientLeaderAtom_ = XCB_ATOM_NONE;
    std::vector<ScopedCancellable> subscriptions_;
    // The windows `conceal` marked, with whether they have been seen iconified since: one
    // not yet seen so is on its way there.
    std::unordered_map<xcb_window_t, bool> concealed_;
    xcb_atom_t hiddenState_ = XCB_ATOM_NONE;
};

}  // namespace platform::x11
