/*
 * Mirrors the window manager's client list as one record per window in windows_, and tells of
 * differences by signals. Root property changes reread the list, stacking, active window or
 * desktops at once; changes of a client are gathered by schedule() and read in one batch by
 * readPending(), or by update() when the whole record is needed. mutex_ guards the records, and is
 * released before a signal is emitted, so that a handler may call the getters. The pending reads
 * are used without it, so schedule() and readPending() must run on one thread.
 */
#include "Platform/linux/ClientWindows.h"

#include <algorithm>
#include <cstring>

#include <xcb/xcb_icccm.h>

#include "Platform/linux/ReplyBatch.h"
#include "Platform/linux/WindowReading.h"

namespace platform::x11 {

namespace {

// What we hear of every client: its properties, and its moves, maps and unmaps.
constexpr std::uint32_t clientEventMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

bool contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// _NET_WM_NAME, else WM_NAME.
void takeName(ClientWindow& window, const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* wmName) {
    // An empty title and no title both give an empty name; `named` keeps them apart.
    auto title = windowTitle(netName, wmName);
    window.named = title.has_value();
    window.name = std::move(title).value_or(std::string());
}

// The frame from the client area, grown by the decoration a full-screen window lacks.
void placeFrame(ClientWindow& window, xcb_atom_t fullscreenState) {
    // States, content frame and extents must be filled in before this call, since the frame is
    // worked out from all three.
    window.frame =
        window.hasState(fullscreenState) ? window.contentFrame : grownByFrame(window.contentFrame, window.frameExtents);
}

// Folds two records into the flags that windowChanged carries, so one signal can tell of several
// changes: a window both renamed and moved gives name and geometry together. A field added to the
// record needs a line here, or its changes go unannounced.
ClientChanges difference(const ClientWindow& before, const ClientWindow& after) {
    ClientChanges changes;
    if (before.name != after.name || before.named != after.named) changes |= ClientChange::name;
    if (before.states != after.states || before.concealed != after.concealed) changes |= ClientChange::state;
    if (before.frame != after.frame || before.contentFrame != after.contentFrame) changes |= ClientChange::geometry;
    if (before.desktop != after.desktop) changes |= ClientChange::desktop;
    if (before.opacity != after.opacity) changes |= ClientChange::opacity;
    if (before.mapped != after.mapped) changes |= ClientChange::mapping;
    // What a window is and whom it belongs to shares one flag, so a listener to `type` must look
    // at all of these fields again.
    if (before.types != after.types || before.transientFor != after.transientFor ||
        before.instanceName != after.instanceName || before.className != after.className || before.pid != after.pid ||
        before.gtkApplicationId != after.gtkApplicationId || before.kdeDesktopFile != after.kdeDesktopFile)
        changes |= ClientChange::type;
    if (before.menuService != after.menuService || before.menuObjectPath != after.menuObjectPath)
        changes |= ClientChange::menu;
    return changes;
}

}  // namespace

bool ClientWindow::hasState(xcb_atom_t state) const { return contains(states, state); }

// Every window must be iconified and at least one of them concealed. Two windows minimized one by
// one, without conceal(), give false. An empty list also gives false: all_of would hold for it,
// but any_of does not.
bool isHiddenApplication(const std::vector<ClientWindow>& windows, xcb_atom_t hiddenState) {
    const auto iconified = [hiddenState](const ClientWindow& window) { return window.hasState(hiddenState); };
    return std::ranges::any_of(windows,
                               [&](const ClientWindow& window) { return window.concealed && iconified(window); }) &&
           std::ranges::all_of(windows, iconified);
}
bool ClientWindow::hasType(xcb_atom_t type) const { return contains(types, type); }
// A window that states no desktop counts as being on the current one.
bool ClientWindow::isOnDesktop(std::uint32_t current) const {
    return !desktop || *desktop == allDesktops || *desktop == current;
}

// Events are selected and handlers registered before the first refresh(), so a change made while
// the first records are read is heard afterwards instead of being missed.
ClientWindows::ClientWindows(XcbConnection& connection)
    : connection_(connection),
      opacityAtom_(connection.atom("_NET_WM_WINDOW_OPACITY")),
      gtkApplicationIdAtom_(connection.atom("_GTK_APPLICATION_ID")),
      kdeDesktopFileAtom_(connection.atom("_KDE_NET_WM_DESKTOP_FILE")),
      menuServiceAtom_(connection.atom("_KDE_NET_WM_APPMENU_SERVICE_NAME")),
      menuObjectPathAtom_(connection.atom("_KDE_NET_WM_APPMENU_OBJECT_PATH")),
      startupIdAtom_(connection.atom("_NET_STARTUP_ID")),
      clientLeaderAtom_(connection.atom("WM_CLIENT_LEADER")),
      hiddenState_(connection.ewmh()->_NET_WM_STATE_HIDDEN) {
    // The client list, stacking order, active window and desktops are all properties of the root
    // window, so this one selection covers them.
    connection_.selectEvents(connection_.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    subscriptions_.emplace_back(
        connection_.onEvent(XCB_PROPERTY_NOTIFY, [this](const xcb_generic_event_t& event) { onProperty(event); }));
    subscriptions_.emplace_back(
        connection_.onEvent(XCB_CONFIGURE_NOTIFY, [this](const xcb_generic_event_t& event) { onConfigure(event); }));
    subscriptions_.emplace_back(
        connection_.onEvent(XCB_MAP_NOTIFY, [this](const xcb_generic_event_t& event) { onMapping(event, true); }));
    subscriptions_.emplace_back(
        connection_.onEvent(XCB_UNMAP_NOTIFY, [this](const xcb_generic_event_t& event) { onMapping(event, false); }));
    subscriptions_.emplace_back(
        connection_.onEvent(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t& event) { onDestroy(event); }));
    // Frames are kept in window-server space, which moves with the primary display.
    connect(&connection_, &XcbConnection::rootOriginChanged, this, &ClientWindows::refresh);
    refresh();
}

ClientWindows::~ClientWindows() = default;

// Gives copies, front to back, so the caller can use them without the lock while the records move
// on.
std::vector<ClientWindow> ClientWindows::windows() const {
    std::lock_guard lock(mutex_);
    std::vector<ClientWindow> result;
    result.reserve(windows_.size());
    // EWMH lists the stacking order from bottom to top, so it is walked backwards: a list of A, B,
    // C gives C, B, A.
    for (auto id = stacking_.rbegin(); id != stacking_.rend(); ++id) {
        // The client list and the stacking list are separate properties and change one after the
        // other, so an id here may have no record.
        if (auto found = windows_.find(*id); found != windows_.end()) result.push_back(found->second);
    }
    // A window the stacking list does not know yet goes behind the others.
    for (const auto& [id, window] : windows_) {
        if (std::find(stacking_.begin(), stacking_.end(), id) == stacking_.end()) result.push_back(window);
    }
    return result;
}

// Gives the ids in the same order as windows(), without copying the records. The two must be
// changed together.
std::vector<std::uint32_t> ClientWindows::stackingOrder() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> order;
    order.reserve(windows_.size());
    for (auto id = stacking_.rbegin(); id != stacking_.rend(); ++id)
        if (windows_.contains(*id)) order.push_back(*id);
    for (const auto& [id, window] : windows_)
        if (std::find(stacking_.begin(), stacking_.end(), id) == stacking_.end()) order.push_back(id);
    return order;
}

