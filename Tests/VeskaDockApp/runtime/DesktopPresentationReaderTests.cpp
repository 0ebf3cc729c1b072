/*
 * Checks how a window list is turned into what covers each display: whether the overview is open,
 * which window covers a screen, and whether that window is in full screen. The first tests pass
 * hand-made entries to one function each, and the last reads a simulated desktop through the
 * function that joins windows and Spaces. Screens are given with y pointing up and windows with y
 * pointing down from the top of the primary display, so expected rectangles are in window
 * coordinates.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/runtime/DesktopPresentationReader.h"

namespace veskadock {
namespace {

using platform::WindowListEntry;
using zavorovu::Rect;
namespace snapshots = NativeDesktopSnapshots;

// The highest layer that still counts: a window at 1000 covers, one at 1001 does not.
constexpr std::int32_t screenSaver = 1000;

// The fullScreen field is left alone, so an entry made here does not say whether it is in full
// screen. Tests that need an answer set it on the result.
WindowListEntry entry(std::int32_t pid, Rect bounds, std::int32_t layer = 0, std::optional<double> alpha = 1) {
    WindowListEntry result;
    result.number = 1;
    result.ownerPid = pid;
    result.layer = layer;
    result.bounds = bounds;
    result.alpha = alpha;
    return result;
}

TEST(DesktopPresentationReader, TheOverviewIsAVisibleSystemDockWindowAtItsLevel) {
    struct Case {
        const char* name;
        std::vector<WindowListEntry> list;
        std::int32_t dockPID;
        bool expected;
    };
    // A missing alpha counts as visible, while 0 does not. A Dock pid of 0 means there is no Dock,
    // so even a window whose owner is 0 must not match.
    const std::vector<Case> cases = {
        {"at layer 18", {entry(9, {0, 0, 10, 10}, 18)}, 9, true},
        {"without alpha", {entry(9, {0, 0, 10, 10}, 18, std::nullopt)}, 9, true},
        {"alpha 0", {entry(9, {0, 0, 10, 10}, 18, 0)}, 9, false},
        {"another layer", {entry(9, {0, 0, 10, 10}, 20)}, 9, false},
        {"another process", {entry(8, {0, 0, 10, 10}, 18)}, 9, false},
        {"no system Dock", {entry(0, {0, 0, 10, 10}, 18)}, 0, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(snapshots::overview(each.list, each.dockPID), each.expected);
    }
}

TEST(DesktopPresentationReader, CoveredScreens) {
    DesktopReadContext context;
    context.applicationPIDs = {1, 2};
    // Screen space: the primary display, one to its right and one above it.
    context.screens = {{"main", {0, 0, 1000, 800}}, {"right", {1000, 0, 1000, 800}}, {"above", {0, 800, 1000, 800}}};
    struct Case {
        const char* name;
        std::vector<WindowListEntry> list;
        std::map<std::string, std::vector<Rect>> expected;
    };
    // The display has 800000 square points. This covers 400000, exactly half, and the next one
    // 399000, just too little.
    const Rect half{0, 0, 1000, 400};
    const Rect less{0, 0, 1000, 399};
    const Rect full{0, 0, 1000, 800};
    // The upper display spans y 800 to 1600 in screen space. Measured down from the primary's top
    // at 800, it starts at 800 - 1600 = -800. 500 by 800 is again exactly half of it.
    const Rect aboveHalf{0, -800, 500, 800};
    const auto notFullScreen = [](WindowListEntry window) {
        window.fullScreen = false;
        return window;
    };
    // A window that is too small is passed over and the search goes on behind it. A maximized one
    // that covers the display ends the search instead, so the full window behind it does not
    // count. Layers below 0 and above the screen saver are ignored.
    const std::vector<Case> cases = {
        {"exactly half covers", {entry(1, half)}, {{"main", {half}}}},
        {"less does not", {entry(1, less)}, {}},
        {"the first qualifying window wins, not the first window",
         {entry(1, {10, 10, 100, 100}), entry(2, full)},
         {{"main", {full}}}},
        {"a process that is not an application", {entry(3, full)}, {}},
        {"above the screen saver", {entry(1, full, screenSaver + 1)}, {}},
        {"at the screen saver", {entry(1, full, screenSaver)}, {{"main", {full}}}},
        {"a negative layer", {entry(1, full, -1)}, {}},
        {"invisible", {entry(1, full, 0, 0)}, {}},
        {"the display to the right", {entry(1, {1000, 0, 1000, 800})}, {{"right", {{1000, 0, 1000, 800}}}}},
        {"a display above the primary one lies at negative y", {entry(2, aboveHalf)}, {{"above", {aboveHalf}}}},
        {"a window that says it is not in full screen, as a maximized one", {notFullScreen(entry(1, full))}, {}},
        {"a maximized window in front of one that does not say", {notFullScreen(entry(1, full)), entry(2, full)}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(snapshots::presentationWindows(each.list, context, screenSaver), each.expected);
    }
    // An empty context names no applications and no screens, so nothing can be covered.
    EXPECT_TRUE(snapshots::presentationWindows({entry(1, full)}, DesktopReadContext{}, screenSaver).empty());
}

TEST(DesktopPresentationReader, TheCoveringWindowsSayWhetherTheyAreFullScreen) {
    DesktopReadContext context;
    context.applicationPIDs = {1, 2};
    context.screens = {{"main", {0, 0, 1000, 800}}, {"right", {1000, 0, 1000, 800}}};
    const auto full = [](WindowListEntry window) {
        window.fullScreen = true;
        return window;
    };
    struct Case {
        const char* name;
        std::vector<WindowListEntry> list;
        std::set<std::string> expected;
    };
    // The framed window reaches 4 points past the sides and 24 above the top and still counts for
    // main. Its 4 points on the right display are far less than half. In the third case the front
    // window covers main without saying it is in full screen, and that settles the display.
    const std::vector<Case> cases = {
        {"a full-screen window with a frame around it", {full(entry(1, {-4, -24, 1008, 828}))}, {"main"}},
        {"a window that does not say so", {entry(1, {0, 0, 1000, 800})}, {}},
        {"a full-screen window behind the one that covers",
         {entry(2, {0, 0, 1000, 800}), full(entry(1, {0, 0, 1000, 800}))},
         {}},
        {"a full-screen window of no application", {full(entry(3, {0, 0, 1000, 800}))}, {}},
        {"on the display to the right", {full(entry(2, {1000, 0, 1000, 800}))}, {"right"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(snapshots::fullScreenWindows(each.list, context, screenSaver), each.expected);
    }
}

TEST(DesktopPresentationReader, AnUnreadableWindowListStillReadsTheSpaces) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop(scheduler);
    desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
    const auto mail = desktop.launch({.bundlePath = "/mail.desktop", .name = "Mail"});
    const std::string display = "A";
    // The Space is added under the same name the context gives its screen, which is how the result
    // is looked up.
    const auto space = desktop.addSpace(display);
    desktop.openWindow({.pid = mail->pid(), .bounds = {0, 0, 1920, 1080}});
    DesktopReadContext context;
    context.applicationPIDs = {mail->pid()};
    context.screens = {{display, {0, 0, 1920, 1080}}};

    const auto read = snapshots::presentation(desktop.windowServer(), desktop.spaces(), context);
    // False means the list was read and holds no overview; it differs from an empty value, which
    // means unknown.
    EXPECT_EQ(read.overview, false);
    EXPECT_EQ(read.windows.size(), 1u);
    ASSERT_TRUE(read.spaces.contains(display));
    EXPECT_EQ(read.spaces.at(display).id, space);

    // Makes the next window list fail. The overview becomes unknown and the windows empty, but the
    // Spaces come from another source and must equal those of the first read.
    desktop.failWindowLists(1);
    const auto failed = snapshots::presentation(desktop.windowServer(), desktop.spaces(), context);
    EXPECT_EQ(failed.overview, std::nullopt);
    EXPECT_TRUE(failed.windows.empty());
    EXPECT_EQ(failed.spaces, read.spaces);
}

}  // namespace
}  // namespace veskadock
