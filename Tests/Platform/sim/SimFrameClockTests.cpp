/*
 * Drives a simulated frame clock by hand: a test starts clocks with a display and a rate, and a
 * tick calls those running on the given display. Frames come from ticks, not from the scheduler,
 * which merely supplies the time from which each target is worked out.
 */
#include "Platform/sim/SimFrameClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

class SimFrameClockTest : public ::testing::Test {
protected:
    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimFrameClock frames{scheduler, log};
};

TEST_F(SimFrameClockTest, ATickReachesTheClocksOfItsDisplayWithTheFramesTargetTime) {
    std::vector<std::string> heard;
    ScopedCancellable dockOnOne = frames.start(1, 60, [&](const DisplayFrame& frame) {
        heard.push_back("dock on 1 aims at " + std::to_string(frame.targetTime));
    });
    ScopedCancellable settingsOnOne = frames.start(1, 120, [&](const DisplayFrame& frame) {
        heard.push_back("settings on 1 aims at " + std::to_string(frame.targetTime));
    });
    ScopedCancellable dockOnTwo = frames.start(2, 24, [&](const DisplayFrame& frame) {
        EXPECT_EQ(frame.display, 2u);
        heard.push_back("dock on 2");
    });

    scheduler.advance(1);
    // A tick returns how many clocks it reached. At virtual time 1 each aims one frame of its own
    // rate ahead: 1 + 1/60 and 1 + 1/120.
    EXPECT_EQ(frames.tick(1), 2);
    EXPECT_EQ(frames.tick(3), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"dock on 1 aims at " + std::to_string(1 + 1.0 / 60),
                                               "settings on 1 aims at " + std::to_string(1 + 1.0 / 120)}));
    heard.clear();
    EXPECT_EQ(frames.tickAll(), 3);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(frames.running(1), (std::vector<int>{60, 120}));
}

TEST_F(SimFrameClockTest, AStoppedClockGetsNoFramesAndStartsAndStopsAreRecorded) {
    int ticks = 0;
    // The callback captures the handle that start has yet to return, so it relies on the first
    // frame coming later, from a tick.
    ScopedCancellable clock = frames.start(2, 60, [&](const DisplayFrame&) {
        ++ticks;
        if (ticks == 2) clock.cancel();  // a callback may stop its own clock
    });
    frames.tick(2);
    scheduler.advance(0.5);
    // The second tick cancels the clock, so the stop is logged at 0.5 and the third reaches
    // nothing.
    frames.tick(2);
    frames.tick(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(frames.runningCount(), 0u);
    EXPECT_EQ(log.calls(), (std::vector<CallLog::Call>{{"FrameClock", "start", "display 2 at 60 fps", 0, 0},
                                                       {"FrameClock", "stop", "display 2 at 60 fps", 0.5, 0.5}}));
    EXPECT_THROW(frames.start(2, 0, [](const DisplayFrame&) {}), std::invalid_argument);
}

}  // namespace
}  // namespace platform::sim
