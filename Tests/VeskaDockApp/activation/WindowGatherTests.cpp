/*
 * Checks how an application's windows are gathered onto one display, the cascade that spreads
 * them, and the test for windows lying elsewhere. The fixture sets up two displays on a simulated
 * desktop and gives the actions a topology that matches them. gather() runs the whole task in
 * virtual time; tests then read the bounds from the desktop and the totals from the captured log
 * lines. Two coordinate spaces meet here: the topology counts y upwards, while window bounds count
 * it downwards from the top.
 */
#include "VeskaDock/activation/WindowGather.h"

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

using platform::Task;
using F = WindowActionFailure;
using zavorovu::Rect;

Task<void> collect(Task<WindowActionResult> task, std::optional<WindowActionResult>& out) {
    out = co_await std::move(task);
}

// Two displays side by side, the second to the right of the first, tops aligned.
class WindowGatherTest : public ::testing::Test {
protected:
    WindowGatherTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        desktop.displays().addDisplay(platform::Screen{.frame = {1920, 0, 1280, 800}});
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = "/wharfline-test/applications/Editor.desktop";
        setup.name = "Editor";
        editor = desktop.launch(setup);
        windows = test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), "/", screens,
                                      [this](const ActivationLogMessage& line) { lines.push_back(line.text()); });
    }

    // The subrole decides whether gathering touches the window: the default makes an ordinary one,
    // and a dialog is left alone.
    std::uint32_t open(Rect bounds, std::string subrole = std::string(platform::ax::subrole::standardWindow)) {
        return desktop.openWindow({.pid = editor->pid(), .title = "w", .bounds = bounds, .subrole = subrole});
    }

    // The windows are placed one after another, so the 30 s of virtual time must cover all of
    // them. Passing nullopt asks for a gather with no display named.
    std::optional<WindowActionResult> gather(std::optional<std::string> display = "B") {
        std::optional<WindowActionResult> out;
        platform::start(scheduler, collect(windows->gatherWindows(editor, std::move(display)), out));
        scheduler.advance(30);
        return out;
    }

    Rect boundsOf(std::uint32_t window) const { return desktop.window(window).bounds; }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    // Must agree with the displays added in the constructor. With the tops aligned, B's lower edge
    // lies 1080 - 800 = 280 above A's, so y 280 here is the same place as y 0 on the desktop.
    const WindowScreenTopology screens{
        {{"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {"B", {1920, 280, 1280, 800}, {1920, 280, 1280, 800}}}};
    platform::RunningApplicationPtr editor;
    std::unique_ptr<WindowActions> windows;
    std::vector<std::string> lines;
};

// The ordinary windows come over one by one, last listed first, each into an area 26 pt
// further in from the usable area's top-left corner; dialogs, minimized windows and those
// already there stay where they are.
TEST_F(WindowGatherTest, TheOrdinaryWindowsComeToTheDisplayCascadedAndTheApplicationIsActivated) {
    const std::uint32_t first = open({100, 100, 400, 300});
    const std::uint32_t second = open({200, 150, 400, 300});
    const std::uint32_t third = open({300, 200, 400, 300});
    const std::uint32_t dialog = open({400, 400, 300, 200}, std::string(platform::ax::subrole::dialog));
    const std::uint32_t minimized = open({500, 500, 300, 200});
    desktop.minimize(minimized);
    const std::uint32_t there = open({2000, 50, 300, 200});

    // The walk goes from the last window the application lists to its first.
    std::vector<std::uint32_t> walk;
    // The order is read from the application's own list instead of being assumed from the order of
    // opening, since each window's place in the cascade depends on it.
    const auto listed = desktop.accessibility().attribute(desktop.accessibility().applicationElement(editor->pid()),
                                                          platform::ax::attribute::windows, 1);
    ASSERT_TRUE(listed.ok());
    for (const auto& element : *platform::ax::as<std::vector<platform::ax::Element>>(listed.value())) {
        const auto number = desktop.accessibility().windowNumber(element, 1);
        ASSERT_TRUE(number.ok());
        // Inserting at the front reverses the list. The dialog, the minimized window and the one
        // already on B are left out, as they take no step of the cascade.
        if (number.value() == first || number.value() == second || number.value() == third)
            walk.insert(walk.begin(), number.value());
    }
    ASSERT_EQ(walk.size(), 3u);

    EXPECT_EQ(gather(), WindowActionResult::performed());
    // Window-server space: B's usable area is (1920, 0, 1280, 800); the i-th window's area
    // starts 26 pt × i further right and lower, and the window keeps its size, centred there.
    for (std::size_t i = 0; i < walk.size(); ++i) {
        SCOPED_TRACE(i);
        // For i = 1 the area is 1254 x 774 from (1946, 26). Centred in it, the window lands at x
        // 1946 + 427 = 2373 and y 26 + 237 = 263. For i = 0 it is (2360, 250), so neighbours end
        // up 13 pt apart, half the step.
        const double offset = 26.0 * double(i);
        EXPECT_EQ(boundsOf(walk[i]), (Rect{1920 + offset + (1280 - offset - 400) / 2,
                                           offset + (800 - offset - 300) / 2, 400, 300}));
    }
    EXPECT_EQ(boundsOf(dialog), (Rect{400, 400, 300, 200}));
    EXPECT_EQ(boundsOf(minimized), (Rect{500, 500, 300, 200}));
    EXPECT_EQ(boundsOf(there), (Rect{2000, 50, 300, 200}));
    EXPECT_TRUE(editor->isActive());
    // The three windows left in place count neither as moved nor as failed.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "gather pid=" + std::to_string(editor->pid()) + " moved=3 failed=0"),
        lines.end());
}

TEST_F(WindowGatherTest, TheCascadeStopsAtSixStepsAndLeavesSmallAreasWhole) {
    const Rect visible{0, 0, 1000, 800};
    EXPECT_EQ(WindowGather::cascaded(visible, 0), visible);
    // Two steps take 2 x 26 = 52 off the width and the height. The y stays 0 because this space
    // counts upwards: a lower height alone brings the top edge down.
    EXPECT_EQ(WindowGather::cascaded(visible, 2), (Rect{52, 0, 948, 748}));
    EXPECT_EQ(WindowGather::cascaded(visible, 6), (Rect{156, 0, 844, 644}));
    // Step 9 is held at 6, so the inset stays 6 x 26 = 156.
    EXPECT_EQ(WindowGather::cascaded(visible, 9), (Rect{156, 0, 844, 644}));
    // 78 pt high: three times one step is not below it.
    EXPECT_EQ(WindowGather::cascaded(Rect{0, 0, 1000, 78}, 1), (Rect{0, 0, 1000, 78}));
    // One point more than 3 x 26 = 78 is enough for the step to apply, leaving a height of 79 - 26
    // = 53.
    EXPECT_EQ(WindowGather::cascaded(Rect{0, 0, 1000, 79}, 1), (Rect{26, 0, 974, 53}));
}

// A hidden application is shown before its windows are walked, so they are gathered
// too; a window whose frame cannot be read counts as failed.
TEST_F(WindowGatherTest, AHiddenApplicationIsGatheredAndAnUnreadableWindowCountsAsFailed) {
    const std::uint32_t first = open({100, 100, 400, 300});
    desktop.hide(editor);
    ASSERT_TRUE(editor->isHidden());
    EXPECT_EQ(gather(), WindowActionResult::performed());
    EXPECT_EQ(boundsOf(first), (Rect{1920 + (1280 - 400) / 2, (800 - 300) / 2, 400, 300}));
    EXPECT_FALSE(editor->isHidden());

    // Put back on A, because the gather above left it on B. Only the position is made unreadable;
    // the size still answers, but half a frame is not enough to place a window.
    desktop.setBounds(first, {100, 100, 400, 300});
    desktop.overrideAttribute(desktop.windowElement(first), std::string(platform::ax::attribute::position),
                              platform::ax::Result<platform::ax::Value>(platform::ax::Error::cannotComplete));
    lines.clear();
    EXPECT_EQ(gather(), WindowActionResult::failed(F::placementIncomplete));
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "gather pid=" + std::to_string(editor->pid()) + " moved=0 failed=1"),
        lines.end());

    // A refused window list says why.
    const auto app = desktop.accessibility().applicationElement(editor->pid());
    const std::string windowsAttribute(platform::ax::attribute::windows);
    // noValue means here that the application has no windows to give, so it becomes noWindow,
    // unlike cannotComplete, which says that the list could not be had.
    for (const auto& [error, result] : std::vector<std::pair<platform::ax::Error, WindowActionResult>>{
             {platform::ax::Error::apiDisabled, WindowActionResult::failed(F::permission)},
             {platform::ax::Error::cannotComplete, WindowActionResult::failed(F::unavailable)},
             {platform::ax::Error::noValue, WindowActionResult::failed(F::noWindow)}}) {
        desktop.overrideAttribute(app, windowsAttribute, platform::ax::Result<platform::ax::Value>(error));
        EXPECT_EQ(gather(), result);
    }
    // Cleared so that the failures below come from the display or the missing trust, not from the
    // window list.
    desktop.clearOverride(app, windowsAttribute);

    // The topology knows only A and B; an unknown name and no name at all end the same way.
    EXPECT_EQ(gather("C"), WindowActionResult::failed(F::displayUnavailable));
    EXPECT_EQ(gather(std::nullopt), WindowActionResult::failed(F::displayUnavailable));
    desktop.setTrusted(false);
    EXPECT_EQ(gather(), WindowActionResult::failed(F::permission));
}

