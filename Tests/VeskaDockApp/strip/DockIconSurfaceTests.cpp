/*
 * Checks where the running dot lies relative to an icon: how far it is moved out for a given icon
 * size and padding, in which direction for each screen edge, and at which position within the
 * item's frame. The strip's own pose must give the same distance, so the two ways of drawing a dot
 * agree.
 */
#include "VeskaDock/strip/DockIconSurface.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VeskaDock/strip/StripPose.h"

namespace veskadock {
namespace {

zavorovu::DockStyle style(double iconSize, double padding) {
    zavorovu::DockStyle s;
    s.iconSize = iconSize;
    s.padding = padding;
    return s;
}

TEST(DockIconSurface, TheDotsDistanceFromTheIcon) {
    struct Case {
        double iconSize, padding, distance;
    };
    for (const Case& c : std::vector<Case>{{48, 8, 3.85}, {10, 0, -0.5}, {200, 0, -7.75}}) {
        SCOPED_TRACE(c.iconSize);
        const auto s = style(c.iconSize, c.padding);
        // A positive distance points towards the screen edge, so the sign turns for top and
        // leading, where that edge lies at smaller coordinates.
        EXPECT_NEAR(DockIconSurface::offset(s, ViewEdge::bottom).y, c.distance, 1e-9);
        EXPECT_NEAR(DockIconSurface::offset(s, ViewEdge::top).y, -c.distance, 1e-9);
        EXPECT_NEAR(DockIconSurface::offset(s, ViewEdge::leading).x, -c.distance, 1e-9);
        EXPECT_NEAR(DockIconSurface::offset(s, ViewEdge::trailing).x, c.distance, 1e-9);
        EXPECT_NEAR(StripPose::geometry(false, ViewEdge::bottom, s).indicatorOffset, c.distance, 1e-9)
            << "the strip's own dots sit at the same distance";
    }
    const auto nan = style(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_DOUBLE_EQ(DockIconSurface::offset(nan, ViewEdge::bottom).y, -0.5) << "not a number: the lower bound";
}

TEST(DockIconSurface, TheDotSitsAgainstTheScreenEdge) {
    const auto s = style(48, 8);
    EXPECT_EQ(DockIconSurface::dot(s, 48, std::nullopt, ViewEdge::bottom, false), std::nullopt);
    const auto bottom = *DockIconSurface::dot(s, 60, std::nullopt, ViewEdge::bottom, true);
    // The dot is centred along the edge: 28 = (60 − 4) / 2 here and 18 = (40 − 4) / 2 for the
    // leading case, both with a dot 4 long.
    EXPECT_DOUBLE_EQ(bottom.x, 28);
    EXPECT_NEAR(bottom.bottom(), 48 + 3.85, 1e-9) << "3.85 points below the frame";
    const auto leading = *DockIconSurface::dot(s, 48, 40.0, ViewEdge::leading, true);
    EXPECT_NEAR(leading.x, -3.85, 1e-9) << "a left Dock: against the leading side, moved left";
    EXPECT_DOUBLE_EQ(leading.y, 18);
    EXPECT_EQ(DockIconSurface::frame(s, 30, std::nullopt), (ViewSize{30, 48}));
}

}  // namespace
}  // namespace veskadock
