#include "VeskaDock/reservation/WindowReservation.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/Task.h"
#include "Platform/sim/SimReservableWindows.h"
#include "VeskaDock/reservation/NativeReservationBackend.h"
#include "VeskaDock/reservation/ReservationFrameTransactions.h"
#include "VeskaDock/reservation/ReservationRecovery.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

using zavorovu::Rect;
using zavorovu::ScreenWorkArea;

// One 1440 x 900 screen (window-server space) whose bottom Dock leaves the top 828 points.
const std::vector<ScreenWorkArea> bottomDock{{"main", {0, 0, 1440, 900}, {0, 0, 1440, 828}}};
const std::vector<ScreenWorkArea> tallerDock{{"main", {0, 0, 1440, 900}, {0, 0, 1440, 780}}};
const Rect zoomed{100, 0, 800, 900};

platform::Task<void> noteEnd(platform::Task<void> task, platform::Scheduler& scheduler, std::optional<double>& ended) {
    co_await std::move(task);
    ended = scheduler.uptime();
}

// The engine over the real backend and scripted windows whose writes take at once.
class WindowReservationTest : public ::testing::Test {
protected:
    WindowReservationTest() {
        engine.onChange = [this](const ReservationEngine::Ids& ids) {
            told.push_back(ids);
            engine.update(*engine.previousAreas(), ids);
        };
    }

    void settle() {
        for (int step = 0; step < 300; ++step) scheduler.advance(0.01);
    }
    std::size_t snapshots() const { return log.callsTo("ReservableWindows", "snapshot").size(); }
    std::size_t applies() const { return log.callsTo("ReservableWindows", "apply").size(); }
    Rect& frame(const std::string& id) { return windows.find(id)->frame; }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimReservableWindows windows{scheduler, log};
    bool live = true;
    NativeReservationBackend backend{scheduler, windows, [this] { return live; }};
    WindowReservation engine{scheduler, backend, [this] { return live; }};
    std::vector<ReservationEngine::Ids> told;
};

TEST_F(WindowReservationTest, AZoomedWindowEndsAboveTheDockAndReturnsExactlyWhenTheDockStopsReserving) {
    windows.windows = {{"1", {zoomed}}, {"2", {Rect{300, 200, 600, 400}}}};
    engine.update(bottomDock, std::nullopt);
    settle();
    EXPECT_EQ(frame("1"), (Rect{100, 0, 800, 828})) << "shrunk to end at the usable part";
    EXPECT_EQ(frame("2"), (Rect{300, 200, 600, 400})) << "a window clear of the strip is left alone";
    ASSERT_EQ(engine.changes().size(), 1u);
    EXPECT_EQ(engine.changes().at("1").original, zoomed);
    EXPECT_TRUE(engine.needsRestore());
    EXPECT_TRUE(windows.pointerTracking());

    // A deeper strip shrinks it further from the frame it had before.
    engine.update(tallerDock, std::nullopt);
    settle();
    EXPECT_EQ(frame("1"), (Rect{100, 0, 800, 780}));
    EXPECT_EQ(engine.changes().at("1").original, zoomed);

    engine.update({}, std::nullopt);
    settle();
    EXPECT_EQ(frame("1"), zoomed);
    EXPECT_TRUE(engine.changes().empty());
    EXPECT_FALSE(engine.needsRestore());
    EXPECT_FALSE(windows.observer()) << "nothing reserved, nothing to give back: observing stops";
    EXPECT_FALSE(windows.pointerTracking());
}

