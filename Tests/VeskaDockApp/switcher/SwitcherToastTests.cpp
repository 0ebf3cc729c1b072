/*
 * Checks where the switcher's toast appears, how long it stays and how its undo action runs. The
 * toast draws through a recording surface, which keeps the last message, action and frame, while a
 * manual scheduler moves time by hand. Hiding has two steps: visible() turns false first, and the
 * surface is told to hide only after orderOutDelay.
 */
#include "VeskaDock/switcher/SwitcherToast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

// Stands in for the real surface. hide() clears only the message, so an engaged `shown` means that
// the surface is still on screen, even when the toast no longer counts as visible.
struct RecordingSurface final : SwitcherToastSurface {
    std::optional<std::string> shown;
    std::function<void()> undo;
    zavorovu::Rect frame{};
    void show(const std::string& message, std::function<void()> action, const zavorovu::Rect& at) override {
        shown = message;
        undo = std::move(action);
        frame = at;
    }
    void hide() override { shown.reset(); }
};

class SwitcherToastTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    RecordingSurface surface;
    // Built in the constructor body, once both displays exist. It is declared last so that it is
    // destroyed before the surface, scheduler and desktop it was given.
    std::unique_ptr<SwitcherToast> toast;

    SwitcherToastTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 900}});
        desktop.displays().addDisplay(
            platform::Screen{.frame = {1440, 0, 1920, 1080}, .visibleFrame = {1440, 0, 1920, 1080}});
        scheduler.runPending();
        toast = std::make_unique<SwitcherToast>(scheduler, desktop.displays(), desktop.pointer(), surface);
    }
};

TEST_F(SwitcherToastTest, ItSitsAtTheBottomOfThePointersDisplayAndASecondToastRestartsItsFiveSeconds) {
    // x = 2000 lies between 1440 and 3360, so the pointer is on the second display.
    desktop.pointer().moveTo({2000, 500});
    toast->show("Quit Mail");
    ASSERT_EQ(surface.shown, "Quit Mail");
    EXPECT_FALSE(surface.undo);
    // Window-server space: 52 pt above the bottom of the 1080 pt display, centred on it.
    EXPECT_EQ(surface.frame, (zavorovu::Rect{1440 + (1920 - 560) / 2.0, 1080 - 52 - 130.0 - (1080 - 900), 560, 130}));
    scheduler.advance(4);
    toast->show("Restored “Draft”");
    // The clock is now at 8.5 s. The first toast would have ended at 5 s, the second ends at 9 s,
    // so the next 0.6 s takes it past its end.
    scheduler.advance(4.5);
    EXPECT_TRUE(toast->visible()) << "the second toast has its own 5 s";
    scheduler.advance(0.6);
    EXPECT_FALSE(toast->visible());
    EXPECT_TRUE(surface.shown) << "ordered out a moment after it hid";
    scheduler.advance(SwitcherToast::orderOutDelay);
    EXPECT_FALSE(surface.shown);
}

TEST_F(SwitcherToastTest, UndoHidesTheToastBeforeItRunsAndAToastShownAgainInTheGapStays) {
    int undone = 0;
    toast->show("Moved “Draft”", [&] {
        EXPECT_FALSE(toast->visible());
        ++undone;
    });
    ASSERT_TRUE(surface.undo);
    surface.undo();
    EXPECT_EQ(undone, 1);
    // This wait must stay shorter than orderOutDelay, so that the hide set off by the undo is
    // still pending when the next toast is shown. If that hide were not called off, it would clear
    // "Moved back".
    scheduler.advance(0.1);
    toast->show("Moved back");
    scheduler.advance(SwitcherToast::orderOutDelay);
    EXPECT_EQ(surface.shown, "Moved back");
}

}  // namespace
}  // namespace veskadock
