/*
 * Lists other programs' top-level windows that can be given way to, and asks the window manager to
 * move, resize or maximize them. Ids are parsed back to XIDs and looked up in the tracker at the
 * time of a call, so a window that has gone gives an empty or false result. unmaximized_ stands
 * between the tracker and the callers: reads prefer the frame it holds, writes are offered to it
 * first, and it can swallow change signals. Signals, menus and pointer events reach the caller
 * through observer_, which observe sets and stopObserving clears.
 */
#include "Platform/linux/X11ReservableWindows.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include <signal.h>

#include <cerrno>

#include "Platform/PointerInput.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/ProcessStat.h"
#include "ZavoRovu/rules/DockWorkArea.h"

namespace platform::x11 {

namespace {

// As a pager asks: the window manager takes it for the user's own wish.
constexpr std::uint32_t sourcePager = 2;
// The frame's top-left corner goes where asked.
constexpr std::uint32_t northWestGravity = 1;

// Signal 0 delivers nothing and just tests for the process. EPERM still means it exists, under
// another user. The pid > 0 guard matters because kill takes zero and negative values as process
// groups.
bool processAlive(std::int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Monotonic seconds, unaffected by changes of the wall clock. unmaximized_ is given this same
// function, so the readAt of a snapshot is on the same scale as its own times.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

std::string X11ReservableWindows::idOf(xcb_window_t window) { return std::to_string(window); }

// Accepts a string only if all of it is a nonzero decimal that fits 32 bits. "4194311" gives
// 4194311, while "12a" stops before its end, "4294967296" is out of range, and "" and "0" are
// refused too, 0 being no window in X.
std::optional<xcb_window_t> X11ReservableWindows::windowOf(const std::string& id) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (error != std::errc{} || end != id.data() + id.size() || value == 0) return std::nullopt;
    return value;
}

// Static and fed by Context alone, so that snapshot can run it on the read queue without touching
// the object. The result keeps the order of clients.
std::vector<ReservableWindow> X11ReservableWindows::classify(const std::vector<ClientWindow>& clients,
                                                             const Context& context, const Ids& ids) {
    std::vector<ReservableWindow> result;
    for (const ClientWindow& client : clients) {
        if (client.pid <= 0 || !client.mapped) continue;
        // Of our own windows only the titled ones the window manager decorates (the settings
        // window): never a Dock, a bubble or a notice.
        const bool decorated = client.frameExtents.size() == 4 && client.frameExtents[2] > 0;
        // EWMH orders frame extents left, right, top, bottom, so index 2 is the top one: a
        // positive value there means a title bar.
        if (client.pid == context.ownPid && !(client.named && decorated)) continue;
        // A window without a type is normal unless it is transient for another (a dialog).
        const bool normal =
            client.types.empty() ? client.transientFor == 0 : client.types.front() == context.normalType;
        // Where types are listed, the first alone decides: a window listing some other type before
        // the normal one is dropped.
        if (!normal || !client.isOnDesktop(context.currentDesktop)) continue;
        if (client.frame.w < minimumWidth || client.frame.h < minimumHeight) continue;
        const std::string id = idOf(client.id);
        // Absent ids let all windows through, whereas an empty set lets none through.
        if (ids && !ids->contains(id)) continue;
        // Comes last because it costs a system call, which windows already ruled out are spared.
        if (context.alive && !context.alive(client.pid)) continue;
        // A maximized window is eligible: no strut keeps it clear of a Dock on the edge
        // between two displays.
        const bool eligible = !client.hasState(context.fullScreen) && !client.hasState(context.hidden);
        // One axis is enough: a window stretched just vertically counts as maximized.
        const bool maximized =
            client.hasState(context.maximizedVertically) || client.hasState(context.maximizedHorizontally);
        result.push_back({id, client.frame, eligible, false, maximized});
    }
    return result;
}

// The two callbacks let unmaximized_ act on windows it knows by id alone. They look the window up
// when called, not when stored, and the frame callback skips a client that has gone, since
// moveResize needs its present decoration size.
X11ReservableWindows::X11ReservableWindows(ClientWindows& clients, PointerInput& pointer, SerialQueue& readQueue,
                                           std::int32_t ownPid)
    : clients_(clients),
      connection_(clients.connection()),
      pointer_(pointer),
      readQueue_(readQueue),
      ownPid_(ownPid),
      unmaximized_(now, {[this](const std::string& id, bool maximize, const Maximized& how) {
                             if (const auto window = windowOf(id)) changeMaximized(*window, maximize, how);
                         },
                         [this](const std::string& id, const zavorovu::Rect& frame) {
                             const auto window = windowOf(id);
                             if (const auto client = window ? clients_.window(*window) : std::nullopt)
                                 moveResize(*client, frame, true, true);
                         }}),
      menus_(clients.connection(), clients) {}

// self_ goes first, so a snapshot still under way finds its weak pointer expired and completes
// with an empty list instead of using this object.
X11ReservableWindows::~X11ReservableWindows() {
    self_.reset();
    stopObserving();
}

// Copies plain values on the caller's thread, so a queued reading is judged by the desktop that
// was current when it was asked for.
X11ReservableWindows::Context X11ReservableWindows::context() const {
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    return Context{ownPid_,
                   clients_.currentDesktop(),
                   ewmh->_NET_WM_WINDOW_TYPE_NORMAL,
                   ewmh->_NET_WM_STATE_FULLSCREEN,
                   ewmh->_NET_WM_STATE_HIDDEN,
                   ewmh->_NET_WM_STATE_MAXIMIZED_VERT,
                   ewmh->_NET_WM_STATE_MAXIMIZED_HORZ,
                   processAlive};
}

void X11ReservableWindows::snapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) {
    // The reading may outlast this object, so the completion holds a weak pointer to it. readAt is
    // taken before the work is queued and is therefore no later than the reading itself.
    std::weak_ptr<X11ReservableWindows*> weak = self_;
    // The tracker's queries give copies and may be made from any thread.
    readQueue_.async(
        [clients = &clients_, context = context(), ids] { return classify(clients->windows(), context, ids); },
        [weak, readAt = now(), completion = std::move(completion)](std::vector<ReservableWindow> windows) {
            auto self = weak.lock();
            // The caller gets its completion even when the service is gone.
            if (!self) return completion({});
            for (ReservableWindow& window : windows) {
                // Menus and held frames are looked up here, after the reading, because they belong
                // to this object and not to the tracker's copies.
                window.suspended = (*self)->menuOpen(window.id);
                if (const auto held = (*self)->unmaximized_.held(window.id, readAt)) {
                    // On its way out, whatever state it was read in.
                    window.frame = *held;
                    window.maximized = false;
                }
            }
            completion(std::move(windows));
        });
}

bool X11ReservableWindows::contains(const std::string& id) const {
    const auto window = windowOf(id);
    return window && clients_.window(*window).has_value();
}

// Runs the single client through the same rules as a snapshot, so a window that is hidden, in full
// screen or on another desktop has no frame here, even though contains may still be true for it.
std::optional<zavorovu::Rect> X11ReservableWindows::frame(const std::string& id) {
    const auto window = windowOf(id);
    if (!window) return std::nullopt;
    const auto client = clients_.window(*window);
    if (!client) return std::nullopt;
    const std::vector<ReservableWindow> read = classify({*client}, context(), std::nullopt);
    if (read.empty() || !read.front().eligible) return std::nullopt;
    // A held frame wins over the tracker's, which may still show the window as it was before the
    // request.
    return unmaximized_.held(id).value_or(read.front().frame);
}

bool X11ReservableWindows::maximized(const ClientWindow& client) const {
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    return client.hasState(ewmh->_NET_WM_STATE_MAXIMIZED_VERT) || client.hasState(ewmh->_NET_WM_STATE_MAXIMIZED_HORZ);
}

// Keeps the axes apart so that a later maximize can restore just those the window had: one
// maximized only vertically gives {true, false}.
std::optional<ReservableWindows::Maximized> X11ReservableWindows::maximizedAs(const ClientWindow& client) const {
    if (!maximized(client)) return std::nullopt;
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    return Maximized{client.hasState(ewmh->_NET_WM_STATE_MAXIMIZED_VERT),
                     client.hasState(ewmh->_NET_WM_STATE_MAXIMIZED_HORZ)};
}

UnmaximizedWindows::Seen X11ReservableWindows::seen(const ClientWindow& client) const {
    return {client.frame, client.contentFrame, maximized(client)};
}

// Both axes travel in one _NET_WM_STATE message, which has room for two state atoms, so the window
// manager can change them in one step. An axis not asked for is sent as no atom. The flush is
// needed because xcb otherwise keeps the request in its buffer.
void X11ReservableWindows::changeMaximized(xcb_window_t window, bool add, const Maximized& how) {
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    connection_.sendRootMessage(window, ewmh->_NET_WM_STATE, add ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                how.vertically ? ewmh->_NET_WM_STATE_MAXIMIZED_VERT : xcb_atom_t{XCB_ATOM_NONE},
                                how.horizontally ? ewmh->_NET_WM_STATE_MAXIMIZED_HORZ : xcb_atom_t{XCB_ATOM_NONE},
                                sourcePager);
    connection_.flush();
}

// True means that the request was accepted here, not that the window has moved: the window manager
// decides, and the outcome comes back through the tracker.
bool X11ReservableWindows::apply(const std::string& id, Attribute attribute, const zavorovu::Rect& frame) {
    const auto window = windowOf(id);
    if (!window) return false;
    const auto client = clients_.window(*window);
    // Rounding a NaN or an infinity to an integer has no defined value, so such frames stop here.
    if (!client || !std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.w) ||
        !std::isfinite(frame.h))
        return false;
    // When unmaximized_ takes the frame, nothing is sent directly; it works through the callbacks
    // given to it in the constructor.
    if (unmaximized_.apply(id, seen(*client), maximizedAs(*client), frame)) return true;
    moveResize(*client, frame, attribute == Attribute::position, attribute == Attribute::size);
    return true;
}

