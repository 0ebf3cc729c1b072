/*
 * Checks where the short bar of a collapsed dock sits within the expanded frame, along x for rows
 * and along y for columns.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/CollapseLayout.h"

#include <limits>

using namespace zavorovu;

TEST(CollapseLayoutTest, PlacesTheShortBarByAnchor) {
    const Rect row{100, 10, 400, 60};
    const Rect column{5, 200, 60, 400};
    struct Case {
        Rect expanded;
        bool vertical;
        const char* anchor;
        double length;
        Rect expected;
    };
    // The free space is 400 - 80 = 320: in a row, center adds half of it, 100 + 160 = 260, and end
    // adds all, 420. In a column y grows upwards, so start adds the 320 and end adds nothing.
    // Unknown anchors act as start. The length is held between 1 and the expanded length, and NaN
    // becomes 1.
    const Case cases[] = {
        {row, false, "start", 80, {100, 10, 80, 60}},
        {row, false, "center", 80, {260, 10, 80, 60}},
        {row, false, "end", 80, {420, 10, 80, 60}},
        {row, false, "middle", 80, {100, 10, 80, 60}},
        {column, true, "start", 80, {5, 520, 60, 80}},  // the top
        {column, true, "center", 80, {5, 360, 60, 80}},
        {column, true, "end", 80, {5, 200, 60, 80}},  // the bottom
        {column, true, "", 80, {5, 520, 60, 80}},
        {row, false, "start", 0, {100, 10, 1, 60}},
        {row, false, "end", 900, row},
        {row, false, "start", std::numeric_limits<double>::quiet_NaN(), {100, 10, 1, 60}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollapseLayout::frame(c.expanded, c.vertical, c.anchor, c.length), c.expected)
            << c.anchor << " " << c.length;
    }
}
