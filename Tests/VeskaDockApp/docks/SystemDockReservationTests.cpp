/*
 * Checks how the screen area beside the system's own Dock is worked out. `read` gets a state from
 * a preference domain, `resolve` gets one from an orientation and an auto-hide value, and `usable`
 * combines a state with the visible and full frames. The states are handed to `usable` directly,
 * so wrong arithmetic and a wrong state fail in different tests.
 */
#include "VeskaDock/docks/SystemDockReservation.h"

#include <gtest/gtest.h>

#include <vector>

namespace veskadock {
namespace {

using State = SystemDockReservation::State;
using zavorovu::Rect;

TEST(SystemDockReservationTest, TheUsableAreaFollowsWhereTheDockReallySits) {
    const Rect frame{100, 0, 1440, 900};
    struct Case {
        const char* name;
        Rect visible;
        State state;
        Rect expected;
    };
    // The Dock's own edge keeps its inset while the others grow back to the frame, except the top,
    // which stays at 875. For `right`, x returns to 100 and the right edge stays at 110 + 1370 =
    // 1480, so the width is 1380.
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

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimPreferences.h"

namespace veskadock {
namespace {

TEST(SystemDockReservationStateTest, TheStateComesFromOrientationAndAutoHide) {
    using enum SystemDockReservation::State;
    using O = std::optional<std::string>;
    // Auto-hide wins over a known orientation. With no orientation, an explicit false still means
    // bottom, but two missing values mean unknown.
    const struct {
        O orientation;
        std::optional<bool> hides;
        SystemDockReservation::State state;
    } cases[] = {
        {O("left"), true, hidden},  {std::nullopt, std::nullopt, unknown}, {std::nullopt, false, bottom},
        {O("left"), false, left},   {O("right"), std::nullopt, right},     {O("bottom"), false, bottom},
        {O("top"), false, unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemDockReservation::resolve(c.orientation, c.hides), c.state) << c.orientation.value_or("-");
}

TEST(SystemDockReservationStateTest, ReadingCountsOnlyValuesOfTheirOwnKind) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    auto& dock = domains.domain("com.apple.dock");
    domains.setStored("com.apple.dock", "orientation", platform::PreferenceValue{std::string("right")});
    // An integer 1 is not taken as true, so the orientation decides until a real boolean is
    // stored.
    domains.setStored("com.apple.dock", "autohide", platform::PreferenceValue{std::int64_t{1}});
    EXPECT_EQ(SystemDockReservation::read(dock), SystemDockReservation::State::right);
    domains.setStored("com.apple.dock", "autohide", platform::PreferenceValue{true});
    EXPECT_EQ(SystemDockReservation::read(dock), SystemDockReservation::State::hidden);
    // Both stored values are still there; the one failed synchronize alone makes the state
    // unknown.
    domains.failSynchronizes("com.apple.dock", 1);
    EXPECT_EQ(SystemDockReservation::read(dock), SystemDockReservation::State::unknown);
}

}  // namespace
}  // namespace veskadock