TEST_F(WindowReservationTest, WhatCannotOrMustNotBeWrittenIsLeftAlone) {
    struct Case {
        const char* name;
        platform::sim::SimReservableWindows::Window window;
    };
    const std::vector<Case> cases{
        {"merely overlapping the Dock", {Rect{100, 500, 800, 380}}},
        {"150 points wide", {Rect{100, 0, 150, 900}}},
        {"in full screen or minimized", {zoomed, false}},
        {"its application has a menu open", {zoomed, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        windows.windows = {{"1", c.window}};
        engine.update(bottomDock, std::nullopt);
        settle();
        EXPECT_EQ(applies(), 0u);
        EXPECT_EQ(frame("1"), c.window.frame);
        EXPECT_TRUE(engine.changes().empty());
        EXPECT_TRUE(engine.refusals().empty());
        engine.update({}, std::nullopt);
        settle();
    }
}

TEST_F(WindowReservationTest, UpdatesWhileASnapshotFliesMergeIntoOneFollowUp) {
    windows.windows = {{"1", {zoomed}}};
    windows.answerAtOnce = false;
    engine.update(bottomDock, std::nullopt);
    ASSERT_EQ(snapshots(), 1u);
    EXPECT_TRUE(engine.snapshotInFlight());
    engine.update(bottomDock, std::nullopt);
    engine.update(bottomDock, std::nullopt);
    engine.update(bottomDock, std::set<std::string>{});
    EXPECT_EQ(snapshots(), 1u);
    windows.answerSnapshots();
    ASSERT_EQ(snapshots(), 2u) << "two full scans: one follow-up";
    EXPECT_EQ(log.callsTo("ReservableWindows", "snapshot").back().argument, "all");

    // Ids, then a full scan: one full follow-up.
    engine.update(bottomDock, std::set<std::string>{"1"});
    engine.update(bottomDock, std::nullopt);
    windows.answerSnapshots();
    ASSERT_EQ(snapshots(), 3u);
    EXPECT_EQ(log.callsTo("ReservableWindows", "snapshot").back().argument, "all");
    // Ids alone: a follow-up for those ids.
    engine.update(bottomDock, std::set<std::string>{"1"});
    engine.update(bottomDock, std::set<std::string>{"2"});
    windows.answerSnapshots();
    ASSERT_EQ(snapshots(), 4u);
    EXPECT_EQ(log.callsTo("ReservableWindows", "snapshot").back().argument, "1 2");
    windows.answerSnapshots();
    EXPECT_FALSE(engine.snapshotInFlight());

    engine.update(bottomDock, std::set<std::string>{});
    EXPECT_EQ(snapshots(), 4u) << "an empty set of ids reads nothing";
}

TEST_F(WindowReservationTest, AnAnswerThatArrivesAfterTheAreasChangedOrASuspendIsNotApplied) {
    windows.windows = {{"1", {zoomed}}};
    windows.answerAtOnce = false;
    for (const bool suspend : {false, true}) {
        SCOPED_TRACE(suspend ? "suspend" : "areas changed");
        log.clear();
        engine.update(bottomDock, std::nullopt);
        if (suspend) {
            engine.suspend();
            windows.answerSnapshots();
        } else {
            engine.update({}, std::nullopt);
            windows.answerSnapshots();
        }
        settle();
        EXPECT_EQ(applies(), 0u);
        EXPECT_EQ(frame("1"), zoomed);
        windows.answerSnapshots();
    }
}

TEST_F(WindowReservationTest, AWindowTheUserMovedAfterTheAdjustmentKeepsTheirFrame) {
    windows.windows = {{"1", {zoomed}}};
    engine.update(bottomDock, std::nullopt);
    settle();
    ASSERT_EQ(frame("1"), (Rect{100, 0, 800, 828}));
    frame("1") = Rect{200, 100, 700, 500};
    engine.update(bottomDock, std::set<std::string>{"1"});
    settle();
    EXPECT_TRUE(engine.changes().empty()) << "the user's frame from now on";
    engine.update({}, std::nullopt);
    settle();
    EXPECT_EQ(frame("1"), (Rect{200, 100, 700, 500}));

    // Dragged back to fill the screen while the strip is reserved: adjusted again.
    engine.update(bottomDock, std::nullopt);
    settle();
    frame("1") = zoomed;
    engine.update(bottomDock, std::set<std::string>{"1"});
    settle();
    EXPECT_EQ(frame("1"), (Rect{100, 0, 800, 828}));
    EXPECT_EQ(engine.changes().at("1").original, zoomed);
}

TEST_F(WindowReservationTest, ARefusalIsNotRetriedAtTheSameFrameAndAreasUntilARetryIsAskedFor) {
    windows.windows = {{"1", {zoomed}}};
    windows.find("1")->refuses = true;
    engine.update(bottomDock, std::nullopt);
    settle();
    ASSERT_EQ(applies(), 1u);
    ASSERT_EQ(engine.refusals().count("1"), 1u);
    EXPECT_EQ(engine.refusals().at("1"), (WindowReservation::Refusal{zoomed, bottomDock}));
    engine.update(bottomDock, std::nullopt);
    settle();
    EXPECT_EQ(applies(), 1u) << "the same attempt is not repeated";

    engine.retryRefusedWindows();
    engine.update(bottomDock, std::nullopt);
    settle();
    EXPECT_EQ(applies(), 2u);

    // A window that stops short at its own minimum height keeps a refusal at that frame.
    windows.find("1")->refuses = false;
    windows.find("1")->minimumHeight = 850;
    engine.retryRefusedWindows();
    engine.update(bottomDock, std::nullopt);
    settle();
    EXPECT_EQ(frame("1").h, 850);
    ASSERT_EQ(engine.refusals().count("1"), 1u);
    EXPECT_EQ(engine.refusals().at("1").frame, frame("1"));
    const std::size_t written = applies();
    engine.update(bottomDock, std::nullopt);
    settle();
    EXPECT_EQ(applies(), written);
}

TEST_F(WindowReservationTest, AMoveAnnouncedByTheWindowsIsLookedAtAgainForThatWindowAlone) {
    windows.windows = {{"1", {zoomed}}, {"2", {Rect{300, 200, 600, 400}}}};
    engine.update(bottomDock, std::nullopt);
    settle();
    ASSERT_TRUE(windows.observer());
    told.clear();
    log.clear();
    frame("2") = Rect{300, 0, 600, 900};
    windows.observer()->changed(std::set<std::string>{"2"});
    windows.observer()->changed(std::set<std::string>{"2"});
    scheduler.advance(0.02);
    EXPECT_TRUE(told.empty()) << "held for 0.03 s";
    scheduler.advance(0.02);
    ASSERT_EQ(told.size(), 1u) << "notices are coalesced";
    EXPECT_EQ(told.front(), (std::set<std::string>{"2"}));
    settle();
    EXPECT_EQ(log.callsTo("ReservableWindows", "snapshot").at(0).argument, "2");
    EXPECT_EQ(frame("2"), (Rect{300, 0, 600, 828}));
}

// What the windows announce besides moves: a desktop switch or a drag of the user's ends
// every write in flight and forgets what it owned, then everything is looked at again; a
// process's first open menu holds its writes where they are, its last closed one ends them.
TEST_F(WindowReservationTest, ADesktopSwitchOrADragEndsTheWritesInFlightAndAMenuHoldsThem) {
    windows.windows = {{"1", {zoomed}}};
    ReservationFrameTransactions& transactions = backend.frameTransactions();
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "desktop switch");
        engine.update({}, std::nullopt);
        settle();
        frame("1") = zoomed;
        engine.update(bottomDock, std::nullopt);
        scheduler.advance(0.01);
        ASSERT_TRUE(transactions.hasPending()) << "the write is followed until the frame stays still";
        ASSERT_TRUE(windows.observer());
        log.clear();
        if (drag)
            windows.observer()->dragged();
        else
            windows.observer()->desktopSwitched();
        EXPECT_FALSE(transactions.hasPending());
        EXPECT_FALSE(transactions.owns("1", frame("1")));
        scheduler.advance(0.04);
        ASSERT_FALSE(log.callsTo("ReservableWindows", "snapshot").empty());
        EXPECT_EQ(log.callsTo("ReservableWindows", "snapshot").front().argument, "all");
        settle();
        EXPECT_EQ(engine.changes().at("1").original, zoomed) << "still known as the engine's own";
    }

    engine.update({}, std::nullopt);
    settle();
    engine.update(bottomDock, std::nullopt);
    scheduler.advance(0.01);
    ASSERT_TRUE(transactions.hasPending());
    windows.find("1")->menuOpen = true;
    windows.observer()->menus({"1"}, true);
    EXPECT_TRUE(transactions.isPaused("1"));
    scheduler.advance(2);
    EXPECT_TRUE(transactions.isPaused("1")) << "held while the menu is open";
    windows.find("1")->menuOpen = false;
    windows.observer()->menus({"1"}, false);
    EXPECT_FALSE(transactions.hasPending());
    settle();
    EXPECT_EQ(frame("1"), (Rect{100, 0, 800, 828}));
}

