/*
 * Switches to window cards on a simulated desktop and checks which window and application end up
 * in front. A test arranges the desktop, starts switchTo as a task, and advances the manual
 * scheduler so that its delays pass in virtual time. The outcome is then read from the task's
 * result and from the desktop itself. When the direct way cannot resolve a window, control passes
 * to a general raise, which the fixture replaces with a recorder and one test supplies for real.
 */
#include "VeskaDock/switcher/SwitcherFocus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDockApp/activation/ScriptedWindow.h"

namespace veskadock {
namespace {

using Failure = WindowActionFailure;
using platform::sim::Desktop;

// Members are initialized in the order they are declared: the desktop and the context need the
// scheduler, and the focus needs all three. Reordering them would hand out references to objects
// not yet constructed.
class SwitcherFocusTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop{scheduler};
    WindowActionsContext context{scheduler, false, {}};
    std::vector<WindowInfo> raised;
    // While this is unset the recorder answers `unsupported`, so a switch that falls through to
    // the general raise unexpectedly does not pass as performed.
    std::optional<WindowActionResult> raiseResult;
    SwitcherFocus focus{context, desktop.workspace(), desktop.accessibility(), desktop.windowServer(),
                        [this](WindowInfo window) -> platform::Task<WindowActionResult> {
                            raised.push_back(window);
                            co_return raiseResult.value_or(WindowActionResult::failed(Failure::unsupported));
                        }};
    platform::RunningApplicationPtr editor;
    platform::RunningApplicationPtr other;
    std::uint32_t behind = 0;
    std::uint32_t front = 0;

    SwitcherFocusTest() {
        desktop.setTrusted(true);
        editor = desktop.launch({"/usr/share/applications/editor.desktop", std::nullopt, "Editor"});
        other = desktop.launch({"/usr/share/applications/other.desktop", std::nullopt, "Other"});
        behind = desktop.openWindow({.pid = editor->pid(), .title = "Behind", .bounds = {10, 10, 600, 400}});
        // Opened after "Behind", this window covers it and is the editor's front one. The other
        // application is activated last, so a switch has to change both the application and the
        // window order.
        front = desktop.openWindow({.pid = editor->pid(), .title = "Front", .bounds = {20, 20, 600, 400}});
        desktop.openWindow({.pid = other->pid(), .title = "Elsewhere", .bounds = {30, 30, 600, 400}});
        desktop.activate(other);
    }

    SwitcherWindow card(std::uint32_t id, std::int32_t pid) {
        SwitcherWindow window;
        window.id = id;
        window.pid = pid;
        // No window on the desktop bears this title, so a card leads to its window by number and
        // process unless a test sets the real title.
        window.title = "Card";
        window.bounds = {10, 10, 600, 400};
        return window;
    }

