/*
 * Drives a resize drag on a Dock through begin, update and end, and checks what is previewed, what
 * is published and what reaches the stored configuration. The first two tests and the last call
 * static functions with plain values: the icon size for a pointer position, the nearest edge, the
 * index of a removed item. The tests between share a fixture in which a store, the resizing object
 * and a manually advanced scheduler work together. Updates go into the store's iconResize() state,
 * whose signal fills a list, and end() decides whether the configuration changes. Coordinates grow
 * upwards, so a display's bottom edge has the smallest y.
 */
#include "VeskaDock/hover/DockIconResizing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "../store/DockStoreTestSupport.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

// The start point is fixed at (500, 100), so the targets in the tests below read as offsets from
// it: (500, 120) is 20 up, (480, 100) is 20 to the left. Both sizes begin equal because nothing
// has moved yet. The Dock, the display and the reposition bounds stay unset here; begin() in the
// fixture fills them in.
DockIconResize dragFrom(double size, Edge edge, bool vertical) {
    DockIconResize resize;
    resize.start = {500, 100};
    resize.initialSize = size;
    resize.size = size;
    resize.edge = edge;
    resize.vertical = vertical;
    return resize;
}

// Movement away from the Dock's edge counts as positive, so the axis and the sign depend on the
// edge. The result is held between 16 and 128: 48 - 40 = 8 becomes 16, and 48 + 800 = 848 becomes
// 128.
TEST(DockIconResizeSize, AwayFromTheEdgeGrowsTheIconsWithinTheirLimits) {
    struct Case {
        const char* name;
        double initial;
        Edge edge;
        bool vertical;
        Point to;
        bool snapped;
        double size;
    };
    // Arithmetic keeps a NaN and ordered comparisons with it are false, so it could slip through
    // rounding and clamping into the icon size. The last case expects the start size instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The snapped cases work in steps of 16. The movement is cut to whole steps before it is
    // added: 20 becomes 16 and gives 64, and -15 becomes 0 and leaves 48. A start size off the
    // steps is brought onto them as well, so 50 with a movement of 33 gives 48 + 32 = 80, not 82.
    const Case cases[] = {
        {"bottom, up 20", 48, Edge::bottom, false, {500, 120}, false, 68},
        {"bottom, up 20 snapped", 48, Edge::bottom, false, {500, 120}, true, 64},
        {"bottom, down 40", 48, Edge::bottom, false, {500, 60}, false, 16},
        {"bottom, far up", 48, Edge::bottom, false, {500, 900}, false, 128},
        {"bottom, half a point rounds away from zero", 48, Edge::bottom, false, {500, 100.5}, false, 49},
        {"top, down 20", 48, Edge::top, false, {500, 80}, false, 68},
        {"right, left 20", 48, Edge::right, true, {480, 100}, false, 68},
        {"left, right 20", 48, Edge::left, true, {520, 100}, false, 68},
        {"floating horizontal counts as bottom", 48, Edge::floating, false, {500, 120}, false, 68},
        {"floating vertical counts as left", 48, Edge::floating, true, {520, 100}, false, 68},
        {"snapped from 50 steps from 48", 50, Edge::bottom, false, {500, 133}, true, 80},
        {"snapped truncates towards zero", 48, Edge::bottom, false, {500, 85}, true, 48},
        {"a pointer that is no number keeps the start size", 48, Edge::bottom, false, {500, nan}, false, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockIconResizing::size(dragFrom(c.initial, c.edge, c.vertical), c.to, c.snapped), c.size);
    }
}

// The top edge is a candidate only for a Dock that is already there. Ties follow a fixed order,
// bottom before left before right, so the result does not flicker between edges at equal distance.
TEST(DockIconResizeEdge, TheNearestOfBottomLeftRightAndTheDocksOwnEdgeWins) {
    const Rect screen{0, 0, 1000, 800};
    struct Case {
        const char* name;
        Point at;
        Edge current;
        Edge edge;
    };
    // At (500, 790) the top is 10 away, but a bottom Dock may not go there. Left and right, each
    // 500 away, then beat the bottom at 790, and left wins their tie. With the top as current edge
    // the same point stays at the top.
    const Case cases[] = {
        {"near the bottom", {500, 10}, Edge::bottom, Edge::bottom},
        {"near the left", {10, 400}, Edge::bottom, Edge::left},
        {"near the right", {990, 400}, Edge::bottom, Edge::right},
        {"bottom and left tie: bottom", {20, 20}, Edge::bottom, Edge::bottom},
        {"left and right tie: left", {500, 700}, Edge::left, Edge::left},
        {"near the top, not a top Dock", {500, 790}, Edge::bottom, Edge::left},
        {"near the top, a top Dock stays there", {500, 790}, Edge::top, Edge::top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockIconResizing::edge(c.at, screen, c.current), c.edge);
    }
}

