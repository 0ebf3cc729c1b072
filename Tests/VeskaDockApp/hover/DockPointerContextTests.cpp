/*
 * Checks which pointer positions count as being over the Dock, and what offset along the strip
 * they yield. The tests set a context's strip, plate and bounds, then ask it about a point
 * together with a magnified pose. Magnified icons reach out past the plate, so the expected item
 * rectangles are computed from the same pose that is handed to the context. A point that doesn't
 * count gives an empty optional; one that does gives the pose's offset plus the distance from the
 * strip's middle.
 */
#include "VeskaDock/hover/DockPointerContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace veskadock {
namespace {

using zavorovu::Edge;
using zavorovu::MagnifiedStrip;
using zavorovu::Point;
using zavorovu::Rect;

constexpr double icon = 48;

// Three 48 pt icons magnified to twice their size under a pointer at the middle icon.
MagnifiedStrip magnified() {
    return zavorovu::PreparedDockMagnification({48, 48, 48}, {true, true, true}, 6, icon, 2,
                                               std::numeric_limits<double>::infinity())
        .layout(0.0);
}

// Where an item of the pose stands for a horizontal bottom Dock whose strip is `s`.
Rect itemRect(const Rect& s, const MagnifiedStrip& pose, std::size_t i, bool top = false) {
    const auto& item = pose.items[i];
    // An item grows away from the screen edge: up from the strip's low side for a bottom Dock,
    // down from its high side for a top one. Its size across the strip is the icon size times its
    // scale, while its length along the strip comes from the pose.
    const double e = icon * item.scale;
    return {s.midX() + item.center - item.length / 2, top ? s.maxY() - e : s.minY(), item.length, e};
}

TEST(DockPointerContext, ThePointerCountsOnThePlateTheItemsTheirGapsAndTheEdgeGutter) {
    const MagnifiedStrip pose = magnified();
    // The cases outside the plate depend on this. At a scale above 1.5 the middle icon is over 72
    // pt tall, so on a bottom strip starting at y = 6 it passes 78, while the plate ends at 60.
    // Without that reach, the plate alone could accept the points meant for the icons.
    ASSERT_GT(pose.items[1].scale, 1.5);
    const Rect screen{0, 0, 1000, 800};
    struct Case {
        const char* name;
        Edge edge;
        Rect strip, plate;
        bool vertical;
        Point point;
        bool withScreen;
        bool counts;
    };
    const Rect bottomStrip{400, 6, 200, 48};
    const Rect bottomPlate{380, 4, 240, 56};
    const Rect middle = itemRect(bottomStrip, pose, 1);
    const Rect first = itemRect(bottomStrip, pose, 0);
    const Rect last = itemRect(bottomStrip, pose, 2);
    const Rect topStrip{400, 746, 200, 48};
    const Rect topPlate{380, 740, 240, 56};
    const Rect topMiddle = itemRect(topStrip, pose, 1, true);
    const Rect sideStrip{946, 300, 48, 200};
    const Rect sidePlate{940, 280, 56, 240};
    // A vertical strip runs downwards while y grows upwards, so the item's center is subtracted.
    // The expected offset below flips its sign in the same way.
    const double sideMiddleY = sideStrip.midY() - pose.items[1].center;
    const Case cases[] = {
        {"on the plate", Edge::bottom, bottomStrip, bottomPlate, false, {450, 20}, false, true},
        {"on the magnified icon above the plate",
         Edge::bottom,
         bottomStrip,
         bottomPlate,
         false,
         {middle.midX(), middle.maxY() - 2},
         false,
         true},
        {"in the gap between two magnified icons",
         Edge::bottom,
         bottomStrip,
         bottomPlate,
         false,
         {(first.maxX() + middle.minX()) / 2, first.maxY() - 2},
         false,
         true},
        {"beyond the last icon", Edge::bottom, bottomStrip, bottomPlate, false, {last.maxX() + 2, 70}, true, false},
        {"above every icon",
         Edge::bottom,
         bottomStrip,
         bottomPlate,
         false,
         {middle.midX(), middle.maxY() + 1},
         true,
         false},
        {"in the gutter below the plate", Edge::bottom, bottomStrip, bottomPlate, false, {450, 2}, true, true},
        {"the gutter without a screen", Edge::bottom, bottomStrip, bottomPlate, false, {450, 2}, false, false},
        {"a top Dock's icon hangs down",
         Edge::top,
         topStrip,
         topPlate,
         false,
         {topMiddle.midX(), topMiddle.minY() + 2},
         false,
         true},
        {"below a top Dock's icons",
         Edge::top,
         topStrip,
         topPlate,
         false,
         {topMiddle.midX(), topMiddle.minY() - 2},
         false,
         false},
        {"a trailing Dock's icon reaches left",
         Edge::right,
         sideStrip,
         sidePlate,
         true,
         {sideStrip.maxX() - icon * pose.items[1].scale + 2, sideMiddleY},
         false,
         true},
        {"left of a trailing Dock's icons",
         Edge::right,
         sideStrip,
         sidePlate,
         true,
         {sideStrip.maxX() - icon * pose.items[1].scale - 2, sideMiddleY},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockPointerContext context;
        context.strip = c.strip;
        context.plate = c.plate;
        context.bounds = {0, 0, 1000, 800};
        // The screen is passed only in some cases because the gutter depends on it: the point at y
        // = 2 lies under the plate's lower side at 4 and counts only when the screen is known.
        const auto offset = context.position(c.point, c.vertical, c.edge, 62, pose, icon,
                                             c.withScreen ? std::optional(screen) : std::nullopt);
        ASSERT_EQ(offset.has_value(), c.counts);
        // A refused point has no offset, and reading an empty optional would be undefined.
        if (!offset) continue;
        const double along = c.vertical ? c.strip.midY() - c.point.y : c.point.x - c.strip.midX();
        // For the point at x = 450 the strip's middle is 500, so the expected offset is the pose's
        // own offset minus 50.
        EXPECT_DOUBLE_EQ(*offset, pose.offset + along);
    }
}

TEST(DockPointerContext, NothingCountsWithoutItemsOrAnAnchor) {
    DockPointerContext context;
    context.plate = Rect{0, 0, 500, 60};
    context.bounds = {0, 0, 500, 100};
    EXPECT_FALSE(context.position({10, 10}, false, Edge::bottom, 62, magnified(), icon, std::nullopt))
        << "no strip anchors the pointer";
    // The point already lay on the plate; adding the strip leaves the pose as the one thing still
    // lacking in the next check.
    context.strip = Rect{0, 0, 500, 48};
    EXPECT_FALSE(context.position({10, 10}, false, Edge::bottom, 62, MagnifiedStrip{}, icon, std::nullopt))
        << "an empty pose, even on the plate";
    // The same point counts once strip and items are both there, which shows that the refusals
    // above came from what was lacking and not from the place.
    EXPECT_TRUE(context.position({10, 10}, false, Edge::bottom, 62, magnified(), icon, std::nullopt));
}

// Without a plate view the band of the bounds that faces the edge stands for it.
TEST(DockPointerContext, WithoutAPlateABandOfTheBoundsOnTheEdgeSideCounts) {
    DockPointerContext context;
    context.strip = Rect{0, 0, 500, 48};
    // The bounds are 200 tall, far more than a Dock's band, so y = 30 and y = 150 fall on
    // different sides of it.
    context.bounds = {0, 0, 500, 200};
    // Far beyond the items along the strip, so only the band can take the point.
    EXPECT_TRUE(context.position({490, 30}, false, Edge::bottom, 62, magnified(), icon, std::nullopt));
    EXPECT_FALSE(context.position({490, 150}, false, Edge::bottom, 62, magnified(), icon, std::nullopt));
    // The point refused for a bottom Dock counts here, as the band moves to the high side of the
    // bounds with the edge.
    EXPECT_TRUE(context.position({490, 150}, false, Edge::top, 62, magnified(), icon, std::nullopt));
}

}  // namespace
}  // namespace veskadock
