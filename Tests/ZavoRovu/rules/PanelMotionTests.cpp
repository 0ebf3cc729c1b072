#include <gtest/gtest.h>

#include <limits>

#include "ZavoRovu/rules/PanelMotion.h"

using zavorovu::PanelMotion;
using zavorovu::PanelPose;
using zavorovu::Rect;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double tolerance = 1e-3;

const PanelPose from{Rect{0, -10, 400, 60}, 0};
const PanelPose to{Rect{100, 20, 600, 80}, 1};

void expectPose(const PanelPose& actual, const PanelPose& expected) {
    EXPECT_NEAR(actual.frame.x, expected.frame.x, tolerance);
    EXPECT_NEAR(actual.frame.y, expected.frame.y, tolerance);
    EXPECT_NEAR(actual.frame.w, expected.frame.w, tolerance);
    EXPECT_NEAR(actual.frame.h, expected.frame.h, tolerance);
    EXPECT_NEAR(actual.opacity, expected.opacity, tolerance);
}

PanelPose fraction(double e) {
    auto lerp = [e](double a, double b) { return a + (b - a) * e; };
    return {Rect{lerp(from.frame.x, to.frame.x), lerp(from.frame.y, to.frame.y), lerp(from.frame.w, to.frame.w),
                 lerp(from.frame.h, to.frame.h)},
            lerp(from.opacity, to.opacity)};
}

TEST(PanelMotion, CurvesAtKnownPoints) {
    struct Case {
        PanelMotion::Curve curve;
        double p;
        double eased;
    };
    const Case cases[] = {
        {PanelMotion::Curve::smoothStep, 0, 0},          {PanelMotion::Curve::smoothStep, 0.25, 0.15625},
        {PanelMotion::Curve::smoothStep, 0.5, 0.5},      {PanelMotion::Curve::smoothStep, 1, 1},
        {PanelMotion::Curve::placement, 0, 0},           {PanelMotion::Curve::placement, 0.1, 0.0256915},
        {PanelMotion::Curve::placement, 0.5, 0.7734375}, {PanelMotion::Curve::placement, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PanelMotion::eased(c.curve, c.p), c.eased, 1e-6) << c.p;
    }
}

TEST(PanelMotion, PoseFollowsProgress) {
    struct Case {
        PanelMotion::Curve curve;
        double now;
        double eased;
    };
    // Started at 10 s, lasting 0.4 s.
    const Case cases[] = {
        {PanelMotion::Curve::smoothStep, 9, 0},      {PanelMotion::Curve::smoothStep, 10, 0},
        {PanelMotion::Curve::smoothStep, 10.2, 0.5}, {PanelMotion::Curve::placement, 10.2, 0.7734375},
        {PanelMotion::Curve::smoothStep, 10.4, 1},   {PanelMotion::Curve::placement, 99, 1},
        {PanelMotion::Curve::smoothStep, nan, 0},    {PanelMotion::Curve::placement, -inf, 0},
        {PanelMotion::Curve::placement, inf, 1},
    };
    for (const Case& c : cases) {
        const PanelMotion motion(from, to, 10, 0.4, c.curve);
        expectPose(motion.pose(c.now), fraction(c.eased));
    }
    EXPECT_EQ(PanelMotion(from, to, 10, 0.4, PanelMotion::Curve::placement).pose(11), to);
    EXPECT_EQ(PanelMotion(from, to, 10, 0.4, PanelMotion::Curve::smoothStep).pose(5), from);
}

TEST(PanelMotion, FinishedAfterItsDuration) {
    const PanelMotion motion(from, to, 10, 0.4, PanelMotion::Curve::smoothStep);
    EXPECT_FALSE(motion.finished(10.39));
    EXPECT_TRUE(motion.finished(10.4));
    EXPECT_TRUE(motion.finished(12));
    EXPECT_FALSE(motion.finished(nan));
}

TEST(PanelMotion, DurationThatIsNotUsableIsZero) {
    for (double duration : {0.0, -0.0, -1.0, nan, inf, -inf}) {
        const PanelMotion motion(from, to, 10, duration, PanelMotion::Curve::placement);
        EXPECT_EQ(motion.duration, 0) << duration;
        EXPECT_TRUE(motion.finished(0)) << duration;
        EXPECT_EQ(motion.pose(0), to) << duration;
    }
}

}  // namespace

namespace {

TEST(PanelMotion, HiddenFrameLiesBeyondTheEdge) {
    using zavorovu::Edge;
    struct Case {
        Edge edge;
        Rect hidden;
    };
    const Rect shown{200, 8, 640, 64};
    const Case cases[] = {
        {Edge::bottom, {200, -2, 640, 64}}, {Edge::top, {200, 18, 640, 64}},     {Edge::left, {190, 8, 640, 64}},
        {Edge::right, {210, 8, 640, 64}},   {Edge::floating, {200, 2, 640, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelMotion::hiddenFrame(shown, c.edge), c.hidden) << static_cast<int>(c.edge);
    }
}

}  // namespace
