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

// One 1440 x 900 screen (window-server space) with a bottom Dock: windows may use the
// top 828 points. A second screen to the right reserves nothing.
const std::vector<ScreenWorkArea> bottomDock{
    {"main", {0, 0, 1440, 900}, {0, 0, 1440, 828}},
    {"side", {1440, 0, 1280, 800}, {1440, 0, 1280, 800}},
};

TEST(DockWorkAreaTests, AWindowIsAdjustedOnlyWhenMoreThanASquarePointOfItLiesInTheStripAndItCanKeepItsMinimums) {
    struct Case {
        const char* name;
        Rect frame;
        bool adjust;
        std::optional<Rect> fit;
    };
    const std::vector<Case> cases{
        {"inside the usable part", {100, 100, 800, 600}, false, std::nullopt},
        {"one square point in the strip", {100, 827, 1, 2}, false, std::nullopt},
        {"two square points in the strip", {100, 827, 2, 2}, true, std::nullopt},
        {"reaches into the strip: moved up", {100, 400, 800, 500}, true, Rect{100, 328, 800, 500}},
        {"taller than the usable part: shrunk", {100, 0, 800, 900}, true, Rect{100, 0, 800, 828}},
        {"150 points wide", {100, 400, 150, 500}, true, std::nullopt},
        {"exactly the minimums", {0, 800, 160, 100}, true, Rect{0, 728, 160, 100}},
        {"on no screen", {5000, 5000, 400, 400}, false, std::nullopt},
        {"on the screen that reserves nothing", {1500, 500, 400, 300}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockWorkArea::requiresAdjustment(c.frame, bottomDock), c.adjust) << c.name;
        EXPECT_EQ(DockWorkArea::fitting(c.frame, bottomDock, 160, 100), c.fit) << c.name;
    }
    // Half on each of two screens alike: the one listed first is its home.
    const std::vector<ScreenWorkArea> twins{{"a", {0, 0, 1440, 900}, {0, 0, 1440, 828}},
                                            {"b", {1440, 0, 1440, 900}, {1440, 0, 1440, 900}}};
    EXPECT_EQ(DockWorkArea::fitting({1240, 700, 400, 200}, twins, 160, 100), (Rect{1040, 628, 400, 200}));
    EXPECT_FALSE(DockWorkArea::requiresAdjustment({1240, 700, 400, 200}, {twins[1], twins[0]}));
    EXPECT_FALSE(DockWorkArea::requiresAdjustment({100, 400, 800, 500}, {}));
    EXPECT_EQ(DockWorkArea::fitting({100, 400, 800, 500}, {}, 160, 100), std::nullopt);
}

TEST(DockWorkAreaTests, OnlyAWindowSpanningTheScreenTowardACutSideFillsTowardTheDock) {
    const std::vector<ScreenWorkArea> leftDock{{"main", {0, 0, 1440, 900}, {72, 0, 1368, 900}}};
    struct Case {
        const char* name;
        const std::vector<ScreenWorkArea>& areas;
        Rect frame;
        bool fills;
    };
    const std::vector<Case> cases{
        {"full height", bottomDock, {100, 0, 800, 900}, true},
        {"3 points short at both ends", bottomDock, {100, 3, 800, 894}, true},
        {"4 points short at the top", bottomDock, {100, 4, 800, 896}, false},
        {"4 points short at the bottom", bottomDock, {100, 0, 800, 896}, false},
        {"overlaps the Dock without spanning", bottomDock, {100, 400, 800, 500}, false},
        {"full width only: the cut is at the bottom", bottomDock, {0, 400, 1440, 500}, false},
        {"on the screen that reserves nothing", bottomDock, {1440, 0, 1280, 800}, false},
        {"on no screen", bottomDock, {5000, 0, 800, 900}, false},
        {"full width beside a left Dock", leftDock, {0, 100, 1440, 300}, true},
        {"full height beside a left Dock", leftDock, {0, 0, 800, 900}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(DockWorkArea::fillsTowardDock(c.frame, c.areas, 3), c.fills) << c.name;
    EXPECT_FALSE(DockWorkArea::fillsTowardDock({0, 0, 1440, 900}, {}, 3));
}

TEST(DockWorkAreaTests, OverlapsAreProductsOfClampedSpansAndNearnessIsInclusive) {
    EXPECT_EQ(DockWorkArea::intersectionArea({0, 0, 10, 10}, {5, 5, 10, 10}), 25);
    EXPECT_EQ(DockWorkArea::intersectionArea({0, 0, 10, 10}, {10, 0, 10, 10}), 0);
    EXPECT_EQ(DockWorkArea::intersectionArea({0, 0, 10, 10}, {20, 20, 10, 10}), 0);
    EXPECT_TRUE(DockWorkArea::approximatelyEqual({0, 0, 10, 10}, {1, -1, 11, 9}, 1));
    EXPECT_FALSE(DockWorkArea::approximatelyEqual({0, 0, 10, 10}, {0, 0, 10, 11.5}, 1));
}

}  // namespace
}  // namespace zavorovu
