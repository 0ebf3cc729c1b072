// How long a Dock takes to get out of the way of a window going full screen, and to come
// back when it leaves: a client window asks the window manager for full screen
// (_NET_WM_STATE_FULLSCREEN, as toolkits do) ROUNDS times and leaves it again; from each
// request the time to the first change of the Dock process's panels that were on screen
// (unmapped, moved, or a new opacity) and to all of them hidden, and back, from the
// request to leave, to the first of them shown again and to all of them shown.
//   FullScreenLatency PID ROUNDS
// Prints one line per measure: median and largest, in milliseconds.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Monotonic seconds, so setting the wall clock during a run cannot distort a latency or a
// deadline.
double now() {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

// The X connection with what is looked up once on it. The connection is borrowed: main's
// unique_ptr closes it, so a Desktop must not be used after that.
struct Desktop {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
    xcb_ewmh_connection_t ewmh{};
    xcb_atom_t opacity = XCB_ATOM_NONE;

    // Asks the server and waits for the answer, at most 4096 values. A failed request, a missing
    // property or one of another type gives an empty vector, so callers test for empty before
    // front(). It also reads window lists, which are 32-bit values too.
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        std::vector<std::uint32_t> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr);
        if (!reply) return values;
        if (reply->format == 32) {
            // The length is in bytes: 12 bytes are 3 values. The values live inside the reply, so
            // they are copied out before it is freed.
            const auto* begin = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(begin, begin + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    // Viewable means that the window and all its ancestors are mapped. A window that no longer
    // exists yields no reply and counts as not viewable; free accepts the null.
    bool viewable(xcb_window_t window) const {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }
    // Shown to the user: viewable and not fully transparent.
    bool shown(xcb_window_t window) const {
        if (!viewable(window)) return false;
        const auto alpha = cardinals(window, opacity, XCB_ATOM_CARDINAL);
        // A window without the property is opaque, so empty counts as shown; only a value of
        // exactly 0 hides it.
        return alpha.empty() || alpha.front() > 0;
    }
};

// Waits for events until `done` holds, at most `timeout` seconds; calls `heard` on each.
bool waitFor(Desktop& desktop, double timeout, const std::function<void(const xcb_generic_event_t&)>& heard,
             const std::function<bool()>& done) {
    // One deadline covers the whole wait, so a steady stream of events cannot extend it from one
    // pass to the next. A condition that already holds returns true without reading an event.
    const double deadline = now() + timeout;
    while (!done()) {
        // Requests sit in a local buffer until flushed; without this the server might never see
        // the one whose effect is awaited.
        xcb_flush(desktop.connection);
        // The queue is emptied before polling because xcb may already have read events from the
        // socket while fetching a reply, and the descriptor would not signal those again.
        while (xcb_generic_event_t* event = xcb_poll_for_event(desktop.connection)) {
            heard(*event);
            std::free(event);
            // Tested after each event, so the caller can take the time at the one that mattered.
            // Events behind it stay queued for the next wait.
            if (done()) return true;
        }
        const double left = deadline - now();
        if (left <= 0) return false;
        // The remaining time goes to poll in whole milliseconds, but at least 1: with 0.0004 s
        // left the cast gives 0, and poll would return at once and spin.
        pollfd wait{xcb_get_file_descriptor(desktop.connection), POLLIN, 0};
        ::poll(&wait, 1, std::max(1, static_cast<int>(left * 1000)));
    }
    return true;
}

// Latencies in milliseconds for one direction. The two lists can differ in length, since a wait
// that times out adds nothing.
struct Figures {
    std::vector<double> first, all;
};

// Takes its own copy to sort, leaving the caller's order alone. The empty case returns early
// because back() needs an element.
void report(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%-40s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    // Index size / 2 is the upper middle for an even count: of 10, 20, 30 and 40 it gives 30, not
    // 25.
    std::printf("%-40s median %7.1f ms   largest %7.1f ms   (%zu)\n", what, values[values.size() / 2], values.back(),
                values.size());
}

}  // namespace

// Picks the panels to watch, shows a client window of its own, then times each full-screen request
// and each request to leave against those panels.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PID ROUNDS\n", argv[0]);
        return 2;
    }
    const std::uint32_t pid = static_cast<std::uint32_t>(std::atoll(argv[1]));
    const int rounds = std::atoi(argv[2]);
    Desktop desktop;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(
        xcb_connect(nullptr, &desktop.screenNumber), xcb_disconnect);
    desktop.connection = owned.get();
    // xcb_connect returns an object even when it fails, so failure is asked for here and not by
    // testing for null.
    if (xcb_connection_has_error(desktop.connection) || rounds <= 0) {
        std::fprintf(stderr, "%s: no X server, or no rounds\n", argv[0]);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(desktop.connection));
    // Roots come as an iterator without random access, so it steps to the default screen: 0 steps
    // for screen 0, 1 for screen 1.
    for (int index = 0; index < desktop.screenNumber; ++index) xcb_screen_next(&screens);
    desktop.screen = screens.data;
    xcb_ewmh_init_atoms_replies(&desktop.ewmh, xcb_ewmh_init_atoms(desktop.connection, &desktop.ewmh), nullptr);
    const char opacityName[] = "_NET_WM_WINDOW_OPACITY";
    // The 0 has the server create the atom if nobody has used it yet; the length leaves out the
    // terminating null.
    xcb_intern_atom_reply_t* interned = xcb_intern_atom_reply(
        desktop.connection, xcb_intern_atom(desktop.connection, 0, sizeof opacityName - 1, opacityName), nullptr);
    if (interned) desktop.opacity = interned->atom;
    std::free(interned);
    const xcb_window_t root = desktop.screen->root;

    // The Dock process's panels on screen now.
    std::vector<xcb_window_t> panels;
    // The list is taken once. A panel that is hidden now, or that is created later, is not part of
    // the measurements.
    for (const std::uint32_t window : desktop.cardinals(root, desktop.ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW)) {
        const auto owner = desktop.cardinals(window, desktop.ewmh._NET_WM_PID, XCB_ATOM_CARDINAL);
        if (!owner.empty() && owner.front() == pid && desktop.shown(window)) panels.push_back(window);
    }
    if (panels.empty()) {
        std::fprintf(stderr, "%s: process %u shows no window\n", argv[0], pid);
        return 1;
    }
    // Structure events report mapping, unmapping and moves; property events report opacity. The
    // mask belongs to this connection, so it does not replace what the Dock selects on its own
    // windows.
    const std::uint32_t watched = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const xcb_window_t panel : panels)
        xcb_change_window_attributes(desktop.connection, panel, XCB_CW_EVENT_MASK, &watched);

    // The client window, shown and managed before the first request: an application's,
    // with its process and class, as the Docks know applications.
    const xcb_window_t client = xcb_generate_id(desktop.connection);
    const std::uint32_t background = desktop.screen->black_pixel;
    xcb_create_window(desktop.connection, XCB_COPY_FROM_PARENT, client, root, 200, 150, 640, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, desktop.screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    const std::uint32_t ownPid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(desktop.connection, XCB_PROP_MODE_REPLACE, client, desktop.ewmh._NET_WM_PID, XCB_ATOM_CARDINAL,
                        32, 1, &ownPid);
    const char windowClass[] = "full-screen-latency\0FullScreenLatency";
    // The property is two null-terminated strings, instance and class, so sizeof with its final
    // null is the right length: 20 + 18 = 38 bytes.
    xcb_change_property(desktop.connection, XCB_PROP_MODE_REPLACE, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    // Selected before mapping, so that the window's own map event wakes the wait below.
    xcb_change_window_attributes(desktop.connection, client, XCB_CW_EVENT_MASK, &watched);
    xcb_map_window(desktop.connection, client);
    const auto ignore = [](const xcb_generic_event_t&) {};
    if (!waitFor(desktop, 10, ignore, [&] { return desktop.viewable(client); })) {
        std::fprintf(stderr, "%s: the client window was not shown\n", argv[0]);
        return 1;
    }

    Figures hiding, showing;
    for (int round = 0; round < rounds; ++round) {
        // Entering comes first, so each round starts from a normal window and can give one sample
        // for either direction.
        for (const bool enter : {true, false}) {
            // Let the Dock come to rest first.
            waitFor(desktop, 1.0, ignore, [] { return false; });
            // Used as a set of the panels heard from since this request; a fresh one per request
            // keeps earlier changes out.
            std::map<xcb_window_t, bool> changed;
            const auto heard = [&](const xcb_generic_event_t& event) {
                // The top bit marks events sent by another client and is masked off: a sent
                // ConfigureNotify arrives as 150, and 150 & 0x7F is 22, its plain type.
                const std::uint8_t type = event.response_type & 0x7F;
                xcb_window_t window = XCB_NONE;
                if (type == XCB_UNMAP_NOTIFY) window = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
                if (type == XCB_MAP_NOTIFY) window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
                if (type == XCB_CONFIGURE_NOTIFY)
                    window = reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
                if (type == XCB_PROPERTY_NOTIFY) {
                    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                    // Other property changes, such as a new title, leave window at XCB_NONE, which
                    // matches no panel.
                    if (notify.atom == desktop.opacity) window = notify.window;
                }
                // The client window's own events arrive here too, and this lookup drops them.
                if (std::find(panels.begin(), panels.end(), window) != panels.end()) changed[window] = true;
            };
            // Read before the request is queued, so the figures include sending it and the window
            // manager's handling. The flush happens inside waitFor.
            const double asked = now();
            xcb_ewmh_request_change_wm_state(
                &desktop.ewmh, desktop.screenNumber, client, enter ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                desktop.ewmh._NET_WM_STATE_FULLSCREEN, XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
            Figures& figures = enter ? hiding : showing;
            if (waitFor(desktop, 10, heard, [&] { return !changed.empty(); }))
                figures.first.push_back((now() - asked) * 1000);
            // Asks the server about each panel instead of trusting the events. On entering, shown
            // must be false for all of them; on leaving, true.
            const auto settled = [&] {
                return std::all_of(panels.begin(), panels.end(),
                                   [&](xcb_window_t panel) { return desktop.shown(panel) != enter; });
            };
            // Measured from the same start, so this figure includes the first one. If the first
            // change already settled everything, the wait returns at once.
            if (waitFor(desktop, 10, heard, settled)) figures.all.push_back((now() - asked) * 1000);
        }
    }
    report("full screen: first panel changes", hiding.first);
    report("full screen: every panel hidden", hiding.all);
    report("left full screen: first panel changes", showing.first);
    report("left full screen: every panel shown", showing.all);
    // Frees only what the EWMH helper allocated; the connection itself closes when owned goes out
    // of scope.
    xcb_ewmh_connection_wipe(&desktop.ewmh);
    return 0;
}