class DockIconResizingTest : public DockStoreTest {
protected:
    // Settings are written before makeStore(), so that the new store starts with the wanted number
    // of Docks and items mode.
    void startWith(std::size_t docks, zavorovu::ItemsMode mode) {
        zavorovu::AppConfig config = settledConfig(docks);
        config.itemsMode = mode;
        writeSettled(config.validated());
        store = makeStore();
        resizing = std::make_unique<DockIconResizing>(*store, scheduler);
        // A connection ends with its sender, so it has to be made again for each new store.
        QObject::connect(&store->iconResize(), &DockIconResizeState::dockIconResizeChanged,
                         [this](const std::optional<DockIconResize>& value) { published.push_back(value); });
    }
    const zavorovu::DockConfig& dock(std::size_t index) const { return store->config().docks[index]; }
    // The drag starts from the stored icon size, so the tests can write expected sizes as that
    // size plus the movement. Its edge is bottom whatever the Dock's placement says. Setting
    // repositionBounds turns the drag into one that chooses an edge rather than a size. The list
    // is cleared at the end, so later counts leave out what the start itself published.
    DockIconResize begin(std::size_t index, bool reposition = false) {
        DockIconResize resize = dragFrom(dock(index).style.iconSize, Edge::bottom, false);
        resize.dock = dock(index).id;
        resize.displayID = "A";
        if (reposition) resize.repositionBounds = Rect{0, 0, 1000, 800};
        EXPECT_TRUE(resizing->begin(resize));
        published.clear();
        return resize;
    }

    std::unique_ptr<DockStore> store;
    // Declared after the store it is built on, so it is destroyed first.
    std::unique_ptr<DockIconResizing> resizing;
    std::vector<std::optional<DockIconResize>> published;
};

TEST_F(DockIconResizingTest, MovesArePublishedAtMostOnceASixtiethAndTheNewestLast) {
    startWith(1, zavorovu::ItemsMode::separate);
    begin(0);
    scheduler.advance(1);
    const double t = scheduler.uptime();
    // The three updates lie within 10 ms, less than the sixtieth of a second (about 16.7 ms)
    // between publications. The first goes out at once, +11 is replaced before anyone sees it, and
    // +12 waits as the pending value.
    resizing->update({500, 110}, false, t);
    resizing->update({500, 111}, false, t + 0.005);
    resizing->update({500, 112}, false, t + 0.010);
    ASSERT_EQ(published.size(), 1u) << "the first at once";
    EXPECT_EQ(published[0]->size, dock(0).style.iconSize + 10);
    EXPECT_EQ(store->iconResize().pendingIconResize()->size, dock(0).style.iconSize + 12);
    scheduler.advance(1.0 / 60);
    ASSERT_EQ(published.size(), 2u) << "one delayed publication";
    EXPECT_EQ(published[1]->size, dock(0).style.iconSize + 12) << "the third";
    EXPECT_FALSE(store->iconResize().pendingIconResize());
    // A full second has passed by this update's time, so the rate limit cannot be what holds it
    // back; the equal value is.
    resizing->update({500, 112}, false, scheduler.uptime() + 1);
    EXPECT_EQ(published.size(), 2u) << "an unchanged state is not published";

    // While the bar draws the preview, sizes wait for the end of the drag.
    store->iconResize().setIconResizeDrawnByLayers(true);
    resizing->update({500, 130}, false, scheduler.uptime() + 2);
    EXPECT_EQ(published.size(), 2u);
    // The presentation takes the newest size of the drag, not the last published one, which is
    // still at +12.
    EXPECT_EQ(resizing->dockForPresentation(dock(0)).style.iconSize, dock(0).style.iconSize + 30);
}

