/*
 * Checks raising, minimizing, closing and finding single windows on a simulated desktop in virtual
 * time. The fixture launches one application; a test opens windows, scripts failures or overrides
 * attributes on the desktop, then passes a command's task to run(), which advances the scheduler
 * and hands back the result. Commands take a WindowInfo snapshot made by info(), so a test can
 * alter one or keep it after its window has gone. The error mapping and the element lookup are
 * called directly, without a task.
 */
#include "VeskaDock/activation/WindowCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using platform::Task;
using F = WindowActionFailure;
using Failure = platform::sim::Desktop::AccessibilityFailure;

// The optional is filled only when the awaited task ends, so an empty one means there is no result
// yet.
Task<void> collect(Task<WindowActionResult> task, std::optional<WindowActionResult>& out) {
    out = co_await std::move(task);
}

TEST(WindowCommandsMapping, AccessibilityErrorsBecomeResultsAndARestoredWindowSaysSo) {
    const std::vector<std::pair<ax::Error, WindowActionResult>> table{
        {ax::Error::success, WindowActionResult::performed()},
        {ax::Error::apiDisabled, WindowActionResult::failed(F::permission)},
        {ax::Error::attributeUnsupported, WindowActionResult::failed(F::unsupported)},
        {ax::Error::actionUnsupported, WindowActionResult::failed(F::unsupported)},
        {ax::Error::notImplemented, WindowActionResult::failed(F::unsupported)},
        {ax::Error::cannotComplete, WindowActionResult::failed(F::unavailable)},
        {ax::Error::invalidUIElement, WindowActionResult::failed(F::targetUnavailable)},
        {ax::Error::failure, WindowActionResult::failed(F::rejected)},
        {ax::Error::noValue, WindowActionResult::failed(F::rejected)},
    };
    // Each error is mapped twice. With true as the second argument, for a window already restored,
    // any error in the table but success becomes restoredNotRaised: apiDisabled then no longer
    // reads as permission.
    for (const auto& [error, result] : table) {
        SCOPED_TRACE(static_cast<int>(error));
        EXPECT_EQ(WindowCommands::mapped(error), result);
        EXPECT_EQ(WindowCommands::mapped(error, true), error == ax::Error::success
                                                           ? WindowActionResult::performed()
                                                           : WindowActionResult::failed(F::restoredNotRaised));
    }
}

class WindowCommandsTest : public ::testing::Test {
protected:
    WindowCommandsTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = "/wharfline-test/applications/Editor.desktop";
        setup.name = "Editor";
        editor = desktop.launch(setup);
        windows = test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), "/");
    }

    // A copy of the state at the time of the call. Take a new one after the desktop changes; a
    // window without a title gives an empty string.
    WindowInfo info(std::uint32_t window) const {
        const auto state = desktop.window(window);
        return WindowInfo{.id = window,
                          .pid = state.pid,
                          .title = state.title.value_or(""),
                          .bounds = state.bounds,
                          .onScreen = state.onScreen};
    }
    // Moves virtual time on by `seconds`, so waits inside the command cost no real time. An empty
    // return means the command was still waiting when that time was up.
    std::optional<WindowActionResult> run(Task<WindowActionResult> task, double seconds = 5) {
        std::optional<WindowActionResult> out;
        platform::start(scheduler, collect(std::move(task), out));
        scheduler.advance(seconds);
        return out;
    }

    // The order matters: the desktop is built on the scheduler and the actions on both.
    // Destruction runs the other way, so the actions go before the services they were given.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::RunningApplicationPtr editor;
    std::unique_ptr<WindowActions> windows;
};

// A minimized window is restored and raised; a raise refused after the restore is told
// apart from a window that went.
TEST_F(WindowCommandsTest, RaisingAMinimizedWindowRestoresItFirst) {
    const std::uint32_t front = desktop.openWindow({.pid = editor->pid(), .title = "Front"});
    const std::uint32_t back = desktop.openWindow({.pid = editor->pid(), .title = "Back"});
    desktop.minimize(back);
    EXPECT_EQ(run(windows->raise(info(back))), WindowActionResult::performed());
    EXPECT_FALSE(desktop.window(back).minimized);
    EXPECT_EQ(desktop.stackingOrder().front(), back);

    // Minimized again so that a restore comes before the refused raise. On its own
    // invalidUIElement would map to targetUnavailable; after the restore it has to read as
    // restoredNotRaised.
    desktop.minimize(back);
    desktop.scriptFailure(
        Failure{.call = "performAction", .name = std::string(ax::action::raise), .error = ax::Error::invalidUIElement});
    EXPECT_EQ(run(windows->raise(info(back))), WindowActionResult::failed(F::restoredNotRaised));
    // The front window was never minimized, so no restore comes first and apiDisabled keeps its
    // own meaning, permission.
    desktop.scriptFailure(
        Failure{.call = "performAction", .name = std::string(ax::action::raise), .error = ax::Error::apiDisabled});
    EXPECT_EQ(run(windows->raise(info(front))), WindowActionResult::failed(F::permission));

    // The process is still running and the rest of the snapshot is right, but id 0 stands for no
    // window.
    WindowInfo nothing = info(front);
    nothing.id = 0;
    EXPECT_EQ(run(windows->raise(nothing)), WindowActionResult::failed(F::targetUnavailable));
    // The id and pid still match a living window; only the path in the recorded owner differs. A
    // raise that checked the pid alone would reach a window of the wrong application.
    WindowInfo relaunched = info(front);
    relaunched.minimizedOwner = ReservationProcessIdentity(editor->pid(), std::nullopt, "/elsewhere.desktop");
    EXPECT_EQ(run(windows->raise(relaunched)), WindowActionResult::failed(F::targetUnavailable));
}

