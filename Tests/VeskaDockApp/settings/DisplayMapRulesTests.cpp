#include "VeskaDock/settings/DisplayMapRules.h"

#include <gtest/gtest.h>

namespace veskadock {
namespace {

using zavorovu::ItemKind;
using zavorovu::Rect;
using Cell = DisplayMapRules::Cell;

DisplayInfo display(const std::string& id, Rect frame, bool primary = false) {
    DisplayInfo made;
    made.id = id;
    made.name = id;
    made.frame = frame;
    made.visibleFrame = frame;
    made.primary = primary;
    return made;
}

zavorovu::DockItem item(ItemKind kind, std::string target = {}) {
    zavorovu::DockItem made;
    made.kind = kind;
    made.target = std::move(target);
    return made;
}

TEST(DisplayMapRules, TilesAreToScaleCentredInsetAndFlipped) {
    // One 1920 × 1080 display in 600 × 220: the height decides the scale.
    const auto one = DisplayMapRules::layout({display("A", {0, 0, 1920, 1080}, true)}, {600, 220});
    const double scale = 206.0 / 1080;
    const Rect tile = one.at("A");
    EXPECT_NEAR(tile.w, scale * 1920 - 10, 1e-9);
    EXPECT_NEAR(tile.h, scale * 1080 - 10, 1e-9);
    EXPECT_NEAR(tile.midX(), 300, 1e-9);
    EXPECT_NEAR(tile.midY(), 110, 1e-9);

    // A display above the primary one (larger y) lies above it in the map; two side by
    // side leave 10 pt more between them.
    const auto stacked = DisplayMapRules::layout(
        {display("A", {0, 0, 1920, 1080}, true), display("B", {0, 1080, 1920, 1080})}, {600, 400});
    EXPECT_LT(stacked.at("B").maxY(), stacked.at("A").minY());
    const auto beside = DisplayMapRules::layout(
        {display("A", {0, 0, 1000, 100}, true), display("B", {1000, 0, 1000, 100})}, {2038, 1000});
    EXPECT_DOUBLE_EQ(beside.at("B").minX() - beside.at("A").maxX(), 10);
    EXPECT_TRUE(DisplayMapRules::layout({}, {600, 220}).empty());
}

TEST(DisplayMapRules, MiniatureCells) {
    zavorovu::DockConfig twelve;
    for (int index = 0; index < 12; ++index)
        twelve.items.push_back(item(ItemKind::app, "/app/" + std::to_string(index)));
    std::vector<Cell> expected;
    for (std::size_t index : {0, 1, 2, 3, 4, 5, 6, 10, 11}) expected.push_back({Cell::Kind::item, index});
    EXPECT_EQ(DisplayMapRules::cells(&twelve, 2), expected) << "items 1-7 and 11-12";

    // A leading divider, an application and an open-applications group: the group's
    // closing divider and the leading one go.
    zavorovu::DockConfig grouped;
    grouped.items = {item(ItemKind::divider), item(ItemKind::app, "/a"), item(ItemKind::runningApps)};
    EXPECT_EQ(DisplayMapRules::cells(&grouped, 2), (std::vector<Cell>{{Cell::Kind::item, 1},
                                                                      {Cell::Kind::divider, 0},
                                                                      {Cell::Kind::runningSample, 0},
                                                                      {Cell::Kind::runningSample, 1}}));

    // Dividers in a row collapse; an item without a target draws nothing.
    zavorovu::DockConfig sparse;
    sparse.items = {item(ItemKind::app, "/a"), item(ItemKind::spacer), item(ItemKind::divider), item(ItemKind::folder),
                    item(ItemKind::trash)};
    EXPECT_EQ(DisplayMapRules::cells(&sparse, 0),
              (std::vector<Cell>{{Cell::Kind::item, 0}, {Cell::Kind::divider, 0}, {Cell::Kind::item, 4}}));
    zavorovu::DockConfig empty;
    EXPECT_TRUE(DisplayMapRules::cells(&empty, 2).empty());
    EXPECT_TRUE(DisplayMapRules::cells(nullptr, 2).empty());
}

TEST(DisplayMapRules, MiniatureIconSize) {
    // Scaled 64 pt would be 6.3 pt; 12 % of 107 pt is 12.84 pt, under 13 and 190 / 11.5.
    EXPECT_NEAR(DisplayMapRules::iconSize(zavorovu::Edge::bottom, 64, {1920, 1080}, {190, 107}), 12.84, 1e-9);
    // Never above 13 pt, nor more than a 11.5th of the length along the Dock.
    EXPECT_EQ(DisplayMapRules::iconSize(zavorovu::Edge::bottom, 128, {800, 600}, {400, 300}), 13);
    EXPECT_NEAR(DisplayMapRules::iconSize(zavorovu::Edge::left, 64, {1920, 1080}, {190, 107}), 107 / 11.5, 1e-9);
}

}  // namespace
}  // namespace veskadock
