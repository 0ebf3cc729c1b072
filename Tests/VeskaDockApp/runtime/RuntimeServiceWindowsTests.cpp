/*
 * Checks when the runtime service reads the window list, what it publishes afterwards and which
 * signals it sends. A test starts from a settled service with empty logs, changes the simulated
 * desktop, then either asks for a refresh, reports a window event or lets observation notice the
 * change. Moving the scheduler lets delayed reads, confirmations and polls run; the tests then
 * compare read times, window lists and the order of signals. Some tests replace the catalog read
 * itself, to script its results and failures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"

namespace veskadock {
namespace {

using testing::RuntimeServiceTest;

// A runtime model with a Dock on screen and two applications, Mail with one window and
// Notes with none, settled after its first pass.
class RuntimeWindowsTest : public RuntimeServiceTest {
protected:
    // The windows are opened before the service exists, so its first pass already finds them. The
    // Docks must be made visible, since the service does no window work while they are hidden. The
    // second of virtual time lets that pass finish, and clearing both logs leaves only what the
    // test itself causes.
    void start(RuntimeInjections injections = {}, bool backgroundTest = false) {
        mail = desktop.launch(app("Mail"));
        notes = desktop.launch(app("Notes"));
        letter = desktop.openWindow({.pid = mail->pid(), .title = "Letter", .bounds = {10, 10, 400, 300}});
        make(std::move(injections), backgroundTest);
        service->setSurfacesVisible(true);
        scheduler.advance(1);
        desktop.calls().clear();
        take();
    }

    // When the window list was read, relative to `from`.
    std::vector<double> passes(double from) {
        std::vector<double> times;
        for (const auto& call : desktop.calls().callsTo("WindowServer", "windowList"))
            times.push_back(call.began - from);
        // Emptied on the way out, so that the next call reports only reads made since this one.
        desktop.calls().clear();
        return times;
    }

    std::vector<std::uint32_t> ids(const RuntimeService::Windows& windows) const {
        std::vector<std::uint32_t> result;
        for (const auto& window : windows) result.push_back(window.id);
        return result;
    }

    Application mail, notes;
    std::uint32_t letter = 0;
};

// Events come at 0, 0.1 and 0.2 s. The first is read at once and opens an interval of 0.3 s; the
// other two wait for its end and share the read at 0.3 s.
TEST_F(RuntimeWindowsTest, WindowEventsAreReadAtMostEveryThreeTenthsOfASecond) {
    start();
    const double t = scheduler.uptime();
    service->scheduleWindowRefresh(mail->pid(), false);
    EXPECT_EQ(passes(t), std::vector<double>{0}) << "the first event after a quiet spell is read at once";
    scheduler.advance(0.1);
    service->scheduleWindowRefresh(mail->pid(), false);
    scheduler.advance(0.1);
    service->scheduleWindowRefresh(mail->pid(), false);
    scheduler.advance(0.5);
    std::vector<double> read = passes(t);
    ASSERT_EQ(read.size(), 1u) << "the third event joins the second";
    EXPECT_NEAR(read[0], 0.3, 1e-9);
}

// The first event is read at once and makes the revision 1. The three that follow fall into the
// same interval, so their shared read adds one, not three, and the revision ends at 2.
TEST_F(RuntimeWindowsTest, MinimizationEventsRaiseTheRevisionOncePerRead) {
    start();
    service->scheduleWindowRefresh(mail->pid(), true);
    EXPECT_EQ(service->windowOwners().minimizationRevisions.at(mail->pid()), 1);
    for (int i = 0; i < 3; ++i) service->scheduleWindowRefresh(mail->pid(), true);
    service->scheduleWindowRefresh(4242, true);
    scheduler.advance(0.5);
    EXPECT_EQ(service->windowOwners().minimizationRevisions.at(mail->pid()), 2);
    EXPECT_FALSE(service->windowOwners().minimizationRevisions.contains(4242)) << "no owner: dropped";
}

// The requested read finds the window gone from the screen; two more follow 0.33 s and 0.73 s
// after it. The exact count of three also shows that no other read falls within these two seconds.
TEST_F(RuntimeWindowsTest, AMinimizedWindowIsReadNowAndConfirmedTwice) {
    start();
    const double t = scheduler.uptime();
    desktop.minimize(letter);
    service->refreshWindows();
    scheduler.advance(2);
    const auto read = passes(t);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_NEAR(read[1], 0.33, 1e-9);
    EXPECT_NEAR(read[2], 0.73, 1e-9);
    ASSERT_EQ(service->minimizedWindows().size(), 1u);
    const WindowInfo& down = service->minimizedWindows()[0];
    EXPECT_EQ(down.id, letter);
    EXPECT_EQ(down.title, "Letter");
    EXPECT_FALSE(down.onScreen);
    // The whole process identity is compared, not just the pid, so a later process that reuses the
    // pid is not taken for the owner.
    EXPECT_EQ(down.minimizedOwner, ReservationProcessIdentity(*mail));
}

// The groups of a display or a Space read which displays a window overlaps and whether it
// is on screen: only a change of that relays the Docks out.
TEST_F(RuntimeWindowsTest, OnlyAWindowLeavingOrReachingADisplaySendsTheLayoutSignal) {
    start();
    desktop.minimize(letter);
    service->refreshWindows();
    // Long enough for both confirmation reads, so the signals of the minimization itself are over
    // before `take` drops them.
    scheduler.advance(2);
    take();
    desktop.setTitle(letter, "Draft");
    service->refreshWindows();
    scheduler.runPending();
    EXPECT_EQ(service->allWindows().at(0).title, "Draft");
    EXPECT_EQ(take(), std::vector<std::string>{}) << "a title change of an off-screen window";
    desktop.setBounds(letter, {50, 50, 400, 300});
    service->refreshWindows();
    scheduler.runPending();
    EXPECT_EQ(service->allWindows().at(0).bounds, (zavorovu::Rect{50, 50, 400, 300}));
    EXPECT_EQ(take(), std::vector<std::string>{}) << "a move within its display";
    // The display ends at x = 1920, so a window starting at 3000 overlaps it nowhere, while the
    // move to x = 50 before kept it inside.
    desktop.setBounds(letter, {3000, 50, 400, 300});
    service->refreshWindows();
    scheduler.runPending();
    EXPECT_EQ(take(), std::vector<std::string>{"layout"}) << "off the display it was on";
}

TEST_F(RuntimeWindowsTest, ANewWindowOfAnApplicationWithoutOneChangesItsPresentation) {
    start();
    desktop.openWindow({.pid = notes->pid(), .bounds = {500, 500, 400, 300}});
    service->refreshWindows();
    scheduler.runPending();
    // The window opened last comes first, so Notes precedes Mail although it was launched later
    // and had no window until now.
    EXPECT_EQ(service->visibleWindowPIDs(), (std::vector<std::int32_t>{notes->pid(), mail->pid()}));
    EXPECT_EQ(take(), (std::vector<std::string>{"presentation", "cell", "layout"}));
}

// The first event is read at once and raises the revision to 1; the second waits for the interval
// to end and is still waiting when the Docks are hidden.
TEST_F(RuntimeWindowsTest, HidingTheDocksForgetsPendingEvents) {
    start();
    service->scheduleWindowRefresh(mail->pid(), true);
    service->scheduleWindowRefresh(mail->pid(), true);
    service->setSurfacesVisible(false);
    scheduler.advance(1);
    EXPECT_EQ(service->windowOwners().minimizationRevisions.at(mail->pid()), 1) << "the pending event was dropped";
    service->setSurfacesVisible(true);
    scheduler.advance(1);
    desktop.calls().clear();
    const double t = scheduler.uptime();
    service->scheduleWindowRefresh(mail->pid(), false);
    EXPECT_EQ(passes(t), std::vector<double>{0}) << "read at once after showing the Docks again";
    service->setSurfacesVisible(false);
    desktop.minimize(letter);
    // Both ways to cause a read are tried while hidden, an application refresh and a window event,
    // and two seconds pass, more than the interval and the confirmations need.
    service->refreshApps();
    service->scheduleWindowRefresh(mail->pid(), true);
    scheduler.advance(2);
    EXPECT_TRUE(service->minimizedWindows().empty()) << "no window work while no Dock shows";
}

TEST_F(RuntimeWindowsTest, AResultForAnOutdatedContextStillPublishesItsWindowList) {
    start();
    // Each pass takes 0.5 s while Mail reports a minimization every 0.4 s, so every pass
    // ends after its context moved on.
    desktop.setWindowListCost(0.5);
    std::vector<platform::ScopedCancellable> events;
    // The last event is due at 8 s, beyond the 4 s the test advances, so events keep arriving
    // throughout. For example, a read begun at 0.4 s ends at 0.9 s, after the event at 0.8 s. If
    // such results were thrown away whole, the new window would never appear.
    for (int i = 1; i <= 20; ++i)
        events.emplace_back(scheduler.after(0.4 * i, [this] { service->scheduleWindowRefresh(mail->pid(), true); }));
    const auto page = desktop.openWindow({.pid = notes->pid(), .title = "Page", .bounds = {500, 500, 400, 300}});
    scheduler.advance(4);
    EXPECT_EQ(ids(service->allWindows()), (std::vector<std::uint32_t>{page, letter}));
}

TEST_F(RuntimeWindowsTest, MinimizedWindowsGoToTheThumbnailStore) {
    bool minimizeToApplication = false;
    int settingReads = 0;
    std::vector<std::pair<std::size_t, bool>> synced;
    RuntimeInjections injections;
    injections.readMinimizeToApplication = [&] {
        ++settingReads;
        return minimizeToApplication;
    };
    injections.syncThumbnails = [&](const RuntimeService::Windows& windows, bool shown) {
        synced.emplace_back(windows.size(), shown);
    };
    start(std::move(injections));
    desktop.minimize(letter);
    // The event raises Mail's revision as well as asking for a read, as a minimization reported by
    // the system would.
    service->scheduleWindowRefresh(mail->pid(), true);
    scheduler.advance(1);
    // A single entry: starting the service with nothing minimized did not call the store, and
    // neither did the confirmation reads that found the same window again.
    EXPECT_EQ(synced, (std::vector<std::pair<std::size_t, bool>>{{1, true}}));
    EXPECT_EQ(take(), (std::vector<std::string>{"presentation", "cell", "layout", "layout"}))
        << "Mail left the screen, then its minimized window came";
    minimizeToApplication = true;
    desktop.deminimize(letter);
    service->scheduleWindowRefresh(mail->pid(), true);
    scheduler.advance(1);
    // Two for the whole test, although several window list reads took place.
    EXPECT_EQ(settingReads, 2);
    EXPECT_EQ(synced.back(), (std::pair<std::size_t, bool>{0, false})) << "the system Dock keeps them in its tile";
}

TEST_F(RuntimeWindowsTest, TheBackgroundTestModeReadsBothListsAtOnce) {
    // In this mode a refresh reads the on-screen list and the full list before it returns; the
    // scheduler is not moved until both results have been checked.
    start({}, true);
    desktop.openWindow({.pid = notes->pid(), .bounds = {500, 500, 400, 300}});
    desktop.minimize(letter);
    service->refreshWindows();
    EXPECT_EQ(passes(scheduler.uptime()).size(), 2u) << "both lists, synchronously";
    EXPECT_EQ(service->windows().size(), 1u);
    EXPECT_EQ(service->allWindows().size(), 2u);
    // Leaves time for the reads that would normally confirm a minimization, so the empty list is
    // not just a result that has yet to come.
    scheduler.advance(2);
    EXPECT_TRUE(service->minimizedWindows().empty()) << "no Accessibility";
    EXPECT_TRUE(desktop.calls().callsTo("Accessibility").empty());
}

TEST_F(RuntimeWindowsTest, WithoutAccessibilityTrustNoMinimizedWindows) {
    start();
    desktop.minimize(letter);
    service->refreshWindows();
    scheduler.advance(2);
    ASSERT_EQ(service->minimizedWindows().size(), 1u);
    // Trust is withdrawn after a minimized window is known, so the test covers dropping known
    // windows and not merely failing to find them. The service is told of the change by the call
    // that follows.
    desktop.setTrusted(false);
    service->accessibilityPermissionChanged();
    scheduler.advance(1);
    EXPECT_TRUE(service->minimizedWindows().empty());
    EXPECT_EQ(service->allWindows().size(), 1u) << "the catalog is still read";
}

TEST_F(RuntimeWindowsTest, ConfirmationInstantsFromTheReader) {
    std::vector<double> reads;
    std::vector<std::optional<double>> instants;
    RuntimeInjections injections;
    injections.windowRead = [&](const WindowCatalogContext&) {
        reads.push_back(scheduler.uptime());
        WindowCatalogSnapshot snapshot;
        // While the list is empty, as during `start`, the snapshot names no next read; otherwise
        // each read uses up one instant.
        if (!instants.empty()) {
            snapshot.nextMinimizationRead = instants.front();
            instants.erase(instants.begin());
        }
        return snapshot;
    };
    start(std::move(injections));
    reads.clear();
    const double t = scheduler.uptime();
    // The read at t returns t - 1, already past, so a second follows at t. That one returns t + 2,
    // and the read made then returns none, which ends the chain although the clock runs on to t +
    // 5.
    instants = {t - 1, t + 2, std::nullopt};
    service->refreshWindows();
    scheduler.advance(5);
    EXPECT_EQ(reads, (std::vector<double>{t, t, t + 2})) << "a past instant reads at once; none cancels";
    instants = {t + 10};
    service->refreshWindows();
    scheduler.runPending();
    service->setSurfacesVisible(false);
    // Moves the clock from t + 5 to t + 15, past the instant t + 10 that the fourth read asked
    // for.
    scheduler.advance(10);
    EXPECT_EQ(reads.size(), 4u) << "hiding the Docks cancels the confirmation read";
}

// A catalog read that throws is read again at once, not a poll later; a second failure
// in a row waits for the poll.
TEST_F(RuntimeWindowsTest, AThrowingCatalogReadIsReadAgainAtOnce) {
    std::vector<double> reads;
    int failing = 0;
    RuntimeInjections injections;
    injections.windowRead = [&](const WindowCatalogContext&) {
        reads.push_back(scheduler.uptime());
        if (failing > 0) {
            --failing;
            throw std::runtime_error("the window list is unavailable");
        }
        return WindowCatalogSnapshot{};
    };
    start(std::move(injections));
    // Set only after `start`, so a failure while the service starts would still fail the test.
    failuresExpected = true;
    reads.clear();
    const double t = scheduler.uptime();
    failing = 1;
    service->refreshWindows();
    scheduler.runPending();
    EXPECT_EQ(reads, (std::vector<double>{t, t})) << "read again at once";
    EXPECT_EQ(reported.take().size(), 1u);

    reads.clear();
    // Three failures, so an immediate third read would throw as well and show up in both counts.
    // Two are used up here and one is left for a read that `runPending` does not reach, as it does
    // not move the clock.
    failing = 3;
    service->refreshWindows();
    scheduler.runPending();
    EXPECT_EQ(reads, (std::vector<double>{t, t})) << "once only";
    EXPECT_EQ(reported.take().size(), 2u);
}

TEST_F(RuntimeWindowsTest, ObservationSeesAMinimizedWindowWithoutAPoll) {
    // Granted before the service is built, so that it observes the applications from its start.
    desktop.permissions().grant(platform::Permission::accessibility);
    start();
    EXPECT_EQ(service->observedWindowOwners(), (std::set<std::int32_t>{mail->pid(), notes->pid()}));
    // Taken as the base for the later comparison, because observation may already have raised it
    // during `start`.
    const std::int64_t revision = service->windowOwners().minimizationRevisions.at(mail->pid());
    desktop.minimize(letter);
    // Nothing asks for a refresh here: the desktop's own event has to reach the service. A tenth
    // of a second is also shorter than the first confirmation delay, so that cannot be the cause.
    scheduler.advance(0.1);
    ASSERT_EQ(service->minimizedWindows().size(), 1u) << "well before the next poll";
    EXPECT_EQ(service->minimizedWindows()[0].id, letter);
    EXPECT_EQ(service->windowOwners().minimizationRevisions.at(mail->pid()), revision + 1);
    service->setSurfacesVisible(false);
    EXPECT_TRUE(service->observedWindowOwners().empty());
}

TEST_F(RuntimeWindowsTest, FullyMinimizedApplicationsAreSampledWhileSomeItemDimsThem) {
    desktop.permissions().grant(platform::Permission::accessibility);
    start();
    zavorovu::DockConfig dock;
    zavorovu::DockItem item;
    item.kind = zavorovu::ItemKind::app;
    // The item names Mail by its bundle path. With the option below, it gives the service a reason
    // to sample which applications are fully minimized.
    item.target = *mail->bundlePath();
    item.options["dimMinimized"] = "true";
    dock.items.push_back(item);
    zavorovu::AppConfig config;
    config.docks.push_back(dock);
    service->applyDockConfiguration(config);
    desktop.minimize(letter);
    scheduler.advance(0.1);
    // The event's own sampling started while Mail still counted as visible; the one that
    // follows its window list finds that load still running, so the poll reads Mail.
    EXPECT_EQ(service->minimizedPIDs(), std::set<std::int32_t>{});
    scheduler.advance(10);
    EXPECT_EQ(service->minimizedPIDs(), std::set<std::int32_t>{mail->pid()});
    take();
    desktop.deminimize(letter);
    scheduler.advance(0.5);
    EXPECT_EQ(service->minimizedPIDs(), std::set<std::int32_t>{}) << "a visible window ends it at once";
    service->setSurfacesVisible(false);
    desktop.minimize(letter);
    // Twice the time in which the poll found Mail before, so an empty set means that sampling
    // stops while the Docks are hidden.
    scheduler.advance(20);
    EXPECT_EQ(service->minimizedPIDs(), std::set<std::int32_t>{});
}

}  // namespace
}  // namespace veskadock