// A close counts once the window went, a full-screen toggle once the state flipped; a
// window that stays (a prompt to save) is a refusal after 0.5 s.
TEST_F(WindowCommandsTest, CloseAndFullScreenCountOnceTheyShow) {
    const std::uint32_t window = desktop.openWindow({.pid = editor->pid(), .title = "Doc"});
    const ax::Element element = desktop.windowElement(window);
    const std::string closeButton(ax::attribute::closeButton);

    // A missing button and a malformed one are told apart: noValue gives rejected, while a value
    // that is a string instead of an element gives unsupported.
    desktop.overrideAttribute(element, closeButton, ax::Result<ax::Value>(ax::Error::noValue));
    EXPECT_EQ(run(windows->control(info(window), "close")), WindowActionResult::failed(F::rejected));
    desktop.overrideAttribute(element, closeButton, ax::Result<ax::Value>(ax::Value{std::string("no button")}));
    EXPECT_EQ(run(windows->control(info(window), "close")), WindowActionResult::failed(F::unsupported));
    desktop.clearOverride(element, closeButton);
    // The override is gone by now, so the refusal comes from the control name alone.
    EXPECT_EQ(run(windows->control(info(window), "resize")), WindowActionResult::failed(F::unsupported));

    // The press is taken, but the window stays.
    const ax::Element button = desktop.addElement(element, {.actions = {std::string(ax::action::press)}});
    desktop.overrideAttribute(element, closeButton, ax::Result<ax::Value>(ax::Value{button}));
    const double began = scheduler.uptime();
    std::optional<WindowActionResult> kept;
    platform::start(scheduler, collect(windows->control(info(window), "close"), kept));
    // At 0.45 s the command must still be waiting for the window to go; an answer this early would
    // turn a slow close into a refusal.
    scheduler.advance(0.45);
    EXPECT_FALSE(kept);
    scheduler.advance(1);
    EXPECT_EQ(kept, WindowActionResult::failed(F::rejected));
    EXPECT_LE(scheduler.uptime() - began, 1.5);
    desktop.clearOverride(element, closeButton);

    EXPECT_EQ(run(windows->control(info(window), "minimize")), WindowActionResult::performed());
    EXPECT_TRUE(desktop.window(window).minimized);
    desktop.deminimize(window);

    // Taken before the close, so that the second attempt can still name the window that has gone.
    const WindowInfo closing = info(window);
    EXPECT_EQ(run(windows->control(closing, "close")), WindowActionResult::performed());
    EXPECT_EQ(run(windows->control(closing, "close")), WindowActionResult::failed(F::targetUnavailable));
}

// Without window numbers the element is found by title and frame; a title read the
// application cannot complete ends the lookup, even when a later window would match.
TEST_F(WindowCommandsTest, TheLookupByTitleAndFrameStopsAtATitleTheApplicationCannotGive) {
    // Both windows have the same size, so only the title and the origin tell them apart.
    const std::uint32_t first =
        desktop.openWindow({.pid = editor->pid(), .title = "First", .bounds = {0, 0, 300, 200}});
    const std::uint32_t second =
        desktop.openWindow({.pid = editor->pid(), .title = "Second", .bounds = {400, 300, 300, 200}});
    const auto& services = *windows->windows();
    EXPECT_EQ(WindowCommands::axWindow(services, info(second), false), desktop.windowElement(second));
    // The title and frame still fit the second window, yet id 0 ends the lookup before they count.
    WindowInfo none = info(second);
    none.id = 0;
    EXPECT_EQ(WindowCommands::axWindow(services, none, false), std::nullopt);

    desktop.setWindowNumbersAvailable(false);
    EXPECT_EQ(WindowCommands::axWindow(services, info(second), false), desktop.windowElement(second));
    // The failure sits on the first window, not on the one looked for. The same call found the
    // second window just above, so the empty result below shows that the walk ended at the
    // unreadable title instead of skipping it.
    desktop.scriptFailure(Failure{.element = desktop.windowElement(first),
                                  .call = "attribute",
                                  .name = std::string(ax::attribute::title),
                                  .error = ax::Error::cannotComplete,
                                  .times = Failure::always});
    EXPECT_EQ(WindowCommands::axWindow(services, info(second), false), std::nullopt);
}

}  // namespace
}  // namespace veskadock
