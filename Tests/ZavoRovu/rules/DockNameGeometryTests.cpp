#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockNameGeometry.h"

using namespace zavorovu;

TEST(DockNameGeometryTest, BubbleSitsAwayFromTheDocksEdge) {
    const Rect icon{100, 100, 48, 48};
    const Rect screen{0, 0, 1000, 800};
    struct Case {
        Edge edge;
        Rect expected;
    };
    const Case cases[] = {
        {Edge::bottom, {74, 149, 100, 20}}, {Edge::floating, {74, 149, 100, 20}}, {Edge::top, {74, 79, 100, 20}},
        {Edge::left, {149, 114, 100, 20}},  {Edge::right, {-1, 114, 100, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockNameGeometry::frame(icon, 100, 20, c.edge, std::nullopt, 1), c.expected)
            << static_cast<int>(c.edge);
    }
    // On a screen the left Dock's case is unchanged; the right one is kept 4 inside.
    EXPECT_EQ(DockNameGeometry::frame(icon, 100, 20, Edge::right, screen, 1), (Rect{4, 114, 100, 20}));
}

TEST(DockNameGeometryTest, BubbleStaysInsideTheScreen) {
    const Rect screen{0, 0, 300, 800};
    // Wider than the screen: narrowed to the screen width minus 8.
    EXPECT_EQ(DockNameGeometry::frame({100, 10, 48, 48}, 500, 20, Edge::bottom, screen, 1), (Rect{4, 59, 292, 20}));
    // Above an icon near the top: moved down to 4 below the top.
    EXPECT_EQ(DockNameGeometry::frame({100, 770, 48, 28}, 60, 20, Edge::bottom, screen, 1), (Rect{94, 776, 60, 20}));
    // A tiny screen still leaves a bubble of at least 1 point.
    const Rect bubble = DockNameGeometry::frame({0, 0, 4, 4}, 50, 20, Edge::bottom, Rect{0, 0, 6, 6}, 1);
    EXPECT_EQ(bubble.w, 1);
    EXPECT_EQ(bubble.h, 1);
}

TEST(DockNameGeometryTest, OriginRoundsToTheBackingScale) {
    // An icon placed so that the bubble's origin falls on (10.3, 10.3).
    const Rect icon{10.3 + 50 - 24, 10.3 - 49, 48, 48};
    const Rect onTwo = DockNameGeometry::frame(icon, 100, 20, Edge::bottom, std::nullopt, 2);
    EXPECT_DOUBLE_EQ(onTwo.x, 10.5);
    EXPECT_DOUBLE_EQ(onTwo.y, 10.5);
    const Rect onOne = DockNameGeometry::frame(icon, 100, 20, Edge::bottom, std::nullopt, 0.5);
    EXPECT_DOUBLE_EQ(onOne.x, 10);
    // Half away from zero.
    const Rect half = DockNameGeometry::frame({-2.5 + 50 - 24, 0, 48, 48}, 100, 20, Edge::bottom, std::nullopt, 1);
    EXPECT_DOUBLE_EQ(half.x, -3);
}
