/*
 * Checks where DockHandleGeometry puts the Dock's handle and whether it appears at all. A mode and
 * the room around the bar give a preferred end, and hover tries that end, then the other, then a
 * place across from the bar. Here y grows upward, and the end of a vertical bar is its lower one.
 * The permanent handle is decided separately, from the Dock's settings and its placement.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockHandleGeometry.h"

#include <limits>

using namespace zavorovu;

namespace {
const Rect kScreen{0, 0, 1000, 800};
}

TEST(DockHandleGeometryTest, PreferredEndByMode) {
    const Rect bar30{30, 100, 870, 60};   // 30 left, 100 right
    const Rect bar40{40, 100, 860, 60};   // 40 left, 100 right
    const Rect column{10, 300, 60, 480};  // 20 above, 300 below
    struct Case {
        const char* mode;
        Rect bar;
        bool vertical;
        bool end;
    };
    // True means the right or lower end. Automatic stays at the start when there is room: 40
    // points suffice, 30 do not, and the handle needs 32 plus a gap of 4. An unknown mode acts as
    // automatic. Edge takes the end nearer the screen's side and inward the farther one, so the
    // column with 20 above and 300 below gives false and true.
    const Case cases[] = {
        {"automatic", bar30, false, true}, {"automatic", bar40, false, false}, {"whatever", bar30, false, true},
        {"start", bar30, false, false},    {"end", bar40, false, true},        {"edge", bar30, false, false},
        {"inward", bar30, false, true},    {"edge", column, true, false},      {"inward", column, true, true},
        {"automatic", column, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockHandleGeometry::preferredEnd(c.mode, c.bar, kScreen, c.vertical), c.end) << c.mode;
    }
    EXPECT_EQ(DockHandleGeometry::modes.front(), "automatic");
    EXPECT_EQ(DockHandleGeometry::modes.size(), 5u);
}

TEST(DockHandleGeometryTest, HoverHandleGoesToThePreferredEndThenTheOther) {
    const Rect bar{300, 10, 400, 60};
    auto end = DockHandleGeometry::hover("end", bar, kScreen, false, std::nullopt);
    ASSERT_TRUE(end);
    // A 32-point square, 4 beyond the bar and centred across it: x = 700 + 4, y = 10 + (60 - 32) /
    // 2 = 24. The flags tell whether it is at the end and whether it had to move across.
    EXPECT_EQ(*end, (HoverHandlePlacement{{704, 24, 32, 32}, true, false}));
    auto start = DockHandleGeometry::hover("start", bar, kScreen, false, std::nullopt);
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, (HoverHandlePlacement{{264, 24, 32, 32}, false, false}));

    // The preferred end would leave the screen.
    const Rect flush{0, 10, 400, 60};
    auto other = DockHandleGeometry::hover("start", flush, kScreen, false, std::nullopt);
    ASSERT_TRUE(other);
    // At the start, x would be 0 - 4 - 32 = -36, so the handle changes ends and the flag reports
    // the end really used.
    EXPECT_EQ(*other, (HoverHandlePlacement{{404, 24, 32, 32}, true, false}));

    // A column: the end is below it; the across position is clamped into the screen.
    const Rect column{-20, 300, 60, 200};
    auto below = DockHandleGeometry::hover("end", column, kScreen, true, std::nullopt);
    ASSERT_TRUE(below);
    // Centred across the column, x would be -20 + 14 = -6, which is raised to 0.
    EXPECT_EQ(*below, (HoverHandlePlacement{{0, 264, 32, 32}, true, false}));
}

TEST(DockHandleGeometryTest, CrossFallbackBesideTheOccupiedArea) {
    const Rect bar{300, 10, 400, 60};
    // The occupied area covers both ends; there is more room above it.
    const Rect occupied{200, 0, 600, 100};
    auto placement = DockHandleGeometry::hover("start", bar, kScreen, false, occupied);
    ASSERT_TRUE(placement);
    // The handle stands 4 above the occupied area, at y = 100 + 4, and lines up with the bar's own
    // start rather than the area's. For the end, x is 700 - 32 = 668.
    EXPECT_EQ(*placement, (HoverHandlePlacement{{300, 104, 32, 32}, false, true}));
    auto atEnd = DockHandleGeometry::hover("end", bar, kScreen, false, occupied);
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(*atEnd, (HoverHandlePlacement{{668, 104, 32, 32}, true, true}));

    // Nothing but the occupied area's column: no room anywhere.
    const Rect narrowScreen{0, 0, 40, 800};
    EXPECT_FALSE(DockHandleGeometry::hover("end", {0, 0, 40, 800}, narrowScreen, true, std::nullopt));
}

TEST(DockHandleGeometryTest, UnusableInputsGiveNoHandle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Rect bar{300, 10, 400, 60};
    EXPECT_FALSE(DockHandleGeometry::hover("end", bar, {0, 0, 20, 800}, false, std::nullopt));
    EXPECT_FALSE(DockHandleGeometry::hover("end", {300, 10, 0, 60}, kScreen, false, std::nullopt));
    // An occupied area without height gives no handle, unlike an absent one, which is simply left
    // out of account.
    EXPECT_FALSE(DockHandleGeometry::hover("end", bar, kScreen, false, Rect{300, 10, 400, 0}));
    EXPECT_FALSE(DockHandleGeometry::hover("end", {nan, 10, 400, 60}, kScreen, false, std::nullopt));
    EXPECT_FALSE(DockHandleGeometry::hover("end", bar, {0, 0, inf, 800}, false, std::nullopt));
}

TEST(DockHandleGeometryTest, PermanentHandleQuestions) {
    Placement floating;
    floating.edge = Edge::floating;
    const Placement bottom;

    DockConfig dock;
    EXPECT_FALSE(DockHandleGeometry::hasFloatingPlacement(dock));
    EXPECT_TRUE(DockHandleGeometry::hasPinnedPlacement(dock));
    // The checks build on one another, so their order matters. A floating placement for a single
    // screen is enough here, while the Dock's own placement is still pinned.
    dock.screenPlacements["A"] = floating;
    EXPECT_TRUE(DockHandleGeometry::hasFloatingPlacement(dock));
    dock.placement = floating;
    EXPECT_FALSE(DockHandleGeometry::hasPinnedPlacement(dock));
    // A notch Dock counts as pinned even though both of its placements float.
    dock.style.notch = true;
    EXPECT_FALSE(DockHandleGeometry::hasFloatingPlacement(dock));
    EXPECT_TRUE(DockHandleGeometry::hasPinnedPlacement(dock));

    struct Case {
        const char* name;
        bool notch;
        Placement placement;
        bool floatingVisible;
        const char* position;
        bool shows;
    };
    // A floating Dock follows floatingHandleVisible and ignores the position; a pinned or notch
    // Dock does the reverse and shows its handle unless the position is "hidden". The rows set the
    // two against each other, so reading the wrong setting fails.
    const Case cases[] = {
        {"floating follows its own flag", false, floating, false, "start", false},
        {"floating shown", false, floating, true, "hidden", true},
        {"edge hidden", false, bottom, true, "hidden", false},
        {"edge at its end", false, bottom, false, "end", true},
        {"notch floating uses the edge rule", true, floating, false, "start", true},
        {"notch hidden", true, floating, true, "hidden", false},
    };
    for (const Case& c : cases) {
        DockConfig d;
        d.style.notch = c.notch;
        d.behavior.floatingHandleVisible = c.floatingVisible;
        d.behavior.handlePosition = c.position;
        EXPECT_EQ(DockHandleGeometry::showsPermanentHandle(d, c.placement), c.shows) << c.name;
    }
}
