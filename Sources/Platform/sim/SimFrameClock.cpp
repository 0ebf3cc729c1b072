/*
 * Keeps a list of running frame clocks and delivers frames on demand in virtual time. Starting a
 * clock stores its callback, which then runs inside `tick`, on the caller's stack. The scheduler
 * is read for the current time and not advanced here. A start and its stop are logged with the
 * same display-and-rate text.
 */
#include "Platform/sim/SimFrameClock.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform::sim {

namespace {

std::string describe(DisplayNumber display, int framesPerSecond) {
    return "display " + std::to_string(display) + " at " + std::to_string(framesPerSecond) + " fps";
}

}  // namespace

SimFrameClock::SimFrameClock(ManualScheduler& scheduler, CallLog& log) : scheduler_(scheduler), log_(log) {}

Cancellable SimFrameClock::start(DisplayNumber display, int framesPerSecond,
                                 std::function<void(const DisplayFrame&)> callback) {
    // Logged before the rate check, so a refused start leaves an entry too. The check keeps zero
    // out of the division in `tick`.
    log_.record("FrameClock", "start", describe(display, framesPerSecond));
    if (framesPerSecond <= 0) throw std::invalid_argument("a frame clock needs a positive rate");
    return clocks_.add({display, framesPerSecond, std::move(callback)}, [this, display, framesPerSecond] {
        log_.record("FrameClock", "stop", describe(display, framesPerSecond));
    });
}

int SimFrameClock::tick(DisplayNumber display) {
    int delivered = 0;
    // Read once, so the clocks of one tick share a base: at 2.0 a 50 fps clock is given 2.02.
    const double now = scheduler_.uptime();
    clocks_.forEach([&](const Clock& clock) {
        if (clock.display == display) {
            ++delivered;
            clock.callback({display, now + 1.0 / clock.framesPerSecond});
        }
        return true;
    });
    return delivered;
}

int SimFrameClock::tickAll() {
    // Displays are gathered first, so clocks on 2, 1, 2 tick display 2 once, then 1.
    std::vector<DisplayNumber> displays;
    clocks_.forEach([&](const Clock& clock) {
        if (std::find(displays.begin(), displays.end(), clock.display) == displays.end())
            displays.push_back(clock.display);
        return true;
    });
    int delivered = 0;
    for (const auto display : displays) delivered += tick(display);
    return delivered;
}

std::vector<int> SimFrameClock::running(DisplayNumber display) const {
    std::vector<int> rates;
    clocks_.forEach([&](const Clock& clock) {
        if (clock.display == display) rates.push_back(clock.framesPerSecond);
        return true;
    });
    return rates;
}

}  // namespace platform::sim