// The flags word holds the gravity in its low byte, the fields present in bits 8 to 11 and the
// source from bit 12. The base is 0x2001; position makes it 0x2301, size 0x2C01 and both 0x2F01.
// Fields whose bit is clear stay 0 and are ignored.
void X11ReservableWindows::moveResize(const ClientWindow& client, const zavorovu::Rect& frame, bool position,
                                      bool size) {
    std::uint32_t flags = northWestGravity | (sourcePager << 12);
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    if (position) {
        flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
        const auto root = connection_.rootPoint({frame.x, frame.y});
        x = static_cast<std::int32_t>(std::lround(root.x));
        y = static_cast<std::int32_t>(std::lround(root.y));
    }
    if (size) {
        // The window manager is given the client's size, without the decoration.
        flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
        // With a tracked frame 812 wide around content 800 wide, the decoration takes 12, so a
        // requested 900 is sent as 888. The floor of 1 is there because X allows no window of zero
        // size.
        width = std::max(1, static_cast<std::int32_t>(std::lround(frame.w - (client.frame.w - client.contentFrame.w))));
        height =
            std::max(1, static_cast<std::int32_t>(std::lround(frame.h - (client.frame.h - client.contentFrame.h))));
    }
    // A negative coordinate keeps its bit pattern in the cast: -100 travels as 4294967196 and is
    // read back as a signed number.
    connection_.sendRootMessage(client.id, connection_.ewmh()->_NET_MOVERESIZE_WINDOW, flags,
                                static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    connection_.flush();
}

bool X11ReservableWindows::menuOpen(const std::string& id) const {
    const auto window = windowOf(id);
    if (!window) return false;
    const auto client = clients_.window(*window);
    // The process's start time is read only where a menu names its pid.
    if (!client || !menus_.namesPid(client->pid)) return false;
    const auto process = owner(id);
    return process && menus_.isOpen(*process);
}

// Pairs the pid with the process's start time, since the system reuses pids: a later process with
// the same number compares as a different owner.
std::optional<WindowOwner> X11ReservableWindows::owner(const std::string& id) const {
    const auto window = windowOf(id);
    const auto client = window ? clients_.window(*window) : std::nullopt;
    if (!client || client->pid <= 0) return std::nullopt;
    const auto stat = readProcessStat(client->pid);
    if (!stat || !stat->isRunning()) return std::nullopt;
    return WindowOwner{client->pid, stat->startTime};
}

// unmaximized_ is asked first, because a window it has let out of its maximized state no longer
// shows that state in the tracker.
std::optional<ReservableWindows::Maximized> X11ReservableWindows::maximized(const std::string& id) const {
    if (const auto how = unmaximized_.maximized(id)) return how;
    const auto window = windowOf(id);
    const auto client = window ? clients_.window(*window) : std::nullopt;
    return client ? maximizedAs(*client) : std::nullopt;
}

bool X11ReservableWindows::maximize(const std::string& id, const Maximized& how) {
    const auto window = windowOf(id);
    if (!window || !clients_.window(*window)) return false;
    changeMaximized(*window, true, how);
    return true;
}

// A second call just replaces the observer: the handlers read observer_ when they fire, so the
// connections are made once. receiver_ is their context object, and destroying it disconnects them
// all.
void X11ReservableWindows::observe(Observer observer) {
    observer_ = std::move(observer);
    if (receiver_) return;
    menus_.start([this](const WindowOwner& process, bool open) {
        if (!observer_ || !observer_->menus) return;
        std::set<std::string> ids;
        // The pid alone could match a successor of the process that opened the menu, so each
        // window's owner is compared with its start time as well.
        for (const ClientWindow& window : clients_.windowsOf(process.pid))
            if (owner(idOf(window.id)) == process) ids.insert(idOf(window.id));
        observer_->menus(ids, open);
    });
    receiver_ = std::make_unique<QObject>();
    QObject::connect(&clients_, &ClientWindows::windowChanged, receiver_.get(),
                     [this](const ClientWindow& window, ClientChanges changes) { onChanged(window, changes); });
    // An empty value names no window and asks for everything to be read again.
    const auto rescan = [this] {
        if (observer_ && observer_->changed) observer_->changed(std::nullopt);
    };
    QObject::connect(&clients_, &ClientWindows::windowAdded, receiver_.get(), rescan);
    QObject::connect(&clients_, &ClientWindows::windowRemoved, receiver_.get(),
                     [this, rescan](const ClientWindow& window) {
                         // Forgotten before the rescan is announced, so that an observer reading
                         // at once gets no held frame for a window that has gone, or for a new one
                         // given the same XID.
                         unmaximized_.forget(idOf(window.id));
                         rescan();
                     });
    QObject::connect(&clients_, &ClientWindows::desktopsChanged, receiver_.get(), [this] {
        if (observer_ && observer_->desktopSwitched) observer_->desktopSwitched();
    });
}

void X11ReservableWindows::onChanged(const ClientWindow& window, ClientChanges changes) {
    // On its way out of its maximized state it is held where it was asked to be.
    if (unmaximized_.changed(idOf(window.id), seen(window))) return;
    if (!observer_ || !observer_->changed) return;
    // These kinds can alter which windows qualify, so they outrank geometry: a change carrying
    // both state and geometry asks for a full rescan. Kinds tested in neither branch are not
    // announced.
    if (changes.intersects(ClientChange::state | ClientChange::desktop | ClientChange::mapping | ClientChange::type)) {
        observer_->changed(std::nullopt);
    } else if (changes.contains(ClientChange::geometry)) {
        observer_->changed(std::set<std::string>{idOf(window.id)});
    }
}

// Dropping receiver_ first cuts the tracker's signals before the observer is cleared, and lets a
// later observe connect afresh.
void X11ReservableWindows::stopObserving() {
    receiver_.reset();
    menus_.stop();
    observer_.reset();
    setPointerTracking(false);
}

// Switching off also forgets a drag in progress, so its release is not reported after tracking is
// enabled again.
void X11ReservableWindows::setPointerTracking(bool enabled) {
    if (!enabled) {
        pointerMonitor_.cancel();
        monitoring_ = false;
        dragging_ = false;
        return;
    }
    // A repeated enable must not register a second monitor.
    if (monitoring_) return;
    monitoring_ = true;
    pointerMonitor_ = pointer_.addGlobalMonitor(
        PointerEventType::leftMouseDragged | PointerEventType::leftMouseUp, [this](const PointerEvent& event) {
            // A release with no drag before it, as in a plain click, finds dragging_ false and
            // announces nothing.
            if (event.type == PointerEventType::leftMouseUp) {
                // The drag ended: where the windows are now is the user's choice.
                if (std::exchange(dragging_, false) && observer_ && observer_->changed)
                    observer_->changed(std::nullopt);
                return;
            }
            dragging_ = true;
            unmaximized_.userMoves();
            if (observer_ && observer_->dragged) observer_->dragged();
        });
}

}  // namespace platform::x11
