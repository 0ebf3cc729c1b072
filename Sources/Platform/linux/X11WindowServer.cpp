/*
 * Answers questions about the window list from one of two sources, chosen by the constructor: the
 * client windows kept current from X events, or a fresh read of the desktop through batched
 * requests. Both paths fill the same bottom-to-top readings, which windowListEntries turns into
 * entries and markFullScreen then completes, so the queries do not care where a reading came from.
 * With client windows, their signals also collect into one pending set of changes, handed to the
 * observers by a single queued call.
 */
#include "Platform/linux/X11WindowServer.h"

#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Platform/WindowLevels.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/ReplyBatch.h"

namespace platform::x11 {

namespace {

// The requests of one window, all sent before any reply is awaited.
struct WindowRequests {
    // Sequence numbers of requests already sent; read() exchanges each for its reply in a later
    // pass over the windows.
    unsigned int pid = 0, wmClass = 0, netName = 0, wmName = 0, frameExtents = 0, types = 0, states = 0, desktop = 0,
                 attributes = 0, geometry = 0, position = 0;
    // Not asked while the server has not named the atom.
    std::optional<unsigned int> opacity;
};

// Keeps a property without a value apart from one whose value is 0, which matters for desktops:
// index 0 is the first desktop, not a missing one.
std::optional<std::uint32_t> first32(const xcb_get_property_reply_t* reply) {
    const auto values = XcbConnection::values32(reply);
    if (values.empty()) return std::nullopt;
    return values.front();
}

// What a change the client windows heard is, in the window server's terms.
WindowChangeKinds kindsOf(ClientChanges changes) {
    // The kinds add up: a change of state and geometry together gives state, level and frame. A
    // change with none of the parts tested here gives an empty set, which changed() drops.
    WindowChangeKinds kinds;
    if (changes.contains(ClientChange::name)) kinds |= WindowChange::name;
    // A state may lift a window above the others (its level) or take it off screen.
    if (changes.contains(ClientChange::state)) kinds |= WindowChange::state | WindowChange::level;
    if (changes.contains(ClientChange::geometry)) kinds |= WindowChange::frame;
    if (changes.contains(ClientChange::desktop)) kinds |= WindowChange::desktop;
    if (changes.contains(ClientChange::opacity)) kinds |= WindowChange::opacity;
    if (changes.contains(ClientChange::mapping)) kinds |= WindowChange::state;
    // A window's type takes part in its level, as a state does, so both announce a level change.
    if (changes.contains(ClientChange::type)) kinds |= WindowChange::owner | WindowChange::level;
    return kinds;
}

// Every entry says whether its window is in full screen, as its own state has it: a
// maximized window as large as its display is not. The entries are in the readings'
// order, front to back, less the windows that went.
void markFullScreen(std::vector<WindowListEntry>& entries, const std::vector<WindowReading>& bottomToTop,
                    xcb_atom_t fullscreenState) {
    // Looked up by window id and not by position, since the entries may be fewer than the readings
    // and run in the opposite order.
    std::unordered_map<std::uint32_t, bool> full;
    for (const WindowReading& reading : bottomToTop)
        full[reading.id] =
            std::find(reading.states.begin(), reading.states.end(), fullscreenState) != reading.states.end();
    // An entry without a number, or with one no reading has, keeps the fullScreen value it came
    // with.
    for (WindowListEntry& entry : entries)
        if (const auto found = entry.number ? full.find(*entry.number) : full.end(); found != full.end())
            entry.fullScreen = found->second;
}

}  // namespace

// Leaves clients_ null, which is what the other methods test to choose the fresh read, and
// connects to no signal.
X11WindowServer::X11WindowServer(XcbConnection& connection) : connection_(connection) {}

// The lambdas have context_ as their receiver, so Qt drops these connections when this object
// goes, even if the client windows live on. The process id is taken once here, to recognise this
// process's own windows in changed().
X11WindowServer::X11WindowServer(XcbConnection& connection, ClientWindows& clients)
    : connection_(connection), clients_(&clients), ownPid_(static_cast<std::int32_t>(::getpid())) {
    // Everything the list is read from: the client list, each client's properties, frame
    // and mapping, the stacking order and the current desktop.
    QObject::connect(&clients, &ClientWindows::windowAdded, &context_,
                     [this](const ClientWindow& window) { changed(window, WindowChange::appeared); });
    QObject::connect(&clients, &ClientWindows::windowRemoved, &context_,
                     [this](const ClientWindow& window) { changed(window, WindowChange::went); });
    QObject::connect(&clients, &ClientWindows::windowChanged, &context_,
                     [this](const ClientWindow& window, ClientChanges changes) { changed(window, kindsOf(changes)); });
    QObject::connect(&clients, &ClientWindows::stackingChanged, &context_, [this] {
        // Our own panels' places too: other windows cover them or not.
        unannounced_.stacking = true;
        scheduleNotice();
    });
    QObject::connect(&clients, &ClientWindows::desktopsChanged, &context_, [this] {
        unannounced_.desktops = true;
        scheduleNotice();
    });
}

X11WindowServer::~X11WindowServer() = default;

// Without client windows nothing would ever call the handler, so it is not kept and the caller
// gets an empty Cancellable.
Cancellable X11WindowServer::observeChanges(std::function<void(const WindowChanges&)> changed) {
    if (!clients_) return {};
    return observers_.add(std::move(changed));
}

// The common way in for added, removed and changed windows. Stacking and desktop changes belong to
// no single window, so they set their flags directly and pass by the test on the owner made here.
void X11WindowServer::changed(const ClientWindow& window, WindowChangeKinds kinds) {
    // Our panels move, fade and retitle as they animate; nobody reads that from here.
    if (window.pid == ownPid_ || kinds.isEmpty()) return;
    unannounced_.add(window.id, window.pid, kinds);
    scheduleNotice();
}

void X11WindowServer::scheduleNotice() {
    // The events of one pass (a window moving sends a burst) make one notice.
    if (noticePending_) return;
    // Set until the queued call runs: ten changes heard before then lead to ten notes in
    // unannounced_ but one call.
    noticePending_ = true;
    // Queued, so the observers run from the event loop and not inside the client windows' signal.
    // With context_ as the target, Qt discards a call still waiting when this object is destroyed.
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            // Cleared before the observers run, so that a change noted while a handler works
            // schedules a notice of its own instead of waiting for one that has already gone out.
            noticePending_ = false;
            // Taking the set and leaving an empty one in its place gives the observers a fixed
            // value, while further changes collect for the next notice.
            const WindowChanges changes = std::exchange(unannounced_, WindowChanges{});
            if (changes.isEmpty()) return;
            observers_.forEach([&changes](const std::function<void(const WindowChanges&)>& handler) {
                // The copy keeps the callable alive for the length of the call, whatever the
                // handler does to its own subscription meanwhile.
                const auto copy = handler;
                if (copy) copy(changes);
                return true;
            });
        },
        Qt::QueuedConnection);
}

