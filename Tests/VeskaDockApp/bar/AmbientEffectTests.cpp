/*
 * Checks the bar's background animation as plain data: a name gives a kind, and a kind, a size and
 * a time in seconds give one frame of beams or dots. Nothing is drawn and no clock runs, so each
 * expected coordinate can be worked out by hand from the time passed in. Sizes such as 700 by 60
 * are picked to give round positions.
 */
#include "VeskaDock/bar/AmbientEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace veskadock {
namespace {

using namespace AmbientEffect;

TEST(AmbientEffectTest, KindsByName) {
    struct Case {
        std::string name;
        Kind kind;
    };
    // Names match by exact case, so "Rays" falls back to dots just as the empty name does.
    for (const Case& c : std::vector<Case>{{"rays", Kind::rays},
                                           {"fireworks", Kind::sparks},
                                           {"stars", Kind::sparks},
                                           {"bubbles", Kind::dots},
                                           {"", Kind::dots},
                                           {"Rays", Kind::dots}})
        EXPECT_EQ(kind(c.name), c.kind) << c.name;
}

TEST(AmbientEffectTest, FramesByKind) {
    const ViewSize size{700, 70};
    struct Case {
        const char* name;
        Kind kind;
        double t;
        std::size_t beams, dots;
        Colour colour;
    };
    for (const Case& c : std::vector<Case>{{"rays", Kind::rays, 10, 7, 0, Colour::accent},
                                           {"sparks", Kind::sparks, 10, 0, 48, Colour::accent},
                                           {"dots", Kind::dots, 10, 0, 24, Colour::primary}}) {
        SCOPED_TRACE(c.name);
        const Frame f = frame(c.kind, size, c.t);
        EXPECT_EQ(f.beams.size(), c.beams);
        EXPECT_EQ(f.dots.size(), c.dots);
        EXPECT_EQ(f.colour, c.colour);
    }
}

TEST(AmbientEffectTest, RaysSwayOutOfPhase) {
    const Frame f = frame(Kind::rays, {200, 60}, 0);
    // At time 0 beam 0 has sine 0, so its middle is 200 * 0.5 = 100; beam 1 runs 0.7 radians
    // ahead, which keeps the beams from moving as one.
    EXPECT_EQ(f.beamOpacity, 0.08);
    EXPECT_EQ(f.beams[0], (Beam{100 - 30, 0, 100 + 16, 60, 22}));
    const double x1 = 200 * (std::sin(0.7) * 0.5 + 0.5);
    EXPECT_DOUBLE_EQ(f.beams[1].x1, x1 - 30);
}

TEST(AmbientEffectTest, SparksGrowAndFadeOverThreeSeconds) {
    const ViewSize size{700, 60};
    const Frame start = frame(Kind::sparks, size, 0);
    // Burst 0 at phase 0: every spark at the centre, fully bright.
    for (int j = 0; j < 8; ++j) {
        EXPECT_DOUBLE_EQ(start.dots[j].bounds.x, 100);
        EXPECT_DOUBLE_EQ(start.dots[j].bounds.y, 30);
        EXPECT_DOUBLE_EQ(start.dots[j].opacity, 0.4);
    }
    // Half of the 3 s cycle halves the opacity from 0.4 to 0.2. Eight sparks a burst lie 45
    // degrees apart, so spark 2 points along y, which grows downward.
    const Frame later = frame(Kind::sparks, size, 1.5);
    EXPECT_DOUBLE_EQ(later.dots[0].bounds.x, 100 + 22.5) << "half way: radius 22.5 to the right";
    EXPECT_DOUBLE_EQ(later.dots[0].opacity, 0.2);
    EXPECT_DOUBLE_EQ(later.dots[2].bounds.y, 30 + 22.5) << "90 degrees: downward";
    const Frame again = frame(Kind::sparks, size, 3);
    EXPECT_NEAR(again.dots[0].bounds.x, 100, 1e-9) << "a 3 s cycle";
}

TEST(AmbientEffectTest, DotsRiseAndWrapWithoutDividingByZero) {
    const Frame f = frame(Kind::dots, {400, 60}, 0);
    EXPECT_EQ(f.dots[0].bounds, (ViewRect{0, 60, 2, 2}));
    EXPECT_DOUBLE_EQ(f.dots[1].bounds.x, 41 + 7 * std::sin(1.0));
    EXPECT_DOUBLE_EQ(f.dots[1].bounds.y, 60 - 19);
    const Frame risen = frame(Kind::dots, {400, 60}, 1);
    EXPECT_DOUBLE_EQ(risen.dots[0].bounds.y, 60 - 14);
    // An empty view would make a wrap by width or height yield NaN, which isfinite catches.
    for (const Dot& d : frame(Kind::dots, {0, 0}, 5).dots) {
        EXPECT_TRUE(std::isfinite(d.bounds.x) && std::isfinite(d.bounds.y));
        EXPECT_DOUBLE_EQ(d.opacity, 0.2);
    }
}

TEST(AmbientEffectTest, AFrameDependsOnlyOnKindSizeAndTime) {
    // Both names give sparks, and equal dots show that no random state enters a frame.
    const Frame a = frame(kind("stars"), {300, 50}, 1234.5);
    const Frame b = frame(kind("fireworks"), {300, 50}, 1234.5);
    EXPECT_EQ(a.dots, b.dots);
    EXPECT_EQ(frame(Kind::rays, {300, 50}, 9).beams, frame(Kind::rays, {300, 50}, 9).beams);
}

}  // namespace
}  // namespace veskadock
