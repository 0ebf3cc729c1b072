/*
 * Checks the arithmetic that places displays, cards and selection moves in the switcher. Tables
 * feed displays, counts and widths to the layout functions and compare the results with figures
 * worked out by hand. The strip's card centres come from a state, since they depend on its width
 * and on the display in view. The arrow tests then pick a target among centres given by index.
 */
#include "VeskaDock/switcher/SwitcherGeometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "VeskaDock/switcher/SwitcherState.h"
#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::switcherDisplay;
using test::switcherWindows;
using zavorovu::Point;
using zavorovu::Rect;

TEST(SwitcherMapGeometry, TilesAreTheScaledDesksInsetAndFoldWhatDoesNotFit) {
    // The desk is scaled by 0.3, from 1920 x 1080 to 576 x 324, which is the size of the map. An
    // inset of 5 pt on each side leaves the tile 566 x 314.
    const auto one = SwitcherMapGeometry::layout({switcherDisplay("A", 1, {0, 0, 1920, 1080})}, 1000, 600);
    ASSERT_EQ(one.tiles.size(), 1u);
    EXPECT_EQ(one.tiles[0].frame, (Rect{5, 5, 566, 314}));
    EXPECT_DOUBLE_EQ(one.width, 576);
    EXPECT_DOUBLE_EQ(one.height, 324);
    // No windows still gives a tile, laid out for one cell.
    EXPECT_EQ(one.tiles[0].shown, 0);
    EXPECT_EQ(one.tiles[0].more, 0);
    EXPECT_EQ(one.tiles[0].columns, 1);

    struct Case {
        const char* name;
        std::vector<SwitcherDisplay> displays;
        double maxWidth;
        double maxHeight;
        // Index of the tile to compare; the others are not looked at.
        std::size_t tile;
        SwitcherMapTile expected;
    };
    // In the first case the second desk, 800 x 600 at x 1600, becomes 240 x 180 at 480 with the
    // scale of 0.3, and the inset makes it 230 x 170 at 485. Shown and folded windows add up to
    // the display's windows: 1 + 4 = 5.
    const std::vector<Case> cases = {
        {"too small for two 84 pt cards: one shown, four folded, columns for two cells",
         {switcherDisplay("A", 1, {0, 0, 1600, 1000}),
          switcherDisplay("B", 2, {1600, 0, 800, 600}, switcherWindows(1, 5))},
         1388,
         722,
         1,
         {"B", {485, 5, 230, 170}, 2, 97, 1, 4}},
        {"one window never folds, however narrow its card",
         {switcherDisplay("A", 1, {0, 0, 600, 400}, switcherWindows(1, 1))},
         1000,
         1000,
         0,
         {"A", {5, 5, 170, 110}, 1, 70, 1, 0}},
        {"folding that would show them all shows them all",
         {switcherDisplay("A", 1, {0, 0, 3600, 700}, switcherWindows(1, 7))},
         5000,
         5000,
         0,
         {"A", {5, 5, 1070, 200}, 4, 75, 7, 0}},
    };
    for (const auto& c : cases) {
        const auto geometry = SwitcherMapGeometry::layout(c.displays, c.maxWidth, c.maxHeight);
        ASSERT_GT(geometry.tiles.size(), c.tile) << c.name;
        EXPECT_EQ(geometry.tiles[c.tile], c.expected) << c.name;
    }

    // An empty list and a desk without width both give the default geometry, with no tiles.
    EXPECT_EQ(SwitcherMapGeometry::layout({}, 1000, 600), SwitcherMapGeometry{});
    EXPECT_EQ(SwitcherMapGeometry::layout({switcherDisplay("A", 1, {0, 0, 0, 1080})}, 1000, 600),
              SwitcherMapGeometry{});
}

TEST(SwitcherStripGeometry, CardsStayAtMost232WideInBalancedRows) {
    struct Case {
        const char* name;
        int count;
        double width;
        SwitcherStripGeometry expected;
    };
    // Seven cards in 1000 pt: five of at least 184 pt with 16 pt gaps need 984, so two rows are
    // enough, and these are balanced as four and three instead of five and two. Four columns would
    // allow 238 pt each, which is capped at 232. Five cards in 600 pt share what two gaps leave,
    // 568 / 3 each. The thumbnail height is 0.625 of the width, so 232 gives 145.
    const std::vector<Case> cases = {
        {"one card in 1200 pt", 1, 1200, {232, 145, 1, 1}},
        {"no cards count as one", 0, 1200, {232, 145, 1, 1}},
        {"seven cards that fit five to a row", 7, 1000, {232, 145, 4, 2}},
        {"five cards in rows of three", 5, 600, {568.0 / 3, 568.0 / 3 * 0.625, 3, 2}},
        {"a row of 232 pt cards when it fits", 4, 1100, {232, 145, 4, 1}},
        {"below 184 pt one column as wide as the space", 3, 150, {150, 93.75, 1, 3}},
    };
    for (const auto& c : cases) {
        const auto grid = SwitcherStripGeometry::layout(c.count, c.width);
        EXPECT_DOUBLE_EQ(grid.cardWidth, c.expected.cardWidth) << c.name;
        EXPECT_DOUBLE_EQ(grid.thumbHeight, c.expected.thumbHeight) << c.name;
        EXPECT_EQ(grid.columns, c.expected.columns) << c.name;
        EXPECT_EQ(grid.rows, c.expected.rows) << c.name;
    }

    EXPECT_EQ(SwitcherStripGeometry::visibleRows(200, 300), 1);
    EXPECT_EQ(SwitcherStripGeometry::visibleRows(200, 700), 2);
    // Ample height still gives no more than three rows, just as the small height above still gives
    // one.
    EXPECT_EQ(SwitcherStripGeometry::visibleRows(200, 3000), 3);
}

