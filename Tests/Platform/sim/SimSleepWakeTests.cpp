/*
 * Checks which notices the simulated sleep and wake calls send, in what order, and how observers
 * are added and removed. The fixture's observers append their event names to one shared list, so a
 * single comparison covers both the choice and the order of notices.
 */
#include "Platform/sim/SimSleepWake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using enum SleepWakeEvent;

class SimSleepWakeTest : public ::testing::Test {
protected:
    void observeAll() {
        // Each callback owns a std::string copy of its name but reaches the list through this, so
        // it must not run after the fixture is gone.
        for (auto [event, name] :
             {std::pair{willSleep, "willSleep"}, std::pair{didWake, "didWake"},
              std::pair{screensDidSleep, "screensDidSleep"}, std::pair{screensDidWake, "screensDidWake"}})
            observing.emplace_back(power.observe(event, [this, name = std::string(name)] { heard.push_back(name); }));
    }

    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimSleepWake power{log};
    std::vector<ScopedCancellable> observing;
    std::vector<std::string> heard;
};

TEST_F(SimSleepWakeTest, SleepAndWakeSendTheirNoticesInOrder) {
    observeAll();
    power.sleep();
    EXPECT_TRUE(power.isAsleep());
    power.wake();
    EXPECT_FALSE(power.isAsleep());
    power.send(didWake);
    power.send(screensDidSleep);
    // The first two names come from sleep, the next two from wake and the last two from the single
    // sends.
    EXPECT_EQ(heard, (std::vector<std::string>{"screensDidSleep", "willSleep", "didWake", "screensDidWake", "didWake",
                                               "screensDidSleep"}));
    EXPECT_FALSE(power.isAsleep()) << "dark displays are no sleeping machine";
}

TEST_F(SimSleepWakeTest, ACancelledObserverHearsNothingMoreAndTheCallsAreRecorded) {
    int wakes = 0;
    ScopedCancellable observer = power.observe(didWake, [&] { ++wakes; });
    // The machine was never put to sleep, yet wake still sends didWake.
    power.wake();
    observer.cancel();
    power.wake();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(power.observerCount(didWake), 0u);
    // The two wakes leave no entry; registering and cancelling do.
    EXPECT_EQ(log.calls(), (std::vector<CallLog::Call>{{"SleepWake", "observe", "didWake", 0, 0},
                                                       {"SleepWake", "removeObserver", "didWake", 0, 0}}));
}

}  // namespace
}  // namespace platform::sim