WindowLevelAtoms X11WindowServer::levelAtoms() const { return windowLevelAtoms(*connection_.ewmh()); }

// Reads in two steps, because the second needs the window ids the first one finds. Nothing comes
// back when the connection is down or either batch fails; a window that closes between the steps
// is marked gone instead, and the read goes on.
std::optional<X11WindowServer::Desktop> X11WindowServer::read() {
    if (!connection_.isConnected()) return std::nullopt;
    auto& ewmh = *connection_.ewmh();
    // Interned once, then known without a round trip.
    const xcb_atom_t opacityAtom = connection_.atom("_NET_WM_WINDOW_OPACITY");
    const xcb_window_t root = connection_.root();

    Desktop desktop;
    {
        // Both requests are sent before the first reply is taken, so the two share one wait.
        const unsigned int stacking = askProperty(connection_, root, ewmh._NET_CLIENT_LIST_STACKING);
        const unsigned int current = askProperty(connection_, root, ewmh._NET_CURRENT_DESKTOP);
        ReplyBatch batch(connection_);
        auto stackingReply = batch.property(stacking);
        auto currentReply = batch.property(current);
        // Without the stacking list there is nothing to list, so the read ends. A current desktop
        // that no property names is no failure: currentDesktop just stays empty.
        if (batch.failed() || !stackingReply) return std::nullopt;
        desktop.currentDesktop = first32(currentReply.get());
        for (const std::uint32_t id : XcbConnection::values32(stackingReply.get()))
            desktop.bottomToTop.push_back(WindowReading{.id = id});
    }

    xcb_connection_t* raw = connection_.raw();
    // requests[i] belongs to bottomToTop[i]. The replies are matched to their windows by this
    // index alone, so neither list may be reordered or filtered before they are all taken.
    std::vector<WindowRequests> requests;
    requests.reserve(desktop.bottomToTop.size());
    for (const auto& reading : desktop.bottomToTop) {
        const xcb_window_t id = reading.id;
        // Designated initializers have to follow the order in which WindowRequests declares its
        // members, so a new request needs the same place in both.
        requests.push_back(WindowRequests{
            .pid = askClientProperty(connection_, id, ewmh._NET_WM_PID),
            .wmClass = askClientProperty(connection_, id, XCB_ATOM_WM_CLASS),
            .netName = askClientProperty(connection_, id, ewmh._NET_WM_NAME),
            .wmName = askClientProperty(connection_, id, XCB_ATOM_WM_NAME),
            .frameExtents = askClientProperty(connection_, id, ewmh._NET_FRAME_EXTENTS),
            .types = askClientProperty(connection_, id, ewmh._NET_WM_WINDOW_TYPE),
            .states = askClientProperty(connection_, id, ewmh._NET_WM_STATE),
            .desktop = askClientProperty(connection_, id, ewmh._NET_WM_DESKTOP),
            .attributes = xcb_get_window_attributes(raw, id).sequence,
            .geometry = xcb_get_geometry(raw, id).sequence,
            .position = xcb_translate_coordinates(raw, id, root, 0, 0).sequence,
            .opacity = opacityAtom == XCB_ATOM_NONE ? std::nullopt
                                                    : std::optional(askClientProperty(connection_, id, opacityAtom)),
        });
    }

    // One batch for the replies of all windows, opened after the last request is sent; waiting
    // inside the loop above would cost a round trip for each window.
    ReplyBatch batch(connection_);
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const auto& asked = requests[index];
        WindowReading& reading = desktop.bottomToTop[index];
        // One flag for all replies of a window, passed to each take. It is set on the reading
        // itself, so it stays with the window once the batch is done.
        bool& gone = reading.gone;

        if (auto pid = batch.property(asked.pid, gone)) {
            // A process id has to fit a positive int32: 0 names no process, and a value such as
            // 4000000000 would turn negative in the cast. Either leaves the pid unset.
            if (const auto value = first32(pid.get()); value && *value > 0 && *value <= 0x7FFFFFFF)
                reading.pid = static_cast<std::int32_t>(*value);
        }
        if (auto wmClass = batch.property(asked.wmClass, gone))
            reading.className = wmClassName(XcbConnection::text(wmClass.get()));
        // Both names are taken before one is chosen, as both were asked for. The EWMH name wins
        // when it really is UTF-8; otherwise the older WM_NAME serves if it is made of 8-bit
        // units, and if neither fits the name stays unset.
        auto netName = batch.property(asked.netName, gone);
        auto wmName = batch.property(asked.wmName, gone);
        if (netName && netName->type == ewmh.UTF8_STRING) {
            reading.name = XcbConnection::text(netName.get());
        } else if (wmName && wmName->format == 8) {
            // A WM_NAME of type STRING is Latin-1 by the ICCCM, so it is converted: the one byte
            // E9 becomes the two bytes C3 A9. Text of another type is passed on as it is.
            const std::string text = XcbConnection::text(wmName.get());
            reading.name = wmName->type == XCB_ATOM_STRING ? latin1ToUtf8(text) : text;
        }
        if (auto extents = batch.property(asked.frameExtents, gone))
            reading.frameExtents = XcbConnection::values32(extents.get());
        if (asked.opacity) {
            if (auto opacity = batch.property(*asked.opacity, gone)) reading.opacity = first32(opacity.get());
        }
        if (auto types = batch.property(asked.types, gone)) reading.types = XcbConnection::values32(types.get());
        // Taken after the frame extents, because the states found here may clear them in the next
        // step.
        if (auto states = batch.property(asked.states, gone)) reading.states = XcbConnection::values32(states.get());
        // A full-screen window has no decoration, whatever extents are left on it.
        if (std::find(reading.states.begin(), reading.states.end(), ewmh._NET_WM_STATE_FULLSCREEN) !=
            reading.states.end())
            reading.frameExtents.clear();
        if (auto onDesktop = batch.property(asked.desktop, gone)) reading.desktop = first32(onDesktop.get());
        // Viewable is stricter than mapped: the X server reports it only when the window and all
        // its ancestors are mapped, so a client inside an unmapped frame does not count.
        if (auto attributes = batch.take<xcb_get_window_attributes_reply_t>(asked.attributes, gone))
            reading.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        auto geometry = batch.take<xcb_get_geometry_reply_t>(asked.geometry, gone);
        auto position = batch.take<xcb_translate_coordinates_reply_t>(asked.position, gone);
        if (geometry && position) {
            // The translated point is the window's origin inside its border, while the area wanted
            // includes the border. An origin at (100, 50) with a border of 2 and a size of 300 x
            // 200 gives (98, 48) and 304 x 204. The position is asked of the root because a
            // geometry reply places a window relative to its parent, often the window manager's
            // frame.
            const double border = geometry->border_width;
            reading.clientArea =
                connection_.windowServerRect({position->dst_x - border, position->dst_y - border,
                                              geometry->width + 2 * border, geometry->height + 2 * border});
        }
    }
    // A failed batch discards the whole read, so a caller gets a list or nothing, not a list with
    // windows half filled in.
    if (batch.failed()) return std::nullopt;
    return desktop;
}

