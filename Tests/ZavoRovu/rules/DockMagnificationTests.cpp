/*
 * Checks the magnified Dock strip from its preparation to the panel frame around it.
 * PreparedDockMagnification works out the resting strip once, and layout then turns a pointer
 * position along the strip into scales, lengths and centres. Positions are measured from the
 * middle of the resting strip, so they are negative in its first half. Strips are also compared
 * and blended with one another, and the frame function turns growth into a screen rectangle.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockMagnification.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace zavorovu;

namespace {

constexpr double kTolerance = 1e-3;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::vector<double> kFive(5, 48);
const std::vector<bool> kAllGrow(5, true);

// The default limit of 10000 is far above the strip's length, so it has no effect unless a test
// passes a smaller one.
PreparedDockMagnification fiveIcons(double limit = 10000, double maximumScale = 2) {
    return PreparedDockMagnification(kFive, kAllGrow, 2, 48, maximumScale, limit);
}

// Compares without tolerance: input that cannot magnify has to give exactly the prepared resting
// strip, not one that is merely close.
void expectResting(const MagnifiedStrip& strip, const PreparedDockMagnification& prepared) {
    EXPECT_EQ(strip, prepared.resting);
}

}  // namespace

TEST(DockMagnificationTest, PreparationLaysTheRestingStripOutAroundZero) {
    const auto prepared = fiveIcons();
    // Five items of 48 and four gaps of 2 make 248, and the amplitude is 48 × (2 - 1). An item's
    // field also takes in half a gap on either side, so the first one starts at -124 - 1 = -125
    // and each is 50 wide.
    EXPECT_DOUBLE_EQ(prepared.baseLength, 248);
    EXPECT_DOUBLE_EQ(prepared.amplitude, 48);
    ASSERT_EQ(prepared.base.size(), 5u);
    EXPECT_DOUBLE_EQ(prepared.base[0].center, -100);
    EXPECT_DOUBLE_EQ(prepared.base[2].center, 0);
    EXPECT_DOUBLE_EQ(prepared.base[4].center, 100);
    EXPECT_DOUBLE_EQ(prepared.fieldStart[0], -125);
    EXPECT_DOUBLE_EQ(prepared.fieldStart[4], 75);
    EXPECT_EQ(prepared.resting.length, 248);
    EXPECT_EQ(prepared.resting.crossSize, 48);
    EXPECT_EQ(prepared.resting.offset, 0);
}

TEST(DockMagnificationTest, PointerOverTheMiddleItemGrowsTheStripSymmetrically) {
    const MagnifiedStrip strip = fiveIcons().layout(0.0);
    // Growth falls off as a cosine, 30° for each item of distance: 1 + cos 30° = 1.866 for the
    // direct neighbours and 1 + cos 60° = 1.5 for the outer two. At three items it reaches zero.
    const double scales[] = {1.5, 1.8660254, 2, 1.8660254, 1.5};
    const double lengths[] = {72, 89.569219, 96, 89.569219, 72};
    ASSERT_EQ(strip.items.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(strip.items[i].scale, scales[i], kTolerance) << i;
        EXPECT_NEAR(strip.items[i].length, lengths[i], kTolerance) << i;
    }
    EXPECT_NEAR(strip.length, 427.138, kTolerance);
    EXPECT_NEAR(strip.crossSize, 96, kTolerance);
    EXPECT_NEAR(strip.offset, 0, kTolerance);
    EXPECT_NEAR(strip.items[2].center, 0, kTolerance);
    // Items touch their neighbours with exactly one gap between them.
    for (int i = 0; i + 1 < 5; ++i) {
        const double end = strip.items[i].center + strip.items[i].length / 2;
        const double next = strip.items[i + 1].center - strip.items[i + 1].length / 2;
        EXPECT_NEAR(next - end, 2, 1e-9);
    }
    // Centres are relative to the magnified strip's own middle, so its first item begins at minus
    // half the length; a shift of the strip as a whole is reported in offset instead.
    EXPECT_NEAR(strip.items[0].center - strip.items[0].length / 2, -strip.length / 2, 1e-9);
}

TEST(DockMagnificationTest, PointerAtTheStartGrowsForwardAndLeavesTheFarEndAtRest) {
    const MagnifiedStrip strip = fiveIcons().layout(-125.0);
    // The pointer is 0.5, 1.5 and 2.5 items from the first three centres, so the growth is 48 ×
    // (cos 15° + cos 45° + cos 75°) = 92.729. Half of it as offset keeps the strip's first edge at
    // -124.
    EXPECT_NEAR(strip.offset, 46.364, kTolerance);
    EXPECT_DOUBLE_EQ(strip.items[3].scale, 1);
    EXPECT_DOUBLE_EQ(strip.items[4].scale, 1);
    EXPECT_GT(strip.items[0].scale, strip.items[1].scale);
}

TEST(DockMagnificationTest, LengthLimitScalesEveryGrowthByTheSameFactor) {
    const MagnifiedStrip free = fiveIcons().layout(0.0);
    const MagnifiedStrip limited = fiveIcons(298).layout(0.0);
    EXPECT_NEAR(limited.length, 298, 1e-9);
    // The limit leaves 298 - 248 = 50 points of growth where 179.138 are wanted, so every item
    // gets about 28 % of its free growth.
    const double factor = 50 / 179.138;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(limited.items[i].length - 48, (free.items[i].length - 48) * factor, kTolerance) << i;
    }
    // A resting strip already beyond its limit does not grow at all.
    const MagnifiedStrip over = fiveIcons(200).layout(0.0);
    EXPECT_EQ(over.length, 248);
    for (const auto& item : over.items) EXPECT_EQ(item.scale, 1);
}

TEST(DockMagnificationTest, InputsThatCannotMagnifyGiveTheRestingStrip) {
    struct Case {
        const char* name;
        double maximumScale;
        std::optional<double> pointer;
    };
    const Case cases[] = {
        {"scale 1", 1, 0.0},      {"scale below 1", 0.5, 0.0},
        {"NaN scale", kNaN, 0.0}, {"no pointer", 2, std::nullopt},
        {"NaN pointer", 2, kNaN}, {"infinite pointer", 2, kInf},
    };
    for (const Case& c : cases) {
        const auto prepared = fiveIcons(10000, c.maximumScale);
        SCOPED_TRACE(c.name);
        expectResting(prepared.layout(c.pointer), prepared);
    }
    // Without items there is no field to map into, so fieldPointer hands back its input unchanged.
    const PreparedDockMagnification empty({}, {}, 2, 48, 2, 1000);
    EXPECT_TRUE(empty.layout(0.0).items.empty());
    EXPECT_EQ(empty.layout(0.0).length, 0);
    EXPECT_EQ(empty.fieldPointer(17), 17);
}

TEST(DockMagnificationTest, ScaleAboveFourActsAsFour) {
    EXPECT_EQ(fiveIcons(10000, 10).layout(0.0), fiveIcons(10000, 4).layout(0.0));
    EXPECT_NEAR(fiveIcons(10000, 10).layout(0.0).crossSize, 192, kTolerance);
}

TEST(DockMagnificationTest, NonGrowingItemPinsTheFieldAndKeepsItsSize) {
    const PreparedDockMagnification prepared({48, 48, 48}, {true, false, true}, 2, 48, 2, 10000);
    const MagnifiedStrip centre = prepared.layout(0.0);
    // Both pointers lie over the middle item, which spans -24 to 24. The whole item maps to one
    // field position, so the neighbours do not change size while the pointer crosses it.
    EXPECT_EQ(prepared.layout(-20.0), centre);
    EXPECT_EQ(prepared.layout(20.0), centre);
    EXPECT_DOUBLE_EQ(centre.items[1].scale, 1);
    EXPECT_DOUBLE_EQ(prepared.fieldPointer(-20), prepared.fieldStart[1]);
    // Both neighbours grow alike around the pinned item.
    EXPECT_NEAR(centre.items[0].scale, centre.items[2].scale, 1e-9);
    EXPECT_GT(centre.items[0].scale, 1);
}

TEST(DockMagnificationTest, ShortScalableListAndZeroLengths) {
    // Items without a flag count as not growing, and a length of 0 is raised to 1. The flag list
    // may therefore be shorter than the list of lengths.
    const PreparedDockMagnification prepared({48, 0, 48}, {true}, 2, 48, 2, 10000);
    EXPECT_DOUBLE_EQ(prepared.widths[1], 1);
    EXPECT_EQ(prepared.flexible, (std::vector<bool>{true, false, false}));
    const MagnifiedStrip strip = prepared.layout(prepared.base[0].center);
    EXPECT_GT(strip.items[0].scale, 1);
    EXPECT_DOUBLE_EQ(strip.items[1].scale, 1);
    EXPECT_DOUBLE_EQ(strip.items[2].scale, 1);
}

TEST(DockMagnificationTest, NegativeOrNaNSpacingCountsAsNone) {
    for (double spacing : {-4.0, kNaN}) {
        const PreparedDockMagnification prepared(kFive, kAllGrow, spacing, 48, 2, 10000);
        EXPECT_EQ(prepared.gap, 0);
        EXPECT_EQ(prepared.baseLength, 240);
    }
}

TEST(DockMagnificationTest, OneCallLayoutMatchesThePreparedOne) {
    // The pointer comes before the limit here, whereas the prepared form takes the limit in its
    // constructor and the pointer in layout.
    EXPECT_EQ(DockMagnification::layout(kFive, kAllGrow, 2, 48, 2, 30.0, 10000), fiveIcons().layout(30.0));
}

TEST(DockMagnificationTest, MaximumEndGrowth) {
    // 48 × 1.9318516525781368 = 92.72888 (the growth of one side at S(3)).
    EXPECT_NEAR(DockMagnification::maximumEndGrowth(48, 2), 92.729, kTolerance);
    // The scale is capped at 4, so the growth is 4 - 1 = 3 times that of scale 2. Scales below 1
    // and NaN lengths give 0 rather than a negative or NaN result.
    EXPECT_NEAR(DockMagnification::maximumEndGrowth(48, 10), 3 * 92.72888, kTolerance);
    EXPECT_EQ(DockMagnification::maximumEndGrowth(48, 0.5), 0);
    EXPECT_EQ(DockMagnification::maximumEndGrowth(kNaN, 2), 0);
}

TEST(MagnifiedStripTest, InterpolationEasesEveryMeasure) {
    const MagnifiedStrip from = fiveIcons().resting;
    const MagnifiedStrip to = fiveIcons().layout(0.0);
    const MagnifiedStrip half = from.interpolated(to, 0.5);
    EXPECT_NEAR(half.length, (248 + 427.138) / 2, kTolerance);
    EXPECT_NEAR(half.items[2].scale, 1.5, 1e-9);
    EXPECT_NEAR(half.crossSize, 72, 1e-9);
    // The fraction is held within 0 and 1, and NaN counts as 0, so a faulty fraction cannot carry
    // the strip past either state.
    EXPECT_EQ(from.interpolated(to, 2), to);
    EXPECT_EQ(from.interpolated(to, -1), from);
    EXPECT_EQ(from.interpolated(to, kNaN), from);
    // The distance equals the difference in overall length, 179.138; no other pair of measures in
    // these two strips differs by as much.
    EXPECT_NEAR(from.distance(to), 427.138 - 248, kTolerance);
    EXPECT_EQ(to.distance(to), 0);
}

TEST(MagnifiedStripTest, DifferentItemCountsJumpAndAreInfinitelyFar) {
    const MagnifiedStrip five = fiveIcons().resting;
    const MagnifiedStrip three = PreparedDockMagnification({48, 48, 48}, {true, true, true}, 2, 48, 2, 1000).resting;
    // Items cannot be paired when the counts differ, so even a fraction of 0.1 gives the target at
    // once.
    EXPECT_EQ(five.interpolated(three, 0.1), three);
    EXPECT_EQ(five.distance(three), kInf);
}

TEST(DockMagnificationTest, PanelFrameGrowsAwayFromItsEdgeAndStaysOnScreen) {
    const Rect screen{0, 0, 1000, 800};
    struct Case {
        const char* name;
        Rect resting;
        double along;
        double offset;
        double cross;
        bool vertical;
        Edge edge;
        Rect expected;
    };
    // Growth along the bar spreads evenly and is then shifted by the offset: 300 - 180 / 2 + 10 =
    // 220. In a column a positive offset lowers y: 200 - 50 - 20 = 130. Growth across leaves the
    // Dock's own edge in place, so the top row moves y down by 48, from 731 to 683. A floating bar
    // grows half to each side and is then pushed back inside: 720 - 24 = 696 would end at 807, so
    // y becomes 800 - 111 = 689.
    const Case cases[] = {
        {"bottom", {300, 6, 400, 63}, 180, 10, 48, false, Edge::bottom, {220, 6, 580, 111}},
        {"top grows down", {300, 731, 400, 63}, 180, 0, 48, false, Edge::top, {210, 683, 580, 111}},
        {"floating near the top", {300, 720, 400, 63}, 0, 0, 48, false, Edge::floating, {300, 689, 400, 111}},
        {"floating near the bottom", {300, 10, 400, 63}, 0, 0, 48, false, Edge::floating, {300, 0, 400, 111}},
        {"cross growth capped by the screen", {300, 6, 400, 63}, 0, 0, 2000, false, Edge::bottom, {300, 0, 400, 800}},
        {"negative and NaN growth count as 0",
         {300, 6, 400, 63},
         -5,
         0,
         std::nan(""),
         false,
         Edge::bottom,
         {300, 6, 400, 63}},
        {"left column, offset runs down", {6, 200, 63, 400}, 100, 20, 48, true, Edge::left, {6, 130, 111, 500}},
        {"right column grows left", {931, 200, 63, 400}, 0, 0, 48, true, Edge::right, {883, 200, 111, 400}},
        {"floating column", {500, 200, 63, 400}, 0, 0, 48, true, Edge::floating, {476, 200, 111, 400}},
        {"along growth is not clipped", {0, 6, 1000, 63}, 400, 0, 0, false, Edge::bottom, {-200, 6, 1400, 63}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockMagnification::frame(c.resting, c.along, c.offset, c.cross, c.vertical, c.edge, screen),
                  c.expected)
            << c.name;
    }
}
