#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockWorkArea.h"

namespace zavorovu {
namespace {

using DockWorkArea::usable;

TEST(DockWorkAreaTests, UsableAreaLeavesEachReservedStripAndItsClearance) {
    const Rect screen{0, 0, 1440, 875};
    struct Case {
        const char* name;
        std::vector<EdgeReservation> reservations;
        Rect expected;
    };
    const std::vector<Case> cases{
        {"none", {}, screen},
        {"floating only", {{Edge::floating, {100, 100, 400, 60}}}, screen},
        {"bottom", {{Edge::bottom, {400, 4, 600, 60}}}, {0, 72, 1440, 803}},
        {"top", {{Edge::top, {400, 811, 600, 60}}}, {0, 0, 1440, 803}},
        {"left", {{Edge::left, {4, 200, 60, 400}}}, {72, 0, 1368, 875}},
        {"right", {{Edge::right, {1376, 200, 60, 400}}}, {0, 0, 1368, 875}},
        {"two bottom Docks: the taller one",
         {{Edge::bottom, {0, 0, 200, 90}}, {Edge::bottom, {400, 0, 200, 50}}},
         {0, 98, 1440, 777}},
        {"bottom and left", {{Edge::bottom, {400, 0, 600, 60}}, {Edge::left, {0, 200, 60, 400}}}, {68, 68, 1372, 807}},
        {"past the opposite side", {{Edge::bottom, {0, 0, 100, 900}}}, {0, 875, 1440, 0}},
        {"right past the left side", {{Edge::right, {-50, 0, 40, 100}}}, {0, 0, 0, 875}},
    };
    for (const Case& c : cases) EXPECT_EQ(usable(screen, c.reservations, 8), c.expected) << c.name;
}

TEST(DockWorkAreaTests, FlippingTwiceOnOneLineGivesTheRectangleBack) {
    const Rect rect{10, 20, 300, 40};
    EXPECT_EQ(DockWorkArea::flipped(rect, 900), (Rect{10, 840, 300, 40}));
    EXPECT_EQ(DockWorkArea::flipped(DockWorkArea::flipped(rect, 900), 900), rect);
}

}  // namespace
}  // namespace zavorovu
