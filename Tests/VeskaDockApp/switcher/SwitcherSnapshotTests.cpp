/*
 * Checks the large picture of a single window: how many pixels it gets, and when there is none.
 * The size is worked out from the window's frame, then the capture runs through a serial queue and
 * comes back through a callback. A refusal also arrives through that callback, as an empty
 * picture.
 */
#include "VeskaDock/switcher/SwitcherSnapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/SimWindowCapture.h"

namespace veskadock {
namespace {

// The scale is two pixels a point, lowered where the width would pass 1600: 3200 x 1000 is halved
// to 1600 x 500. The height is not scaled down on its own account, so 100 x 4000 would need 200 x
// 8000 and gets no picture.
TEST(SwitcherSnapshot, AtMost1600PixelsAcrossAndTwoAPoint) {
    struct Case {
        const char* name;
        zavorovu::Rect frame;
        std::optional<std::pair<int, int>> pixels;
    };
    const std::vector<Case> cases = {
        {"small: two pixels a point", {0, 0, 400, 300}, std::pair{800, 600}},
        {"wide: 1600 across", {0, 0, 1600, 900}, std::pair{1600, 900}},
        {"wider still", {0, 0, 3200, 1000}, std::pair{1600, 500}},
        {"half a point wide", {0, 0, 0.5, 200}, std::pair{1, 400}},
        {"no size", {0, 0, 0, 200}, std::nullopt},
        {"far too tall", {0, 0, 100, 4000}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitcherSnapshot::pixelSize(c.frame), c.pixels) << c.name;
}

TEST(SwitcherSnapshot, OnlyAWindowThatCanBeCapturedNowGivesAPicture) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::SimWindowCapture windows{scheduler};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.switcher-snapshot"};
    windows.addWindow(7, {0, 0, 1000, 500}, Qt::darkMagenta);
    SwitcherWindow shown;
    shown.id = 7;
    SwitcherWindow minimized;
    minimized.id = 8;
    minimized.state = SwitcherWindowState::minimized;

    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // picture. Keeping them apart means a callback that is not called fails the test instead of
    // passing for a refusal.
    const auto take = [&](SwitcherSnapshot& snapshot, const SwitcherWindow& window) {
        std::optional<std::optional<QImage>> result;
        snapshot.take(window, [&](std::optional<QImage> image) { result = std::move(image); });
        scheduler.runPending();
        EXPECT_TRUE(result);
        return result.value_or(std::nullopt);
    };
    SwitcherSnapshot snapshot(windows, queue, false);
    const auto picture = take(snapshot, shown);
    ASSERT_TRUE(picture);
    // 1000 points across are limited to 1600 pixels, a scale of 1.6, so 500 points become 800.
    EXPECT_EQ(picture->size(), QSize(1600, 800));
    EXPECT_EQ(QColor(picture->pixel(800, 400)), QColor(Qt::darkMagenta));
    EXPECT_FALSE(take(snapshot, minimized));

    windows.setAccessAllowed(false);
    EXPECT_FALSE(take(snapshot, shown));
    windows.setAccessAllowed(true);
    // Access is back on by now, so the flag alone accounts for the refusal.
    SwitcherSnapshot headless(windows, queue, true);
    EXPECT_FALSE(take(headless, shown));
}

}  // namespace
}  // namespace veskadock