std::optional<ClientWindow> ClientWindows::window(xcb_window_t id) const {
    std::lock_guard lock(mutex_);
    if (auto found = windows_.find(id); found != windows_.end()) return found->second;
    return std::nullopt;
}

// Filters the copy, so the windows of the process stay in front to back order.
std::vector<ClientWindow> ClientWindows::windowsOf(std::int32_t pid) const {
    auto all = windows();
    std::erase_if(all, [pid](const ClientWindow& window) { return window.pid != pid; });
    return all;
}

xcb_window_t ClientWindows::activeWindow() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::uint32_t ClientWindows::currentDesktop() const {
    std::lock_guard lock(mutex_);
    return currentDesktop_;
}

std::uint32_t ClientWindows::numberOfDesktops() const {
    std::lock_guard lock(mutex_);
    return numberOfDesktops_;
}

void ClientWindows::conceal(const std::vector<xcb_window_t>& ids) { mark(ids, true); }

void ClientWindows::reveal(const std::vector<xcb_window_t>& ids) { mark(ids, false); }

// Sets or clears the concealed flag and keeps concealed_ in step with it. Changed records are
// copied under the lock and announced after it; ids without a record are passed over and leave no
// mark.
void ClientWindows::mark(const std::vector<xcb_window_t>& ids, bool concealed) {
    std::vector<ClientWindow> changed;
    {
        std::lock_guard lock(mutex_);
        for (const xcb_window_t id : ids) {
            const auto found = windows_.find(id);
            if (found == windows_.end()) continue;
            // The value tells whether the hidden state has been seen on the window since it was
            // concealed. It starts as false, and try_emplace leaves a true one alone when the
            // window is concealed twice.
            if (concealed)
                concealed_.try_emplace(id, false);
            else
                concealed_.erase(id);
            // A repeated call changes nothing visible and so sends no signal.
            if (found->second.concealed == concealed) continue;
            found->second.concealed = concealed;
            changed.push_back(found->second);
        }
    }
    for (const auto& window : changed) emit windowChanged(window, ClientChange::state);
}

