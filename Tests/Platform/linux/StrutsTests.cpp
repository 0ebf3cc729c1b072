#include <gtest/gtest.h>

#include "Platform/linux/Struts.h"

namespace platform::x11 {
namespace {

using zavorovu::Edge;
using zavorovu::Rect;

// A 1920 × 1080 primary display at the root's origin and a 1280 × 800 one on its right,
// aligned at the top: the root is 3200 × 1080.
const RootSpace root{3200, 1080, {0, 0}};

TEST(StrutsTests, EachStripReservesFromTheRootEdgeToTheUsableEdgeAlongItsDisplay) {
    struct Case {
        const char* name;
        std::vector<ReservedStrip> strips;
        StrutPartial expected;
    };
    const Rect primary{0, 0, 1920, 1080};
    const Rect second{1920, 0, 1280, 800};
    const std::vector<Case> cases{
        {"nothing", {}, {}},
        {"bottom of the primary display",
         {{1, Edge::bottom, primary, {0, 0, 1920, 1000}}},
         {0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 1919}},
        // The second display ends 280 pixels above the root's bottom edge.
        {"bottom of the shorter display",
         {{1, Edge::bottom, second, {1920, 0, 1280, 720}}},
         {0, 0, 0, 360, 0, 0, 0, 0, 0, 0, 1920, 3199}},
        {"top", {{1, Edge::top, primary, {0, 70, 1920, 1010}}}, {0, 0, 70, 0, 0, 0, 0, 0, 0, 1919, 0, 0}},
        {"left", {{1, Edge::left, primary, {68, 0, 1852, 1080}}}, {68, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}},
        {"right of the second display",
         {{1, Edge::right, second, {1920, 0, 1212, 800}}},
         {0, 68, 0, 0, 0, 0, 0, 799, 0, 0, 0, 0}},
        {"the deeper of two on one edge",
         {{1, Edge::bottom, primary, {0, 0, 1920, 1000}}, {1, Edge::bottom, primary, {0, 0, 1920, 950}}},
         {0, 0, 0, 130, 0, 0, 0, 0, 0, 0, 0, 1919}},
        {"floating takes nothing", {{1, Edge::floating, primary, {0, 0, 100, 100}}}, {}},
        {"a usable area past the edge takes nothing", {{1, Edge::bottom, primary, primary}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(strutFor(c.strips, root), c.expected) << c.name;
}

TEST(StrutsTests, WindowServerSpaceIsShiftedToRootCoordinates) {
    // The primary display lies 1280 pixels into the root, right of a display at its origin.
    const RootSpace shifted{3200, 1080, {1280, 0}};
    const Rect primary{0, 0, 1920, 1080};
    EXPECT_EQ(strutFor({{1, Edge::bottom, primary, {0, 0, 1920, 1000}}}, shifted),
              (StrutPartial{0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 1280, 3199}));
}

// A strut counts from the root's edge: one on the edge between the two displays would
// reserve the whole neighbour, so that strip gets none. Outer edges keep theirs.
TEST(StrutsTests, AStripOnAnEdgeBetweenTwoDisplaysGetsNoStrut) {
    const Rect primary{0, 0, 1920, 1080};
    const Rect second{1920, 0, 1280, 800};
    RootSpace both = root;
    both.displays = {primary, second};
    struct Case {
        const char* name;
        ReservedStrip strip;
        StrutPartial expected;
    };
    const std::vector<Case> cases{
        {"right of the primary display, toward the second", {1, Edge::right, primary, {0, 0, 1852, 1080}}, {}},
        {"left of the second display, toward the primary", {1, Edge::left, second, {1988, 0, 1212, 800}}, {}},
        {"right of the second display",
         {1, Edge::right, second, {1920, 0, 1212, 800}},
         {0, 68, 0, 0, 0, 0, 0, 799, 0, 0, 0, 0}},
        {"left of the primary display",
         {1, Edge::left, primary, {68, 0, 1852, 1080}},
         {68, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}},
        // Nothing lies below the shorter display: the strip reaches the root's edge over
        // an empty part of the root.
        {"bottom of the shorter display",
         {1, Edge::bottom, second, {1920, 0, 1280, 720}},
         {0, 0, 0, 360, 0, 0, 0, 0, 0, 0, 1920, 3199}},
    };
    for (const Case& c : cases) EXPECT_EQ(strutFor({c.strip}, both), c.expected) << c.name;
}

TEST(StrutsTests, TheOldFormReservesAlongTheWholeEdgeAndOtherLengthsAreIgnored) {
    EXPECT_EQ(strutFromValues({0, 0, 0, 40}, root), (StrutPartial{0, 0, 0, 40, 0, 1079, 0, 1079, 0, 3199, 0, 3199}));
    const std::vector<std::uint32_t> partial{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(strutFromValues(partial, root), (StrutPartial{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(strutFromValues({1, 2, 3}, root));
}

TEST(StrutsTests, AStrutNarrowsOnlyTheDisplaysItReaches) {
    const Rect primary{0, 0, 1920, 1080};
    const Rect second{1920, 0, 1280, 800};
    const StrutPartial primaryBottom{0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 1919};
    EXPECT_EQ(available(primary, {primaryBottom}, root), (Rect{0, 0, 1920, 1000}));
    EXPECT_EQ(available(second, {primaryBottom}, root), second);
    // The second display's own bottom strut comes from the root's bottom edge.
    const StrutPartial secondBottom{0, 0, 0, 360, 0, 0, 0, 0, 0, 0, 1920, 3199};
    EXPECT_EQ(available(second, {secondBottom}, root), (Rect{1920, 0, 1280, 720}));
    EXPECT_EQ(available(primary, {secondBottom}, root), primary);
    // A left strut on the primary display; the second's top strut; both together.
    const StrutPartial left{68, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0};
    const StrutPartial top{0, 0, 30, 0, 0, 0, 0, 0, 1920, 3199, 0, 0};
    EXPECT_EQ(available(primary, {left, top, primaryBottom}, root), (Rect{68, 0, 1852, 1000}));
    EXPECT_EQ(available(second, {left, top, primaryBottom}, root), (Rect{1920, 30, 1280, 770}));
}

}  // namespace
}  // namespace platform::x11
