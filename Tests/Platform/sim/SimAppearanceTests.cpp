/*
 * Checks that appearance observers hear of changes until they cancel, and that blur regions are
 * held while the current state offers blur.
 */
#include "Platform/sim/SimAppearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform::test {
namespace {

class SimAppearanceTest : public ::testing::Test {
protected:
    // Members are built in this order: the log takes the scheduler and the appearance takes the
    // log.
    ManualScheduler scheduler{failTestOnReport()};
    sim::CallLog log{scheduler};
    sim::SimAppearance appearance{log};
};

TEST_F(SimAppearanceTest, ChangesReachObserversUntilCancelled) {
    EXPECT_EQ(appearance.current(), AppearanceState{});
    std::vector<AppearanceState> seen;
    Cancellable observer = appearance.observe([&](const AppearanceState& s) { seen.push_back(s); });
    appearance.set({true, false, true, false});
    appearance.set({true, false, true, false});  // no change, no notice
    observer.cancel();
    appearance.set({});
    EXPECT_EQ(seen, (std::vector<AppearanceState>{{true, false, true, false}}));
}

TEST_F(SimAppearanceTest, BlurIsKeptOnlyWhereOffered) {
    const std::vector<WindowRegionRect> region{{0, 20, 300, 60}};
    appearance.setBlurBehind(7, region);
    EXPECT_TRUE(appearance.blurRegion(7).empty()) << "no blur offered";
    // The fourth flag is the offer: this state and the one that withdraws the region below differ
    // in nothing else. The region is set again because the first attempt came before any offer.
    appearance.set({false, false, true, true});
    appearance.setBlurBehind(7, region);
    EXPECT_EQ(appearance.blurRegion(7), region);
    appearance.setBlurBehind(7, {});
    EXPECT_TRUE(appearance.blurRegion(7).empty());
    appearance.setBlurBehind(7, region);
    appearance.set({false, false, true, false});
    EXPECT_TRUE(appearance.blurRegion(7).empty()) << "withdrawn with the offer";
}

}  // namespace
}  // namespace platform::test
