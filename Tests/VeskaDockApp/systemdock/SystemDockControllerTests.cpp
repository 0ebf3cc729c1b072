/*
 * Drives SystemDockController against simulated preferences, a simulated Dock process and a manual
 * clock, and checks what reaches the store, the preference domain and the recovery record. Hiding
 * is asked for with setDesired(true), which starts a restart that stays open until the test
 * resolves it, so the phases in between can be examined. Giving the Dock back puts the old values
 * in place first, and a second restart must finish before the record goes. Time moves when a test
 * moves the scheduler, which makes throttles and the quit's limit exact.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <QGuiApplication>

#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimPreferences.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "VeskaDock/shell/ApplicationExitGate.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDock/systemdock/SystemDockController.h"

namespace veskadock::test {
namespace {

using Phase = SystemDockService::Phase;
using Kind = platform::SystemDockRestartResult::Kind;
using platform::PreferenceValue;
const std::string dock = SystemDockController::systemDockDomain;

// Controllers are locals of the tests, so they are destroyed before the store, domains and process
// they refer to. The log is declared before the domains and the process because both are built
// from it.
class SystemDockControllerTest : public DockStoreTest {
protected:
    // The starting state is what a restore has to bring back: autohide stored as false and no
    // autohide-delay at all. The setting is on and already flushed, so the tests begin without a
    // save waiting.
    SystemDockControllerTest() {
        domains.setStored(dock, "autohide", PreferenceValue{false});
        store = makeStore();
        store->setHidesMacOSDock(true);
        store->flush();
    }

    // With the system Dock's domain and process unless told there is none.
    std::unique_ptr<SystemDockController> makeController(bool present = true, bool backgroundTest = false,
                                                         DisplayService* displays = nullptr,
                                                         std::string trashFolder = {},
                                                         std::shared_ptr<FolderChanges> trashChanges = nullptr) {
        // A missing Dock is passed as null pointers. A background test keeps both pointers, so
        // that flag alone has to hold the controller back.
        return std::make_unique<SystemDockController>(SystemDockController::Environment{
            *store, scheduler, zavorovu::StorageFiles(fileSystem, uuids), present ? &domains.domain(dock) : nullptr,
            present ? &process : nullptr, displays, backgroundTest, std::move(trashFolder), std::move(trashChanges)});
    }
    // Looks at the delay alone, not at autohide. A missing key gives an empty optional, which is
    // unequal to 86400 and so counts as not hidden.
    bool hiddenNow() const { return domains.stored(dock, "autohide-delay") == PreferenceValue{std::int64_t{86400}}; }
    // Ends the open restart with success. Hiding and restoring each start one, so a full round
    // trip needs two calls.
    void finishRestart() { process.resolve({Kind::finished, 0, {}}); }

    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    platform::sim::SimSystemDockProcess process{log, platform::SystemDockIdentity{40, 1000}};
    std::unique_ptr<DockStore> store;
};

TEST_F(SystemDockControllerTest, WithoutASystemDockNothingIsWrittenAndNothingOffered) {
    struct Case {
        bool present;
        bool backgroundTest;
    };
    // No system Dock on this desktop; the real one's domain in a test run.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        auto controller = makeController(c.present, c.backgroundTest);
        controller->setDesired(true);
        controller->setEdge("left");
        controller->checkNow();
        controller->startMonitoring();
        EXPECT_FALSE(controller->service().allowed());
        EXPECT_EQ(controller->statusMenuItem().has_value(), false);
        EXPECT_FALSE(controller->holdsOriginal() || controller->hasRecoveryRecord() || controller->isRestoring());

        ApplicationExitGate gate(scheduler);
        int finished = 0;
        // False tells the caller that there is nothing to wait for. The callback is then left
        // unused, still at 0 after ten seconds, so the caller must go on by itself.
        EXPECT_FALSE(gate.request(*store, controller.get(), nullptr, [&] { ++finished; }));
        controller->shutdown();
        scheduler.advance(10);
        EXPECT_EQ(finished, 0);
    }
    // These counts cover both cases together, since the fixture's domain and process are shared by
    // the loop.
    EXPECT_EQ(domains.writeCount(dock), 0);
    EXPECT_TRUE(process.signalledPids().empty());
    EXPECT_FALSE(exists(SystemDockService::recordName()));
}

TEST_F(SystemDockControllerTest, TheStatusMenuItemShowsWhileSomethingIsToGiveBackAndGivesItBack) {
    auto controller = makeController();
    // The setting is on in the store, but nothing has been hidden yet, so there is nothing to give
    // back.
    EXPECT_FALSE(controller->statusMenuItem());
    controller->setDesired(true);
    finishRestart();
    ASSERT_TRUE(hiddenNow());
    auto item = controller->statusMenuItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Show the macOS Dock");

    // The action clears the stored setting as well as the service's own. The values are written
    // back before the restart ends, which is why hiddenNow() is false while the phase is still
    // restoring.
    item->action();
    EXPECT_FALSE(store->hidesMacOSDock());
    EXPECT_FALSE(controller->service().enabled());
    EXPECT_EQ(controller->service().phase(), Phase::restoring);
    EXPECT_FALSE(hiddenNow());
    // While the restore's restart runs, the record still waits: the item stays.
    EXPECT_TRUE(controller->statusMenuItem());
    finishRestart();
    EXPECT_EQ(controller->service().phase(), Phase::off);
    EXPECT_FALSE(controller->statusMenuItem());
    EXPECT_FALSE(exists(SystemDockService::recordName()));

    // A restore that failed leaves its record: the item comes back for another try.
    controller->setDesired(true);
    finishRestart();
    controller->setDesired(false);
    // The outcome of the restart decides the phase: timedOut leads to restoreFailed where finished
    // would lead to off.
    process.resolve({Kind::timedOut, 0, {}});
    EXPECT_EQ(controller->service().phase(), Phase::restoreFailed);
    item = controller->statusMenuItem();
    ASSERT_TRUE(item);
    item->action();
    EXPECT_EQ(controller->service().phase(), Phase::restoring);
    finishRestart();
    EXPECT_EQ(controller->service().phase(), Phase::off);
    EXPECT_FALSE(controller->statusMenuItem());
}

TEST_F(SystemDockControllerTest, TheUsersOwnChangeTurnsTheSettingOffAndSavesItAtOnce) {
    auto controller = makeController();
    controller->setDesired(true);
    finishRestart();
    // Plays a change made from outside: hiding is active, and autohide goes back to false without
    // the controller having written it.
    domains.setStored(dock, "autohide", PreferenceValue{false});
    scheduler.elapse(5);
    controller->checkNow();
    EXPECT_FALSE(store->hidesMacOSDock());
    // The test calls no flush, so the absence of a pending save shows that the file is already
    // written. The key is gone from it rather than stored as false.
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(decoded(read("config.json")).preferences.count("deepHideNativeDock"), 0u);
    // Switching off also started a restore, and this ends its restart. The user's false stays, and
    // the delay is removed because there was none before hiding.
    finishRestart();
    EXPECT_EQ(domains.stored(dock, "autohide"), PreferenceValue{false});
    EXPECT_EQ(domains.stored(dock, "autohide-delay"), std::nullopt);
}

TEST_F(SystemDockControllerTest, AChangeOfTheDisplaysChecksTheSystemDockOnTheNextTurn) {
    platform::sim::Desktop desktop{scheduler};
    desktop.displays().addDisplay(
        {.uuid = *zavorovu::Uuid::parse("0E7A4B12-3C5D-4E6F-8A9B-0C1D2E3F4A5B"), .frame = {0, 0, 1440, 900}});
    SpaceBridge spaces{desktop.spaces(), false};
    NativeWindowScreens identities{zavorovu::StorageFiles(fileSystem, uuids), [](const std::string&) {}};
    DisplayService displays(DisplayServiceEnvironment{
        scheduler, desktop.displays(), desktop.workspace(), desktop.sleepWake(), spaces, identities,
        [] { return SystemDockReservation::State::unknown; }, [] { return std::string(); }, false});
    // Runs what the set-up queued while there is no controller yet to react to it.
    scheduler.runPending();

    auto controller = makeController(true, false, &displays);
    controller->setDesired(true);
    finishRestart();
    controller->stopMonitoring();  // only the display change reads
    scheduler.elapse(5);           // past the throttle
    // Hiding used the preferences too, so the log is emptied to count only what follows the new
    // display.
    log.clear();
    desktop.displays().addDisplay(
        {.uuid = *zavorovu::Uuid::parse("1E7A4B12-3C5D-4E6F-8A9B-0C1D2E3F4A5B"), .frame = {1440, 0, 1920, 1080}});
    scheduler.advance(2);
    EXPECT_EQ(log.callsTo("Preferences", "synchronize").size(), 1u);
    EXPECT_EQ(controller->service().phase(), Phase::active);
    controller->shutdown();
}

TEST_F(SystemDockControllerTest, BecomingActiveChecksTheSystemDockOnTheNextTurn) {
    auto controller = makeController();
    controller->setDesired(true);
    finishRestart();
    controller->stopMonitoring();  // only the activation reads
    scheduler.elapse(5);           // past the throttle
    log.clear();
    // The signal is emitted by hand, so no window has to gain focus. The cast yields null under a
    // plain QCoreApplication, hence the assert before it is used.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    // The counter-case: the same signal with the inactive state must not cause a read.
    emit application->applicationStateChanged(Qt::ApplicationInactive);
    scheduler.advance(1);
    EXPECT_TRUE(log.callsTo("Preferences", "synchronize").empty());
    emit application->applicationStateChanged(Qt::ApplicationActive);
    scheduler.advance(1);
    EXPECT_EQ(log.callsTo("Preferences", "synchronize").size(), 1u);
    controller->shutdown();
}

TEST_F(SystemDockControllerTest, TheQuitWaitsForTheRestoreThroughTheGateForThreeSecondsAtMost) {
    struct Case {
        double restart;  // when the restore's restart ends; none within the limit
        double finished;
        bool recordStays;
    };
    // A restart of 1 s ends the wait at 1 s and clears the record. One of 10 s is cut off at 3 s
    // and leaves the record.
    for (const Case c : {Case{1.0, 1.0, false}, Case{10.0, 3.0, true}}) {
        SCOPED_TRACE(c.restart);
        auto controller = makeController();
        controller->setDesired(true);
        finishRestart();
        ApplicationExitGate gate(scheduler);
        std::optional<double> finished;
        const double asked = scheduler.uptime();
        ASSERT_TRUE(gate.request(*store, controller.get(), nullptr, [&] { finished = scheduler.uptime(); }));
        scheduler.runPending();
        EXPECT_EQ(controller->service().phase(), Phase::restoring);
        EXPECT_FALSE(hiddenNow());
        // Scheduled only once the phase is restoring, so it ends the restore's restart and not the
        // earlier one for hiding.
        auto end = scheduler.after(c.restart, [this] { finishRestart(); });
        // The wait looks every 10 ms.
        scheduler.advance(c.finished - 0.001);
        EXPECT_FALSE(finished);
        // From 1 ms before the expected end to 11 ms after it, which leaves room for one more
        // look.
        scheduler.advance(0.012);
        ASSERT_TRUE(finished);
        // Accepts from 0.0001 s before the due time to 0.0101 s after it: for 1.0 that is 0.9999
        // to 1.0101.
        EXPECT_NEAR(*finished - asked, c.finished + 0.005, 0.0051);
        EXPECT_EQ(controller->hasRecoveryRecord(), c.recordStays);
        controller->shutdown();
        // In the 10 s case this end has not run yet. Left scheduled, it could resolve a restart
        // that belongs to a later controller.
        end.cancel();
        process.resolve({Kind::cancelled, 0, {}});
        // What the quit left behind, the next launch restores.
        controller.reset();
        auto next = makeController();
        // With a record left behind, making the controller is enough to start the restore:
        // setDesired() is not called, and the record goes once the restart finishes.
        EXPECT_EQ(next->foundRecoveryOnLaunch(), c.recordStays);
        process.resolve({Kind::finished, 0, {}});
        EXPECT_FALSE(exists(SystemDockService::recordName()));
        // Both cases share the store, so the setting is switched on again for the next one.
        store->setHidesMacOSDock(true);
    }
}

// Folder changes that never come: the watch is only started here.
struct QuietFolderChanges final : FolderChanges {
    struct Watch final : platform::Cancellable::Target {
        void cancel() override { pending = false; }
        bool isPending() const override { return pending; }
        bool pending = true;
    };
    // The list owns the watch and the returned Cancellable holds only a weak pointer, so a test
    // can still read pending after the cancel. The folder and the callback are ignored.
    platform::Cancellable watch(const std::string&, std::function<void()>) override {
        watches.push_back(std::make_shared<Watch>());
        return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(watches.back()));
    }
    std::vector<std::shared_ptr<Watch>> watches;
};

// The Trash items' full picture follows the home Trash the controller is given, and a
// background test run never reads it.
TEST_F(SystemDockControllerTest, TheTrashArtworkFollowsTheHomeTrash) {
    // The file is not removed in either round, so a trashFull() that turns false comes from
    // switching the watch off, not from an emptied Trash.
    write("Trash/files/old.txt", "x");
    for (const bool backgroundTest : {false, true}) {
        auto changes = std::make_shared<QuietFolderChanges>();
        auto controller = makeController(true, backgroundTest, nullptr, path("Trash"), changes);
        controller->watchTrashArtwork(true);
        EXPECT_EQ(store->trash().trashFull(), !backgroundTest) << backgroundTest;
        EXPECT_EQ(changes->watches.size(), backgroundTest ? 0u : 1u) << backgroundTest;
        controller->watchTrashArtwork(false);
        EXPECT_FALSE(store->trash().trashFull()) << backgroundTest;
        for (const auto& watch : changes->watches) EXPECT_FALSE(watch->pending) << "switched off";
    }
}

}  // namespace
}  // namespace veskadock::test
