#include <gtest/gtest.h>

#include "VeskaDock/bar/DockRemovalZone.h"

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

// A Dock 70 pt thick on each edge of a 1600 x 1000 display, and a floating one; the
// zone's edge lies 145 pt (top and bottom), 110 pt (sides) or 75 pt (floating, any way)
// from the screen-side of the frame.
TEST(DockRemovalZone, TheZoneStartsWhereItsEdgeSaysAndKeepsClearOfEveryDock) {
    const Rect bottom{400, 0, 800, 70}, top{400, 930, 800, 70}, left{0, 200, 70, 600}, right{1530, 200, 70, 600};
    const Rect floating{600, 400, 400, 70};
    struct Case {
        const char* name;
        Rect frame;
        Edge edge;
        Point in, out;
    };
    const std::vector<Case> cases{
        {"bottom", bottom, Edge::bottom, {800, 145}, {800, 144.9}},
        {"top", top, Edge::top, {800, 1000 - 145}, {800, 1000 - 144.9}},
        {"left", left, Edge::left, {110, 500}, {109.9, 500}},
        {"right", right, Edge::right, {1600 - 110, 500}, {1600 - 109.9, 500}},
        {"floating above", floating, Edge::floating, {800, 470 + 75}, {800, 470 + 74.9}},
        {"floating beside, across the corner",
         floating,
         Edge::floating,
         {1000 + 53.1, 470 + 53.1},
         {1000 + 52.9, 470 + 52.9}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_TRUE(removalZone::reaches(each.in, each.frame, each.edge));
        EXPECT_FALSE(removalZone::reaches(each.out, each.frame, each.edge));
        EXPECT_TRUE(removalZone::isRemoval(each.in, each.frame, each.edge, {}));
        EXPECT_FALSE(removalZone::isRemoval(each.out, each.frame, each.edge, {}));
    }
    // 75 pt above the 70 pt Dock is the zone's edge.
    EXPECT_TRUE(removalZone::reaches({800, 70 + 75}, bottom, Edge::bottom));

    // In the zone but near another Dock: 24 pt of clearance, measured to its nearest point.
    const Rect other{1300, 150, 200, 70};
    EXPECT_FALSE(removalZone::isRemoval({1290, 200}, bottom, Edge::bottom, {other})) << "10 pt to its left";
    EXPECT_TRUE(removalZone::isRemoval({1276, 200}, bottom, Edge::bottom, {other})) << "24 pt to its left";
    EXPECT_FALSE(removalZone::isRemoval({1400, 235}, bottom, Edge::bottom, {other})) << "15 pt above it";
    // Without the Dock's frame there is no zone.
    EXPECT_FALSE(removalZone::isRemoval({800, 600}, std::nullopt, Edge::bottom, {}));
    EXPECT_TRUE(removalZone::isOutside({0, 0}, {}, 1000));
}

}  // namespace
}  // namespace veskadock::test
