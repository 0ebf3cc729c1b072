/*
 * Checks the switcher's window commands against a simulated desktop, and the arithmetic that
 * carries a window from one area to another. The fixture launches one application with two windows
 * on a pair of side by side displays. Each test hands a card describing a window to the moves,
 * lets the manual scheduler run the asynchronous work, then reads the result from the desktop. The
 * window moved last is state kept between calls: a successful move sets it, a failed one leaves
 * it, and focus acts on no other window.
 */
#include "VeskaDock/switcher/SwitcherMoves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionLease.h"
#include "VeskaDockApp/activation/ScriptedWindow.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using Failure = WindowActionFailure;
using zavorovu::Rect;

// The offset is kept as a share of the free space, the area's size less the window's, separately
// on each axis. The share is held between 0 and 1, so a window hanging over an edge of the old
// area lands flush with that edge of the new one.
TEST(SwitcherMoves, AWindowLandsAsFarIntoTheNewAreaAsItSatInTheOld) {
    struct Case {
        const char* name;
        Rect window;
        Rect from;
        Rect to;
        Rect lands;
    };
    // Worked example, across: 100 of 1440 - 800 = 640 free points is 0.15625, and that share of
    // 1920 - 800 = 1120 is 175, so x is 1440 + 175 = 1615. Down: 25 of 275 is 1/11, of 455 about
    // 41.4, so y is 41. A window as wide as its area has no free space; the share is then taken of
    // one point, so half a point gives 0.5 and 2000 + 240 = 2240.
    const std::vector<Case> cases = {
        {"the worked example", {100, 50, 800, 600}, {0, 25, 1440, 875}, {1440, 0, 1920, 1055}, {1615, 41, 800, 600}},
        {"larger than the target: cut to it, at its origin",
         {100, 50, 2000, 1200},
         {0, 0, 2560, 1440},
         {1440, 0, 1440, 875},
         {1440, 0, 1440, 875}},
        {"as wide as its area, at its left edge",
         {0, 0, 1440, 400},
         {0, 0, 1440, 900},
         {2000, 0, 1920, 900},
         {2000, 0, 1440, 400}},
        {"as wide as its area, a point to the right",
         {1, 0, 1440, 400},
         {0, 0, 1440, 900},
         {2000, 0, 1920, 900},
         {2480, 0, 1440, 400}},
        {"half a point to the right of a window as wide as its area",
         {0.5, 0, 1440, 400},
         {0, 0, 1440, 900},
         {2000, 0, 1920, 900},
         {2240, 0, 1440, 400}},
        {"left of and above its area",
         {-300, -50, 400, 300},
         {0, 0, 1440, 900},
         {1440, 100, 1920, 1080},
         {1440, 100, 400, 300}},
        {"past the far edges", {1400, 850, 400, 300}, {0, 0, 1440, 900}, {1440, 0, 1920, 1080}, {2960, 780, 400, 300}},
        // Halves round away from zero: 0.5 of 83 is 41.5.
        {"41.5 becomes 42", {50, 50, 100, 100}, {0, 0, 200, 200}, {0, 0, 183, 183}, {42, 42, 100, 100}},
        {"-41.5 becomes -42", {50, 50, 100, 100}, {0, 0, 200, 200}, {-83, -83, 183, 183}, {-42, -42, 100, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitcherMoves::destination(c.window, c.from, c.to), c.lands) << c.name;
}

// The members are built in this order because each takes references to earlier ones: the desktop
// to the scheduler, the moves to the actions and the desktop. They are destroyed in reverse, so
// the moves go before what they refer to.
class SwitcherMovesTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::unique_ptr<WindowActions> actions =
        test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), "/");
    SwitcherMoves moves{*actions, desktop.workspace(), desktop.accessibility(), desktop.pointer(), desktop.displays()};
    platform::RunningApplicationPtr editor;
    std::uint32_t window = 0;
    std::uint32_t second = 0;

    SwitcherMovesTest() {
        desktop.setTrusted(true);
        desktop.displays().addDisplay({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 900}});
        // The second display begins where the first ends, at x 1440, so a target with x 1600 lies
        // on it and one with x 300 on the first.
        desktop.displays().addDisplay({.frame = {1440, 0, 1920, 1080}, .visibleFrame = {1440, 0, 1920, 1080}});
        editor = desktop.launch({"/usr/share/applications/editor.desktop", std::nullopt, "Editor"});
        window = desktop.openWindow({.pid = editor->pid(), .title = "Moved", .bounds = {100, 100, 400, 300}});
        second = desktop.openWindow({.pid = editor->pid(), .title = "Other", .bounds = {200, 200, 400, 300}});
    }

    // A card as the switcher would hold it. The bounds are read from the desktop, so the id must
    // belong to an open window; a pid of 0 stands for the editor.
    SwitcherWindow card(std::uint32_t id, std::optional<SwitcherWindowState> state = std::nullopt,
                        std::int32_t pid = 0) {
        SwitcherWindow result;
        result.id = id;
        result.pid = pid ? pid : editor->pid();
        result.bounds = desktop.window(id).bounds;
        result.state = state;
        return result;
    }
    // Runs one move to its end in simulated time. A move without an answer after five seconds
    // fails the expectation, and the fallback value keeps the test from reading an empty optional.
    WindowActionResult move(const SwitcherWindow& card, Rect target) {
        std::optional<WindowActionResult> result;
        platform::start(scheduler, test::collect(moves.move(card, target), result));
        scheduler.advance(5);
        EXPECT_TRUE(result);
        return result.value_or(WindowActionResult::suppressed());
    }
};

