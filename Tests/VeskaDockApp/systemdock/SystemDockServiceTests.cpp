/*
 * Drives the service through enabling, watching, repairing and restoring, with simulated
 * preferences, a simulated Dock process and a clock moved by hand. Enabling saves a recovery
 * record, writes the suppressing values and asks for a Dock restart; the result of that restart
 * decides the next phase. Disabling writes the user's values back, restarts again and then drops
 * the record. A restart stays pending until the test resolves it, so finishRestart has to follow
 * each step that starts one. The folder and the preference domain outlive a service, which lets a
 * second service in the same test stand for the next launch.
 */
#include "VeskaDock/systemdock/SystemDockService.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimPreferences.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

using P = DockPreference;
using Phase = SystemDockService::Phase;
using platform::PreferenceValue;
using Kind = platform::SystemDockRestartResult::Kind;
const std::string dock = "com.apple.dock";

class SystemDockServiceTest : public ::testing::Test {
protected:
    // The user's own settings: autohide off and the edge at the bottom. Delay and modifier are not
    // stored at all, so a correct restore has to remove them, not write a default.
    SystemDockServiceTest() {
        domains.setStored(dock, "autohide", PreferenceValue{false});
        domains.setStored(dock, "orientation", PreferenceValue{std::string("bottom")});
    }

    // The hook is set after the constructor has run, so phases holds only later announcements; a
    // restore begun by the constructor shows in phase() alone.
    std::unique_ptr<SystemDockService> makeService(bool allowed = true, bool respectsExternal = true) {
        auto service = std::make_unique<SystemDockService>(folder, zavorovu::StorageFiles(fileSystem, uuids), backend,
                                                           scheduler, allowed, true, respectsExternal);
        service->onChange = [this, s = service.get()] { phases.push_back(rawValue(s->phase())); };
        return service;
    }
    // Looks at autohide and the delay only; the modifier and the orientation are left to the tests
    // that care about them.
    bool suppressedNow() const {
        return domains.stored(dock, "autohide") == PreferenceValue{true} &&
               domains.stored(dock, "autohide-delay") == PreferenceValue{std::int64_t{86400}};
    }
    // By default the Dock comes back as a new process. With false it keeps its identity, as if the
    // restart had been reported as finished without the process being replaced.
    void finishRestart(bool newProcess = true) {
        std::optional<platform::SystemDockIdentity> next;
        if (!newProcess) next = process.identity();
        process.resolve({Kind::finished, 0, {}}, next);
    }

    QTemporaryDir temporary;
    // The fixture does not create this subfolder, so a test can tell from its existence whether
    // the service wrote anything.
    std::string folder = temporary.path().toStdString() + "/Data";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    platform::sim::SimSystemDockProcess process{log, platform::SystemDockIdentity{40, 1000}};
    SystemDockBackend backend{domains.domain(dock), process, true};
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    std::vector<std::string> phases;
};

TEST_F(SystemDockServiceTest, EnablingSavesAndVerifiesTheRecordBeforeWritingAnything) {
    auto service = makeService();
    // The first replacing rename fails, so the record never gets to its place. Without a record
    // the user's values could not be restored later, hence no preference may be written and no
    // process signalled.
    fileSystem.failCall(1, EIO, zavorovu::FileSystemCall::renameReplacing);
    service->setDesired(true);
    EXPECT_EQ(service->phase(), Phase::needsRetry);
    EXPECT_EQ(domains.writeCount(dock), 0);
    EXPECT_TRUE(process.signalledPids().empty());

    // The same service can try again once saving works, by way of off and on.
    fileSystem.reset();
    service->setDesired(false);
    service->setDesired(true);
    EXPECT_TRUE(service->recordExists());
    EXPECT_TRUE(suppressedNow());
    EXPECT_EQ(service->phase(), Phase::updating);
    EXPECT_EQ(process.signalledPids(), std::vector<std::int32_t>{40});
    finishRestart();
    EXPECT_EQ(service->phase(), Phase::active);
}

TEST_F(SystemDockServiceTest, AConfirmedSuppressionWaitsTwoSecondsForAProcessThatDidNotRestart) {
    auto service = makeService();
    service->setDesired(true);
    // The values are in place, but the identity is the old one, so the result alone is not enough
    // for the active phase.
    finishRestart(false);
    EXPECT_EQ(service->phase(), Phase::waiting);
    // This check comes 0.001 s too early for the settle and also uses up the throttle. The next
    // one, at 6.999 s, is exactly five seconds later and past both limits.
    scheduler.elapse(1.999);
    service->checkNow();
    EXPECT_EQ(service->phase(), Phase::waiting);
    scheduler.elapse(5.0);  // past the throttle and the settle
    service->checkNow();
    EXPECT_EQ(service->phase(), Phase::active);
}