// Builds from the client windows the same structure read() builds from the server, with no
// request. It expects its input front to back and uses clients_ without a test, so callers check
// clients_ first.
X11WindowServer::Desktop X11WindowServer::kept(const std::vector<ClientWindow>& frontToBack) const {
    Desktop desktop;
    desktop.currentDesktop = clients_->currentDesktop();
    desktop.bottomToTop.reserve(frontToBack.size());
    // Walked from the back, since the readings run bottom to top.
    for (auto window = frontToBack.rbegin(); window != frontToBack.rend(); ++window) {
        WindowReading reading{.id = window->id};
        if (window->pid > 0) reading.pid = window->pid;
        if (!window->className.empty()) reading.className = window->className;
        // A window that has no name leaves the reading's name unset, which is not the same as an
        // empty name.
        if (window->named) reading.name = window->name;
        // The frame as the client windows place it (undecorated in full screen).
        reading.clientArea = window->frame;
        // Turns the fraction back into the 32-bit scale of the window property: 0.5 becomes
        // 2147483647 and 1.0 becomes 4294967295. The clamp comes first because converting a double
        // outside the target's range is undefined.
        if (window->opacity)
            reading.opacity = static_cast<std::uint32_t>(std::clamp(*window->opacity, 0.0, 1.0) * 0xFFFFFFFFu);
        reading.types = window->types;
        reading.states = window->states;
        reading.desktop = window->desktop;
        reading.viewable = window->mapped;
        desktop.bottomToTop.push_back(std::move(reading));
    }
    return desktop;
}

