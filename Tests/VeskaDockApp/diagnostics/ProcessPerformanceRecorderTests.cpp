/*
 * Drives the performance recorder with a manual scheduler and a CPU counter that the test raises
 * by hand, and counts how often it takes a sample. A start samples at once; later ticks come every
 * five seconds and sample only if enough CPU time was used since.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/diagnostics/ProcessPerformanceRecorder.h"

namespace veskadock {
namespace {

// The recorder's callbacks read these members through this, so each test keeps its recorder as a
// local that dies before the fixture.
struct ProcessPerformanceRecorderTest : ::testing::Test {
    ProcessPerformanceRecorder make(bool allowed) {
        return ProcessPerformanceRecorder(
            scheduler, allowed,
            [this]() -> std::optional<zavorovu::ProcessPerformanceSample> {
                ++reads;
                zavorovu::ProcessPerformanceSample sample;
                sample.at = 1000 + scheduler.uptime();
                sample.uptime = scheduler.uptime();
                return sample;
            },
            [this] { return 1000 + scheduler.uptime(); }, [this] { return cpu; });
    }
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    int reads = 0;
    double cpu = 0;
};

TEST_F(ProcessPerformanceRecorderTest, SamplesAtOnceThenEveryFiveSecondsUntilStopped) {
    ProcessPerformanceRecorder recorder = make(true);
    recorder.start();
    recorder.start();  // a second start adds no timer
    EXPECT_EQ(reads, 1);
    for (int tick = 0; tick < 2; ++tick) {
        // Without this use of the CPU the tick would count as rest and take no sample.
        cpu += 0.02;
        scheduler.advance(5);
    }
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(recorder.history().history().size(), 3u);
    recorder.stop();
    scheduler.advance(20);
    EXPECT_EQ(reads, 3);
    recorder.start();
    // The CPU counter has not moved since the last sample, so a start samples regardless of rest.
    EXPECT_EQ(reads, 4) << "started again";
}

// A tick after no use of the CPU, or less than a tick's own cost, reads nothing.
TEST_F(ProcessPerformanceRecorderTest, AProcessAtRestIsNotSampled) {
    ProcessPerformanceRecorder recorder = make(true);
    recorder.start();
    ASSERT_EQ(reads, 1);
    // Twelve ticks pass with the counter unchanged.
    scheduler.advance(60);
    EXPECT_EQ(reads, 1);
    cpu += ProcessPerformanceRecorder::restingCpu / 10;
    scheduler.advance(5);
    EXPECT_EQ(reads, 1) << "the cost of a tick is not use";
    // Twice the resting amount is clearly above the limit, so the next tick samples; the one after
    // it finds no new use and does not.
    cpu += 2 * ProcessPerformanceRecorder::restingCpu;
    scheduler.advance(5);
    EXPECT_EQ(reads, 2);
    scheduler.advance(5);
    EXPECT_EQ(reads, 2);
}

TEST_F(ProcessPerformanceRecorderTest, ABackgroundTestNeverSamples) {
    ProcessPerformanceRecorder recorder = make(false);
    recorder.start();
    scheduler.advance(60);
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(recorder.sampling());
}

}  // namespace
}  // namespace veskadock