TEST_F(SystemDockServiceTest, TheMonitorRunsEveryFiveSecondsOrEveryTwoWhenOthersChangesAreNotRespected) {
    struct Case {
        bool respectsExternal;
        double interval;
    };
    for (const Case c : {Case{true, 5.0}, Case{false, 2.0}}) {
        SCOPED_TRACE(c.interval);
        auto service = makeService(true, c.respectsExternal);
        const double started = scheduler.uptime();
        service->setDesired(true);
        finishRestart(false);  // the same process: the suppression settles
        ASSERT_EQ(service->phase(), Phase::waiting);
        ASSERT_TRUE(service->monitoring());
        // Writing the values synchronizes as well, so those calls are dropped and the log shows
        // the monitor's reads alone.
        log.clear();
        scheduler.advance(c.interval - 0.001);
        EXPECT_TRUE(log.callsTo("Preferences", "synchronize").empty());
        scheduler.advance(0.001);
        const auto reads = log.callsTo("Preferences", "synchronize");
        ASSERT_EQ(reads.size(), 1u);
        // The clock has not moved between taking started and finishing the restart, so the first
        // tick is due one whole interval after started: 5 s or 2 s.
        EXPECT_DOUBLE_EQ(reads[0].began, started + c.interval);
        // The settle of 2 s is over at the first tick either way.
        EXPECT_EQ(service->phase(), Phase::active);

        // Before sleep the timer goes; after the wake it comes back.
        service->stopMonitoring();
        EXPECT_FALSE(service->monitoring());
        log.clear();
        // Three whole intervals without a read show that the timer is really gone and not just
        // late.
        scheduler.advance(3 * c.interval);
        EXPECT_TRUE(log.callsTo("Preferences", "synchronize").empty());
        service->startMonitoring();
        EXPECT_TRUE(service->monitoring());
        service->setDesired(false);
        // Reaching off ends the monitoring without a call to stopMonitoring. It also restores the
        // user's values, so the second case starts from the same state as the first.
        finishRestart();
        ASSERT_EQ(service->phase(), Phase::off);
        EXPECT_FALSE(service->monitoring());
        scheduler.advance(10);
    }
}

TEST_F(SystemDockServiceTest, TheLastRestartsResultIsKeptUntilTheNextIsAskedFor) {
    auto service = makeService();
    EXPECT_EQ(service->lastReload(), std::nullopt);
    service->setDesired(true);
    EXPECT_EQ(service->lastReload(), std::nullopt);
    // A timeout is a result too: it is kept, and its message becomes the service's error.
    process.resolve({Kind::timedOut, 0, {}});
    EXPECT_EQ(service->lastReload(), (platform::SystemDockRestartResult{Kind::timedOut, 0, {}}));
    EXPECT_EQ(service->phase(), Phase::needsRetry);
    EXPECT_EQ(service->error(), "系统 Dock 重新载入超时，请重试");

    service->setDesired(false);
    // Turning off begins a restore with a restart of its own, so the old result is cleared at once
    // and stays empty while the new one is pending.
    EXPECT_EQ(service->phase(), Phase::restoring);
    EXPECT_EQ(service->lastReload(), std::nullopt);
    finishRestart();
    EXPECT_EQ(service->lastReload(), (platform::SystemDockRestartResult{Kind::finished, 0, {}}));
    EXPECT_EQ(service->phase(), Phase::off);
}

TEST_F(SystemDockServiceTest, TheEdgeConflictIsHeldForOthersAndAnnouncedWhenItChanges) {
    auto service = makeService();
    const SystemDockConflict conflict{*zavorovu::Uuid::parse("0E7A4B12-3C5D-4E6F-8A9B-0C1D2E3F4A5B"), "display-1",
                                      "Studio", zavorovu::Edge::left};
    service->setEdgeConflict(conflict);
    // Setting an equal conflict again must not announce anything. Four calls or reads later there
    // are two announcements, one for the conflict and one for its removal, both with the phase
    // still off.
    service->setEdgeConflict(conflict);
    EXPECT_EQ(service->edgeConflict(), conflict);
    service->setEdgeConflict(std::nullopt);
    EXPECT_EQ(service->edgeConflict(), std::nullopt);
    EXPECT_EQ(phases, (std::vector<std::string>{"off", "off"}));
    EXPECT_EQ(domains.writeCount(dock), 0);
}

