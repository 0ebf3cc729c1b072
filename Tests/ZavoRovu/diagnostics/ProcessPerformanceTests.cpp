/*
 * Checks how two process samples become one interval of rates, and how a history turns a run of
 * samples into events while staying bounded. Tests build samples with `at`, queue them in a
 * Recording as the results of successive reads, set its clock, and call `sample()` once for each
 * queued entry. The events and kept samples are then compared with values worked out from the
 * literals, so no real process or clock affects a result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "ZavoRovu/diagnostics/ProcessPerformance.h"

namespace zavorovu {
namespace {

// One value goes into all four counters, so they move together. With the default on both sides
// they stand still, and only time and CPU differ.
ProcessPerformanceSample at(double date, double uptime, double cpu, std::uint64_t counters = 10) {
    ProcessPerformanceSample sample;
    sample.at = date;
    sample.uptime = uptime;
    sample.cpuSeconds = cpu;
    sample.packageIdleWakeups = sample.interruptWakeups = sample.diskReadBytes = sample.diskWrittenBytes = counters;
    return sample;
}

// A history over reads handed out one by one (none: a failed read) at a clock the test sets.
struct Recording {
    // Each read uses up one entry, and front() on an empty deque is undefined, so queue at least
    // as many entries as there are calls to `sample()`.
    std::deque<std::optional<ProcessPerformanceSample>> reads;
    double now = 1000;
    // Both lambdas hold the address of this Recording, so it must not be copied or moved while its
    // history is in use.
    ProcessPerformanceHistory history{[this] {
                                          auto next = reads.front();
                                          reads.pop_front();
                                          return next;
                                      },
                                      [this] { return now; }};
    std::vector<std::string> kinds() const {
        std::vector<std::string> result;
        for (const auto& event : history.events()) result.push_back(event.kind);
        return result;
    }
};

TEST(ProcessPerformanceInterval, ComparesTwoSamplesOrGivesNone) {
    // CPU time grows 0.5 s in 5 s, which is 10 %, and the counters grow by 50, which is 10 a
    // second.
    const auto plain = ProcessPerformanceInterval::between(at(0, 100, 1, 10), at(5, 105, 1.5, 60));
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->seconds, 5);
    EXPECT_DOUBLE_EQ(plain->cpuPercent, 10);
    EXPECT_DOUBLE_EQ(plain->packageIdleWakeupsPerSecond, 10);
    EXPECT_EQ(plain->diskWrittenBytes, 50u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In each row the date moves on by 5 s, so the row's named defect alone must rule out the
    // interval.
    const struct {
        const char* name;
        ProcessPerformanceSample current;
    } none[] = {
        {"uptime standing still", at(5, 100, 2)},
        {"uptime going back", at(5, 99, 2)},
        {"CPU time going back", at(5, 105, 0.5)},
        {"a counter going back", at(5, 105, 2, 9)},
        {"not finite", at(5, nan, 2)},
    };
    for (const auto& c : none) EXPECT_FALSE(ProcessPerformanceInterval::between(at(0, 100, 1), c.current)) << c.name;
    EXPECT_TRUE(ProcessPerformanceInterval::between(at(0, 100, 1), at(5, 105, 1))) << "no CPU used is an interval";
}

TEST(ProcessPerformanceHistory, AFullCoreIsAnEventAndALittleLessIsNot) {
    Recording r;
    // All four dates are equal, so the interval lengths must come from uptime: 4.995 s of CPU in 5
    // s for the third.
    r.reads = {at(1000, 100, 10), at(1000, 105, 15), at(1000, 110, 19.995), at(1000, 110, 30)};
    r.history.sample();
    EXPECT_TRUE(r.history.events().empty()) << "the first sample has nothing to compare with";
    r.history.sample();  // 5 s of CPU in 5 s: 100 %
    r.history.sample();  // 99.9 %
    r.history.sample();  // uptime standing still: no interval
    EXPECT_EQ(r.kinds(), std::vector<std::string>{PerformanceEventKinds::cpuAtLeastOneCore});
    // The sample that gave no interval is kept as well.
    EXPECT_EQ(r.history.history().size(), 4u);
}

TEST(ProcessPerformanceHistory, AFailedReadIsAnEventAndTheNextSampleIsComparedWithTheLastGoodOne) {
    Recording r;
    r.reads = {at(1000, 100, 10), std::nullopt, at(1000, 110, 20)};
    r.history.sample();
    EXPECT_FALSE(r.history.sample());
    EXPECT_EQ(r.history.history().size(), 1u) << "the history is left as it was";
    r.history.sample();  // 10 s of CPU in the 10 s since the last good sample
    // Without the sample from before the failure, the last one would have nothing to compare with
    // and the second event would be missing.
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{PerformanceEventKinds::processSampleUnavailable,
                                                   PerformanceEventKinds::cpuAtLeastOneCore}));
}

TEST(ProcessPerformanceHistory, KeepsTheLastFifteenMinutesAndNothingAheadOfTheClock) {
    Recording r;
    r.reads = {at(1000, 100, 1), at(1901.5, 101, 1), at(1903, 102, 1)};
    r.history.sample();
    // The first sample is now exactly 900 s old and still stays; at 1903 it is 903 s old and goes.
    r.now = 1900;
    r.history.sample();  // dated more than 1 s ahead: dropped at once
    EXPECT_EQ(r.history.history().size(), 1u);
    r.now = 1903;  // the first is now more than 900 s old
    r.history.sample();
    ASSERT_EQ(r.history.history().size(), 1u);
    EXPECT_EQ(r.history.history().front().at, 1903);
}

TEST(ProcessPerformanceHistory, HoldsAtMostTwoThousandSamples) {
    Recording r;
    // Each date equals the clock, so age removes nothing and only the count can. Uptimes run from
    // 100 to 2100, and dropping one leaves 101 in front.
    for (int index = 0; index < 2001; ++index) r.reads.push_back(at(1000, 100 + index, 0));
    for (int index = 0; index < 2001; ++index) r.history.sample();
    ASSERT_EQ(r.history.history().size(), ProcessPerformanceHistory::capacity);
    EXPECT_EQ(r.history.history().front().uptime, 101) << "the oldest went";
}

}  // namespace
}  // namespace zavorovu
