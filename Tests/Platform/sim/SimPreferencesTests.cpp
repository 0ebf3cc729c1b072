/*
 * Checks the simulated preference domains and the simulated system Dock process, with a fixture
 * that builds a new scheduler, call log and set of domains for each test. A domain object answers
 * reads from its own cache, while setStored and stored reach the values behind it, so the tests
 * can compare the two sides before and after synchronize. The Dock tests begin a restart, which
 * stays pending until resolve supplies an outcome or its handle is cancelled.
 */
#include "Platform/sim/SimPreferences.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using Kind = SystemDockRestartResult::Kind;

class SimPreferencesTest : public ::testing::Test {
protected:
    // The order of these members matters: the log is built from the scheduler and the domains from
    // the log, and C++ initialises members in the order they are declared.
    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimPreferenceDomains domains{log};
};

TEST_F(SimPreferencesTest, OthersChangesAreSeenOnlyAtTheNextSynchronize) {
    auto& dock = domains.domain("com.apple.dock");
    domains.setStored("com.apple.dock", "autohide", PreferenceValue{false});
    EXPECT_EQ(dock.value("autohide"), std::nullopt);  // the cache was loaded before the change
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{false});

    dock.setValue("autohide", PreferenceValue{true});
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{true});
    // The domain already answers true from its pending change, while the store keeps false until
    // the next synchronize.
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide"), PreferenceValue{false});
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide"), PreferenceValue{true});

    dock.setValue("autohide", std::nullopt);
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide"), std::nullopt);
    // The two writes are the true and the removal. The first synchronize had no change to carry,
    // and values placed by setStored are not counted.
    EXPECT_EQ(domains.writeCount("com.apple.dock"), 2);
}

TEST_F(SimPreferencesTest, AFailedSynchronizeKeepsTheChangesForTheNextOne) {
    auto& dock = domains.domain("com.apple.dock");
    // The count of 1 uses up one failure. The second synchronize succeeds without another
    // setValue, so the 86400 must have stayed pending.
    domains.failSynchronizes("com.apple.dock", 1);
    dock.setValue("autohide-delay", PreferenceValue{std::int64_t{86400}});
    EXPECT_FALSE(dock.synchronize());
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide-delay"), std::nullopt);
    EXPECT_TRUE(dock.synchronize());
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide-delay"), PreferenceValue{std::int64_t{86400}});
}

TEST_F(SimPreferencesTest, FailingWritesStillLetReadsThrough) {
    auto& dock = domains.domain("com.apple.dock");
    domains.failWrites("com.apple.dock", true);
    domains.setStored("com.apple.dock", "autohide", PreferenceValue{false});
    // With no pending change there is nothing to write, so synchronize succeeds and brings the
    // stored false into the cache. The same call fails below once a change is waiting.
    EXPECT_TRUE(dock.synchronize());
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{false});
    dock.setValue("autohide", PreferenceValue{true});
    EXPECT_FALSE(dock.synchronize());
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide"), PreferenceValue{false});
    domains.failWrites("com.apple.dock", false);
    EXPECT_TRUE(dock.synchronize());
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide"), PreferenceValue{true});
}

TEST_F(SimPreferencesTest, ADroppedWriteReportsSuccessAndReadsBackTheStoredValue) {
    auto& dock = domains.domain("com.apple.dock");
    domains.setStored("com.apple.dock", "autohide", PreferenceValue{false});
    dock.synchronize();
    domains.dropWrites("com.apple.dock", true);
    dock.setValue("autohide", PreferenceValue{true});
    EXPECT_TRUE(dock.synchronize());
    // The cached true has given way to the stored false although synchronize returned true, so its
    // result alone does not show that a write took hold.
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{false});
    EXPECT_EQ(domains.writeCount("com.apple.dock"), 0);
}

TEST_F(SimPreferencesTest, ARestartIsHeldUntilResolvedAndEndsOnlyThePidItWasGiven) {
    SimSystemDockProcess dock(log, SystemDockIdentity{100, 5000});
    std::vector<SystemDockRestartResult> results;
    auto handle = dock.restart(*dock.identity(), 2, [&](SystemDockRestartResult r) { results.push_back(r); });
    EXPECT_TRUE(handle.isPending());
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(dock.signalledPids(), std::vector<std::int32_t>{100});
    EXPECT_EQ(dock.lastTimeout(), 2);
    dock.resolve({Kind::finished, 0, {}});
    // The callback runs inside resolve: nothing advances the scheduler between the two lines.
    EXPECT_EQ(results, (std::vector<SystemDockRestartResult>{{Kind::finished, 0, {}}}));
    // A restart finished with 0 raises both parts of the identity by one, from 100 and 5000 to 101
    // and 5001.
    EXPECT_EQ(dock.identity(), (SystemDockIdentity{101, 5001}));
    EXPECT_FALSE(handle.isPending());
}

TEST_F(SimPreferencesTest, RestartsEndAsTheTestSays) {
    // The first case is finished too, but with 1 instead of 0, and it keeps the old identity like
    // the other three.
    const SystemDockRestartResult cases[] = {{Kind::finished, 1, {}},
                                             {Kind::failed, 0, "no such process"},
                                             {Kind::timedOut, 0, {}},
                                             {Kind::cancelled, 0, {}}};
    for (const auto& result : cases) {
        SimSystemDockProcess dock(log, SystemDockIdentity{7, 1});
        std::optional<SystemDockRestartResult> heard;
        // The returned handle is discarded here and the callback still hears the result, so
        // dropping a handle does not cancel the restart.
        dock.restart(SystemDockIdentity{7, 1}, 2, [&](SystemDockRestartResult r) { heard = r; });
        dock.resolve(result);
        EXPECT_EQ(heard, result);
        EXPECT_EQ(dock.identity(), (SystemDockIdentity{7, 1})) << "only a finished restart gives a new identity";
    }
}

TEST_F(SimPreferencesTest, ACancelledWaitNeverHearsItsRestart) {
    SimSystemDockProcess dock(log, SystemDockIdentity{7, 1});
    bool heard = false;
    auto handle = dock.restart(SystemDockIdentity{7, 1}, 2, [&](SystemDockRestartResult) { heard = true; });
    handle.cancel();
    EXPECT_EQ(dock.pendingRestarts(), 0u);
    // Resolving with no restart pending is accepted and calls nobody.
    dock.resolve({Kind::finished, 0, {}});
    EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace platform::sim