// The flag given to end() separates a completed drag from a cancelled one. A completed drag writes
// only if the stored size is still the one it started from.
TEST_F(DockIconResizingTest, TheEndWritesTheDraggedSizeOnceUnlessSomeoneChangedIt) {
    startWith(1, zavorovu::ItemsMode::separate);
    const double initial = dock(0).style.iconSize;
    begin(0);
    resizing->update({500, 120}, false, 5);
    resizing->end(true);
    EXPECT_EQ(dock(0).style.iconSize, initial + 20);
    EXPECT_FALSE(store->iconResize().dockIconResize());
    EXPECT_FALSE(resizing->running());

    begin(0);
    resizing->update({500, 130}, false, 10);
    resizing->end(false);
    EXPECT_EQ(dock(0).style.iconSize, initial + 20) << "a cancelled drag writes nothing";

    begin(0);
    resizing->update({500, 130}, false, 15);
    // The stored size changes in mid-drag. At the end it no longer matches the drag's initial
    // size, so 40 stays and the dragged size is dropped.
    store->editDockSettings(dock(0).id, [](zavorovu::DockConfig& d) { d.style.iconSize = 40; });
    resizing->end(true);
    EXPECT_EQ(dock(0).style.iconSize, 40) << "someone else's change stands";
    // Gives a publication still scheduled from the drag the time to fire after the end.
    scheduler.advance(1);
    EXPECT_FALSE(store->iconResize().pendingIconResize()) << "a late publication finds no drag";
}

TEST_F(DockIconResizingTest, ARepositionDragMovesTheDockToTheNearestEdge) {
    startWith(1, zavorovu::ItemsMode::separate);
    begin(0, true);
    // The offset is (3, 1), a distance of about 3.2, so the drag has not yet begun to choose an
    // edge.
    resizing->update({503, 101}, false, 5);
    EXPECT_TRUE(published.empty()) << "within 4 pt of the start";
    resizing->update({10, 400}, false, 6);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0]->targetEdge, Edge::left);
    const double size = dock(0).style.iconSize;
    resizing->end(true);
    // The edge is written for the display named in the drag. The Dock's general placement stays at
    // the bottom for other displays, and the icon size is untouched although the pointer moved
    // far.
    EXPECT_EQ(dock(0).screenPlacements.at("A").edge, Edge::left) << "the drag's display";
    EXPECT_EQ(dock(0).placement.edge, Edge::bottom);
    EXPECT_EQ(dock(0).style.iconSize, size);

    // Let go on its own edge: nothing written.
    const auto before = store->config();
    // The drag's own edge is the bottom that begin() gives it, while the stored placement for
    // display A is left by now. Ending nearest to the bottom therefore counts as no move, and the
    // whole configuration compares equal.
    begin(0, true);
    resizing->update({500, 5}, false, 7);
    resizing->end(true);
    EXPECT_EQ(store->config(), before);
}

TEST_F(DockIconResizingTest, SharedItemsPreviewAndWriteEveryDockSeparateOnlyTheDragged) {
    for (const auto mode : {zavorovu::ItemsMode::shared, zavorovu::ItemsMode::separate}) {
        const bool shared = mode == zavorovu::ItemsMode::shared;
        SCOPED_TRACE(shared ? "shared" : "separate");
        startWith(2, mode);
        // Read from the second Dock but expected of the first as well: both start with the same
        // icon size.
        const double initial = dock(1).style.iconSize;
        begin(0);
        resizing->update({500, 116}, false, 5);
        EXPECT_EQ(resizing->dockForPresentation(dock(0)).style.iconSize, initial + 16);
        EXPECT_EQ(resizing->dockForPresentation(dock(1)).style.iconSize, shared ? initial + 16 : initial);
        resizing->end(true);
        EXPECT_EQ(dock(0).style.iconSize, initial + 16);
        EXPECT_EQ(dock(1).style.iconSize, shared ? initial + 16 : initial);

        // Edges follow the same split as sizes. With shared items the general placement of both
        // Docks changes; with separate items only the first Dock's entry for display A does, and
        // both general placements stay at the bottom.
        store->changeDockEdge(dock(0).id, Edge::right, std::string("A"));
        if (!shared) {
            EXPECT_EQ(dock(0).screenPlacements.at("A").edge, Edge::right) << "the drag's display";
        }
        EXPECT_EQ(dock(0).placement.edge, shared ? Edge::right : Edge::bottom);
        EXPECT_EQ(dock(1).placement.edge, shared ? Edge::right : Edge::bottom);
    }
}