// Carries the concealed flag over to a newly read record; the caller must hold mutex_. After
// conceal() the mark is false, and reads that do not show the hidden state yet leave the window
// concealed. The first read with that state turns the mark true, and a later read without it drops
// the mark. Without the two steps, a read arriving before the window manager has acted would undo
// conceal().
void ClientWindows::keepConcealed(ClientWindow& fresh) {
    fresh.concealed = false;
    const auto mark = concealed_.find(fresh.id);
    if (mark == concealed_.end()) return;
    if (fresh.hasState(hiddenState_)) {
        mark->second = true;
    } else if (mark->second) {
        // Shown again, by whoever: no longer hidden with its application.
        concealed_.erase(mark);
        return;
    }
    fresh.concealed = true;
}

// Reads everything anew. Clients come before stacking and active window, so that handlers of those
// two signals find the records the ids refer to.
void ClientWindows::refresh() {
    readDesktops();
    readClientList();
    {
        std::vector<xcb_window_t> ids;
        {
            // The ids are copied out because update() takes the mutex itself, and its signal
            // handlers may change the map.
            std::lock_guard lock(mutex_);
            for (const auto& entry : windows_) ids.push_back(entry.first);
        }
        // readClientList() reads just the windows that are new to it; this pass brings the records
        // that were already there up to date.
        for (const xcb_window_t id : ids) update(id);
    }
    readStacking();
    readActiveWindow();
}

// Compares the client list with the records, drops what is no longer listed and reads what is new.
// With records A and B and a list of B and C, A is removed, C is read and B is left as it is.
void ClientWindows::readClientList() {
    const auto listed =
        XcbConnection::values32(connection_.property(connection_.root(), connection_.ewmh()->_NET_CLIENT_LIST).get());
    std::vector<ClientWindow> removed;
    std::vector<xcb_window_t> added;
    {
        std::lock_guard lock(mutex_);
        for (auto entry = windows_.begin(); entry != windows_.end();) {
            if (std::find(listed.begin(), listed.end(), entry->first) == listed.end()) {
                // The mark goes with its window: left behind, it would conceal a later window with
                // the same id at its next read.
                concealed_.erase(entry->first);
                removed.push_back(std::move(entry->second));
                entry = windows_.erase(entry);
            } else {
                ++entry;
            }
        }
        for (const xcb_window_t id : listed) {
            if (!windows_.count(id)) added.push_back(id);
        }
    }
    for (const auto& window : removed) connection_.forgetWindow(window.id);
    std::vector<ClientWindow> fresh;
    for (const xcb_window_t id : added) {
        // Reading waits for the server, so it is done without the lock, which is taken just to
        // store the result.
        auto window = readWindow(id);
        if (!window) continue;  // gone before we could read it
        std::lock_guard lock(mutex_);
        windows_[id] = *window;
        fresh.push_back(std::move(*window));
    }
    // Signals wait until all records are stored, so a handler sees the finished set. Removals are
    // told before additions.
    for (const auto& window : removed) emit windowRemoved(window);
    for (const auto& window : fresh) emit windowAdded(window);
}

void ClientWindows::readStacking() {
    const auto stacking = XcbConnection::values32(
        connection_.property(connection_.root(), connection_.ewmh()->_NET_CLIENT_LIST_STACKING).get());
    {
        std::lock_guard lock(mutex_);
        // The property may be written again with the same order; that is no change and sends no
        // signal.
        if (stacking == stacking_) return;
        stacking_ = stacking;
    }
    emit stackingChanged();
}