// With client windows this has an answer at once; without them a failed read makes it nothing,
// which callers must keep apart from an empty list.
std::optional<std::vector<WindowListEntry>> X11WindowServer::windowList(WindowListOptions options) {
    const auto desktop = clients_ ? std::optional(kept(clients_->windows())) : read();
    if (!desktop) return std::nullopt;
    auto entries = windowListEntries(desktop->bottomToTop, desktop->currentDesktop, levelAtoms(), options);
    markFullScreen(entries, desktop->bottomToTop, connection_.ewmh()->_NET_WM_STATE_FULLSCREEN);
    return entries;
}

std::optional<std::vector<WindowListEntry>> X11WindowServer::windowEntries(const std::vector<std::uint32_t>& numbers) {
    if (!clients_) {
        auto all = windowList({});
        if (!all) return std::nullopt;
        // Without client windows the full list is read and then filtered; the erase keeps the
        // order of what remains, so the result is still front to back.
        const std::unordered_set<std::uint32_t> wanted(numbers.begin(), numbers.end());
        std::erase_if(*all,
                      [&](const WindowListEntry& entry) { return !entry.number || !wanted.contains(*entry.number); });
        return all;
    }
    // Each window by its id, then in the stacking order.
    std::vector<ClientWindow> found;
    // Ids the client windows do not know are left out, so the result may be shorter than the
    // request.
    for (const std::uint32_t number : numbers)
        if (auto window = clients_->window(number)) found.push_back(std::move(*window));
    if (found.size() > 1) {
        // An id's rank is its index in the stacking order, and an id not found there ranks behind
        // all the others. With the order 7, 3, 9, window 3 ranks 1 and window 5 ranks 3.
        const auto order = windowOrder().value_or(std::vector<std::uint32_t>{});
        const auto rank = [&order](xcb_window_t id) {
            return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
        };
        // Stable, so windows missing from the stacking order share the last rank and stay in the
        // order they were asked for.
        std::stable_sort(found.begin(), found.end(),
                         [&](const ClientWindow& a, const ClientWindow& b) { return rank(a.id) < rank(b.id); });
    }
    // kept() needs the windows front to back, which the sort above has just arranged.
    const Desktop desktop = kept(found);
    auto entries = windowListEntries(desktop.bottomToTop, desktop.currentDesktop, levelAtoms(), {});
    markFullScreen(entries, desktop.bottomToTop, connection_.ewmh()->_NET_WM_STATE_FULLSCREEN);
    return entries;
}

std::optional<std::vector<std::uint32_t>> X11WindowServer::windowOrder() {
    if (!clients_) {
        // The list is already front to back, so taking its numbers in turn gives the order.
        const auto all = windowList({});
        if (!all) return std::nullopt;
        std::vector<std::uint32_t> order;
        for (const auto& entry : *all)
            if (entry.number) order.push_back(*entry.number);
        return order;
    }
    return clients_->stackingOrder();
}

std::int32_t X11WindowServer::windowLevel(WindowLevelKey key) { return windowLevels::of(key); }

// The on-screen list is made anew for each call, so hit testing follows the current stacking.
// Without client windows, each call therefore pays for a full read.
std::optional<WindowListEntry> X11WindowServer::windowAt(zavorovu::Point point) {
    const auto list = windowList({.onScreenOnly = true});
    if (!list) return std::nullopt;
    return frontmostAt(*list, point);
}

}  // namespace platform::x11