TEST_F(SystemDockServiceTest, AnEdgeChangedDuringTheRestartIsOursAndIsAppliedAfterIt) {
    auto service = makeService();
    bool told = false;
    service->onExternalPreferencesChanged = [&] { told = true; };
    service->setEdge("bottom");
    service->setDesired(true);
    ASSERT_EQ(service->phase(), Phase::updating);
    // The stored orientation is still "bottom" while "left" is now wanted. When the restart ends,
    // this difference must not pass for a change by the user, which would switch the suppression
    // off.
    service->setEdge("left");  // one of our Docks moved while the system Dock restarts
    finishRestart();
    EXPECT_FALSE(told);
    EXPECT_TRUE(service->enabled());
    // The new edge is written after the first restart and needs a second one, so the phase goes
    // back to updating before it can be active. That second restart is not counted as a repair.
    EXPECT_EQ(service->phase(), Phase::updating);
    EXPECT_EQ(domains.stored(dock, "orientation"), PreferenceValue{std::string("left")});
    finishRestart();
    EXPECT_EQ(service->phase(), Phase::active);
    EXPECT_EQ(service->automaticRepairs(), 0);

    // Our "left" is never taken for the user's edge.
    service->setDesired(false);
    finishRestart();
    EXPECT_EQ(domains.stored(dock, "orientation"), PreferenceValue{std::string("bottom")});
    EXPECT_FALSE(service->recordExists());
}

TEST_F(SystemDockServiceTest, DisablingPutsTheUsersValuesBackAndDeletesTheRecord) {
    auto service = makeService();
    service->setDesired(true);
    finishRestart();
    service->setDesired(false);
    // The values go back at once, but the phase stays at restoring until the Dock has restarted
    // and can have read them.
    EXPECT_EQ(service->phase(), Phase::restoring);
    EXPECT_EQ(domains.stored(dock, "autohide"), PreferenceValue{false});
    // The delay was not stored before enabling, so restoring it means removing the key.
    EXPECT_EQ(domains.stored(dock, "autohide-delay"), std::nullopt);
    finishRestart();
    EXPECT_EQ(service->phase(), Phase::off);
    EXPECT_FALSE(service->recordExists());
}

TEST_F(SystemDockServiceTest, AnExternalChangeIsTheUsersChoiceAndChecksAreThrottled) {
    auto service = makeService();
    bool told = false;
    service->onExternalPreferencesChanged = [&] { told = true; };
    service->setDesired(true);
    finishRestart();
    // This read opens the throttle's window. At 4.999 s the changed delay goes unseen, and 0.001 s
    // later the next check reads it.
    service->checkNow();  // the first throttled read
    domains.setStored(dock, "autohide-delay", PreferenceValue{0.5});
    scheduler.elapse(4.999);
    service->checkNow();
    EXPECT_FALSE(told);
    scheduler.elapse(0.001);
    service->checkNow();
    EXPECT_TRUE(told);
    EXPECT_FALSE(service->enabled());
    EXPECT_EQ(service->phase(), Phase::restoring);
    finishRestart();
    // The delay differs from the 86400 we wrote, so the user's 0.5 is kept. Autohide still had our
    // value, so it returns to the saved false.
    EXPECT_EQ(domains.stored(dock, "autohide-delay"), PreferenceValue{0.5});
    EXPECT_EQ(domains.stored(dock, "autohide"), PreferenceValue{false});
}

TEST_F(SystemDockServiceTest, ADockRestartedBehindOurBackIsRepairedTwiceAtMost) {
    auto service = makeService();
    service->setDesired(true);
    finishRestart();
    for (int repair = 1; repair <= 2; ++repair) {
        // The preferences are untouched; only the running process is no longer the one the service
        // confirmed. The identities differ in each round, or the second one would not look like a
        // new restart.
        process.setRunning(platform::SystemDockIdentity{500 + repair * 10, 5000.0 + repair * 10});
        scheduler.elapse(5);
        service->checkNow();
        EXPECT_EQ(service->automaticRepairs(), repair);
        EXPECT_EQ(service->phase(), Phase::updating);
        finishRestart();
        EXPECT_EQ(service->phase(), Phase::active);
    }
    // The third foreign restart finds both repairs used up, so the service stops with an error
    // instead of fighting another tool without end.
    process.setRunning(platform::SystemDockIdentity{200, 3000});
    scheduler.elapse(5);
    service->checkNow();
    EXPECT_EQ(service->phase(), Phase::needsRetry);
    EXPECT_EQ(service->error(), "已自动修复两次，请检查其他 Dock 工具后重试");
}