void ClientWindows::readActiveWindow() {
    const auto values =
        XcbConnection::values32(connection_.property(connection_.root(), connection_.ewmh()->_NET_ACTIVE_WINDOW).get());
    // No value is taken as 0, which stands for no active window.
    const xcb_window_t active = values.empty() ? 0 : values.front();
    xcb_window_t previous = 0;
    {
        std::lock_guard lock(mutex_);
        if (active == active_) return;
        // The old id is kept for the signal, which names both the window that lost the focus and
        // the one that has it.
        previous = std::exchange(active_, active);
    }
    emit activeWindowChanged(previous, active);
}

void ClientWindows::readDesktops() {
    auto* ewmh = connection_.ewmh();
    auto answers =
        connection_.properties(connection_.root(), {ewmh->_NET_CURRENT_DESKTOP, ewmh->_NET_NUMBER_OF_DESKTOPS});
    // The answers come in the order of the atoms asked for: current desktop first, then the count.
    const auto current = XcbConnection::values32(answers[0].get());
    const auto count = XcbConnection::values32(answers[1].get());
    {
        std::lock_guard lock(mutex_);
        const std::uint32_t newCurrent = current.empty() ? 0 : current.front();
        // The count is at least 1, also when the property is empty or says 0, so callers can rely
        // on there being one desktop.
        const std::uint32_t newCount = count.empty() ? 1 : std::max<std::uint32_t>(1, count.front());
        if (newCurrent == currentDesktop_ && newCount == numberOfDesktops_) return;
        currentDesktop_ = newCurrent;
        numberOfDesktops_ = newCount;
    }
    emit desktopsChanged();
}

// Builds a whole record from the server, or nothing when the window has gone. All requests are
// sent before the first reply is awaited, so that the waiting is shared. It does not touch
// windows_ and leaves the concealed flag to update().
std::optional<ClientWindow> ClientWindows::readWindow(xcb_window_t id) {
    // Select first, then read: a change between the two is heard, not lost.
    connection_.selectEvents(id, clientEventMask);
    auto* ewmh = connection_.ewmh();
    auto* raw = connection_.raw();
    const auto attributes = xcb_get_window_attributes(raw, id);
    const auto geometry = xcb_get_geometry(raw, id);
    // The geometry reply gives a position relative to the parent, which may be the window
    // manager's frame. Translating the window's own 0,0 to the root gives the corner of the client
    // area however deeply it is nested.
    const auto position = xcb_translate_coordinates(raw, id, connection_.root(), 0, 0);
    // The replies below are picked by position in this list, from 0 for the pid to 13 for the menu
    // object path. An atom put in the middle shifts every index after it.
    auto answers = connection_.properties(
        id,
        {ewmh->_NET_WM_PID, XCB_ATOM_WM_CLASS, ewmh->_NET_WM_NAME, XCB_ATOM_WM_NAME, ewmh->_NET_WM_WINDOW_TYPE,
         ewmh->_NET_WM_STATE, ewmh->_NET_WM_DESKTOP, ewmh->_NET_FRAME_EXTENTS, opacityAtom_, XCB_ATOM_WM_TRANSIENT_FOR,
         gtkApplicationIdAtom_, kdeDesktopFileAtom_, menuServiceAtom_, menuObjectPathAtom_},
        defaultRoundTripTimeout, XcbConnection::clientPropertyLongs);
    // All three replies are taken before any is tested, so a failed one does not leave the others
    // queued.
    auto attributesReply = connection_.reply<xcb_get_window_attributes_reply_t>(attributes.sequence);
    auto geometryReply = connection_.reply<xcb_get_geometry_reply_t>(geometry.sequence);
    auto positionReply = connection_.reply<xcb_translate_coordinates_reply_t>(position.sequence);
    if (!attributesReply || !geometryReply || !positionReply) {
        // Its id may name a later window, which must be selected anew.
        connection_.forgetWindow(id);
        return std::nullopt;
    }

    ClientWindow window;
    window.id = id;
    if (const auto pid = XcbConnection::values32(answers[0].get()); !pid.empty())
        window.pid = static_cast<std::int32_t>(pid.front());
    std::tie(window.instanceName, window.className) = wmClassNames(XcbConnection::text(answers[1].get()));
    takeName(window, answers[2].get(), answers[3].get());
    window.types = XcbConnection::values32(answers[4].get());
    window.states = XcbConnection::values32(answers[5].get());
    if (const auto desktop = XcbConnection::values32(answers[6].get()); !desktop.empty())
        window.desktop = desktop.front();
    const auto corner = connection_.windowServerPoint(
        {static_cast<double>(positionReply->dst_x), static_cast<double>(positionReply->dst_y)});
    const double x = corner.x;
    const double y = corner.y;
    const double width = geometryReply->width;
    const double height = geometryReply->height;
    window.contentFrame = zavorovu::Rect{x, y, width, height};
    window.frameExtents = XcbConnection::values32(answers[7].get());
    placeFrame(window, ewmh->_NET_WM_STATE_FULLSCREEN);
    // The property is a 32-bit share of full opacity: 0xFFFFFFFF gives 1.0 and 0x7FFFFFFF about
    // 0.5. Without it the opacity stays unset, which is not the same as 1.0.
    if (const auto opacity = XcbConnection::values32(answers[8].get()); !opacity.empty())
        window.opacity = static_cast<double>(opacity.front()) / 0xFFFFFFFFu;
    // Viewable means that the window and all its ancestors are mapped, so a client mapped inside
    // an unmapped frame does not count.
    window.mapped = attributesReply->map_state == XCB_MAP_STATE_VIEWABLE;
    if (const auto transient = XcbConnection::values32(answers[9].get()); !transient.empty())
        window.transientFor = transient.front();
    window.gtkApplicationId = singleText(answers[10].get());
    window.kdeDesktopFile = singleText(answers[11].get());
    window.menuService = singleText(answers[12].get());
    window.menuObjectPath = singleText(answers[13].get());
    return window;
}