TEST(SwitcherStripGeometry, AShortLastRowIsCentredUnderTheFullOnes) {
    auto state = test::switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}, switcherWindows(1, 5))}, "A");
    // Replaces the width that came from the screen, so the five cards fall into rows of three and
    // two.
    state.maxInnerWidth = 600;
    const double card = 568.0 / 3;
    const double thumb = card * 0.625;
    const double pitch = card + 16;
    const auto centers = state.stripCenters();
    ASSERT_EQ(centers.size(), 5u);
    // The last row is one card short of three, so it moves right by half a pitch: its centres lie
    // at 0.5 and 1.5 pitches from the first card's. Its y is one thumbnail plus 79 pt lower.
    const std::vector<Point> expected = {{card / 2, thumb / 2},
                                         {card / 2 + pitch, thumb / 2},
                                         {card / 2 + 2 * pitch, thumb / 2},
                                         {card / 2 + pitch / 2, thumb / 2 + thumb + 79},
                                         {card / 2 + pitch * 1.5, thumb / 2 + thumb + 79}};
    for (int index = 0; index < 5; ++index) {
        EXPECT_NEAR(centers.at(index).x, expected[static_cast<std::size_t>(index)].x, 1e-9) << index;
        EXPECT_NEAR(centers.at(index).y, expected[static_cast<std::size_t>(index)].y, 1e-9) << index;
    }
    // No display has this id, so there are no cards to place.
    state.view = "none";
    EXPECT_TRUE(state.stripCenters().empty());
}

TEST(SwitcherSpatial, TheNearestAlongTheArrowWinsWithTheOffsetAcrossWeighingMore) {
    struct Case {
        const char* name;
        SwitcherCenters centers;
        int from;
        SwitcherArrow arrow;
        std::optional<int> expected;
    };
    // In the weighing case, 50 pt across count as 110, more than the 100 pt along to card 1, so
    // card 1 wins although card 2 is nearer in a straight line. In the tie, index 2 wins although
    // 5 is listed before it. An origin without a centre gives no target.
    const std::vector<Case> cases = {
        {"exactly 4 pt along is ignored", {{0, {0, 0}}, {1, {4, 0}}}, 0, SwitcherArrow::right, std::nullopt},
        {"just beyond 4 pt counts", {{0, {0, 0}}, {1, {4.5, 0}}}, 0, SwitcherArrow::right, 1},
        {"equal cost: the lower index", {{0, {0, 0}}, {5, {100, 10}}, {2, {100, -10}}}, 0, SwitcherArrow::right, 2},
        {"across weighs 2.2", {{0, {0, 0}}, {1, {100, 0}}, {2, {10, 50}}}, 0, SwitcherArrow::right, 1},
        {"left", {{0, {0, 0}}, {1, {-50, 0}}, {2, {50, 0}}}, 0, SwitcherArrow::left, 1},
        {"up is a smaller y", {{0, {0, 0}}, {1, {0, 80}}, {2, {0, -80}}}, 0, SwitcherArrow::up, 2},
        {"down", {{0, {0, 0}}, {1, {0, 80}}, {2, {0, -80}}}, 0, SwitcherArrow::down, 1},
        {"nothing that way", {{0, {0, 0}}, {1, {-50, 0}}}, 0, SwitcherArrow::right, std::nullopt},
        {"an unknown origin", {{0, {0, 0}}, {1, {50, 0}}}, 3, SwitcherArrow::right, std::nullopt},
        {"no centres", {}, 0, SwitcherArrow::right, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SwitcherSpatial::target(c.from, c.centers, c.arrow), c.expected) << c.name;
    }
}

TEST(SwitcherState, BoundsAreTheUnionOfTheRectangles) {
    // No rectangles give no bounds, which differs from an empty rectangle at the origin.
    EXPECT_EQ(SwitcherState::bounds({}), std::nullopt);
    EXPECT_EQ(SwitcherState::bounds({{10, 20, 30, 40}}), (Rect{10, 20, 30, 40}));
    // Displays may lie left of or above the origin. Here x runs from -1280 to 2400, a width of
    // 3680, and y from -300 to 1224, a height of 1524.
    EXPECT_EQ(SwitcherState::bounds({{0, 0, 1600, 1000}, {1600, -300, 800, 600}, {-1280, 200, 1280, 1024}}),
              (Rect{-1280, -300, 3680, 1524}));
}

}  // namespace
}  // namespace veskadock
