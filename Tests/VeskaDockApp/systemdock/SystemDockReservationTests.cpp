/*
 * Checks, in one table, how the usable screen area is worked out from the visible frame, the full
 * frame and the Dock's side.
 */
#include "VeskaDock/systemdock/SystemDockReservation.h"

#include <gtest/gtest.h>

#include <vector>

namespace veskadock {
namespace {

using State = SystemDockReservation::State;
using zavorovu::Rect;

TEST(SystemDockReservationTest, TheUsableAreaFollowsWhereTheDockReallySits) {
    // Rectangles are x, y, width and height with y growing upwards. The visible frames with a
    // height end at 875 of 900, which leaves 25 for the menu bar.
    const Rect frame{100, 0, 1440, 900};
    struct Case {
        const char* name;
        Rect visible;
        State state;
        Rect expected;
    };
    // On the left, x stays 160 and the bottom drops from 30 to 0, so the height becomes 875.
    const std::vector<Case> cases{
        {"unknown", {110, 40, 1430, 835}, State::unknown, {110, 40, 1430, 835}},
        {"bottom: the full width", {110, 40, 1430, 835}, State::bottom, {100, 40, 1440, 835}},
        {"left: down to the screen's bottom", {160, 30, 1380, 845}, State::left, {160, 0, 1380, 875}},
        {"right: from the screen's left edge", {110, 30, 1370, 845}, State::right, {100, 0, 1380, 875}},
        {"hidden: all but the menu bar", {110, 40, 1430, 835}, State::hidden, {100, 0, 1440, 875}},
        {"nothing left: the visible frame", {1540, 30, 0, 845}, State::left, {1540, 30, 0, 845}},
        {"no height: the visible frame", {100, 0, 1440, 0}, State::hidden, {100, 0, 1440, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemDockReservation::usable(c.visible, frame, c.state), c.expected);
    }
}

}  // namespace
}  // namespace veskadock