// Finds the process whose window carries the startup id, in two rounds: first on the client
// windows themselves, then on the leaders they name in WM_CLIENT_LEADER. The frontmost match wins
// in both rounds, as windows() gives the clients front to back. Waits for the server, without
// holding the mutex.
std::optional<std::int32_t> ClientWindows::processShowingStartup(const std::string& startupID) {
    if (startupID.empty() || startupIdAtom_ == XCB_ATOM_NONE || !connection_.isConnected()) return std::nullopt;
    const auto clients = windows();
    // Outside input: only ever compared with the id we gave.
    const auto shows = [&](const xcb_get_property_reply_t* reply) { return reply && singleText(reply) == startupID; };
    struct Asked {
        // Sequence numbers of the requests; 0 means that nothing was asked.
        unsigned int own = 0, leader = 0;
    };
    std::vector<Asked> asked;
    asked.reserve(clients.size());
    // Everything is asked before the first reply is read, so the number of windows does not
    // multiply the waiting.
    for (const auto& window : clients)
        asked.push_back({askClientProperty(connection_, window.id, startupIdAtom_),
                         clientLeaderAtom_ == XCB_ATOM_NONE ? 0u
                                                             : askClientProperty(connection_, window.id, clientLeaderAtom_)});
    std::optional<std::int32_t> found;
    std::vector<xcb_window_t> leaders(clients.size(), XCB_WINDOW_NONE);
    {
        ReplyBatch batch(connection_);
        // Every reply is taken, so none stays queued.
        for (std::size_t index = 0; index < clients.size(); ++index) {
            bool gone = false;
            const auto own = batch.property(asked[index].own, gone);
            ReplyPtr<xcb_get_property_reply_t> leader;
            if (asked[index].leader) leader = batch.property(asked[index].leader, gone);
            // A client without a usable pid cannot be the answer, so its leader is not followed
            // either.
            if (gone || batch.failed() || clients[index].pid <= 0) continue;
            // The first match is kept, but the loop runs on to take the remaining replies.
            if (!found && shows(own.get())) found = clients[index].pid;
            const auto values = XcbConnection::values32(leader.get());
            // A window that is its own leader has been asked already. Other leaders are remembered
            // by the client's index, which leads back to its pid.
            if (!values.empty() && values.front() != clients[index].id) leaders[index] = values.front();
        }
    }
    if (found) return found;
    // Windows of one application often share a leader: three clients naming the same one cost a
    // single request.
    std::unordered_map<xcb_window_t, unsigned int> leaderAsked;
    for (const xcb_window_t leader : leaders)
        if (leader != XCB_WINDOW_NONE && !leaderAsked.count(leader))
            leaderAsked[leader] = askClientProperty(connection_, leader, startupIdAtom_);
    if (leaderAsked.empty()) return std::nullopt;
    std::unordered_map<xcb_window_t, bool> leaderShows;
    ReplyBatch batch(connection_);
    for (const auto& [leader, sequence] : leaderAsked) {
        bool gone = false;
        const auto reply = batch.property(sequence, gone);
        leaderShows[leader] = !gone && shows(reply.get());
    }
    // Goes through the clients and not the map, whose order is arbitrary, so that the frontmost
    // client decides.
    for (std::size_t index = 0; index < clients.size(); ++index)
        if (leaders[index] != XCB_WINDOW_NONE && leaderShows[leaders[index]]) return clients[index].pid;
    return std::nullopt;
}

