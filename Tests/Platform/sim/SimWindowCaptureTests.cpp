/*
 * Drives one simulated window capture through successes, scripted failures and refused requests,
 * then reads back its record of them.
 */
#include "Platform/sim/SimWindowCapture.h"

#include <gtest/gtest.h>

#include "Platform/ReportedFailures.h"

namespace platform::test {
namespace {

TEST(SimWindowCapture, CapturesTakeTheirTimeAndFailAsScripted) {
    ManualScheduler scheduler{failTestOnReport()};
    sim::SimWindowCapture capture(scheduler);
    capture.addWindow(3, {10, 20, 400, 300}, Qt::darkYellow);
    capture.addWindow(4, {50, 60, 200, 100}, Qt::darkBlue);
    EXPECT_EQ(capture.capturableWindows(),
              (std::vector<CapturableWindow>{{3, {10, 20, 400, 300}}, {4, {50, 60, 200, 100}}}));

    capture.setLatency(0.05);
    const QImage image = capture.capture(3, 80, 60);
    EXPECT_EQ(image.size(), QSize(80, 60));
    EXPECT_EQ(QColor(image.pixel(40, 30)), QColor(Qt::darkYellow));
    // The capture itself moved the scheduler's clock from 0 to 0.05; the test never advances it.
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 0.05);

    capture.failCaptures(4, 1);
    // One failure was scripted, so the first capture of window 4 is null and the second is not.
    EXPECT_TRUE(capture.capture(4, 10, 10).isNull());
    EXPECT_FALSE(capture.capture(4, 10, 10).isNull());
    EXPECT_TRUE(capture.capture(9, 10, 10).isNull());
    EXPECT_TRUE(capture.capture(3, WindowCapture::maximumSide + 1, 10).isNull());
    capture.failLists(1);
    EXPECT_FALSE(capture.capturableWindows());
    EXPECT_TRUE(capture.capturableWindows());
    capture.setAccessAllowed(false);
    EXPECT_FALSE(capture.accessAllowed());
    EXPECT_TRUE(capture.capture(3, 10, 10).isNull());

    const auto captures = capture.captures();
    // All six calls are recorded, including those that returned a null image for the unknown
    // window, the oversized width and the denied access.
    ASSERT_EQ(captures.size(), 6u);
    EXPECT_EQ(captures[0], (sim::SimWindowCapture::Capture{3, 80, 60, 0}));
    EXPECT_DOUBLE_EQ(captures[1].began, 0.05);
}

}  // namespace
}  // namespace platform::test
