#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockReveal.h"

using namespace zavorovu;

namespace {
const Rect kScreen{0, 0, 1000, 800};
const Rect kBottomDock{300, 6, 400, 64};
const Rect kLeftDock{6, 200, 64, 400};
}  // namespace

TEST(DockRevealTest, ZoneByModeAreaAndEdge) {
    struct Case {
        const char* name;
        Point pointer;
        Rect resting;
        Edge edge;
        const char* area;
        const char* mode;
        double minimum;
        bool inside;
    };
    const Case cases[] = {
        {"edge: 2 above the bottom", {500, 2}, kBottomDock, Edge::bottom, "wide", "edge", 0, true},
        {"edge: 3 above the bottom", {500, 3}, kBottomDock, Edge::bottom, "wide", "edge", 0, false},
        {"edge: at the Dock's end", {700, 0}, kBottomDock, Edge::bottom, "standard", "edge", 0, true},
        {"edge: beyond the Dock's end", {701, 0}, kBottomDock, Edge::bottom, "standard", "edge", 0, false},
        {"edge: top strip is 1 deep", {500, 799}, kBottomDock, Edge::top, "standard", "edge", 0, true},
        {"edge: top strip not 2", {500, 798}, kBottomDock, Edge::top, "standard", "edge", 0, false},
        {"edge: minimum depth widens", {500, 5}, kBottomDock, Edge::bottom, "standard", "edge", 5, true},
        {"edge: minimum depth 5, 6 up", {500, 6}, kBottomDock, Edge::bottom, "standard", "edge", 5, false},
        {"near wide: 12 deep", {500, 12}, kBottomDock, Edge::bottom, "wide", "near", 0, true},
        {"near wide: 80 beyond the start", {220, 0}, kBottomDock, Edge::bottom, "wide", "near", 0, true},
        {"near wide: 80 beyond the end", {780, 12}, kBottomDock, Edge::bottom, "wide", "near", 0, true},
        {"near wide: 81 beyond", {781, 0}, kBottomDock, Edge::bottom, "wide", "near", 0, false},
        {"near wide: 13 deep", {500, 13}, kBottomDock, Edge::bottom, "wide", "near", 0, false},
        {"near narrow: 2 deep", {500, 3}, kBottomDock, Edge::bottom, "narrow", "near", 0, false},
        {"near standard: 6 deep, 24 wide", {724, 6}, kBottomDock, Edge::bottom, "standard", "near", 0, true},
        {"unknown mode is near", {724, 6}, kBottomDock, Edge::bottom, "other", "nearby", 0, true},
        {"left edge", {2, 400}, kLeftDock, Edge::left, "standard", "edge", 0, true},
        {"left edge, above the Dock", {2, 601}, kLeftDock, Edge::left, "standard", "edge", 0, false},
        {"right edge", {998, 400}, kLeftDock, Edge::right, "standard", "edge", 0, true},
        {"right edge, too far in", {997, 400}, kLeftDock, Edge::right, "standard", "edge", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockReveal::contains(c.pointer, c.resting, kScreen, c.edge, c.area, 12, c.mode, c.minimum), c.inside)
            << c.name;
    }
}

TEST(DockRevealTest, FloatingDockRevealsAroundItsRestingFrame) {
    const Rect resting{400, 300, 200, 60};
    for (const char* mode : {"edge", "near"}) {
        EXPECT_TRUE(DockReveal::contains({388, 290}, resting, kScreen, Edge::floating, "narrow", 12, mode, 50));
        EXPECT_TRUE(DockReveal::contains({612, 372}, resting, kScreen, Edge::floating, "narrow", 12, mode, 0));
        EXPECT_FALSE(DockReveal::contains({387, 300}, resting, kScreen, Edge::floating, "wide", 12, mode, 50));
        EXPECT_FALSE(DockReveal::contains({500, 0}, resting, kScreen, Edge::floating, "wide", 12, mode, 0));
    }
}

TEST(DockRevealTest, EdgeGutter) {
    const Rect surface{300, 6, 400, 64};
    EXPECT_TRUE(DockReveal::containsEdgeGutter({500, 3}, surface, kScreen, Edge::bottom));
    EXPECT_TRUE(DockReveal::containsEdgeGutter({300, 6}, surface, kScreen, Edge::bottom));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({500, 7}, surface, kScreen, Edge::bottom));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({299, 3}, surface, kScreen, Edge::bottom));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({500, -1}, surface, kScreen, Edge::bottom));  // off the screen
    const Rect top{300, 730, 400, 64};
    EXPECT_TRUE(DockReveal::containsEdgeGutter({500, 797}, top, kScreen, Edge::top));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({500, 790}, top, kScreen, Edge::top));
    const Rect left{6, 200, 64, 400};
    EXPECT_TRUE(DockReveal::containsEdgeGutter({3, 300}, left, kScreen, Edge::left));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({3, 199}, left, kScreen, Edge::left));
    const Rect right{930, 200, 64, 400};
    EXPECT_TRUE(DockReveal::containsEdgeGutter({996, 300}, right, kScreen, Edge::right));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({1001, 300}, right, kScreen, Edge::right));
    EXPECT_FALSE(DockReveal::containsEdgeGutter({500, 3}, surface, kScreen, Edge::floating));
}

// The zone's rectangle holds exactly the points of the screen that reveal: a window
// watching it hears every arrival the pass counts.
TEST(DockRevealTest, TheZoneRectangleHoldsExactlyTheRevealingPoints) {
    struct Case {
        Rect resting;
        Edge edge;
        double floating;
    };
    const Case cases[] = {{kBottomDock, Edge::bottom, 0},
                          {{300, 730, 400, 64}, Edge::top, 0},
                          {kLeftDock, Edge::left, 0},
                          {{930, 200, 64, 400}, Edge::right, 0},
                          {{300, 300, 400, 64}, Edge::floating, 30}};
    for (const Case& c : cases)
        for (const char* mode : {"edge", "near"})
            for (const char* area : {"narrow", "standard", "wide"})
                for (const double minimum : {0.0, 3.0, 20.0}) {
                    const Rect zone = DockReveal::zone(c.resting, kScreen, c.edge, area, c.floating, mode, minimum);
                    // Around each side of the zone, on and off it.
                    const double xs[] = {zone.minX() - 1, zone.minX(), zone.minX() + 1, zone.midX(),
                                         zone.maxX() - 1, zone.maxX(), zone.maxX() + 1};
                    const double ys[] = {zone.minY() - 1, zone.minY(), zone.minY() + 1, zone.midY(),
                                         zone.maxY() - 1, zone.maxY(), zone.maxY() + 1};
                    for (const double x : xs)
                        for (const double y : ys) {
                            if (x < kScreen.minX() || x > kScreen.maxX() || y < kScreen.minY() || y > kScreen.maxY())
                                continue;
                            const bool inZone =
                                x >= zone.minX() && x <= zone.maxX() && y >= zone.minY() && y <= zone.maxY();
                            ASSERT_EQ(inZone, DockReveal::contains({x, y}, c.resting, kScreen, c.edge, area,
                                                                   c.floating, mode, minimum))
                                << static_cast<int>(c.edge) << " " << mode << " " << area << " " << minimum << " at "
                                << x << "," << y;
                        }
                }
}
