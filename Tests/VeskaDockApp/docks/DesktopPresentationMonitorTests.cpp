/*
 * Drives a desktop presentation monitor through virtual time and checks when it reads the desktop
 * and what it then reports. The fixture hands the monitor two callbacks: one gives the current
 * screens, the other counts a read and returns the scripted result. A test edits these fields,
 * lets the scheduler run, and compares the counters and the monitor's state. Reads are driven by
 * start, refresh, a ten-second poll, overview signals and window-server notices, while demand,
 * sleep and shutdown switch them off. The scheduler must run before a queued read shows in the
 * counters.
 */
#include "VeskaDock/docks/DesktopPresentationMonitor.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimDesktopOverview.h"

namespace veskadock {
namespace {

using zavorovu::DesktopPresentation;

// The monitor in virtual time, reading a scripted desktop: a 1440 × 900 display "A" and
// a 1920 × 1080 display "B" on its right.
class PresentationMonitorTest : public ::testing::Test {
public:
    // The callbacks capture the fixture, so a monitor must not outlive it; the tests keep it in a
    // local variable. The value of windowServer is taken here, so a test that wants a window
    // server sets that field before calling make().
    std::unique_ptr<DesktopPresentationMonitor> make(bool observes = true) {
        auto monitor = std::make_unique<DesktopPresentationMonitor>(DesktopPresentationMonitor::Environment{
            scheduler, std::make_shared<platform::InlineSerialQueue>(scheduler, "presentation-read"),
            [this](bool) {
                // The context is built anew from the fixture's screens at each call, so a screen
                // removed during a test shows up the next time the monitor asks.
                DesktopReadContext context;
                context.screens = screens;
                return context;
            },
            [this](const DesktopReadContext&) {
                ++reads;
                return result;
            },
            &overview, observes, windowServer});
        monitor->onChange = [this] { ++changes; };
        return monitor;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::SimDesktopOverview overview;
    std::vector<DesktopScreenSnapshot> screens{{"A", {0, 0, 1440, 900}}, {"B", {1440, 0, 1920, 1080}}};
    platform::WindowServer* windowServer = nullptr;
    // A readable flag that says closed. An empty optional stands for a flag that could not be
    // read, which must leave the state unchanged.
    DesktopReadResult result{.overview = false};
    int reads = 0;
    int changes = 0;
};

TEST_F(PresentationMonitorTest, FirstReadingReportsEvenWhenEmpty) {
    auto monitor = make();
    EXPECT_FALSE(monitor->hasSnapshot());
    scheduler.runPending();
    EXPECT_TRUE(monitor->hasSnapshot());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(monitor->state(), DesktopPresentation{});
    // An equal reading later says nothing.
    monitor->refresh(true);
    scheduler.runPending();
    EXPECT_EQ(changes, 1);
}

TEST_F(PresentationMonitorTest, NotObservingNeverReads) {
    auto monitor = make(false);
    // Thirty seconds would hold three poll ticks. A monitor that does not observe still claims a
    // snapshot, so code waiting for the first one is not held up forever.
    scheduler.advance(30);
    EXPECT_TRUE(monitor->hasSnapshot());
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(monitor->isPolling());
    EXPECT_EQ(overview.observerCount(), 0u);
}

TEST_F(PresentationMonitorTest, OverviewSignalIsHeldOverClosedReadingsThenVerified) {
    auto monitor = make();
    scheduler.runPending();
    // The window manager's flag lags: the readings still say closed.
    overview.setReadable(false);
    overview.setShowing(true);
    // The signal takes effect at once: the scheduler has not run since setShowing.
    EXPECT_TRUE(monitor->state().missionControl);
    scheduler.advance(0.3);
    monitor->refresh(false);
    scheduler.runPending();
    EXPECT_TRUE(monitor->state().missionControl);
    // The verification read after the hold believes the reading.
    const int before = reads;
    // The signal came at 0 s. At 0.6 s there is still no new read, and by 0.7 s the verification
    // has run, so the hold ends between the two. The refresh at 0.3 s does not cut it short.
    scheduler.advance(0.3);
    EXPECT_EQ(reads, before);
    scheduler.advance(0.1);
    EXPECT_GT(reads, before);
    EXPECT_FALSE(monitor->state().missionControl);
}

TEST_F(PresentationMonitorTest, ReadingsOfTheOverviewFlagKeepItOpen) {
    auto monitor = make();
    scheduler.runPending();
    overview.setShowing(true);
    // Five seconds is well past the hold but short of the next poll. The overview's own flag stays
    // readable here, so the state stays open although result.overview still says false.
    scheduler.advance(5);
    EXPECT_TRUE(monitor->state().missionControl);
    overview.setShowing(false);
    EXPECT_FALSE(monitor->state().missionControl);
    // An unreadable flag leaves it as it was.
    overview.setReadable(false);
    result.overview = std::nullopt;
    monitor->refresh(true);
    scheduler.runPending();
    EXPECT_FALSE(monitor->state().missionControl);
}

TEST_F(PresentationMonitorTest, PollsEveryTenSecondsOnlyWithDemand) {
    auto monitor = make();
    scheduler.runPending();
    const int start = reads;
    EXPECT_TRUE(monitor->isPolling());
    EXPECT_EQ(overview.observerCount(), 1u);
    // The boundary of the poll: nothing after 9.9 s, one read at 10 s.
    scheduler.advance(9.9);
    EXPECT_EQ(reads, start);
    scheduler.advance(0.1);
    EXPECT_EQ(reads, start + 1);

    monitor->setDemand(false);
    EXPECT_FALSE(monitor->isPolling());
    EXPECT_EQ(overview.observerCount(), 0u);
    // Dropping demand also drops the snapshot, so old data cannot pass for current once demand
    // returns; a new read has to come first.
    EXPECT_FALSE(monitor->hasSnapshot());
    scheduler.advance(60);
    EXPECT_EQ(reads, start + 1);
    // Without demand the overview signal is not heard.
    overview.setShowing(true);
    EXPECT_FALSE(monitor->state().missionControl);

    monitor->setDemand(true);
    scheduler.runPending();
    EXPECT_TRUE(monitor->hasSnapshot());
    EXPECT_TRUE(monitor->isPolling());
    EXPECT_TRUE(monitor->state().missionControl);
}

TEST_F(PresentationMonitorTest, WhereTheWindowServerAnnouncesChangesTheyAreReadAtOnceAndThePollReadsNothing) {
    platform::sim::Desktop desktop(scheduler);
    desktop.setAnnouncesWindowChanges(true);
    // Must come before make(), which copies the pointer. The desktop is declared before the
    // monitor and so is destroyed after it, which keeps the pointer valid for the monitor's whole
    // life.
    windowServer = &desktop.windowServer();
    auto monitor = make();
    scheduler.runPending();
    const int start = reads;
    scheduler.advance(60);
    EXPECT_EQ(reads, start) << "nothing changed";
    EXPECT_TRUE(monitor->isPolling()) << "the poll stays, as a safety net";

    const auto mail = desktop.launch({.bundlePath = "/wharfline-test/Mail.desktop", .name = "Mail"});
    const auto window = desktop.openWindow({.pid = mail->pid()});
    scheduler.runPending();
    EXPECT_EQ(reads, start + 1) << "a window opened: read at once, not at the next tick";
    desktop.setTitle(window, "Renamed");
    scheduler.runPending();
    EXPECT_EQ(reads, start + 1) << "a title changes nothing a display shows";
    // Fifty moves and one raise are 51 changes, but the scheduler does not run between them, so
    // they collapse into one read.
    for (int step = 0; step < 50; ++step) desktop.setBounds(window, {double(step), 0, 800, 600});
    desktop.raise(window);
    scheduler.runPending();
    EXPECT_EQ(reads, start + 2) << "the changes of one pass make one read";
    scheduler.advance(30);
    EXPECT_EQ(reads, start + 2) << "and the ticks after them read nothing";

    // Without demand, nothing is read for them.
    monitor->setDemand(false);
    desktop.setBounds(window, {5, 5, 800, 600});
    scheduler.runPending();
    EXPECT_EQ(reads, start + 2);
    monitor->setDemand(true);
    scheduler.runPending();
    // The count is taken afresh because the return of demand causes a read of its own.
    const int again = reads;

    // No window changed, but the list of screens is part of what the tick compares, so losing
    // \"B\" is enough for a read.
    screens.pop_back();
    scheduler.advance(10);
    EXPECT_EQ(reads, again + 1) << "the input changed";

    // A window server that cannot tell is read on every tick.
    desktop.setAnnouncesWindowChanges(false);
    // Two ticks in 20 s, both reading: again + 1 becomes again + 3.
    scheduler.advance(20);
    EXPECT_EQ(reads, again + 3);
}

// A window that says it is full screen makes its display full screen, also when its
// frame, grown by a window manager's decoration, does not match the display.
TEST_F(PresentationMonitorTest, AWindowThatSaysItIsFullScreenMarksItsDisplay) {
    // Window-server space: B's top lies 180 points above A's.
    result.windows = {{"A", {zavorovu::Rect{-5, -30, 1450, 935}}}, {"B", {zavorovu::Rect{1440, -180, 1920, 1080}}}};
    auto monitor = make();
    scheduler.runPending();
    // Screen frames count y upwards and window frames downwards from A's top, so B's top is at 900
    // - 1080 = -180 and its window matches exactly. The window on A overshoots its 1440 × 900
    // display and does not count by frame.
    EXPECT_EQ(monitor->state().fullscreenDisplays, (std::set<std::string>{"B"})) << "by its frame alone";
    // The list names displays, not windows, and adds to what the frames already showed: B stays in
    // the set.
    result.fullScreenWindows = {"A"};
    monitor->refresh(false);
    scheduler.runPending();
    EXPECT_EQ(monitor->state().fullscreenDisplays, (std::set<std::string>{"A", "B"}));
}

TEST_F(PresentationMonitorTest, SleepStopsReadingUntilWake) {
    auto monitor = make();
    scheduler.runPending();
    const int start = reads;
    // Sleep works like lost demand: the poll stops and the snapshot is dropped, so waking needs
    // one new read before there is a state to trust.
    monitor->setSleeping(true);
    EXPECT_FALSE(monitor->isPolling());
    EXPECT_FALSE(monitor->hasSnapshot());
    scheduler.advance(30);
    EXPECT_EQ(reads, start);
    monitor->setSleeping(false);
    scheduler.runPending();
    EXPECT_EQ(reads, start + 1);
    EXPECT_TRUE(monitor->hasSnapshot());
}

TEST_F(PresentationMonitorTest, SharedSpaceKeyServesTheFirstScreenOnly) {
    // The key \"Main\" names no display in the list. It is given to the first screen, and B gets
    // no entry rather than a copy of space 7.
    result.spaces = {{"Main", platform::Space{7, platform::Space::desktopType}}};
    auto monitor = make();
    scheduler.runPending();
    EXPECT_EQ(monitor->state().currentSpaces, (std::map<std::string, std::uint64_t>{{"A", 7}}));
}

TEST_F(PresentationMonitorTest, FullscreenSpaceMarksItsDisplay) {
    result.spaces = {{"A", platform::Space{3, platform::Space::desktopType}},
                     {"B", platform::Space{9, platform::Space::fullscreenType}}};
    auto monitor = make();
    scheduler.runPending();
    // No window is listed here, so the type of the space alone marks B. Its space still appears
    // among the current ones.
    EXPECT_EQ(monitor->state().fullscreenDisplays, (std::set<std::string>{"B"}));
    EXPECT_EQ(monitor->state().currentSpaces, (std::map<std::string, std::uint64_t>{{"A", 3}, {"B", 9}}));
}

TEST_F(PresentationMonitorTest, ShutdownIsFinal) {
    auto monitor = make();
    scheduler.runPending();
    monitor->shutdown();
    const int start = reads;
    // Demand starts switched on, so it goes off first to make the second call a real change. Even
    // that must not restart the poll or the overview observer.
    monitor->setDemand(false);
    monitor->setDemand(true);
    scheduler.advance(30);
    EXPECT_EQ(reads, start);
    EXPECT_FALSE(monitor->isPolling());
    EXPECT_EQ(overview.observerCount(), 0u);
}

}  // namespace
}  // namespace veskadock
