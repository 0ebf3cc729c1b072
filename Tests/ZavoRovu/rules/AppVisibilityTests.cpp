/*
 * Pins down how an exclusion text becomes a set of application names and how window frames become
 * the set of process ids that count on a screen.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/AppVisibility.h"

using namespace zavorovu;

TEST(AppVisibilityTest, ExclusionListSplitsAtCommasAndLineFeedsAndTrims) {
    EXPECT_EQ(AppVisibility::excluded("  Mail ,  Notes, \n\n Music \t"),
              (std::set<std::string>{"Mail", "Notes", "Music"}));
    EXPECT_EQ(AppVisibility::excluded(""), std::set<std::string>{});
    EXPECT_EQ(AppVisibility::excluded(",,\n , \n"), std::set<std::string>{});
    // Names are case-sensitive, so "mail" and "Mail" both stay, while the repeated "mail" merges
    // in the set.
    EXPECT_EQ(AppVisibility::excluded("mail,Mail,mail"), (std::set<std::string>{"Mail", "mail"}));
    EXPECT_EQ(AppVisibility::excluded("Visual Studio Code\r\n"), (std::set<std::string>{"Visual Studio Code"}));
}

TEST(AppVisibilityTest, WindowsCountOnAScreenOnlyWithPositiveOverlap) {
    const Rect screen{0, 0, 1000, 800};
    const std::vector<WindowPresence> windows = {
        {1, {100, 100, 300, 200}},   // inside
        {2, {-300, 0, 300, 200}},    // right border on the screen's left border
        {3, {990, 790, 100, 100}},   // a corner overlaps
        {4, {200, 200, 0, 100}},     // zero width
        {5, {0, 800, 200, 100}},     // sits on the top border
        {6, {-1500, 0, 1000, 800}},  // another display
    };
    // Window 3 overlaps by 10 by 10 and counts; window 2 ends at -300 + 300 = 0, so its overlap
    // has no width.
    EXPECT_EQ(AppVisibility::pids(windows, screen), (std::set<std::int32_t>{1, 3}));
    // Without a screen there is no overlap test, and even the zero-width window 4 counts.
    EXPECT_EQ(AppVisibility::pids(windows, std::nullopt), (std::set<std::int32_t>{1, 2, 3, 4, 5, 6}));
}