TEST_F(WindowGatherTest, WindowsElsewhereAreThoseMostlyOnAnotherDisplay) {
    const auto& services = *windows->windows();
    const std::int32_t pid = editor->pid();
    const auto info = [pid](Rect bounds) { return WindowInfo{.id = 1, .pid = pid, .bounds = bounds}; };
    EXPECT_TRUE(WindowGather::hasWindowsElsewhere(services, {info({100, 100, 300, 200})}, pid, "B"));
    EXPECT_FALSE(WindowGather::hasWindowsElsewhere(services, {info({2000, 100, 300, 200})}, pid, "B"));
    // Across both, more of it on B.
    EXPECT_FALSE(WindowGather::hasWindowsElsewhere(services, {info({1800, 100, 300, 200})}, pid, "B"));
    // From x 1700 to 2000 the window has 220 pt on A and 80 on B. The one before it, from 1800 to
    // 2100, has 120 on A and 180 on B, and so belongs to B.
    EXPECT_TRUE(WindowGather::hasWindowsElsewhere(services, {info({1700, 100, 300, 200})}, pid, "B"));
    // Windows of other processes do not count, and without a display name nothing is elsewhere.
    EXPECT_FALSE(WindowGather::hasWindowsElsewhere(services, {info({100, 100, 300, 200})}, pid + 1, "B"));
    EXPECT_FALSE(WindowGather::hasWindowsElsewhere(services, {info({100, 100, 300, 200})}, pid, ""));
    // This window touches neither display, so it is not counted as being on another one.
    EXPECT_FALSE(WindowGather::hasWindowsElsewhere(services, {info({5000, 5000, 30, 20})}, pid, "B"));
}

}  // namespace
}  // namespace veskadock
