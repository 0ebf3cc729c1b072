/*
 * Checks the order and timing of the hooks that run around a machine's sleep and wake. Simulated
 * notices reach a `WakeRecovery`, which calls back into the fixture, and the fixture logs each
 * hook with the virtual time. Advancing the scheduler then lets the settle phases run without real
 * waiting. The tests cover repeated, missing and interrupting notices, the limits on delays, and
 * the end or move of a recovery.
 */
#include "VeskaDock/docks/WakeRecovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimSleepWake.h"

namespace veskadock {
namespace {

using platform::SleepWakeEvent;

// The recovery on a simulated machine in virtual time, recording each hook with the
// time it ran: "suspend" and "immediate" / "settled-N".
class WakeRecoveryTest : public ::testing::Test {
public:
    WakeRecovery make(std::vector<double> delays = {0.35, 1.15, 1.5}, bool center = true) {
        // The hooks capture the fixture, so a recovery must not outlive it; the tests keep theirs
        // as locals.
        return WakeRecovery(
            scheduler, center ? &sleepWake : nullptr, std::move(delays),
            [this](WakeRecovery::Phase phase) {
                // Read inside the hook, because the value after the hook returns could differ: the
                // last settle phase must still see itself as pending.
                if (watched) pendingDuringPhases.push_back(watched->hasPending());
                ran.push_back({scheduler.uptime(),
                               phase.isImmediate() ? "immediate" : "settled-" + std::to_string(phase.settled)});
            },
            [this] {
                ran.push_back({scheduler.uptime(), "suspend"});
            });
    }

    struct Ran {
        double at;
        std::string hook;
    };

