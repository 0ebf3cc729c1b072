/*
 * Feeds the same values to two watches that differ in whether the initial value is reported on
 * showing, and compares the pairs of earlier and later value each one passes on.
 */
#include "VeskaDock/settings/ChangeWatch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace veskadock {
namespace {

using Calls = std::vector<std::pair<int, int>>;

TEST(ChangeWatch, TheInitialValueIsReportedOnShowingOnlyWhenAskedAndEachChangeGivesTheValueBefore) {
    Calls initial, later;
    ChangeWatch<int> reported(1, true, [&](int before, int after) { initial.emplace_back(before, after); });
    ChangeWatch<int> quiet(1, false, [&](int before, int after) { later.emplace_back(before, after); });
    reported.shown(1);
    quiet.shown(1);
    EXPECT_EQ(initial, (Calls{{1, 1}}));
    EXPECT_TRUE(later.empty());

    // Starting from 1, the first 2 gives the pair 1, 2 and the repeated 2 gives none.
    for (int value : {2, 2, 3, 4}) {
        reported.changed(value);
        quiet.changed(value);
    }
    EXPECT_EQ(later, (Calls{{1, 2}, {2, 3}, {3, 4}})) << "an announcement of the value held is no change";

    // Shown again: the initial call repeats, and the next change starts from there.
    reported.shown(9);
    // The value before is 9, the one last shown, and not the 4 that ended the loop.
    reported.changed(10);
    EXPECT_EQ(initial, (Calls{{1, 1}, {1, 2}, {2, 3}, {3, 4}, {9, 9}, {9, 10}}));
}

}  // namespace
}  // namespace veskadock
