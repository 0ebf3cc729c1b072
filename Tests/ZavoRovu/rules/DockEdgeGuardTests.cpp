/*
 * Runs DockEdgeGuard's two jobs against fixed tables: turning a text into a Dock side and back,
 * and deciding whether a pointer position must be moved off a display's edge. An empty result from
 * clamp means the pointer may stay where it is; a point means it is moved there. The clamp rows
 * pass through one loop, so a new situation needs a new row and no new code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ZavoRovu/rules/DockEdgeGuard.h"

using namespace zavorovu;
using Side = DockEdgeGuard::Side;

TEST(DockEdgeGuardTest, SidesByRawValue) {
    EXPECT_EQ(DockEdgeGuard::side("bottom"), Side::bottom);
    EXPECT_EQ(DockEdgeGuard::side("left"), Side::left);
    EXPECT_EQ(DockEdgeGuard::side("right"), Side::right);
    EXPECT_EQ(DockEdgeGuard::side("top"), std::nullopt);
    EXPECT_EQ(DockEdgeGuard::side(""), std::nullopt);
    // The round trip ties side and rawValue together, so a spelling changed in one of them shows
    // up here.
    for (const Side side : {Side::bottom, Side::left, Side::right})
        EXPECT_EQ(DockEdgeGuard::side(DockEdgeGuard::rawValue(side)), side);
}

// Window-server space: the primary display at the origin, y downward.
TEST(DockEdgeGuardTest, ClampTable) {
    const Rect left{0, 0, 1000, 800};
    const Rect right{1000, 0, 1000, 800};
    const Rect below{1000, 800, 1000, 600};
    // As high as the margin of 2 used with it: a point held 2 above its bottom edge would land on
    // its top edge, so no clamp is expected.
    const Rect sliver{3000, 0, 2, 2};
    struct Case {
        const char* name;
        Point point;
        std::vector<Rect> displays;
        Rect locked;
        Side side;
        double margin;
        std::optional<Point> expected;
    };
    // With a margin of 2 and a bottom edge at y 800, the pointer is held at 798. So 799 and 800
    // move, while 798 already satisfies the limit and gives nothing.
    const std::vector<Case> cases = {
        {"anywhere on the locked display", {500, 799}, {left, right}, left, Side::bottom, 2, std::nullopt},
        {"1 point above another display's bottom edge",
         {1500, 799},
         {left, right},
         left,
         Side::bottom,
         2,
         Point{1500, 798}},
        {"on that edge itself", {1500, 800}, {left, right}, left, Side::bottom, 2, Point{1500, 798}},
        {"2 points above it", {1500, 798}, {left, right}, left, Side::bottom, 2, std::nullopt},
        {"a display lies directly below", {1500, 799}, {left, right, below}, left, Side::bottom, 2, std::nullopt},
        {"a display below but not at the pointer's x",
         {1500, 799},
         {left, right, Rect{1600, 800, 400, 600}},
         left,
         Side::bottom,
         2,
         Point{1500, 798}},
        {"left Dock, left display locked: the right display's left edge adjoins it",
         {1000.5, 400},
         {left, right},
         left,
         Side::left,
         2,
         std::nullopt},
        {"left Dock, right display locked: held at minX + 2",
         {0, 400},
         {left, right},
         right,
         Side::left,
         2,
         Point{2, 400}},
        {"right Dock, left display locked", {1999.5, 10}, {left, right}, left, Side::right, 2, Point{1998, 10}},
        {"right Dock, right display locked: its neighbour adjoins",
         {999, 10},
         {left, right},
         right,
         Side::right,
         2,
         std::nullopt},
        {"a display no larger than the margin along the Dock direction",
         {3001, 1.5},
         {left, sliver},
         left,
         Side::bottom,
         2,
         std::nullopt},
        {"off every display", {-50, -50}, {left, right}, right, Side::left, 2, std::nullopt},
        {"no margin", {1500, 799}, {left, right}, left, Side::bottom, 0, std::nullopt},
        {"a margin that is no number", {1500, 799}, {left, right}, left, Side::bottom, std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clamped = DockEdgeGuard::clamp(c.point, c.displays, c.locked, c.side, c.margin);
        // A mismatch ends the whole test here, which keeps the dereference of expected below from
        // reaching an empty optional.
        ASSERT_EQ(clamped.has_value(), c.expected.has_value());
        if (clamped) {
            EXPECT_EQ(*clamped, *c.expected);
        }
    }
}
