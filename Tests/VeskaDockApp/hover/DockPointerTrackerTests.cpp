#include "VeskaDock/hover/DockPointerTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using platform::Modifier;
using zavorovu::Point;

// A tracker over a Dock that counts below y = 50, its offsets measured from x = 100, on a
// 2× display, with what it reports written down in order.
class DockPointerTrackerTest : public ::testing::Test {
protected:
    DockPointerTrackerTest() {
        tracker.moved = [this](std::optional<double> offset) {
            heard.push_back(offset ? "moved " + std::to_string(*offset) : std::string("moved none"));
        };
        tracker.modifiersChanged = [this](bool inverted) { heard.push_back(inverted ? "inverted" : "plain"); };
        tracker.region = [](Point p) -> std::optional<double> {
            if (p.y >= 50) return std::nullopt;
            return p.x - 100;
        };
        tracker.backingScale = [] { return 2.0; };
        tracker.installMonitor = [this](DockPointerTracker&) {
            ++monitors;
            return scheduler.after(1e9, "monitor", [] {});
        };
    }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    platform::ManualScheduler scheduler{platform::failTestOnReport(), 50};
    DockPointerTracker tracker{scheduler};
    std::vector<std::string> heard;
    int monitors = 0;
};

TEST_F(DockPointerTrackerTest, PointerEventsAlwaysReportAndLayoutChangesOnlyBeyondTwoDevicePixels) {
    tracker.track({110, 10}, {});
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved 10.000000"}));
    tracker.track({110.3, 10}, {});
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved 10.300000"})) << "a real move, however small";
    struct Case {
        double x;
        bool reported;
    };
    // Each from the last delivered offset, 10.3: one point on a 2× display is jitter.
    for (const Case c : {Case{111.3, false}, Case{109.3, false}, Case{111.9, true}}) {
        SCOPED_TRACE(c.x);
        tracker.trackScreenPoint({c.x, 10}, {});
        const auto reports = take();
        const bool moved =
            std::any_of(reports.begin(), reports.end(), [](const std::string& r) { return r.starts_with("moved"); });
        EXPECT_EQ(moved, c.reported);
    }
    ASSERT_TRUE(tracker.lastDelivered());
    EXPECT_NEAR(*tracker.lastDelivered(), 11.9, 1e-9);

    // A strip that turns forgets what it delivered: the next small change reports.
    tracker.setVertical(true);
    scheduler.advance(0);
    EXPECT_EQ(take(), std::vector<std::string>{"moved 11.900000"});
}

TEST_F(DockPointerTrackerTest, MonitorsRunOnlyWhileThePointerIsInside) {
    tracker.observe({120, 10});
    EXPECT_TRUE(take().empty()) << "moves of the monitor before the pointer came in";
    tracker.track({110, 10}, {});
    EXPECT_TRUE(tracker.monitoring());
    tracker.track({112, 10}, {});
    EXPECT_EQ(monitors, 1);
    take();
    tracker.observe({130, 10});
    EXPECT_EQ(take(), std::vector<std::string>{"moved 30.000000"});
    tracker.observe({130, 10});
    EXPECT_TRUE(take().empty()) << "the same place again";
    tracker.observe({130, 80});
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved none"}));
    EXPECT_FALSE(tracker.monitoring());
    tracker.observe({120, 10});
    EXPECT_TRUE(take().empty()) << "after the pointer left, the monitor's moves count no more";
}

TEST_F(DockPointerTrackerTest, ShiftAndControlInvertUntilEitherIsReleased) {
    tracker.track({110, 10}, Modifier::shift | Modifier::control);
    EXPECT_EQ(take(), (std::vector<std::string>{"inverted", "moved 10.000000"}));
    tracker.track({110, 10}, Modifier::shift | Modifier::option);
    EXPECT_EQ(take().front(), "plain") << "Option is not Control";
    tracker.trackModifiers(Modifier::shift | Modifier::control);
    tracker.trackModifiers(Modifier::shift);
    EXPECT_EQ(take(), (std::vector<std::string>{"inverted", "plain"}));
    EXPECT_TRUE(tracker.refreshScheduled());
    scheduler.advance(0);
    EXPECT_TRUE(take().empty()) << "one coalesced re-evaluation, within the jitter";
    EXPECT_FALSE(tracker.refreshScheduled());
}

TEST_F(DockPointerTrackerTest, ARefusedPointOrADisabledTrackerReportsALeave) {
    tracker.track({110, 10}, {});
    take();
    bool permitted = false;
    tracker.permitsPoint = [&](Point) { return permitted; };
    tracker.trackScreenPoint({115, 10}, {});
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved none"}));
    EXPECT_FALSE(tracker.monitoring());
    EXPECT_FALSE(tracker.lastScreenPoint());
    permitted = true;
    tracker.enabled = [] { return false; };
    tracker.track({110, 10}, {});
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "plain", "moved none"}));
}

// A leave the window reports while the pointer's known place still holds the hover (the
// window changed its frame or input shape under a still pointer) is looked at again
// while the known place lags; a pointer that stopped outside leaves in the end.
TEST_F(DockPointerTrackerTest, ALeaveTheKnownPointerContradictsIsLookedAtAgain) {
    std::optional<Point> known = Point{110, 10};
    tracker.knownPointer = [&] { return known; };
    tracker.holdsPointer = [](Point p) { return p.y < 50; };
    tracker.track({110, 10}, {});
    take();
    tracker.left();
    scheduler.advance(DockPointerTracker::leaveRecheckDelay * 3);
    EXPECT_TRUE(take().empty()) << "still over the Dock";
    known = Point{110, 400};
    scheduler.advance(DockPointerTracker::leaveRecheckDelay);
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved none"}));

    // The looks again end: a known place that never catches up leaves the hover alone.
    known = Point{110, 10};
    tracker.track({110, 10}, {});
    tracker.left();
    take();
    scheduler.advance(DockPointerTracker::leaveRecheckDelay * (DockPointerTracker::leaveRechecks + 2));
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "only the monitor's stand-in is left";
    EXPECT_TRUE(take().empty());
    // A real move cancels the looks again; a leave the known place agrees with leaves.
    known = Point{110, 400};
    tracker.left();
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved none"}));

    // The monitor reads the server apart from the window: a move out that it reports after
    // the window saw the pointer come back is believed only once the known place agrees.
    known = Point{120, 10};
    tracker.track({120, 10}, {});
    take();
    tracker.observe({120, 400});
    scheduler.advance(DockPointerTracker::leaveRecheckDelay * 2);
    EXPECT_TRUE(take().empty()) << "the pointer is known to be back";
    EXPECT_EQ(tracker.lastScreenPoint(), (Point{120, 10}));
    tracker.observe({120, 400});
    known = Point{120, 400};
    scheduler.advance(DockPointerTracker::leaveRecheckDelay);
    EXPECT_EQ(take(), (std::vector<std::string>{"plain", "moved none"}));
}

TEST_F(DockPointerTrackerTest, AClosedTrackerNeverReportsAgain) {
    tracker.track({110, 10}, {});
    take();
    tracker.close();
    EXPECT_FALSE(tracker.monitoring());
    tracker.track({120, 10}, {});
    tracker.trackScreenPoint({120, 10}, {});
    tracker.refresh();
    tracker.left();
    scheduler.advance(1);
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace veskadock