TEST_F(DockIconResizingTest, TheDockBeingDraggedOffLosesThatItemInItsPresentation) {
    startWith(1, zavorovu::ItemsMode::separate);
    store->edit(dock(0).id, [this](zavorovu::DockConfig& d) {
        d.items.emplace_back(zavorovu::ItemKind::app, "One", "/apps/one.desktop", zavorovu::ItemsMode::separate, uuids);
        d.items.emplace_back(zavorovu::ItemKind::app, "Two", "/apps/two.desktop", zavorovu::ItemsMode::separate, uuids);
    });
    const std::size_t count = dock(0).items.size();
    // The last item, "Two", is the one marked as being dragged off. It goes missing from the
    // configuration returned for drawing, so "One" becomes the last item shown.
    store->editing().setDockDirectRemoval(DockDirectRemoval{dock(0).id, dock(0).items.back().id, std::nullopt});
    const zavorovu::DockConfig shown = resizing->dockForPresentation(dock(0));
    EXPECT_EQ(shown.items.size(), count - 1);
    EXPECT_EQ(shown.items.back().name, "One");
}

// Which item of a Dock an item dragged off a Dock takes with it, for Docks of two
// displays that share their items.
TEST(DockIconResizingRemoval, TheDraggedItemLeavesItsOwnDockAndItsSharedCopies) {
    zavorovu::SequentialUuidGenerator uuids;
    const auto app = [&](const char* name) {
        return zavorovu::DockItem(zavorovu::ItemKind::app, name, std::string("/apps/") + name + ".desktop",
                                  zavorovu::ItemsMode::shared, uuids);
    };
    struct Case {
        const char* name;
        zavorovu::ItemsMode mode;
        bool sourceSingle;  // the dragged Dock is bound to one display
        bool otherSingle;
        bool keyed;      // the copies carry a shared key
        bool reordered;  // the other Dock holds the copies in another order
        bool differs;    // the other Dock's copy differs apart from its id
        // The expected index in the other Dock, or none when that Dock keeps all its items.
        std::optional<std::size_t> other;
    };
    // A shared key finds the copy wherever it sits: with the first two items swapped, k1 is at
    // index 0. Without keys the match falls back to the same index, and then the copy must be
    // equal apart from its id and the dragged Dock must be bound to one display.
    const Case cases[] = {
        {"shared key", zavorovu::ItemsMode::shared, true, true, true, false, false, 1},
        {"shared key, another order", zavorovu::ItemsMode::shared, true, true, true, true, false, 0},
        {"no key: the same place", zavorovu::ItemsMode::shared, true, true, false, false, false, 1},
        {"no key, the copy differs", zavorovu::ItemsMode::shared, true, true, false, false, true, std::nullopt},
        {"no key, the dragged Dock is on every display", zavorovu::ItemsMode::shared, false, true, false, false, false,
         std::nullopt},
        {"the other Dock is on every display", zavorovu::ItemsMode::shared, true, false, true, false, false,
         std::nullopt},
        {"separate items", zavorovu::ItemsMode::separate, true, true, true, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zavorovu::AppConfig config(uuids);
        config.itemsMode = c.mode;
        config.docks.emplace_back("A", uuids);
        config.docks.emplace_back("B", uuids);
        auto& source = config.docks[0];
        auto& other = config.docks[1];
        source.displayIDs = {c.sourceSingle ? "A" : "*"};
        other.displayIDs = {c.otherSingle ? "B" : "*"};
        // Each app() call draws a new id, so the copies in the two Docks never match by id and
        // have to be found by key or by place.
        source.items = {app("one"), app("two"), app("three")};
        other.items = {app("one"), app("two"), app("three")};
        if (c.keyed)
            for (std::size_t i = 0; i < 3; ++i)
                source.items[i].options["sharedKey"] = other.items[i].options["sharedKey"] = "k" + std::to_string(i);
        if (c.reordered) std::swap(other.items[0], other.items[1]);
        if (c.differs) other.items[1].name = "Second";
        const DockDirectRemoval removal{source.id, source.items[1].id, std::nullopt};
        // The dragged Dock loses the item in every case, including separate items, since there the
        // id itself matches.
        EXPECT_EQ(DockIconResizing::removedIndex(config, removal, source), std::optional<std::size_t>(1))
            << "its own Dock";
        EXPECT_EQ(DockIconResizing::removedIndex(config, removal, other), c.other);
    }
}

}  // namespace
}  // namespace veskadock::test