// Reads one known window whole and announces what differs. The read runs without the lock, so the
// record is looked up again afterwards: it may have been removed in the meantime.
void ClientWindows::update(xcb_window_t id) {
    {
        std::lock_guard lock(mutex_);
        if (!windows_.count(id)) return;
    }
    auto fresh = readWindow(id);
    if (!fresh) return;  // going away; the client list tells
    ClientChanges changes;
    {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(id);
        if (found == windows_.end()) return;
        // Must come before the comparison: a fresh record is not concealed, and a concealed window
        // would otherwise report a state change at every read.
        keepConcealed(*fresh);
        changes = difference(found->second, *fresh);
        found->second = *fresh;
    }
    if (!changes.isEmpty()) emit windowChanged(*fresh, changes);
}

// Root properties are read at once by the method that owns them; those of a client are turned into
// the parts of its record to read and handed to schedule().
void ClientWindows::onProperty(const xcb_generic_event_t& event) {
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    auto* ewmh = connection_.ewmh();
    if (notify.window == connection_.root()) {
        if (notify.atom == ewmh->_NET_CLIENT_LIST) {
            readClientList();
        } else if (notify.atom == ewmh->_NET_CLIENT_LIST_STACKING) {
            readStacking();
        } else if (notify.atom == ewmh->_NET_ACTIVE_WINDOW) {
            readActiveWindow();
        } else if (notify.atom == ewmh->_NET_CURRENT_DESKTOP || notify.atom == ewmh->_NET_NUMBER_OF_DESKTOPS) {
            readDesktops();
        }
        return;
    }
    // Only what a window's record holds is read back, and only that property; the
    // others (icons, user times, hints) change nothing here.
    const xcb_atom_t atom = notify.atom;
    Reads reads;
    // Either name starts a read of both, because the title is chosen between the two.
    if (atom == ewmh->_NET_WM_NAME || atom == XCB_ATOM_WM_NAME) {
        reads = Read::name;
    } else if (atom == ewmh->_NET_WM_STATE) {
        reads = Read::states;
    } else if (atom == ewmh->_NET_WM_DESKTOP) {
        reads = Read::desktop;
    } else if (atom == ewmh->_NET_FRAME_EXTENTS) {
        // An atom that could not be had is XCB_ATOM_NONE, so it is ruled out before the
        // comparison; the same goes for the GTK and KDE atoms below.
        reads = Read::extents;
    } else if (atom != XCB_ATOM_NONE && atom == opacityAtom_) {
        reads = Read::opacity;
    } else if (atom == ewmh->_NET_WM_PID || atom == XCB_ATOM_WM_CLASS || atom == ewmh->_NET_WM_WINDOW_TYPE ||
               atom == XCB_ATOM_WM_TRANSIENT_FOR ||
               (atom != XCB_ATOM_NONE && (atom == gtkApplicationIdAtom_ || atom == kdeDesktopFileAtom_ ||
                                          atom == menuServiceAtom_ || atom == menuObjectPathAtom_))) {
        // These have no partial read: readPending() passes such a window on to update().
        reads = Read::everything;
    } else {
        return;
    }
    schedule(notify.window, reads);
}

void ClientWindows::onConfigure(const xcb_generic_event_t& event) {
    const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    // Structure events of a client come with event == window.
    if (notify.event != notify.window) return;
    // The coordinates in the event are not used: for a client inside a frame they can be relative
    // to that frame. readPending() asks for the position on the root instead.
    schedule(notify.window, Read::geometry);
}

// Notes what to read of a window and queues one readPending() for all of them. A name change
// followed by two moves of the same window leaves one entry with name and geometry.
void ClientWindows::schedule(xcb_window_t id, Reads reads) {
    {
        std::lock_guard lock(mutex_);
        // Nothing is kept of a window the client list does not hold, or no longer does.
        if (!windows_.count(id)) return;
    }
    auto [entry, added] = pending_.try_emplace(id, reads);
    if (added) {
        // The order in which windows were first heard of is kept apart from the map, and
        // readPending() works in that order.
        pendingOrder_.push_back(id);
    } else {
        entry->second |= reads;
    }
    if (readScheduled_) return;
    readScheduled_ = true;
    // After the other events of this pass, so that a burst costs one round trip.
    QMetaObject::invokeMethod(this, &ClientWindows::readPending, Qt::QueuedConnection);
}

