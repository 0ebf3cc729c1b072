/*
 * Feeds small sets of timers to a TimerQueue and checks the single wake-up time it asks for.
 * Repeating timers may be held back a little to share a wake-up, while one-shot calls may not.
 */
#include "Platform/TimerQueue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Timer {
    double due = 0;
    // 0: runs once.
    double interval = 0;
    bool cancelled = false;
};

// Which wake-up the queue asks for, for timers falling due close together.
TEST(TimerQueue, WakesOnceForRepeatingTimersFallingDueTogetherButHoldsNoWorkBackTooLong) {
    struct Case {
        std::string what;
        std::vector<Timer> timers;
        std::optional<double> wake;
    };
    // A repeating timer may wait a hundredth of its interval, so one due at 10 every 10 seconds
    // can wait until 10.1. That takes in timers due at 10.015 and 10.025, but not one due at 10.2.
    const Case cases[] = {
        {"nothing pending", {}, std::nullopt},
        {"one delayed call", {{10, 0}}, 10},
        {"three polls a few milliseconds apart", {{10, 10}, {10.015, 10}, {10.025, 10}}, 10.025},
        {"a poll beyond a hundredth of the interval", {{10, 10}, {10.2, 10}}, 10},
        {"a delayed call is never held back", {{10, 10}, {10.01, 0}, {10.02, 10}}, 10.01},
        {"a delayed call first waits for nothing", {{10, 0}, {10.001, 10}}, 10},
        {"each timer waits no longer than its own slack", {{10, 10}, {10.02, 0.008}, {10.05, 10}}, 10.02},
        {"a cancelled timer is no reason to wait", {{10, 10}, {10.05, 10, true}}, 10},
    };
    for (const Case& each : cases) {
        TimerQueue queue({});
        std::vector<Cancellable> handles;
        for (const Timer& timer : each.timers) {
            handles.push_back(queue.add(timer.due, timer.interval, "timer", [] {}));
            // Cancelled after being added, so the queue has known the timer and must leave it out.
            if (timer.cancelled) handles.back().cancel();
        }
        EXPECT_EQ(queue.nextWake(), each.wake) << each.what;
    }
}

}  // namespace
}  // namespace platform
