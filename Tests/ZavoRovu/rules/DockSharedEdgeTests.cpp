#include <gtest/gtest.h>

#include <limits>

#include "ZavoRovu/rules/DockSharedEdge.h"

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;
namespace DockSharedEdge = zavorovu::DockSharedEdge;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const Rect screen{0, 0, 200, 100};

TEST(DockSharedEdge, CrossingNeedsATouchingNeighbourAtThePosition) {
    struct Case {
        const char* name;
        Point from;
        Point to;
        Edge edge;
        Rect neighbor;
        bool crossed;
    };
    const Rect below{0, -80, 100, 80};
    const Case cases[] = {
        {"straight down at 50", {50, 5}, {50, -5}, Edge::bottom, below, true},
        {"span end excluded", {100, 5}, {100, -5}, Edge::bottom, below, false},
        {"span start included", {0, 5}, {0, -5}, Edge::bottom, below, true},
        {"diagonal lands at 95", {90, 5}, {100, -5}, Edge::bottom, below, true},
        {"diagonal lands at 105", {100, 5}, {110, -5}, Edge::bottom, below, false},
        {"neighbour top at -1 does not touch", {50, 5}, {50, -5}, Edge::bottom, {0, -81, 100, 80}, false},
        {"move along the line", {10, 0}, {90, 0}, Edge::bottom, below, false},
        {"stops before the line", {50, 5}, {50, 1}, Edge::bottom, below, false},
        {"ends on the line", {50, 5}, {50, 0}, Edge::bottom, below, true},
        {"upward through the bottom line", {50, -5}, {50, 5}, Edge::bottom, below, true},
        {"neighbour equal to the screen", {50, 5}, {50, -5}, Edge::bottom, screen, false},
        {"empty neighbour", {50, 5}, {50, -5}, Edge::bottom, {0, -80, 0, 80}, false},
        {"top", {150, 95}, {150, 105}, Edge::top, {100, 100, 100, 50}, true},
        {"top outside span", {50, 95}, {50, 105}, Edge::top, {100, 100, 100, 50}, false},
        {"left", {3, 40}, {-3, 46}, Edge::left, {-50, 0, 50, 50}, true},
        {"left span end", {3, 47}, {-3, 53}, Edge::left, {-50, 0, 50, 50}, false},
        {"right", {195, 10}, {205, 10}, Edge::right, {200, 0, 30, 30}, true},
        {"right along the line", {200, 10}, {200, 20}, Edge::right, {200, 0, 30, 30}, false},
        {"floating never", {50, 5}, {50, -5}, Edge::floating, below, false},
        {"not a number", {nan, 5}, {50, -5}, Edge::bottom, below, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockSharedEdge::crossed(c.from, c.to, screen, c.edge, c.neighbor), c.crossed) << c.name;
    }
}

TEST(DockSharedEdge, ContainsLooksOnlyAlongTheEdge) {
    const std::vector<Rect> neighbors{{-50, 0, 50, 50}, {0, -80, 100, 80}, {200, 60, 40, 40}};
    struct Case {
        Point point;
        Edge edge;
        bool contained;
    };
    const Case cases[] = {
        {{50, 3}, Edge::bottom, true},   {{50, 90}, Edge::bottom, true},  // distance from the edge is not examined
        {{100, 3}, Edge::bottom, false}, {{150, 3}, Edge::bottom, false},  {{2, 49.9}, Edge::left, true},
        {{2, 50}, Edge::left, false},    {{198, 60}, Edge::right, true},   {{198, 59}, Edge::right, false},
        {{50, 98}, Edge::top, false},    {{50, 3}, Edge::floating, false}, {{nan, 3}, Edge::bottom, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockSharedEdge::contains(c.point, screen, c.edge, neighbors), c.contained)
            << c.point.x << "," << c.point.y << " edge " << static_cast<int>(c.edge);
    }
    EXPECT_FALSE(DockSharedEdge::contains({50, 3}, screen, Edge::bottom, {}));
    EXPECT_EQ(DockSharedEdge::revealDistance, 2);
}

}  // namespace
