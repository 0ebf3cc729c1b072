/*
 * Checks the placement arithmetic of DockGeometry: the bounds left by paddings, the bar's frame
 * inside them, the way back from a dragged or resized frame to a placement, and the choice of
 * displays and item order. Here y grows upward, so a bottom Dock sits at a small y and a top Dock
 * at a large one. Alignment is a share of the free length, which is the length of the bounds minus
 * that of the bar, and snapping and resizing are checked against the same measure.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockGeometry.h"

#include <limits>

using namespace zavorovu;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const Rect kScreen{0, 0, 1000, 800};

// The defaults describe a centred bar 6 points off its edge with no offset, so a row names just
// the values it is about.
Placement edgePlacement(Edge edge, double gap = 6, double alignment = 0.5, double offset = 0) {
    Placement p;
    p.edge = edge;
    p.gap = gap;
    p.alignment = alignment;
    p.offset = offset;
    return p;
}

Placement padded(Edge edge, double top, double right, double bottom, double left) {
    Placement p = edgePlacement(edge);
    p.topPadding = top;
    p.rightPadding = right;
    p.bottomPadding = bottom;
    p.leftPadding = left;
    return p;
}

// A fresh generator for each call makes the id depend on n alone, not on how many items were built
// before.
DockItem itemWithId(std::uint64_t n) {
    DockItem item;
    item.id = SequentialUuidGenerator(n).next();
    return item;
}

// Reduces the ids to their last byte, in which the expected orders find the number given to
// itemWithId. This works for numbers up to 255.
std::vector<std::uint64_t> order(const std::vector<DockItem>& items) {
    std::vector<std::uint64_t> result;
    for (const DockItem& item : items) result.push_back(item.id.bytes()[15]);
    return result;
}

}  // namespace

TEST(DockGeometryTest, PaddedBoundsKeepRoomFreeOnEachAxis) {
    struct Case {
        const char* name;
        Placement placement;
        Rect screen;
        Rect expected;
    };
    // Paddings shrink until 120 points remain on an axis: 500 + 500 on a width of 1000 become 440
    // + 440, and on a height of 800 they become 340 + 340. A display 100 wide is already below
    // 120, so its side paddings vanish. The gap of 6 that padded sets does not enter the bounds.
    const Case cases[] = {
        {"floating ignores paddings",
         [] {
             auto p = padded(Edge::floating, 50, 50, 50, 50);
             return p;
         }(),
         kScreen, kScreen},
        {"plain paddings", padded(Edge::bottom, 10, 20, 30, 40), {100, 50, 1000, 800}, {140, 80, 940, 760}},
        {"oversized paddings shrink", padded(Edge::bottom, 500, 500, 500, 500), kScreen, {440, 340, 120, 120}},
        {"narrow display", padded(Edge::left, 0, 30, 0, 30), {0, 0, 100, 800}, {0, 0, 100, 800}},
        {"NaN and negative count as 0",
         padded(Edge::top, kNaN, -5, std::numeric_limits<double>::infinity(), 10),
         kScreen,
         {10, 0, 990, 800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockGeometry::paddedBounds(c.placement, c.screen), c.expected) << c.name;
    }
}

TEST(DockGeometryTest, FramePlacesTheBarAlongItsEdge) {
    struct Case {
        const char* name;
        Placement placement;
        double width;
        double height;
        Rect expected;
    };
    // A floating bar is placed by x and y as shares of the free room: 0.25 × (1000 - 200) = 200,
    // and 1.5 is cut to 1, giving 800 - 100 = 700. The gap of 40 and offset of 300 are there to
    // prove that they have no effect.
    Placement floating = edgePlacement(Edge::floating, 40, 0.5, 300);
    floating.x = 0.25;
    floating.y = 1.5;
    Placement paddedTop = padded(Edge::top, 20, 0, 0, 0);
    paddedTop.gap = 10;
    // The place along the edge is free length × alignment + offset, kept within the bounds: (1000
    // - 400) × 0.5 = 300, and with an offset of 1000 the 1300 is cut back to 600. The padded top
    // row gives y = 800 - 20 - 10 - 64 = 706. On a side edge, alignment 1 means the upper end.
    const Case cases[] = {
        {"bottom centred", edgePlacement(Edge::bottom), 400, 64, {300, 6, 400, 64}},
        {"offset pushed back inside", edgePlacement(Edge::bottom, 6, 0.5, 1000), 400, 64, {600, 6, 400, 64}},
        {"too wide is cut", edgePlacement(Edge::bottom), 5000, 64, {0, 6, 1000, 64}},
        {"zero width becomes 1", edgePlacement(Edge::bottom, 6, 0), 0, 64, {0, 6, 1, 64}},
        {"top keeps its gap below the padded top", paddedTop, 400, 64, {300, 706, 400, 64}},
        {"left", edgePlacement(Edge::left, 6, 1), 64, 400, {6, 400, 64, 400}},
        {"right", edgePlacement(Edge::right, 6, 0), 64, 400, {930, 0, 64, 400}},
        {"floating ignores gap and offset", floating, 200, 100, {200, 700, 200, 100}},
        {"NaN alignment and gap count as 0", edgePlacement(Edge::bottom, kNaN, kNaN), 400, 64, {0, 0, 400, 64}},
        {"alignment above 1", edgePlacement(Edge::bottom, 0, 3), 400, 64, {600, 0, 400, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockGeometry::frame(c.placement, kScreen, c.width, c.height), c.expected) << c.name;
    }
}

TEST(DockGeometryTest, SnapFollowsThePointerAndThePreferredEdge) {
    const Rect frame{20, 100, 64, 300};
    const Placement start = edgePlacement(Edge::floating, 6, 0.5, 7);
    struct Case {
        const char* name;
        Point pointer;
        std::optional<Edge> preferred;
        Edge edge;
        double alignment;
    };
    // The pointer picks the edge, but the alignment comes from the frame: 100 / (800 - 300) on the
    // left and 20 / (1000 - 64) at the bottom. At (5, 15) the preferred bottom is 10 farther than
    // the left side and still wins; at (5, 20) it is 15 farther and loses. With no other side
    // near, it is accepted at 50 but not at 60, as 1.5 × 36 = 54; the frame, 20 from the left
    // side, then decides.
    const Case cases[] = {
        {"nearest side of the pointer", {5, 30}, std::nullopt, Edge::left, 100.0 / 500},
        {"preferred edge within reach and slack", {5, 15}, Edge::bottom, Edge::bottom, 20.0 / 936},
        {"preferred edge beyond the slack", {5, 20}, Edge::bottom, Edge::left, 100.0 / 500},
        {"preferred edge alone within 1.5 × threshold", {500, 50}, Edge::bottom, Edge::bottom, 20.0 / 936},
        {"preferred edge too far", {500, 60}, Edge::bottom, Edge::left, 100.0 / 500},  // frame decides
    };
    for (const Case& c : cases) {
        const Placement result = DockGeometry::snapped(start, frame, kScreen, c.pointer, c.preferred, 36);
        EXPECT_EQ(result.edge, c.edge) << c.name;
        EXPECT_NEAR(result.alignment, c.alignment, 1e-9) << c.name;
        // Snapping clears gap and offset, so the bar lies flush with its new edge, while the
        // floating x is carried over.
        EXPECT_EQ(result.gap, 0) << c.name;
        EXPECT_EQ(result.offset, 0) << c.name;
        EXPECT_EQ(result.x, start.x) << c.name;
    }
}

TEST(DockGeometryTest, SnapFallsBackToTheFrameAndBreaksNearTiesByThePointer) {
    const Placement start = edgePlacement(Edge::top, 6, 0.3, 7);
    // Nothing near the pointer or the frame: unchanged.
    EXPECT_EQ(DockGeometry::snapped(start, {300, 300, 100, 100}, kScreen, Point{500, 400}, std::nullopt, 36), start);
    // Without a pointer, the preferred edge does not pull a frame that is 300 points away from it.
    EXPECT_EQ(DockGeometry::snapped(start, {300, 300, 100, 100}, kScreen, std::nullopt, Edge::bottom, 36), start);

    // Left 10, bottom 10.0005: a near tie.
    const Rect nearCorner{10, 10.0005, 100, 100};
    // Both pointers here are more than 36 from every side, so the frame is what comes within
    // reach. The pointer then settles the tie: it is 50 from the bottom and 100 from the left.
    EXPECT_EQ(DockGeometry::snapped(start, nearCorner, kScreen, Point{100, 50}, std::nullopt, 36).edge, Edge::bottom);
    EXPECT_EQ(DockGeometry::snapped(start, nearCorner, kScreen, Point{40, 100}, std::nullopt, 36).edge, Edge::left);
    EXPECT_EQ(DockGeometry::snapped(start, nearCorner, kScreen, std::nullopt, std::nullopt, 36).edge, Edge::left);
    // An exact tie without a pointer keeps the earlier side (left before bottom).
    EXPECT_EQ(DockGeometry::snapped(start, {10, 10, 100, 100}, kScreen, std::nullopt, std::nullopt, 36).edge,
              Edge::left);
    // A frame past the screen's side counts as distance 0.
    EXPECT_EQ(DockGeometry::snapped(start, {900, 300, 200, 64}, kScreen, std::nullopt, std::nullopt, 36).edge,
              Edge::right);
}

TEST(DockGeometryTest, SnapNeverFloatsAndKeepsPaddings) {
    Placement start = padded(Edge::bottom, 0, 0, 100, 0);
    const Placement result = DockGeometry::snapped(start, {0, 500, 64, 200}, kScreen, Point{3, 600}, std::nullopt, 36);
    EXPECT_EQ(result.edge, Edge::left);
    EXPECT_EQ(result.bottomPadding, 100);
    // Alignment measured within the padded bounds (y from 100, height 700).
    EXPECT_NEAR(result.alignment, 400.0 / 500, 1e-9);
}

TEST(DockGeometryTest, AlignedAfterResizeKeepsTheCentre) {
    const Placement bottom = edgePlacement(Edge::bottom);
    // The centre stays at 500: a width of 100 starts at 450 of 900 free points, which is 0.5
    // again. At 999 just one free point remains to divide by.
    for (double width : {100.0, 400.0, 600.0, 999.0}) {
        EXPECT_NEAR(DockGeometry::alignedAfterResize(bottom, {300, 6, 400, 64}, width, 64, kScreen).alignment, 0.5,
                    1e-12)
            << width;
    }
    // Off centre, the alignment has to change: the centre at 200 puts a bar of 200 at 100, and 100
    // / 800 = 0.125.
    EXPECT_NEAR(DockGeometry::alignedAfterResize(bottom, {0, 6, 400, 64}, 200, 64, kScreen).alignment, 0.125, 1e-12);
    const Placement left = edgePlacement(Edge::left, 6, 0.1);
    // The stored alignment of 0.1 plays no part; the old frame does. Its centre at y 400 gives
    // (400 - 100) / 600 = 0.5.
    EXPECT_NEAR(DockGeometry::alignedAfterResize(left, {6, 200, 64, 400}, 64, 200, kScreen).alignment, 0.5, 1e-12);
    // The offset is taken out; the result stays within 0…1.
    EXPECT_EQ(
        DockGeometry::alignedAfterResize(edgePlacement(Edge::bottom, 6, 0.5, 900), {300, 6, 400, 64}, 400, 64, kScreen)
            .alignment,
        0);
    const Placement keeps =
        DockGeometry::alignedAfterResize(edgePlacement(Edge::top, 9, 0.2, 3), {300, 6, 400, 64}, 400, 64, kScreen);
    EXPECT_EQ(keeps.edge, Edge::top);
    EXPECT_EQ(keeps.gap, 9);
    EXPECT_EQ(keeps.offset, 3);
}

TEST(DockGeometryTest, ResolvedDisplays) {
    const std::vector<std::string> connected = {"A", "B", "C"};
    struct Case {
        const char* name;
        std::vector<std::string> displayIDs;
        std::string missing;
        std::optional<std::string> primary;
        std::vector<std::string> expected;
    };
    // A star anywhere in the list selects the connected displays in their own order, whereas named
    // displays keep the listed order. The missing rule applies when none of the named displays is
    // connected. An empty list goes to the primary display even under "hide".
    const Case cases[] = {
        {"all", {"*"}, "hide", "A", connected},
        {"star among others", {"B", "*"}, "hide", "A", connected},
        {"listed order", {"C", "A"}, "hide", "A", {"C", "A"}},
        {"unconnected dropped", {"Z", "B"}, "hide", "A", {"B"}},
        {"missing goes to primary", {"Z"}, "primary", "B", {"B"}},
        {"missing hides", {"Z"}, "hide", "B", {}},
        {"missing to primary without one", {"Z"}, "primary", std::nullopt, {}},
        {"primary is case-sensitive", {"Z"}, "Primary", "B", {}},
        {"empty means primary", {}, "hide", "C", {"C"}},
        {"empty without primary", {}, "hide", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        DockConfig dock;
        dock.displayIDs = c.displayIDs;
        dock.missingDisplay = c.missing;
        EXPECT_EQ(DockGeometry::resolvedDisplays(dock, connected, c.primary), c.expected) << c.name;
    }
}

TEST(DockGeometryTest, Reorder) {
    const std::vector<DockItem> items = {itemWithId(1), itemWithId(2), itemWithId(3)};
    const Uuid one = items[0].id, two = items[1].id, three = items[2].id;
    const Uuid unknown = SequentialUuidGenerator(99).next();
    using Order = std::vector<std::uint64_t>;
    // The first id is moved in front of the second. No target, or an unknown one, means the end of
    // the list; an unknown item to move leaves the order as it was.
    EXPECT_EQ(order(DockGeometry::reorder(items, one, three)), (Order{2, 1, 3}));
    EXPECT_EQ(order(DockGeometry::reorder(items, three, one)), (Order{3, 1, 2}));
    EXPECT_EQ(order(DockGeometry::reorder(items, one, std::nullopt)), (Order{2, 3, 1}));
    EXPECT_EQ(order(DockGeometry::reorder(items, two, two)), (Order{1, 2, 3}));
    EXPECT_EQ(order(DockGeometry::reorder(items, unknown, one)), (Order{1, 2, 3}));
    EXPECT_EQ(order(DockGeometry::reorder(items, one, unknown)), (Order{2, 3, 1}));
}
