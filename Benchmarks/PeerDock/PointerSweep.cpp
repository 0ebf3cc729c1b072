// Sweeps the pointer back and forth along a line of the screen with XTest motion, at a
// steady number of events a second, as a hand moving over a Dock does. X0 = X1 and a
// short time put the pointer at one place.
//   PointerSweep X0 X1 Y SECONDS EVENTS_PER_SECOND [SECONDS_PER_CROSSING]
// Prints the number of events sent.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void addNanoseconds(timespec& at, long long nanoseconds) {
    nanoseconds += at.tv_nsec;
    at.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    at.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s X0 X1 Y SECONDS EVENTS_PER_SECOND [SECONDS_PER_CROSSING]\n", argv[0]);
        return 2;
    }
    const double x0 = std::atof(argv[1]), x1 = std::atof(argv[2]), y = std::atof(argv[3]);
    const double seconds = std::atof(argv[4]);
    const double rate = std::atof(argv[5]);
    const double crossing = argc > 6 ? std::atof(argv[6]) : 1.0;
    if (seconds <= 0 || rate <= 0 || crossing <= 0) {
        std::fprintf(stderr, "%s: SECONDS, EVENTS_PER_SECOND and SECONDS_PER_CROSSING must be positive\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                                  &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 1;
    }
    xcb_connection_t* c = connection.get();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    const auto move = [&](double x, double to) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(std::lround(x)),
                            static_cast<int16_t>(std::lround(to)), 0);
        xcb_flush(c);
    };

    // Events on a fixed schedule: one that comes late does not push the rest back.
    const auto events = static_cast<long long>(std::llround(seconds * rate));
    const auto interval = static_cast<long long>(std::llround(1e9 / rate));
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (long long n = 0; n < events; ++n) {
        const double t = double(n) / rate;
        // A triangle wave: x0 to x1 in one crossing, back in the next.
        const double phase = std::fmod(t / crossing, 2.0);
        const double along = phase < 1 ? phase : 2 - phase;
        move(x0 + (x1 - x0) * along, y);
        addNanoseconds(due, interval);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {}
    }
    // Every request has reached the server before the count says the sweep is over.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("%lld\n", events);
    return 0;
}