TEST_F(SystemDockServiceTest, ALaunchAfterACrashRestoresTheUsersOwnEdge) {
    {
        auto crashed = makeService();
        crashed->setEdge("left");
        crashed->setDesired(true);
        finishRestart();
        // At this point the domain holds our "left", while the record holds the user's "bottom"
        // and the fact that "left" was ours.
        EXPECT_EQ(domains.stored(dock, "orientation"), PreferenceValue{std::string("left")});
    }  // dropped without shutdown
    auto service = makeService();
    // The constructor finds the record and starts the restore by itself; nobody has to call
    // setDesired for it.
    EXPECT_TRUE(service->foundRecoveryOnLaunch());
    EXPECT_EQ(service->phase(), Phase::restoring);
    finishRestart();
    EXPECT_EQ(service->phase(), Phase::off);
    EXPECT_EQ(domains.stored(dock, "orientation"), PreferenceValue{std::string("bottom")});
    EXPECT_EQ(domains.stored(dock, "autohide"), PreferenceValue{false});
    EXPECT_FALSE(service->recordExists());
}

TEST_F(SystemDockServiceTest, AQuitWaitsThreeSecondsForTheRestoreAndKeepsTheRecordAfterThat) {
    auto service = makeService();
    service->setDesired(true);
    finishRestart();
    service->beginTermination();
    bool done = false;
    // The caller allows 60, yet done comes after three seconds, so a longer wait is cut. The
    // restart is deliberately never resolved, which leaves the time limit as the one way to
    // finish.
    service->restoreForTermination(60, [&] { done = true; });
    scheduler.advance(2.999);
    EXPECT_FALSE(done);
    scheduler.advance(0.001);
    EXPECT_TRUE(done);
    EXPECT_EQ(service->phase(), Phase::restoreFailed);
    EXPECT_EQ(service->error(), "恢复尚未完成，已保留记录供下次启动重试");
    // The record has to outlast the unfinished restore, because the next launch needs it to try
    // again.
    EXPECT_TRUE(service->recordExists());

    auto next = makeService();
    EXPECT_TRUE(next->foundRecoveryOnLaunch());
}

TEST_F(SystemDockServiceTest, ADamagedRecordIsSetAsideAndAHiddenDockIsShownAgain) {
    auto service = makeService();
    service->setDesired(true);
    finishRestart();
    // Dropping the service leaves the Dock suppressed, and the line below then destroys the only
    // note of the user's values.
    service.reset();
    std::ofstream(folder + "/" + SystemDockService::recordName()) << "damaged";

    auto next = makeService();
    EXPECT_EQ(next->phase(), Phase::restoring);
    finishRestart();
    EXPECT_EQ(next->phase(), Phase::off);
    // The user's false was lost with the record, so the autohide keys are removed, which leaves
    // the Dock to its defaults. Compare the restore from a readable record, which stores false
    // again.
    EXPECT_EQ(domains.stored(dock, "autohide"), std::nullopt);
    EXPECT_EQ(domains.stored(dock, "autohide-delay"), std::nullopt);
    EXPECT_EQ(domains.stored(dock, "autohide-time-modifier"), std::nullopt);
    // The notice says that the recovery record was damaged and set aside and that the system Dock
    // is back to its default display.
    EXPECT_EQ(next->notice(), "Dock 恢复记录已损坏，已另存一旁，系统 Dock 已恢复默认显示");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A single entry means that the damaged file was renamed and no new record took its place. The
    // assertion also guards the index below.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(SystemDockService::recordName() + ".damaged-")) << names[0];
}

TEST_F(SystemDockServiceTest, WhereItIsNotAllowedNothingIsEverWrittenOrOffered) {
    auto service = makeService(false);
    service->setDesired(true);
    service->setEdge("left");
    service->checkNow();
    service->showSystemDock();
    bool done = false;
    // Even with nothing to restore, done has to be called, or a quit waiting for it would never go
    // on.
    service->restoreForTermination(3, [&] { done = true; });
    service->shutdown();
    EXPECT_TRUE(done);
    EXPECT_FALSE(service->offersShowSystemDock());
    EXPECT_EQ(domains.writeCount(dock), 0);
    EXPECT_TRUE(process.signalledPids().empty());
    // Not even the data folder may be created when the service is not allowed to act.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace veskadock