// Answers all gathered changes in three passes: send every request, take every reply and update
// the records, then emit. Windows to be read whole are left to update() at the end.
void ClientWindows::readPending() {
    // Flag and lists are reset before any work, so an event that comes in during the signals below
    // queues a new pass and is not lost in this one. Without a connection the gathered reads are
    // dropped.
    readScheduled_ = false;
    auto pending = std::exchange(pending_, {});
    const auto order = std::exchange(pendingOrder_, {});
    if (order.empty() || !connection_.isConnected()) return;
    auto* ewmh = connection_.ewmh();
    auto* raw = connection_.raw();

    struct Asked {
        xcb_window_t id = 0;
        Reads reads;
        unsigned int netName = 0, wmName = 0, states = 0, desktop = 0, extents = 0, opacity = 0, geometry = 0,
                     position = 0, attributes = 0;
    };
    std::vector<Asked> asked;
    std::vector<xcb_window_t> whole;
    for (const xcb_window_t id : order) {
        const Reads reads = pending[id];
        // A whole read covers the partial ones, so those are not asked for as well.
        if (reads.contains(Read::everything)) {
            whole.push_back(id);
            continue;
        }
        Asked request{.id = id, .reads = reads};
        if (reads.contains(Read::name)) {
            request.netName = askClientProperty(connection_, id, ewmh->_NET_WM_NAME);
            request.wmName = askClientProperty(connection_, id, XCB_ATOM_WM_NAME);
        }
        if (reads.contains(Read::states)) request.states = askClientProperty(connection_, id, ewmh->_NET_WM_STATE);
        if (reads.contains(Read::desktop)) request.desktop = askClientProperty(connection_, id, ewmh->_NET_WM_DESKTOP);
        if (reads.contains(Read::extents))
            request.extents = askClientProperty(connection_, id, ewmh->_NET_FRAME_EXTENTS);
        if (reads.contains(Read::opacity) && opacityAtom_ != XCB_ATOM_NONE)
            request.opacity = askClientProperty(connection_, id, opacityAtom_);
        if (reads.contains(Read::geometry)) {
            request.geometry = xcb_get_geometry(raw, id).sequence;
            request.position = xcb_translate_coordinates(raw, id, connection_.root(), 0, 0).sequence;
        }
        if (reads.contains(Read::mapping)) request.attributes = xcb_get_window_attributes(raw, id).sequence;
        asked.push_back(request);
    }

    ReplyBatch batch(connection_);
    std::vector<std::pair<ClientWindow, ClientChanges>> changed;
    // Replies are taken in the order the requests were sent. A sequence of 0 marks a part that was
    // not asked for.
    for (const Asked& request : asked) {
        // Every reply is taken, also of a window that went, so none stays queued.
        bool gone = false;
        ReplyPtr<xcb_get_property_reply_t> netName, wmName, states, desktop, extents, opacity;
        ReplyPtr<xcb_get_geometry_reply_t> geometry;
        ReplyPtr<xcb_translate_coordinates_reply_t> position;
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes;
        if (request.netName) netName = batch.property(request.netName, gone);
        if (request.wmName) wmName = batch.property(request.wmName, gone);
        if (request.states) states = batch.property(request.states, gone);
        if (request.desktop) desktop = batch.property(request.desktop, gone);
        if (request.extents) extents = batch.property(request.extents, gone);
        if (request.opacity) opacity = batch.property(request.opacity, gone);
        if (request.geometry) geometry = batch.take<xcb_get_geometry_reply_t>(request.geometry, gone);
        if (request.position) position = batch.take<xcb_translate_coordinates_reply_t>(request.position, gone);
        if (request.attributes) attributes = batch.take<xcb_get_window_attributes_reply_t>(request.attributes, gone);
        // A window that went before its reads were answered keeps the record it had until
        // its destruction is heard; what was read of it is no record of it.
        if (gone || batch.failed()) continue;
        // Parts that were asked for must be there before they are used below; a missing one leaves
        // the record as it was.
        if ((request.geometry && (!geometry || !position)) || (request.attributes && !attributes)) continue;

        // Locked for each window after its replies are in, so that readers are not held up while
        // the server is awaited.
        std::lock_guard lock(mutex_);
        const auto found = windows_.find(request.id);
        if (found == windows_.end()) continue;
        // Starts from the record as it is now, not as it was when the requests went out, and
        // replaces just the parts that were read.
        ClientWindow fresh = found->second;
        const Reads reads = request.reads;
        if (reads.contains(Read::name)) takeName(fresh, netName.get(), wmName.get());
        if (reads.contains(Read::states)) fresh.states = XcbConnection::values32(states.get());
        if (reads.contains(Read::desktop)) {
            const auto values = XcbConnection::values32(desktop.get());
            // A client may delete the property, and then the old value must go too; an empty
            // answer clears the desktop, and the opacity below likewise.
            fresh.desktop = values.empty() ? std::nullopt : std::optional(values.front());
        }
        if (reads.contains(Read::extents)) fresh.frameExtents = XcbConnection::values32(extents.get());
        if (reads.contains(Read::opacity) && opacityAtom_ != XCB_ATOM_NONE) {
            const auto values = XcbConnection::values32(opacity.get());
            fresh.opacity =
                values.empty() ? std::nullopt : std::optional(static_cast<double>(values.front()) / 0xFFFFFFFFu);
        }
        if (reads.contains(Read::geometry)) {
            const auto corner = connection_.windowServerPoint(
                {static_cast<double>(position->dst_x), static_cast<double>(position->dst_y)});
            fresh.contentFrame = zavorovu::Rect{corner.x, corner.y, static_cast<double>(geometry->width),
                                                static_cast<double>(geometry->height)};
        }
        if (reads.contains(Read::mapping)) fresh.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // Worked out after every kind of read, since states, extents and geometry each bear on it.
        // A window leaving full screen may send its state alone, and its frame must still grow by
        // the decoration.
        placeFrame(fresh, ewmh->_NET_WM_STATE_FULLSCREEN);
        // The states may just have changed, and with them whether the window still counts as
        // concealed.
        keepConcealed(fresh);
        const ClientChanges changes = difference(found->second, fresh);
        if (changes.isEmpty()) continue;
        found->second = fresh;
        changed.emplace_back(std::move(fresh), changes);
    }
    // Sent after the loop, when the lock is free and every record of the batch is stored.
    for (const auto& [window, changes] : changed) emit windowChanged(window, changes);
    for (const xcb_window_t id : whole) update(id);
}

