/*
 * Checks the stack browser's layout arithmetic with tables of inputs and expected results, with no
 * window or event loop. The tables follow the path from stored option text to column count and
 * icon size, on to the popup's size, then to row frames, hit queries and keyboard steps. Every
 * function takes plain values and keeps no state, so the cases can run in any order. Many rows
 * exist for edge input such as absent text, empty listings, infinities and NaN.
 */
#include "VeskaDock/browser/StackBrowserGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veskadock {
namespace {

namespace geometry = StackBrowserGeometry;
using Indexes = std::vector<std::size_t>;

// One text is read both ways. Columns end up in 3 to 8 with 4 as fallback, icon sizes in 24 to 96
// with 40 as fallback. Text with a tail, like "5x", counts as unreadable, while "1e400" overflows
// to the largest icon but leaves columns at the fallback.
TEST(StackBrowserGeometry, OptionsReadAsNumbersWithinTheirBounds) {
    const struct {
        std::optional<std::string> text;
        int columns;
        double iconSize;
    } cases[] = {
        {std::nullopt, 4, 40}, {"+5", 5, 24},
        {"0", 3, 24},          {"12", 8, 24},
        {"", 4, 40},           {"abc", 4, 40},
        {"nan", 4, 24},        {"inf", 4, 96},
        {"-inf", 4, 24},       {"64", 8, 64},
        {"-2", 3, 24},         {"5x", 4, 40},
        {"1e400", 4, 96},      {"99999999999999999999", 8, 96},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry::columns(c.text), c.columns) << c.text.value_or("(none)");
        EXPECT_EQ(geometry::iconSize(c.text), c.iconSize) << c.text.value_or("(none)");
    }
}

// The grid's expected widths stay within 400 and 760 and its heights within 180 and 480. An empty
// listing still gets a height of 180 in each layout.
TEST(StackBrowserGeometry, TheSizeFollowsTheLayout) {
    const struct {
        std::string layout;
        int columns;
        double iconSize;
        std::size_t entries;
        geometry::Size size;
    } cases[] = {
        {"grid", 4, 40, 8, {400, 344}}, {"grid", 8, 96, 8, {760, 480}}, {"grid", 6, 64, 8, {564, 480}},
        {"grid", 3, 24, 8, {400, 210}}, {"fan", 4, 40, 8, {430, 340}},  {"list", 4, 40, 8, {430, 360}},
        {"grid", 4, 40, 0, {400, 180}}, {"fan", 4, 40, 0, {430, 180}},  {"list", 4, 40, 0, {430, 180}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::size(c.layout, c.columns, c.iconSize, c.entries), c.size)
            << c.layout << " " << c.columns << " " << c.iconSize << " " << c.entries;
}

TEST(StackBrowserGeometry, FanRowsSwingOutOverEightItemsAndStartOver) {
    const double swing[] = {8, 20.02, 31.43, 41.67, 50.22, 56.65, 60.65, 62};
    for (std::size_t index = 0; index < 24; ++index) {
        // Rows start 44 apart but are 52 high, so neighbours overlap by 8. The sideways swing
        // repeats every eight rows while y keeps growing.
        const ViewRect frame = geometry::fan::frame(index, 500);
        EXPECT_NEAR(frame.x, swing[index % 8], 0.005) << index;
        EXPECT_EQ(frame.y, 8 + 44.0 * static_cast<double>(index)) << index;
        EXPECT_EQ(frame.w, 420);
        EXPECT_EQ(frame.h, 52);
    }
    // A narrow view stops shrinking the row at 100.
    EXPECT_EQ(geometry::fan::frame(0, 150).w, 100);
    EXPECT_EQ(geometry::fan::contentHeight(0), 24);
    EXPECT_EQ(geometry::fan::contentHeight(10), 464);
}

// The overlap means a thin strip can meet two rows: y 100 to 101 touches row 1 (52 to 104) and row
// 2 (96 to 148). Starting at minus infinity with infinite height gives a NaN end, which meets
// nothing.
TEST(StackBrowserGeometry, AFanQueryReturnsTheRowsItMeets) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ViewRect rect;
        std::size_t count;
        Indexes found;
    } cases[] = {
        {{0, 0, 500, 100}, 10, {0, 1, 2}},
        {{0, 100, 500, 1}, 10, {1, 2}},
        {{0, 200, 500, 10}, 10, {4}},
        {{0, 1000, 500, 10}, 10, {}},
        {{0, 0, 500, 100}, 0, {}},
        // Coordinates no integer could hold, or no number at all, reach no row beyond the listing.
        {{0, -1e300, 500, 2e300}, 3, {0, 1, 2}},
        {{0, -inf, 500, inf}, 2, {}},
        {{0, nan, 500, 100}, 3, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::fan::itemsIn(c.rect, c.count, 500), c.found) << c.rect.y << " " << c.rect.h;
}

// With nothing selected, a forward step lands on the first entry and a backward one on the last.
// Otherwise the result is clamped: 7 + 4 of 9 entries gives 8, and 2 - 4 gives 0 rather than
// wrapping the unsigned index.
TEST(StackBrowserGeometry, KeysMoveTheSelectionWithinTheListing) {
    const struct {
        std::optional<std::size_t> current;
        long step;
        std::size_t count;
        std::optional<std::size_t> moved;
    } cases[] = {
        {std::nullopt, 1, 5, 0},
        {std::nullopt, -1, 5, 4},
        {2, 1, 5, 3},
        {4, 1, 5, 4},
        {0, -1, 5, 0},
        {1, 4, 9, 5},
        {7, 4, 9, 8},
        {2, -4, 9, 0},
        {std::nullopt, 1, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::moved(c.current, c.step, c.count), c.moved)
            << c.current.value_or(99) << " " << c.step << " " << c.count;
}

// Partly visible rows don't count: 360 / 28 gives 12. A page is at least one step, so the key
// still moves in a tiny view, and zero for across or row height is taken as 1.
TEST(StackBrowserGeometry, APageIsTheWholeRowsShownTimesTheEntriesAcross) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        int across;
        double rowHeight, visible;
        long step;
    } cases[] = {
        {4, 88, 360, 16},  // a grid of 40-point icons: rows of 88, four of them shown
        {1, 28, 360, 12},         {1, 28, 20, 1},       {0, 28, 100, 3}, {3, 0, 5, 15},
        {1, 28, std::nan(""), 1}, {1, 28, infinity, 1}, {1, 28, -50, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::pageStep(c.across, c.rowHeight, c.visible), c.step)
            << c.across << " " << c.rowHeight << " " << c.visible;
}

}  // namespace
}  // namespace veskadock