    // Declared first because the log refers to the scheduler and the simulated machine to the log;
    // members are built in this order and destroyed in reverse.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimSleepWake sleepWake{log};
    std::vector<Ran> ran;
    // The recovery whose settle state each phase records.
    const WakeRecovery* watched = nullptr;
    std::vector<bool> pendingDuringPhases;
};

TEST_F(WakeRecoveryTest, SleepSuspendsOnceAndAWakeRecoversAtOnceThenAfterEachSettleDelay) {
    WakeRecovery recovery = make();
    // The address stays valid because `recovery` is not moved afterwards.
    watched = &recovery;
    scheduler.advance(10);
    sleepWake.sleep();
    EXPECT_TRUE(recovery.isSleeping());
    // A second notice while asleep does nothing.
    sleepWake.send(SleepWakeEvent::willSleep);
    scheduler.advance(100);
    sleepWake.wake();
    EXPECT_FALSE(recovery.isSleeping());
    EXPECT_TRUE(recovery.hasPending());
    scheduler.advance(10);
    EXPECT_FALSE(recovery.hasPending());
    // Each delay counts from the phase before it, not from the wake: 110 + 0.35 = 110.35, then +
    // 1.15 = 111.5, then + 1.5 = 113.
    const std::vector<Ran> expected{
        {10, "suspend"}, {110, "immediate"}, {110.35, "settled-1"}, {111.5, "settled-2"}, {113, "settled-3"}};
    // Stops here on a wrong count, since the loop indexes `ran` by the expected size.
    ASSERT_EQ(ran.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(ran[index].hook, expected[index].hook);
        EXPECT_NEAR(ran[index].at, expected[index].at, 1e-9) << ran[index].hook;
    }
    // Settle phases count as pending until the last one has run, also while each runs.
    EXPECT_EQ(pendingDuringPhases, (std::vector<bool>{false, true, true, true}));
}

TEST_F(WakeRecoveryTest, ASecondWakeDuringTheSettlePhasesSuspendsAgainAndRestartsThem) {
    WakeRecovery recovery = make();
    sleepWake.sleep();
    sleepWake.wake();
    // Past the first settle phase at 0.35 but before the second at 1.5, so the next wake finds two
    // phases outstanding.
    scheduler.advance(0.5);
    ran.clear();
    // Another wake without a sleep notice: a full suspend and recovery.
    sleepWake.send(SleepWakeEvent::didWake);
    scheduler.advance(10);
    std::vector<std::string> hooks;
    for (const Ran& r : ran) hooks.push_back(r.hook);
    EXPECT_EQ(hooks, (std::vector<std::string>{"suspend", "immediate", "settled-1", "settled-2", "settled-3"}));
    // The delays start over from the wake at 0.5: settled-1 at 0.5 + 0.35 = 0.85 and settled-3 at
    // 0.5 + 3.0 = 3.5. Phases left from the first wake would show up as extra hooks.
    EXPECT_NEAR(ran[2].at, 0.85, 1e-9);
    EXPECT_NEAR(ran[4].at, 3.5, 1e-9);
}

TEST_F(WakeRecoveryTest, ASleepDuringTheSettlePhasesCancelsTheRest) {
    WakeRecovery recovery = make();
    sleepWake.wake();
    // Lets settled-1 run at 0.35, which leaves two phases for the sleep to cancel.
    scheduler.advance(0.4);
    ran.clear();
    sleepWake.sleep();
    EXPECT_FALSE(recovery.hasPending());
    scheduler.advance(10);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran.front().hook, "suspend");
}

TEST_F(WakeRecoveryTest, OnlyTheFirstThreeDelaysCountAndANegativeOneWaitsNothing) {
    struct Case {
        const char* name;
        std::vector<double> delays;
        std::vector<std::string> hooks;
    };
    const std::vector<Case> cases{
        {"four delays", {0.1, 0.1, 0.1, 0.1}, {"suspend", "immediate", "settled-1", "settled-2", "settled-3"}},
        {"none", {}, {"suspend", "immediate"}},
        {"negative", {-1}, {"suspend", "immediate", "settled-1"}},
    };
    for (const Case& c : cases) {
        // The fixture is shared by the cases, so the log is emptied for each. The recovery is
        // local to the loop body, so the previous one is gone before the next wake is sent.
        ran.clear();
        WakeRecovery recovery = make(c.delays);
        EXPECT_LE(recovery.delays().size(), WakeRecovery::maximumDelays);
        sleepWake.wake();
        if (c.delays == std::vector<double>{-1}) {
            // Runs what is due without advancing time, which shows that a delay of -1 is treated
            // as no wait.
            scheduler.runPending();
            EXPECT_TRUE(ran.back().hook == "settled-1") << c.name;
        }
        scheduler.advance(5);
        std::vector<std::string> hooks;
        for (const Ran& r : ran) hooks.push_back(r.hook);
        EXPECT_EQ(hooks, c.hooks) << c.name;
    }
}

TEST_F(WakeRecoveryTest, WithoutACenterNoNoticeReachesIt) {
    WakeRecovery recovery = make({0.35}, false);
    // A null center means no observer is registered at all, rather than notices being received and
    // dropped.
    EXPECT_EQ(sleepWake.observerCount(SleepWakeEvent::willSleep), 0u);
    sleepWake.sleep();
    sleepWake.wake();
    scheduler.advance(5);
    EXPECT_TRUE(ran.empty());
}

TEST_F(WakeRecoveryTest, ShutdownAndDestructionStopEverythingForGood) {
    {
        WakeRecovery recovery = make();
        EXPECT_EQ(sleepWake.observerCount(SleepWakeEvent::didWake), 1u);
        sleepWake.wake();
        ran.clear();
        // Shutdown has to withdraw both sources of later hooks: the observers and the settle
        // phases already scheduled by the wake above.
        recovery.shutdown();
        EXPECT_TRUE(recovery.isStopped());
        EXPECT_FALSE(recovery.hasPending());
        EXPECT_EQ(sleepWake.observerCount(SleepWakeEvent::didWake), 0u);
        // Calls the handlers directly, past the removed observers, to show that a stopped recovery
        // ignores them too.
        recovery.didWake();
        recovery.willSleep();
        scheduler.advance(5);
        EXPECT_TRUE(ran.empty());
    }
    {
        WakeRecovery recovery = make();
        sleepWake.wake();
        // Clears the suspend and immediate hooks; the recovery then goes out of scope with its
        // settle phases outstanding.
        ran.clear();
    }
    EXPECT_EQ(sleepWake.observerCount(SleepWakeEvent::didWake), 0u);
    scheduler.advance(5);
    EXPECT_TRUE(ran.empty()) << "the settle phases went with the recovery";
}

TEST_F(WakeRecoveryTest, AMovedRecoveryKeepsItsObserversAndPhases) {
    // Starts empty and takes over a working recovery by assignment. The notices must reach the new
    // object after the temporary is gone: suspend, immediate and three settle phases make 5.
    WakeRecovery recovery;
    recovery = make();
    sleepWake.wake();
    scheduler.advance(5);
    EXPECT_EQ(ran.size(), 5u);
}

}  // namespace
}  // namespace veskadock