// A window read on its way into its maximized state, at a frame the window manager passes
// through (the maximized size with the border it had before), is written; before the write
// is answered the window is maximized, and the window manager holds it at the display's
// size. The frame given back at quit is the maximized one, at which the window is
// maximized again, not the one it passed through.
TEST_F(WindowReservationTest, AWindowMaximizedWhileAWriteIsOnItsWayIsGivenBackItsMaximizedFrame) {
    const Rect passing{-1, -1, 1442, 906};
    const Rect display{0, 0, 1440, 900};
    windows.windows = {{"1", {passing}}};
    windows.writeDelay = 0.05;
    engine.update(bottomDock, std::nullopt);
    scheduler.advance(0.01);
    ASSERT_TRUE(backend.frameTransactions().hasPending());
    frame("1") = display;
    windows.find("1")->maximized = platform::ReservableWindows::Maximized{true, true};
    ASSERT_TRUE(windows.observer());
    windows.observer()->changed(std::set<std::string>{"1"});
    settle();
    EXPECT_EQ(frame("1"), (Rect{0, 0, 1440, 828})) << "let out and shrunk clear of the Dock";
    ASSERT_EQ(engine.changes().size(), 1u);
    EXPECT_EQ(engine.changes().at("1").original, display);

    engine.shutdown();
    settle();
    EXPECT_EQ(frame("1"), display);
    EXPECT_TRUE(engine.changes().empty());
}