TEST_F(SwitcherMovesTest, TheWindowIsPlacedAtItsDestinationAfterRestoreAndUnhide) {
    const Rect target{1600, 200, 400, 300};
    EXPECT_EQ(move(card(window), target), WindowActionResult::performed());
    EXPECT_EQ(desktop.window(window).bounds, target);
    EXPECT_EQ(moves.lastMoved(), window);

    // The card reports one state, minimized, while its application is hidden as well. The move
    // must still bring the window back and place it.
    desktop.minimize(second);
    desktop.hide(editor);
    const Rect back{300, 120, 400, 300};
    EXPECT_EQ(move(card(second, SwitcherWindowState::minimized), back), WindowActionResult::performed());
    EXPECT_FALSE(desktop.window(second).minimized);
    EXPECT_EQ(desktop.window(second).bounds, back);
    EXPECT_EQ(moves.lastMoved(), second);

    desktop.hide(editor);
    EXPECT_EQ(move(card(window, SwitcherWindowState::hidden), {1700, 300, 400, 300}), WindowActionResult::performed());
    EXPECT_FALSE(editor->isHidden());
    EXPECT_EQ(desktop.window(window).bounds, (Rect{1700, 300, 400, 300}));
}

// The first move succeeds so that there is a last moved window to keep; without it the later
// checks would have nothing to compare with.
TEST_F(SwitcherMovesTest, AFailedMoveSaysWhyAndKeepsTheLastMovedWindow) {
    ASSERT_EQ(move(card(window), {1600, 200, 400, 300}), WindowActionResult::performed());
    struct Case {
        const char* name;
        bool trusted;
        SwitcherWindow card;
        WindowActionResult expected;
    };
    const std::vector<Case> cases = {
        {"without trust", false, card(second), WindowActionResult::failed(Failure::permission)},
        {"no such process", true, card(second, std::nullopt, 4242),
         WindowActionResult::failed(Failure::targetUnavailable)},
        {"no such window", true,
         [&] {
             // The id is replaced after the card is built, since building it looks the window up
             // on the desktop.
             auto gone = card(second);
             gone.id = 987654;
             return gone;
         }(),
         WindowActionResult::failed(Failure::targetUnavailable)},
    };
    for (const auto& c : cases) {
        // Set for each case, so the lost trust of the first does not carry over and hide the
        // reasons expected from the others.
        desktop.setTrusted(c.trusted);
        EXPECT_EQ(move(c.card, {10, 10, 400, 300}), c.expected) << c.name;
        EXPECT_EQ(moves.lastMoved(), window) << c.name;
    }
    EXPECT_EQ(desktop.window(second).bounds, (Rect{200, 200, 400, 300}));
}

TEST_F(SwitcherMovesTest, FocusActsOnlyOnTheWindowMovedLastAndTwice) {
    const auto other = desktop.launch({"/usr/share/applications/other.desktop", std::nullopt, "Other"});
    desktop.openWindow({.pid = other->pid(), .title = "Elsewhere"});
    ASSERT_EQ(move(card(second), {1600, 200, 400, 300}), WindowActionResult::performed());
    desktop.activate(other);
    const auto activations = [&] { return desktop.calls().callsTo("Workspace", "activate"); };
    // Later counts are compared with this one, so calls recorded during the setup do not matter.
    const std::size_t before = activations().size();

    // The second window was moved last, so focusing the first must leave the other application in
    // front.
    platform::start(scheduler, moves.focus(card(window)));
    scheduler.advance(1);
    EXPECT_EQ(activations().size(), before);
    EXPECT_EQ(desktop.workspace().frontmostApplication()->pid(), other->pid());

    const double started = scheduler.uptime();
    platform::start(scheduler, moves.focus(card(second)));
    // One second is long enough for both activations: one at once, one after the repeat delay. The
    // exact count also rules out a third within that time.
    scheduler.advance(1);
    const auto calls = activations();
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_NEAR(calls[before].began - started, 0, 1e-9);
    EXPECT_NEAR(calls[before + 1].began - started, SwitcherMoves::focusRepeatDelay, 1e-9);
    EXPECT_EQ(desktop.workspace().frontmostApplication()->pid(), editor->pid());
    EXPECT_EQ(desktop.stackingOrder().front(), second);
}

// The switcher's commands on a window take their lease in the Docks' own table: a close
// from the switcher supersedes a Dock's action on that application still in flight, and
// the window goes.
TEST_F(SwitcherMovesTest, ACloseSupersedesTheDocksActionOnTheSameApplication) {
    const platform::CancellationToken token;
    WindowActionLease dock(actions->context(), applicationInstanceKey(*editor), token);
    // The lease must hold before the close, or finding it lost afterwards would prove nothing.
    ASSERT_TRUE(dock.current());
    std::optional<WindowActionResult> result;
    platform::start(scheduler, test::collect(moves.close(card(second)), result));
    scheduler.advance(5);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, WindowActionResult::performed()) << result->text();
    EXPECT_FALSE(dock.current()) << "the Dock's action gave way";
    // Windows that are off screen are listed too, so a window that was merely minimized or hidden
    // would still be found here.
    const auto listed = desktop.windowServer().windowList({.onScreenOnly = false});
    ASSERT_TRUE(listed);
    EXPECT_TRUE(std::none_of(listed->begin(), listed->end(),
                             [&](const auto& entry) { return entry.number && *entry.number == second; }))
        << "closed";
    dock.finish();
}

}  // namespace
}  // namespace veskadock
