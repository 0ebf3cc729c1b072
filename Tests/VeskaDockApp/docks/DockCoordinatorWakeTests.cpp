/*
 * Sends sleep, wake and shutdown through a simulated desktop and checks which parts of the Docks
 * the coordinator calls, and in what order. The evidence comes from the shared call log, the trail
 * records and the state of the entries. Since both logs also fill up during the start, a test
 * clears what it compares before the step it is about. Time passes only through the test
 * scheduler, so the delayed wake phases can be checked just before and just after they are due.
 */
#include "DockCoordinatorTestSupport.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;

// The calls of the coordinator's parts that sleep and wake make, without the passes'
// own bookkeeping.
std::vector<std::string> sleepAndWakeCalls(const std::vector<std::string>& calls) {
    // Drops entries by exact match and keeps the order of the rest: "trail presentation" goes,
    // while "trail presentation-suspended" stays for the tests to compare.
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (call != "trail presentation" && call != "trail configuration") result.push_back(call);
    return result;
}

TEST_F(DockCoordinatorTest, SleepTakesEveryDockOffScreenAndStopsEveryServiceThatPollsOrMovesWindows) {
    // The wildcard puts this one Dock on both displays, hence two entries from a single
    // configuration.
    start(configWith({[](DockConfig& d) { d.displayIDs = {"*"}; }}));
    settle();
    // An open edit session gives the sleep something to end; the store must no longer have it
    // afterwards.
    store->editing().setDockEditSession(DockEditSession{store->config().docks[0].id, "A", false, {}});
    settle();
    ASSERT_EQ(keys().size(), 2u);
    ASSERT_TRUE(entry(key(0, "A")).state->panelVisible());
    log.calls.clear();
    trail->records.clear();

    desktop.sleepWake().sleep();
    EXPECT_TRUE(coordinator->wakeRecovery().isSleeping());
    // The whole list is compared, so an extra, repeated or reordered call fails as much as a lost
    // one.
    EXPECT_EQ(sleepAndWakeCalls(log.calls),
              (std::vector<std::string>{"pointer suspend", "presentation asleep", "edit close", "window opening close",
                                        "application drop close", "reservation suspend", "system dock stop monitoring",
                                        "overlap stop", "mouse monitors stop", "conflict stop",
                                        "trail presentation-suspended"}));
    ASSERT_FALSE(trail->records.empty());
    // Counts entries, not configured Docks: one Dock on two displays gives 2.
    EXPECT_EQ(trail->records.back().second, (std::map<std::string, std::string>{{"docks", "2"}}));
    EXPECT_FALSE(store->editing().dockEditSession());
    EXPECT_FALSE(runtime->surfacesVisible());
    for (const std::string& k : keys()) {
        EXPECT_FALSE(entry(k).state->panelVisible()) << k;
        EXPECT_FALSE(entry(k).state->lastPlacement) << k;
        EXPECT_EQ(window(k).alpha(), 0) << k;
    }
    // Nothing moves the Docks while asleep.
    log.calls.clear();
    // Both passes are asked for directly, and time is then allowed for anything they might have
    // put off.
    coordinator->reconcile();
    coordinator->visibility();
    settle(10);
    EXPECT_EQ(log.count("trail configuration"), 0u);
    EXPECT_FALSE(entry(key(0, "A")).state->panelVisible());
}

TEST_F(DockCoordinatorTest, AWakeRecoversAtOnceAndAgainInEachSettlePhase) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    desktop.sleepWake().sleep();
    settle(30);
    log.calls.clear();
    trail->records.clear();
    // Taken before the notice, so that the phases below are measured from the wake itself.
    const double woke = scheduler.uptime();

    desktop.sleepWake().wake();
    // The immediate phase alone checks the system Dock.
    const std::vector<std::string> immediate{"system dock check",  "system dock start monitoring",
                                             "presentation awake", "presentation refresh invalidating",
                                             "reservation retry",  "trail wake"};
    // The scheduler has not advanced since the notice, so all of these calls were made within it.
    EXPECT_EQ(sleepAndWakeCalls(log.calls), immediate);
    EXPECT_TRUE(entry(key(0, "A")).state->panelVisible()) << "shown again by the reconcile's visibility pass";
    EXPECT_TRUE(coordinator->wakeRecovery().hasPending());

    auto wakePhases = [&] {
        std::vector<std::string> phases;
        for (const auto& [kind, fields] : trail->records)
            if (kind == "wake") phases.push_back(fields.at("phase"));
        // Emptying the records makes each call report only the phases since the one before.
        trail->records.clear();
        return phases;
    };
    EXPECT_EQ(wakePhases(), std::vector<std::string>{"immediate"});
    for (const auto& [at, phase] :
         std::vector<std::pair<double, std::string>>{{0.35, "settled-1"}, {1.5, "settled-2"}, {3.0, "settled-3"}}) {
        // Goes to 0.01 before the phase is due, then 0.01 past it: for 0.35 that is 0.34 and 0.36
        // after the wake. Subtracting the current uptime keeps the steps from adding up.
        scheduler.advance(woke + at - 0.01 - scheduler.uptime());
        EXPECT_TRUE(wakePhases().empty()) << "before " << phase;
        scheduler.advance(0.02);
        EXPECT_EQ(wakePhases(), std::vector<std::string>{phase});
    }
    settle(10);
    EXPECT_TRUE(wakePhases().empty());
    EXPECT_FALSE(coordinator->wakeRecovery().hasPending());
}

TEST_F(DockCoordinatorTest, TheWakeTrailCountsScreensAndDocks) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"*"}; }}));
    settle();
    trail->records.clear();
    desktop.sleepWake().wake();
    std::optional<std::map<std::string, std::string>> wake;
    // Keeps the last wake record; the optional stays empty if there was none, and the assertion
    // then stops the test before it is read.
    for (const auto& [kind, fields] : trail->records)
        if (kind == "wake") wake = fields;
    ASSERT_TRUE(wake);
    EXPECT_EQ(*wake, (std::map<std::string, std::string>{{"phase", "immediate"}, {"screens", "2"}, {"docks", "2"}}));
    EXPECT_EQ(log.count("trail presentation-suspended"), 1u) << "a wake without a sleep notice suspends first";
}

TEST_F(DockCoordinatorTest, InTheBackgroundTestModeNoSleepNoticeReachesTheDocks) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}), false, true);
    settle();
    // No observer at all: the notices are not even subscribed to.
    EXPECT_EQ(desktop.sleepWake().observerCount(platform::SleepWakeEvent::willSleep), 0u);
    log.calls.clear();
    desktop.sleepWake().sleep();
    desktop.sleepWake().wake();
    settle(5);
    EXPECT_FALSE(coordinator->wakeRecovery().isSleeping());
    EXPECT_EQ(log.count("trail presentation-suspended"), 0u);
    EXPECT_EQ(log.count("trail wake"), 0u);
}

TEST_F(DockCoordinatorTest, ShutdownEndsTheSettlePhasesAndTheSleepObservers) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    desktop.sleepWake().wake();
    coordinator->shutdown();
    // Cleared after the shutdown, because the immediate phase has already left its own wake
    // record.
    log.calls.clear();
    EXPECT_EQ(desktop.sleepWake().observerCount(platform::SleepWakeEvent::didWake), 0u);
    settle(5);
    desktop.sleepWake().sleep();
    EXPECT_EQ(log.count("trail wake"), 0u);
    EXPECT_EQ(log.count("trail presentation-suspended"), 0u);
}

}  // namespace
}  // namespace veskadock::test