// A window server that carries a write out late: the Dock goes while the window still
// shows its old frame, and the write lands after the engine looked; the window still gets
// its frame back.
TEST_F(WindowReservationTest, AWriteThatLandsAfterTheStripWentIsUndone) {
    windows.windows = {{"1", {zoomed}}};
    windows.writeDelay = 0.05;
    engine.update(bottomDock, std::nullopt);
    scheduler.advance(0.01);
    ASSERT_TRUE(backend.frameTransactions().hasPending());
    ASSERT_EQ(frame("1"), zoomed) << "not carried out yet";
    engine.update({}, std::nullopt);
    scheduler.advance(0.01);
    EXPECT_FALSE(engine.changes().empty()) << "the write may still land";
    scheduler.advance(0.05);
    ASSERT_EQ(frame("1"), (Rect{100, 0, 800, 828})) << "landed";
    ASSERT_TRUE(windows.observer());
    windows.observer()->changed(std::set<std::string>{"1"});
    settle();
    EXPECT_EQ(frame("1"), zoomed);
    EXPECT_TRUE(engine.changes().empty());
    EXPECT_FALSE(engine.needsRestore());
}

TEST_F(WindowReservationTest, RestoringAtQuitWaitsNoLongerThanItsClampedLimit) {
    struct Case {
        double timeout;
        double waited;
    };
    for (const Case c : {Case{5, 1.2}, Case{0, 0.1}}) {
        SCOPED_TRACE(c.timeout);
        platform::ManualScheduler clock{platform::failTestOnReport()};
        platform::sim::CallLog calls{clock};
        platform::sim::SimReservableWindows held{clock, calls};
        held.windows = {{"1", {zoomed}}};
        NativeReservationBackend native{clock, held, [] { return true; }};
        WindowReservation reservation{clock, native, [] { return true; }};
        reservation.update(bottomDock, std::nullopt);
        for (int step = 0; step < 100; ++step) clock.advance(0.01);
        ASSERT_TRUE(reservation.hasChangedWindows());
        // The window never answers: the restoring snapshot stays in flight.
        held.answerAtOnce = false;
        const double start = clock.uptime();
        std::optional<double> ended;
        platform::start(clock, noteEnd(reservation.restoreForTermination(c.timeout), clock, ended));
        for (int step = 0; step < 300 && !ended; ++step) clock.advance(0.01);
        ASSERT_TRUE(ended);
        EXPECT_NEAR(*ended - start, c.waited, 0.015);
        EXPECT_TRUE(reservation.isClosing());
        reservation.update(bottomDock, std::nullopt);
        EXPECT_EQ(held.heldSnapshots(), 1u) << "after shutdown areas are ignored";
        held.answerSnapshots();
    }
}

TEST_F(WindowReservationTest, ShutdownGivesEveryFrameBackAndLaterNoticesOnlyRestore) {
    windows.windows = {{"1", {zoomed}}};
    engine.update(bottomDock, std::nullopt);
    settle();
    ASSERT_EQ(frame("1"), (Rect{100, 0, 800, 828}));
    engine.shutdown();
    settle();
    EXPECT_EQ(frame("1"), zoomed);
    EXPECT_FALSE(engine.needsRestore());
    log.clear();
    engine.update(bottomDock, std::nullopt);
    EXPECT_EQ(snapshots(), 0u);
}

TEST_F(WindowReservationTest, WithoutTrustNothingIsReadOrWritten) {
    windows.windows = {{"1", {zoomed}}};
    live = false;
    engine.update(bottomDock, std::nullopt);
    settle();
    EXPECT_EQ(snapshots(), 0u);
    EXPECT_EQ(frame("1"), zoomed);
}

