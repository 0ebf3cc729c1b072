// A busy desktop for the side-by-side benchmark: one client process with WINDOWS windows
// that, for SECONDS, changes TITLES_PER_SECOND titles a second spread over its windows
// (as terminals retitle theirs), and each second moves one window and raises another,
// through the window manager as a pager asks it to. Prints "ready" once its windows are
// managed and the desktop has settled (3 s), then the changes it made when it is done.
//   BusyDesktop WINDOWS SECONDS TITLES_PER_SECOND
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

double now() {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

void sleepUntil(double when) {
    const double left = when - now();
    if (left <= 0) return;
    timespec pause{static_cast<time_t>(left), static_cast<long>((left - static_cast<double>(time_t(left))) * 1e9)};
    nanosleep(&pause, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WINDOWS SECONDS TITLES_PER_SECOND\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    const double titleRate = std::atof(argv[3]);
    if (count <= 0 || seconds <= 0 || titleRate <= 0) {
        std::fprintf(stderr, "%s: every argument must be positive\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(xcb_connect(nullptr, &screenNumber),
                                                                             xcb_disconnect);
    xcb_connection_t* connection = owned.get();
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: no X server\n", argv[0]);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber; ++index) xcb_screen_next(&screens);
    const xcb_screen_t& screen = *screens.data;
    xcb_ewmh_connection_t ewmh{};
    if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) {
        std::fprintf(stderr, "%s: no EWMH atoms\n", argv[0]);
        return 1;
    }

    // Windows of one application, as a terminal's are: its pid and class on each.
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    const char windowClass[] = "busy-desktop\0BusyDesktop";
    std::vector<xcb_window_t> windows;
    for (int index = 0; index < count; ++index) {
        const xcb_window_t window = xcb_generate_id(connection);
        const std::int16_t x = static_cast<std::int16_t>(40 + (index % 6) * 150);
        const std::int16_t y = static_cast<std::int16_t>(40 + (index / 6) * 110);
        const std::uint32_t background = screen.white_pixel;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, x, y, 320, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_BACK_PIXEL, &background);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof windowClass, windowClass);
        const std::string title = "Terminal " + std::to_string(index);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        xcb_map_window(connection, window);
        windows.push_back(window);
    }
    xcb_flush(connection);
    // Until the window manager manages them all.
    const double managedBy = now() + 10;
    for (;;) {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen.root, ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        int found = 0;
        if (list) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            const int listed = xcb_get_property_value_length(list) / 4;
            for (const xcb_window_t window : windows)
                for (int index = 0; index < listed; ++index)
                    if (ids[index] == window) ++found;
            std::free(list);
        }
        if (found == count) break;
        if (now() > managedBy) {
            std::fprintf(stderr, "%s: the window manager took %d of %d windows\n", argv[0], found, count);
            return 1;
        }
        sleepUntil(now() + 0.02);
    }

    // What the windows' coming set off settles before the clock starts.
    sleepUntil(now() + 3);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
    std::printf("ready\n");
    std::fflush(stdout);

    long titles = 0, moves = 0, raises = 0;
    const double start = now();
    const double step = 1 / titleRate;
    double nextTitle = start, nextSecond = start + 0.5;
    while (now() - start < seconds) {
        if (nextTitle <= nextSecond) {
            sleepUntil(nextTitle);
            const xcb_window_t window = windows[static_cast<std::size_t>(titles % count)];
            const std::string title = "Terminal " + std::to_string(titles % count) + " — " + std::to_string(titles);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING, 8,
                                static_cast<std::uint32_t>(title.size()), title.data());
            ++titles;
            nextTitle += step;
        } else {
            sleepUntil(nextSecond);
            // One window moves (its frame, as the window manager places it) and another is
            // raised, both as a pager asks: source 2.
            const xcb_window_t moved = windows[static_cast<std::size_t>(moves % count)];
            const std::uint32_t x = static_cast<std::uint32_t>(40 + (moves * 37) % 600);
            const std::uint32_t y = static_cast<std::uint32_t>(40 + (moves * 53) % 400);
            xcb_ewmh_request_moveresize_window(
                &ewmh, screenNumber, moved, XCB_GRAVITY_STATIC, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                xcb_ewmh_moveresize_window_opt_flags_t(XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y), x,
                y, 0, 0);
            ++moves;
            const xcb_window_t raised = windows[static_cast<std::size_t>((raises * 7 + 3) % count)];
            xcb_ewmh_request_restack_window(&ewmh, screenNumber, raised, XCB_NONE, XCB_STACK_MODE_ABOVE);
            ++raises;
            nextSecond += 1;
        }
        xcb_flush(connection);
        // Events we never asked for are not read; the queue stays empty.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
    }
    std::printf("titles %ld moves %ld raises %ld\n", titles, moves, raises);
    std::fflush(stdout);
    xcb_ewmh_connection_wipe(&ewmh);
    return 0;
}
