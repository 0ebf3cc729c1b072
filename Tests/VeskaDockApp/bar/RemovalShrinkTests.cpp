/*
 * Checks the icon that shrinks away when an item is removed, first as a pure function of elapsed
 * time and then as played on a simulated display. The second test moves a manual scheduler
 * forward, so no real time passes.
 */
#include "VeskaDock/bar/RemovalShrink.h"

#include <gtest/gtest.h>

#include <QImage>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"

namespace veskadock {
namespace {

using zavorovu::Rect;

// Over 0.2 s the icon fades out and loses 32% of its width and height on each side, so
// that it ends at 36% of its size about the same centre; past the end nothing changes.
TEST(RemovalShrink, TheIconFadesAndShrinksAboutItsCentreInAFifthOfASecond) {
    const Rect start{100, 200, 50, 40};
    struct Case {
        double elapsed;
        RemovalShrink::Frame expected;
    };
    // Halfway, at 0.1 s, each side has lost 16%: 8 of the 50 width and 6.4 of the 40 height. That
    // moves x from 100 to 108 and leaves a width of 50 - 16 = 34.
    const std::vector<Case> cases{
        {0, {start, 1}},
        {0.1, {{108, 206.4, 34, 27.2}, 0.5}},
        {0.2, {{116, 212.8, 18, 14.4}, 0}},
        {0.5, {{116, 212.8, 18, 14.4}, 0}},
    };
    for (const Case& each : cases) {
        const RemovalShrink::Frame frame = RemovalShrink::at(start, each.elapsed);
        EXPECT_NEAR(frame.rect.x, each.expected.rect.x, 1e-9) << each.elapsed;
        EXPECT_NEAR(frame.rect.y, each.expected.rect.y, 1e-9) << each.elapsed;
        EXPECT_NEAR(frame.rect.w, each.expected.rect.w, 1e-9) << each.elapsed;
        EXPECT_NEAR(frame.rect.h, each.expected.rect.h, 1e-9) << each.elapsed;
        EXPECT_NEAR(frame.opacity, each.expected.opacity, 1e-9) << each.elapsed;
        EXPECT_NEAR(frame.rect.midX(), start.midX(), 1e-9) << "about the same centre";
        EXPECT_NEAR(frame.rect.midY(), start.midY(), 1e-9);
    }
}

TEST(RemovalShrink, APlayedRemovalIsShownCentredOnThePointUntilItEnds) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimDisplays displays{scheduler, log};
    displays.addDisplay({.name = "Main", .frame = {0, 0, 1000, 800}});
    RemovalShrink shrink(scheduler, displays);
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    shrink.play(image, {500, 300}, 48);
    ASSERT_TRUE(shrink.shown());
    // The point is the centre, not a corner: half of 48 is 24, so the left edge is 500 - 24 = 476.
    EXPECT_EQ(shrink.shown()->rect, (Rect{476, 276, 48, 48}));
    EXPECT_EQ(shrink.shown()->opacity, 1);
    scheduler.advance(0.1);
    ASSERT_TRUE(shrink.playing());
    // At half time the width is 68% of 48, about 32.6, just under this bound of 33.6.
    EXPECT_LT(shrink.shown()->rect.w, 48 * 0.7);
    EXPECT_NEAR(shrink.shown()->rect.midX(), 500, 1e-9);
    // This makes 0.21 s in total, a little past the end so that rounding in the clock cannot
    // matter.
    scheduler.advance(0.11);
    EXPECT_FALSE(shrink.playing()) << "gone once the 0.2 s are over";
    scheduler.advance(1);
    EXPECT_FALSE(shrink.playing());
}

}  // namespace
}  // namespace veskadock