    // Runs the switch to the end; the virtual seconds it took come back in `took`.
    WindowActionResult run(const SwitcherWindow& window, double* took = nullptr) {
        std::optional<WindowActionResult> result;
        const double started = scheduler.uptime();
        platform::start(scheduler, test::collect(focus.switchTo(window), result));
        // The switch has to end within these five virtual seconds; otherwise `result` stays empty,
        // the expectation fails and `suppressed` is returned in its place.
        scheduler.advance(5);
        EXPECT_TRUE(result);
        if (took) *took = result ? finished(started) : 0;
        return result.value_or(WindowActionResult::suppressed());
    }
    double finished(double started) {
        // The clock already stands five seconds past the start when this runs, so the duration is
        // taken from the end of the last recorded desktop call. A start at 0 and a last call
        // ending at 0.12 give 0.12.
        const auto calls = desktop.calls().calls();
        return calls.empty() ? 0 : calls.back().ended - started;
    }
    std::uint32_t frontWindowOf(std::int32_t pid) {
        // The first row of the process counts; 0 means that it has none.
        for (const auto& [owner, window] : focus.frontRows()) {
            if (owner == pid) return window;
        }
        return 0;
    }
};

TEST_F(SwitcherFocusTest, AWindowBehindItsApplicationsFrontOneBecomesTheKeyWindow) {
    double took = 0;
    EXPECT_EQ(run(card(behind, editor->pid()), &took), WindowActionResult::performed());
    EXPECT_EQ(desktop.workspace().frontmostApplication()->pid(), editor->pid());
    EXPECT_EQ(frontWindowOf(editor->pid()), behind);
    // The very first row is checked too, so the window must lie above the other application's
    // window and not merely above its own neighbour.
    EXPECT_EQ(focus.frontRows().front().second, behind);
    // Confirmed once, 120 ms after the first attempt.
    EXPECT_NEAR(took, SwitcherFocus::confirmDelay, 1e-9);
}

TEST_F(SwitcherFocusTest, AMinimizedWindowOfAHiddenApplicationIsUnhiddenRestoredAndFocused) {
    // The card is given no state, so nothing in it tells the switch that the window is minimized
    // or its application hidden.
    desktop.minimize(behind);
    desktop.hide(editor);
    EXPECT_EQ(run(card(behind, editor->pid())), WindowActionResult::performed());
    EXPECT_FALSE(editor->isHidden());
    EXPECT_FALSE(desktop.window(behind).minimized);
    EXPECT_TRUE(desktop.window(behind).onScreen);
    EXPECT_EQ(desktop.workspace().frontmostApplication()->pid(), editor->pid());
    EXPECT_EQ(frontWindowOf(editor->pid()), behind);
}

TEST_F(SwitcherFocusTest, AWindowThatStaysBehindIsRejectedAfterASecondTry) {
    // The window ignores being made main and raised; the application still activates.
    desktop.scriptFailure({.pid = editor->pid(),
                           .call = "setAttribute",
                           .name = "AXMain",
                           .times = Desktop::AccessibilityFailure::always});
    // With this call failing as well, neither making the window main nor raising it can change the
    // order, on the first try or the second.
    desktop.scriptFailure({.pid = editor->pid(),
                           .call = "performAction",
                           .name = "AXRaise",
                           .times = Desktop::AccessibilityFailure::always});
    double took = 0;
    EXPECT_EQ(run(card(behind, editor->pid()), &took), WindowActionResult::failed(Failure::rejected));
    // The application did come forward, yet the result is a failure: what counts is whether the
    // chosen window reached the front.
    EXPECT_EQ(desktop.workspace().frontmostApplication()->pid(), editor->pid());
    EXPECT_EQ(frontWindowOf(editor->pid()), front);
    // Two tries, each followed by a confirmation wait, with one retry wait between them.
    EXPECT_NEAR(took, 2 * SwitcherFocus::confirmDelay + SwitcherFocus::retryDelay, 1e-9);
}

TEST_F(SwitcherFocusTest, ASecondTryThatTakesIsPerformed) {
    // The first attempt's main and both raises are lost.
    desktop.scriptFailure({.pid = editor->pid(), .call = "setAttribute", .name = "AXMain", .times = 1});
    // The counts are matched to a single attempt. Once they are used up, the second attempt meets
    // no scripted failure; a change in how often an attempt raises would have to be followed here.
    desktop.scriptFailure({.pid = editor->pid(), .call = "performAction", .name = "AXRaise", .times = 2});
    double took = 0;
    EXPECT_EQ(run(card(behind, editor->pid()), &took), WindowActionResult::performed());
    EXPECT_EQ(frontWindowOf(editor->pid()), behind);
    EXPECT_NEAR(took, 2 * SwitcherFocus::confirmDelay + SwitcherFocus::retryDelay, 1e-9);
}

TEST_F(SwitcherFocusTest, WhatCannotBeFocusedSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        SwitcherWindow window;
        WindowActionResult expected;
        // How often the general raise must be called; 0 means the switch was decided before
        // reaching it.
        std::size_t raises;
    };
    const std::vector<Case> cases = {
        {"no such process", [] {}, card(behind, 4242), WindowActionResult::failed(Failure::targetUnavailable), 0},
        {"without trust", [this] { desktop.setTrusted(false); }, card(behind, editor->pid()),
         WindowActionResult::failed(Failure::permission), 0},
        {"a number Accessibility cannot resolve goes to the general raise", [] {}, card(987654, editor->pid()),
         WindowActionResult::failed(Failure::unsupported), 1},
        {"the general raise's result is returned unchanged", [this] { raiseResult = WindowActionResult::performed(); },
         card(987654, editor->pid()), WindowActionResult::performed(), 1},
    };
    for (const auto& c : cases) {
        raised.clear();
        raiseResult.reset();
        desktop.setTrusted(true);
        // Runs after the resets above, which would otherwise undo the trust or the raise result
        // that a case sets. The cases share one desktop, so these resets also keep one from
        // leaking into the next.
        c.prepare();
        EXPECT_EQ(run(c.window), c.expected) << c.name;
        // Stops the test on a wrong count, so that the element read below exists.
        ASSERT_EQ(raised.size(), c.raises) << c.name;
        if (c.raises) {
            EXPECT_EQ(raised[0].id, c.window.id) << c.name;
        }
    }
    // The first two cards carried this window's number, but a refused switch must leave the window
    // order alone.
    EXPECT_NE(frontWindowOf(editor->pid()), behind);