// A crash leaves the frames only on disk: the record is written before the first write,
// and at the next launch the windows still of that process and still at the frame
// written get theirs back; the record goes once nothing is held.
TEST_F(WindowReservationTest, ARecordWrittenBeforeTheFirstWriteGivesTheFramesBackAfterACrash) {
    QTemporaryDir folder;
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    const zavorovu::StorageFiles files{fileSystem, uuids};
    ReservationRecovery recovery(files, folder.path().toStdString(), windows);
    std::vector<std::string> seen;
    engine.record = [&](const std::map<std::string, WindowReservation::Recorded>& recorded) {
        // Before the write: the window is still where it was.
        seen.push_back(std::to_string(recorded.size()) + " " + (frame("1") == zoomed ? "before" : "after"));
        recovery.write(recorded);
    };
    windows.windows = {{"1", {zoomed}},
                       {"2", {Rect{1000, 0, 400, 900}}},
                       {"3", {Rect{0, 0, 1440, 900}}},
                       {"4", {Rect{0, 0, 1440, 900}}}};
    windows.find("2")->owner = {7, 70};
    windows.find("4")->owner = {8, 80};
    windows.find("4")->maximized = platform::ReservableWindows::Maximized{true, false};
    engine.update(bottomDock, std::nullopt);
    settle();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "1 before");
    ASSERT_TRUE(std::filesystem::exists(recovery.path()));

    // The crash: the engine is gone without giving anything back. One window was moved by
    // the user since, one belongs to a new run under the same pid.
    frame("3") = Rect{20, 20, 600, 400};
    windows.find("2")->owner = {7, 71};
    // The maximized one stood so: it is maximized again, not merely given its size.
    windows.find("4")->maximized.reset();
    const std::size_t appliedBefore = applies();
    ReservationRecovery next(files, folder.path().toStdString(), windows);
    EXPECT_EQ(next.restore(), 2u);
    EXPECT_EQ(frame("1"), zoomed);
    EXPECT_EQ(frame("2"), (Rect{1000, 0, 400, 828}));
    EXPECT_EQ(frame("3"), (Rect{20, 20, 600, 400}));
    EXPECT_EQ(windows.find("4")->maximized, (platform::ReservableWindows::Maximized{true, false}));
    const auto maximizes = log.callsTo("ReservableWindows", "maximize");
    ASSERT_EQ(maximizes.size(), 1u);
    EXPECT_EQ(maximizes.front().argument, "4 vertically");
    const auto applied = log.callsTo("ReservableWindows", "apply");
    for (std::size_t index = appliedBefore; index < applied.size(); ++index)
        EXPECT_NE(applied[index].argument.rfind("4 ", 0), 0u) << "no frame written to it: " << applied[index].argument;
    EXPECT_FALSE(std::filesystem::exists(next.path()));

    // Given back in a clean run: the record goes with the last window.
    windows.windows = {{"1", {zoomed}}};
    engine.update({}, std::nullopt);
    settle();
    engine.update(bottomDock, std::nullopt);
    settle();
    ASSERT_TRUE(std::filesystem::exists(recovery.path()));
    engine.update({}, std::nullopt);
    settle();
    EXPECT_FALSE(std::filesystem::exists(recovery.path()));
    EXPECT_EQ(ReservationRecovery::decode("{\"windows\": [{\"id\": 1}]} "), std::vector<ReservationRecovery::Entry>{});
    EXPECT_EQ(ReservationRecovery::decode("not json"), std::vector<ReservationRecovery::Entry>{});
    const ReservationRecovery::Entry maximized{
        "9", {3, 30}, Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 828}, platform::ReservableWindows::Maximized{true, true}};
    EXPECT_EQ(ReservationRecovery::decode(ReservationRecovery::encode({maximized})),
              std::vector<ReservationRecovery::Entry>{maximized});
    EXPECT_EQ(ReservationRecovery::decode("{\"windows\": [{\"id\": \"9\", \"pid\": 3, \"started\": 30, \"original\": "
                                          "[0, 0, 9, 9], \"adjusted\": [0, 0, 9, 8], \"maximized\": true}]}"),
              std::vector<ReservationRecovery::Entry>{})
        << "a damaged state is no entry";
}

}  // namespace
}  // namespace veskadock
