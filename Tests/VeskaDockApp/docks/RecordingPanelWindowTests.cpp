/*
 * The first two tests pin down the panel window that records its changes instead of showing
 * anything: what it writes down, at which virtual time, and when it tells its observers. The last
 * test covers the rectangle arithmetic of the panelGeometry functions, with fractional, empty and
 * merely touching rectangles.
 */
#include "VeskaDock/docks/RecordingPanelWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock {
namespace {

using Kind = RecordingPanelWindow::Kind;
using zavorovu::Rect;

TEST(RecordingPanelWindowTest, RecordsEveryChangeWithItsVirtualTime) {
    // The recorded times come from this clock, so they are exact: 0 for the first change, then
    // 0.25 and 0.5 after the two advances.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    RecordingPanelWindow window(scheduler);
    RecordingPanelWindow child(scheduler);
    window.setFrame({10, 0, 200, 60});
    scheduler.advance(0.25);
    window.setAlpha(0.5);
    window.orderFront();
    window.setLevel(20);
    window.setBehavior(337);
    window.setPinnedDesktop(2);
    // Clearing the pin is a change of its own, recorded with present set to false so that it
    // cannot be mistaken for desktop 0.
    window.setPinnedDesktop(std::nullopt);
    scheduler.advance(0.25);
    window.setIgnoresMouseEvents(true);
    window.setInputRegion(Rect{20, 0, 100, 50});
    window.setContentFrame({0, 0, 200, 60});
    window.setClipsContent(true);
    window.addChild(&child);
    // Adding a child that is already there records nothing, so the expected list has one entry for
    // the addition and one for the removal.
    window.addChild(&child);
    window.removeChild(&child);
    window.orderOut();
    window.close();

    // The whole list is compared, so order and number matter as well as values. Fields not named
    // keep their defaults, and on/off changes are recorded as 1 and 0.
    const std::vector<RecordingPanelWindow::Change> expected{
        {.kind = Kind::frame, .time = 0, .rect = {10, 0, 200, 60}},
        {.kind = Kind::alpha, .time = 0.25, .value = 0.5},
        {.kind = Kind::order, .time = 0.25, .value = 1},
        {.kind = Kind::level, .time = 0.25, .value = 20},
        {.kind = Kind::behavior, .time = 0.25, .value = 337},
        {.kind = Kind::desktop, .time = 0.25, .value = 2},
        {.kind = Kind::desktop, .time = 0.25, .present = false},
        {.kind = Kind::mouse, .time = 0.5, .value = 1},
        {.kind = Kind::input, .time = 0.5, .rect = {20, 0, 100, 50}},
        {.kind = Kind::content, .time = 0.5, .rect = {0, 0, 200, 60}},
        {.kind = Kind::clip, .time = 0.5, .value = 1},
        {.kind = Kind::child, .time = 0.5, .value = 1, .child = &child},
        {.kind = Kind::child, .time = 0.5, .value = 0, .child = &child},
        {.kind = Kind::order, .time = 0.5, .value = 0},
        {.kind = Kind::close, .time = 0.5},
    };
    // Closing after orderOut adds the close entry alone, with no second order entry.
    EXPECT_EQ(window.changes(), expected);
    EXPECT_TRUE(window.isClosed());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.children().empty());
}

TEST(RecordingPanelWindowTest, MovesAndDisplayChangesReachTheObservers) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    // Display 1 left of x = 1000, display 2 right of it.
    RecordingPanelWindow window(scheduler, [](const Rect& frame) -> std::optional<platform::DisplayNumber> {
        // Decided by the middle of the frame: {10, 0, 100, 50} has its middle at 60 and is on
        // display 1, while {1500, 0, 120, 50} has it at 1560 and is on display 2.
        return frame.midX() < 1000 ? 1 : 2;
    });
    std::vector<std::string> heard;
    auto moves = window.addMoveObserver([&] { heard.push_back("moved"); });
    auto screens =
        window.addScreenObserver([&] { heard.push_back("screen " + std::to_string(*window.screenNumber())); });

    window.setFrame({10, 0, 100, 50});
    window.setFrame({10, 0, 120, 50});  // resized in place: no move
    window.setFrame({1500, 0, 120, 50});
    // The first frame already counts as a move and as a change of screen. The resize shifts the
    // middle only from 60 to 70, still on display 1, so it is silent.
    EXPECT_EQ(heard, (std::vector<std::string>{"moved", "screen 1", "moved", "screen 2"}));

    // Cancelling one observer leaves the other in place: the move back to display 1 is then heard
    // only as a screen change.
    moves.cancel();
    heard.clear();
    window.setFrame({100, 0, 120, 50});
    EXPECT_EQ(heard, std::vector<std::string>{"screen 1"});
}

TEST(PanelGeometryTest, IntegralIntersectionAndUnion) {
    using namespace panelGeometry;
    // Edges are rounded outward, not the size: x runs from 0.5 to 10.7 and becomes 0 to 11, and y
    // runs from 1.25 to 4.25 and becomes 1 to 5, hence a height of 4.
    EXPECT_EQ(integral({0.5, 1.25, 10.2, 3}), (Rect{0, 1, 11, 4}));
    // Rounding goes down, not toward zero: x from -0.5 to 0.5 becomes -1 to 1.
    EXPECT_EQ(integral({-0.5, -1.5, 1, 1}), (Rect{-1, -2, 2, 2}));
    // A rectangle with no width is empty and collapses to the zero one, losing its position.
    EXPECT_EQ(integral({5, 5, 0, 3}), Rect{});
    EXPECT_EQ(intersection({0, 0, 10, 10}, {5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    EXPECT_EQ(intersection({0, 0, 10, 10}, {10, 0, 10, 10}), Rect{}) << "touching edges share no area";
    // The union is the bounding box, so it also covers the gap between x = 10 and 20.
    EXPECT_EQ(united({0, 0, 10, 10}, {20, 5, 5, 10}), (Rect{0, 0, 25, 15}));
    EXPECT_EQ(united({}, {20, 5, 5, 10}), (Rect{20, 5, 5, 10})) << "an empty rectangle counts as absent";
    // Shared edges count as inside, so a rectangle contains itself; half a point beyond an edge is
    // enough to fail.
    EXPECT_TRUE(contains(Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}));
    EXPECT_FALSE(contains(Rect{0, 0, 10, 10}, Rect{0, -0.5, 10, 10}));
}

}  // namespace
}  // namespace veskadock