// Handles both events, which have separate types but need the same two fields. A map is read back
// and an unmap is taken at its word.
void ClientWindows::onMapping(const xcb_generic_event_t& event, bool mapped) {
    xcb_window_t window = 0;
    xcb_window_t eventWindow = 0;
    if (mapped) {
        const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        window = notify.window;
        eventWindow = notify.event;
    } else {
        const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        window = notify.window;
        eventWindow = notify.event;
    }
    // As in onConfigure(), just the copy reported on the window itself counts.
    if (window != eventWindow) return;
    // Being mapped does not yet mean being viewable, so the server is asked for the map state.
    if (mapped) return schedule(window, Read::mapping);
    // An unmap is what a destroyed window tells first, and its id may already name a new
    // window: nothing is read back, the unmap is all there is to know.
    std::optional<ClientWindow> changed;
    {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(window);
        // An unmap of an unknown window, or of one already noted as unmapped, sends no signal.
        if (found == windows_.end() || !found->second.mapped) return;
        found->second.mapped = false;
        changed = found->second;
    }
    emit windowChanged(*changed, ClientChange::mapping);
}

// Drops the record, the concealed mark and the event selection of a destroyed window. When the
// client list later omits the id, readClientList() finds no record for it, so the removal is told
// once. The id may linger in stacking_, where windows() and stackingOrder() pass over it.
void ClientWindows::onDestroy(const xcb_generic_event_t& event) {
    const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
    if (notify.event != notify.window) return;
    // Gone at once, not when the client list next says so: the server may hand its id
    // to a new window before that, which must not pass for this one.
    std::optional<ClientWindow> removed;
    {
        std::lock_guard lock(mutex_);
        if (auto found = windows_.find(notify.window); found != windows_.end()) {
            // The record is moved out before the erase, because the signal still needs it once the
            // lock is released.
            removed = std::move(found->second);
            windows_.erase(found);
        }
        concealed_.erase(notify.window);
    }
    connection_.forgetWindow(notify.window);
    if (removed) emit windowRemoved(*removed);
}

}  // namespace platform::x11