    // The fixture's context passes false here; with true the switch ends as `suppressed` and
    // leaves the frontmost application unchanged.
    WindowActionsContext headless{scheduler, true, {}};
    SwitcherFocus quiet{headless, desktop.workspace(), desktop.accessibility(), desktop.windowServer(), {}};
    std::optional<WindowActionResult> result;
    platform::start(scheduler, test::collect(quiet.switchTo(card(behind, editor->pid())), result));
    scheduler.advance(1);
    EXPECT_EQ(result, WindowActionResult::suppressed());
    EXPECT_NE(desktop.workspace().frontmostApplication()->pid(), editor->pid());
}

// Where Accessibility cannot name windows by number, the window list's window is found by
// its title and frame, restored and raised, and its application comes forward.
TEST_F(SwitcherFocusTest, AWindowAccessibilityCannotNameIsRestoredAndRaisedByTheGeneralRaise) {
    const auto services = std::make_shared<const FrontWindowServices>(FrontWindowServices{
        context, desktop.accessibility(), desktop.workspace(), desktop.pointer(), {}, {}, {}, &desktop.windowServer()});
    // Differs from the fixture's focus in its last argument alone: the real general raise takes
    // the recorder's place.
    SwitcherFocus general{context, desktop.workspace(), desktop.accessibility(), desktop.windowServer(),
                          SwitcherFocus::generalRaise(services)};
    desktop.minimize(behind);
    desktop.setWindowNumbersAvailable(false);
    SwitcherWindow window = card(behind, editor->pid());
    // With window numbers unavailable the card needs the window's real title. Its frame already
    // equals the one "Behind" was opened with.
    window.title = "Behind";
    window.state = SwitcherWindowState::minimized;
    std::optional<WindowActionResult> result;
    platform::start(scheduler, test::collect(general.switchTo(window), result));
    scheduler.advance(5);
    EXPECT_EQ(result, WindowActionResult::performed());
    EXPECT_FALSE(desktop.window(behind).minimized);
    EXPECT_EQ(desktop.workspace().frontmostApplication()->pid(), editor->pid());
    EXPECT_EQ(frontWindowOf(editor->pid()), behind);
}

TEST(SwitcherFocusInfo, ACardBecomesTheWindowRecordOfTheRestOfTheApplication) {
    SwitcherWindow window;
    window.id = 7;
    window.pid = 70;
    window.title = "Title";
    window.bounds = {1, 2, 300, 400};
    // Hidden and minimized windows both count as off screen, but only the hidden state sets
    // `hidden`. No state at all means an ordinary window on screen, as full screen does.
    for (const auto& [state, onScreen, hidden] :
         std::vector<std::tuple<std::optional<SwitcherWindowState>, bool, bool>>{
             {std::nullopt, true, false},
             {SwitcherWindowState::fullScreen, true, false},
             {SwitcherWindowState::hidden, false, true},
             {SwitcherWindowState::minimized, false, false}}) {
        window.state = state;
        const auto info = windowInfo(window);
        EXPECT_EQ(info.onScreen, onScreen);
        EXPECT_EQ(info.hidden, hidden);
        EXPECT_EQ(info.nativeTitle, "Title");
        EXPECT_EQ(info.bounds, window.bounds);
    }
}

}  // namespace
}  // namespace veskadock
