/*
 * Checks how a simulated desktop stacks, lists and places windows across displays and Spaces, and
 * what it announces when they change. Tests alter the desktop directly or through its Spaces
 * service, then read the result back through the window server, the Spaces service or the
 * desktop's own view of a window. Those reads see a change at once, while workspace events and
 * window announcements wait for the scheduler to run. A single stacking order underlies the lists,
 * and each Space or on-screen view is a selection from it.
 */
#include "Platform/sim/Desktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

// Spaces added with the same string belong to one display, and the first one added to a display
// starts as its current Space.
constexpr char displayA[] = "A0A0A0A0-0000-0000-0000-00000000000A";
constexpr char displayB[] = "B0B0B0B0-0000-0000-0000-00000000000B";

// Keeps the order of the list, so a comparison checks stacking as well as membership. An entry
// without a number becomes 0, and a missing list gives an empty vector just like an empty one;
// tests that care about failure compare the optional itself.
std::vector<std::uint32_t> numbers(const std::optional<std::vector<WindowListEntry>>& list) {
    std::vector<std::uint32_t> found;
    if (list)
        for (const auto& entry : *list) found.push_back(entry.number.value_or(0));
    return found;
}

// Starts with two Spaces on display A, one on display B and one running application. The
// initializers run in order of declaration and each needs those above it, so the scheduler must
// stay first and the desktop ahead of the Spaces and the application.
class DesktopWindowsTest : public ::testing::Test {
protected:
    std::optional<std::vector<WindowListEntry>> onScreen() {
        return desktop.windowServer().windowList({.onScreenOnly = true});
    }
    std::optional<std::vector<WindowListEntry>> all() { return desktop.windowServer().windowList({}); }
    // A window opens at the front of its level. Without a Space it lands on the current one of
    // display A, which is a1 until a test switches.
    std::uint32_t open(std::int32_t layer = 0, std::optional<std::uint64_t> space = std::nullopt) {
        return desktop.openWindow({.pid = app->pid(), .layer = layer, .space = space});
    }

    ManualScheduler scheduler{failTestOnReport()};
    Desktop desktop{scheduler};
    const std::uint64_t a1 = desktop.addSpace(displayA);
    const std::uint64_t a2 = desktop.addSpace(displayA);
    const std::uint64_t b1 = desktop.addSpace(displayB);
    const RunningApplicationPtr app =
        desktop.launch({"/usr/share/applications/editor.desktop", "org.example.Editor", "Editor"});
};

// Level decides first and recency only within a level. Opened with levels 0, 3, 0, 25, 0, the
// windows list as 25, 3, then the three at 0 with the newest in front.
TEST_F(DesktopWindowsTest, TheListRunsFrontToBackByLevelThenOrder) {
    const auto first = open();
    const auto floating = open(3);
    const auto second = open();
    const auto status = open(25);
    const auto third = open();
    EXPECT_EQ(numbers(onScreen()), (std::vector{status, floating, third, second, first}));

    // Raising moves a window to the front of its own level only, so it stays behind the floating
    // and status windows.
    desktop.raise(first);
    EXPECT_EQ(numbers(onScreen()), (std::vector{status, floating, first, third, second}));
    desktop.lower(third);
    EXPECT_EQ(numbers(onScreen()), (std::vector{status, floating, first, second, third}));
    desktop.raise(status);        // already in front of its level
    desktop.setLayer(second, 3);  // joins the floating level at its front
    EXPECT_EQ(numbers(onScreen()), (std::vector{status, second, floating, first, third}));
    // Focusing a window also raises it within its level, ahead of the one raised earlier.
    desktop.focus(third);
    EXPECT_EQ(numbers(onScreen()), (std::vector{status, second, floating, third, first}));
}

// Windows of different Spaces share one order, so the windows of a Space keep their relative
// places when it is shown. A window on all Spaces appears in each of them at the same relative
// place.
TEST_F(DesktopWindowsTest, EachSpaceShowsItsWindowsInTheOneStackingOrder) {
    const auto onA1 = open();
    const auto onA2 = open(0, a2);
    const auto onB1 = open(0, b1);
    const auto everywhere = desktop.openWindow({.pid = app->pid(), .allSpaces = true});
    const auto alsoA1 = open(0, a1);

    EXPECT_EQ(desktop.stackingOrder(a1), (std::vector{alsoA1, everywhere, onA1}));
    EXPECT_EQ(desktop.stackingOrder(a2), (std::vector{everywhere, onA2}));
    EXPECT_EQ(desktop.stackingOrder(b1), (std::vector{everywhere, onB1}));
    // A1 and B1 are current; A2 is not.
    EXPECT_EQ(numbers(onScreen()), (std::vector{alsoA1, everywhere, onB1, onA1}));
    EXPECT_EQ(numbers(all()), (std::vector{alsoA1, everywhere, onB1, onA2, onA1}));

    // Moving replaces the window's Spaces rather than adding one, so it leaves a1 at the same
    // time.
    desktop.moveToSpace(onA1, a2);  // arrives in front
    EXPECT_EQ(desktop.stackingOrder(a2), (std::vector{onA1, everywhere, onA2}));
    EXPECT_EQ(desktop.stackingOrder(a1), (std::vector{alsoA1, everywhere}));
    // Switching affects only the display that owns the Space: B1 stays current on display B and
    // its window remains on screen.
    desktop.switchToSpace(a2);
    EXPECT_EQ(numbers(onScreen()), (std::vector{onA1, everywhere, onB1, onA2}));
    EXPECT_FALSE(desktop.window(alsoA1).onScreen);
    EXPECT_EQ(desktop.window(onA1).spaces, std::set<std::uint64_t>{a2});
}

// Minimizing and hiding take windows off the screen but leave them in the full list at their old
// place in the stack.
TEST_F(DesktopWindowsTest, MinimizedAndHiddenWindowsAreListedButNotOnScreen) {
    const auto minimized = open();
    const auto shown = open();
    const auto other = desktop.launch({"/opt/other.desktop", "org.example.Other", "Other"});
    const auto hidden = desktop.openWindow({.pid = other->pid(), .title = "Notes"});
    desktop.minimize(minimized);
    desktop.hide(other);

    EXPECT_EQ(numbers(onScreen()), std::vector{shown});
    const auto list = all();
    ASSERT_EQ(numbers(list), (std::vector{hidden, shown, minimized}));
    EXPECT_EQ((*list)[0].onScreen, false);
    EXPECT_EQ((*list)[0].ownerName, "Other");
    EXPECT_EQ((*list)[0].name, "Notes");
    EXPECT_EQ((*list)[1].name, std::nullopt) << "a window without a title has no name";

    desktop.deminimize(minimized);  // comes back in front
    // Unhiding leaves the order alone: the hidden window returns to its old place, ahead of the
    // shown one but behind the window just restored.
    desktop.unhide(other);
    EXPECT_EQ(numbers(onScreen()), (std::vector{minimized, hidden, shown}));
}

TEST_F(DesktopWindowsTest, TheListCanLeaveOutTheDesktopFailAndTakeTime) {
    const auto level = desktop.windowServer().windowLevel(WindowLevelKey::desktopIcon);
    EXPECT_LT(level, desktop.windowServer().windowLevel(WindowLevelKey::dock));
    EXPECT_LT(desktop.windowServer().windowLevel(WindowLevelKey::dock),
              desktop.windowServer().windowLevel(WindowLevelKey::popUpMenu));
    EXPECT_LT(desktop.windowServer().windowLevel(WindowLevelKey::popUpMenu),
              desktop.windowServer().windowLevel(WindowLevelKey::screenSaver));
    const auto icons = open(level);
    // Lies further back than the icons, and leaving out desktop elements drops both of them, not
    // just those at the icon level.
    const auto picture = open(level - 20);
    const auto window = open();
    EXPECT_EQ(numbers(desktop.windowServer().windowList({.onScreenOnly = true, .excludeDesktopElements = true})),
              std::vector{window});
    EXPECT_EQ(numbers(onScreen()), (std::vector{window, icons, picture}));

    // Malformed entries come as they are, in front.
    desktop.addWindowListEntry({.ownerPid = app->pid(), .onScreen = true});
    // Has no on-screen flag, so it appears in the full list but not in the on-screen one. The
    // entry before it has the flag but no number, and shows there as 0.
    desktop.addWindowListEntry({.number = 77});
    const auto list = all();
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ((*list)[0], (WindowListEntry{.ownerPid = app->pid(), .onScreen = true}));
    EXPECT_EQ((*list)[1], (WindowListEntry{.number = 77}));
    EXPECT_EQ(numbers(onScreen()), (std::vector<std::uint32_t>{0, window, icons, picture}));

    // The next two list requests fail and the third succeeds. Failed requests cost time too:
    // starting at 1, the three calls end at 1.004, 1.008 and 1.012.
    desktop.failWindowLists(2);
    desktop.setWindowListCost(0.004);
    scheduler.advance(1);
    EXPECT_EQ(onScreen(), std::nullopt);
    EXPECT_EQ(all(), std::nullopt);
    EXPECT_TRUE(all());
    const auto lists = desktop.calls().callsTo("WindowServer", "windowList");
    // The helpers above also go through the window server, so the log holds earlier calls. The
    // check on the size makes it valid to step back three from the end.
    ASSERT_GE(lists.size(), 3u);
    const auto last = lists.end() - 3;
    EXPECT_EQ(last[0], (CallLog::Call{"WindowServer", "windowList", "onScreenOnly", 1, 1.004}));
    EXPECT_EQ(last[1], (CallLog::Call{"WindowServer", "windowList", "all", 1.004, 1.008}));
    EXPECT_DOUBLE_EQ(last[2].ended, 1.012);
}

// The back window covers 0 to 200 and the front one 100 to 300 on both axes, so 150 lies in both
// and 50 only in the back one. The upper edges do not count as inside, hence no window at 300.
TEST_F(DesktopWindowsTest, TheWindowAtAPointIsTheFrontmostOnScreenThatHoldsIt) {
    const auto back = desktop.openWindow({.pid = app->pid(), .bounds = {0, 0, 200, 200}});
    const auto front = desktop.openWindow({.pid = app->pid(), .bounds = {100, 100, 200, 200}});
    // Covers all the points tested and was opened last, so it would win each lookup if windows on
    // other Spaces were not skipped.
    const auto elsewhere = desktop.openWindow({.pid = app->pid(), .bounds = {0, 0, 500, 500}, .space = a2});
    EXPECT_EQ(desktop.windowServer().windowAt({150, 150})->number, front);
    EXPECT_EQ(desktop.windowServer().windowAt({50, 50})->number, back);
    EXPECT_EQ(desktop.windowServer().windowAt({300, 300}), std::nullopt) << "the right edge is outside";
    EXPECT_EQ(desktop.windowServer().windowAt({450, 450}), std::nullopt) << elsewhere << " is on another Space";
    desktop.minimize(front);
    EXPECT_EQ(desktop.windowServer().windowAt({150, 150})->number, back);
}

TEST_F(DesktopWindowsTest, AFullScreenWindowTakesASpaceOfItsOwnAndGivesItBack) {
    int spaceChanges = 0;
    ScopedCancellable listening =
        desktop.workspace().subscribe(WorkspaceEvent::activeSpaceDidChange, [&](const RunningApplicationPtr& none) {
            // A change of Space concerns no single application, so the event carries a null
            // pointer.
            EXPECT_EQ(none, nullptr);
            ++spaceChanges;
        });
    const auto window = desktop.openWindow({.pid = app->pid(), .bounds = {10, 40, 300, 200}, .space = a1});
    const auto neighbour = open(0, a1);
    // Creates a Space after the two existing ones of display A, moves the window there and makes
    // it current. The neighbour stays on a1 and so leaves the screen.
    desktop.enterFullScreen(window, {0, 0, 1440, 900});
    scheduler.runPending();
    EXPECT_EQ(spaceChanges, 1);

    const auto displays = desktop.spaces().managedDisplaySpaces();
    ASSERT_TRUE(displays);
    ASSERT_EQ(displays->size(), 2u);
    const auto& onA = (*displays)[0];
    EXPECT_EQ(onA.display, displayA);
    ASSERT_EQ(onA.spaces.size(), 3u);
    const Space fullscreen = onA.spaces[2];
    EXPECT_EQ(fullscreen.type, Space::fullscreenType);
    EXPECT_EQ(onA.current, fullscreen);
    EXPECT_EQ(desktop.spaces().spacesForWindows({window}), std::vector{fullscreen.id});
    EXPECT_TRUE(desktop.window(window).fullScreen);
    EXPECT_EQ(desktop.window(window).bounds, (zavorovu::Rect{0, 0, 1440, 900}));
    EXPECT_FALSE(desktop.window(neighbour).onScreen);

    // Undoes all of it: the extra Space disappears, a1 is current again, and the window regains
    // the bounds and Space it had before. That is a second change of Space, hence the count of 2.
    desktop.exitFullScreen(window);
    scheduler.runPending();
    EXPECT_EQ(spaceChanges, 2);
    EXPECT_EQ(desktop.window(window).bounds, (zavorovu::Rect{10, 40, 300, 200}));
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{a1});
    EXPECT_TRUE(desktop.window(neighbour).onScreen);
    EXPECT_EQ(desktop.spaces().managedDisplaySpaces()->front().spaces,
              (std::vector<Space>{{a1, Space::desktopType}, {a2, Space::desktopType}}));
}

TEST_F(DesktopWindowsTest, SpacesAreReportedPerDisplayOrSharedOrNotAtAll) {
    desktop.switchToSpace(a2);
    const std::vector<DisplaySpaces> separate{
        {displayA, Space{a2, 0}, {{a1, 0}, {a2, 0}}},
        {displayB, Space{b1, 0}, {{b1, 0}}},
    };
    EXPECT_EQ(desktop.spaces().managedDisplaySpaces(), separate);

    // With shared Spaces there is one entry for all displays, holding the Spaces of both in order,
    // and a single current Space. B1 is no longer current though it was while the displays were
    // separate.
    desktop.setSeparateSpaces(false);
    const std::vector<DisplaySpaces> shared{{"Main", Space{a2, 0}, {{a1, 0}, {a2, 0}, {b1, 0}}}};
    EXPECT_EQ(desktop.spaces().managedDisplaySpaces(), shared);

    // Queries now return no value, which differs from an empty list, and changes report false
    // without touching the window. It stays on a2, the current Space when it was opened.
    desktop.setSpacesAvailable(false);
    const auto window = open();
    EXPECT_EQ(desktop.spaces().managedDisplaySpaces(), std::nullopt);
    EXPECT_EQ(desktop.spaces().spacesForWindows({window}), std::nullopt);
    EXPECT_FALSE(desktop.spaces().addWindowsToSpaces({window}, {a1}));
    EXPECT_FALSE(desktop.spaces().removeWindowsFromSpaces({window}, {a2}));
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{a2});
}

TEST_F(DesktopWindowsTest, WindowsJoinAndLeaveSpacesThroughTheService) {
    const auto window = open(0, a1);
    // An unknown window or Space is skipped without failing the request: the window still joins a2
    // and the result is true.
    EXPECT_TRUE(desktop.spaces().addWindowsToSpaces({window, 999}, {a2, 12345}));
    EXPECT_EQ(desktop.spaces().spacesForWindows({window}), (std::vector{a1, a2}));
    EXPECT_TRUE(desktop.spaces().removeWindowsFromSpaces({window}, {a1}));
    EXPECT_EQ(desktop.spaces().spacesForWindows({window, 999}), std::vector{a2});
    EXPECT_FALSE(desktop.window(window).onScreen) << "A2 is not current";

    const auto sticky = desktop.openWindow({.pid = app->pid(), .allSpaces = true});
    EXPECT_EQ(desktop.spaces().spacesForWindows({sticky}), (std::vector{a1, b1}))
        << "a window on every Space is on the current Space of each display";
    using EachWindow = std::map<std::uint32_t, std::vector<std::uint64_t>>;
    // Unlike spacesForWindows, which returns one flat list for all the windows asked about, this
    // keeps the answer apart for each window.
    EXPECT_EQ(desktop.spaces().spacesOfEachWindow({window, sticky, 999}),
              (EachWindow{{window, {a2}}, {sticky, {a1, b1}}}))
        << "each window's own, less a window there is not";

    // A window that loses its last Space moves to the current Space of that display.
    desktop.removeSpace(a2);
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{a1});
    EXPECT_TRUE(desktop.window(window).onScreen);
}

// Uses no fixture because the fixture always adds Spaces. With none, windows still show on screen
// and belong to no Space, and the service returns an empty list rather than no value.
TEST(DesktopWithoutSpaces, WindowsAreOnTheOneDesktopThereIs) {
    ManualScheduler scheduler{failTestOnReport()};
    Desktop desktop{scheduler};
    const auto app = desktop.launch({"/opt/a.desktop", "org.example.A", "A"});
    const auto window = desktop.openWindow({.pid = app->pid()});
    EXPECT_TRUE(desktop.window(window).onScreen);
    EXPECT_TRUE(desktop.window(window).spaces.empty());
    EXPECT_EQ(desktop.spaces().managedDisplaySpaces(), std::vector<DisplaySpaces>{});
}

// What each change of the desktop announces, as the X desktop's events tell it: the
// windows with what changed of each, the stacking order and the Spaces; what changes
// before a delivery runs comes with it, and our own windows keep their changes to
// themselves but for their place in the stack.
TEST_F(DesktopWindowsTest, AnnouncementsSayWhatChangedOfWhichWindowOnceAPass) {
    desktop.setAnnouncesWindowChanges(true);
    std::vector<WindowChanges> heard;
    // Declared after the vector its callback fills, so it is destroyed before it.
    ScopedCancellable listening =
        desktop.windowServer().observeChanges([&](const WindowChanges& changes) { heard.push_back(changes); });
    const auto window = open(0, a1);
    const auto other = open(0, a1);
    scheduler.runPending();
    ASSERT_EQ(heard.size(), 1u) << "one delivery for what changed before it ran";
    using Windows = std::vector<WindowChanges::Window>;
    EXPECT_EQ(heard[0].windows,
              (Windows{{window, app->pid(), WindowChange::appeared}, {other, app->pid(), WindowChange::appeared}}));
    EXPECT_TRUE(heard[0].stacking);

    // Makes one change and returns its delivery. Zero or several deliveries give an empty result,
    // which matches none of the expected values below, so a wrong count fails the comparison as
    // well.
    const auto only = [&](std::function<void()> change) {
        heard.clear();
        change();
        scheduler.runPending();
        return heard.size() == 1 ? heard[0] : WindowChanges{};
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        WindowChanges expected;
    };
    // The cases share one desktop and build on each other, so their order matters. The raise
    // changes the stack because the window was opened first and lies behind the other, and closing
    // that other window comes last since earlier cases need it.
    const std::vector<Case> cases = {
        {"a title", [&] { desktop.setTitle(window, "Title"); }, {{{window, app->pid(), WindowChange::name}}}},
        {"a frame",
         [&] {
             // Moves and resizes at once, yet is reported as a single frame change.
             desktop.setBounds(window, {5, 5, 640, 480});
         },
         {{{window, app->pid(), WindowChange::frame}}}},
        {"a raise", [&] { desktop.raise(window); }, {{}, true}},
        {"an opacity", [&] { desktop.setAlpha(other, 0.5); }, {{{other, app->pid(), WindowChange::opacity}}}},
        {"a minimization", [&] { desktop.minimize(other); }, {{{other, app->pid(), WindowChange::state}}}},
        {"a Space switch", [&] { desktop.switchToSpace(a2); }, {{}, false, true}},
        {"a hidden application",
         [&] { desktop.hide(app); },
         {{{window, app->pid(), WindowChange::state}, {other, app->pid(), WindowChange::state}}}},
        {"a closed window", [&] { desktop.closeWindow(other); }, {{{other, app->pid(), WindowChange::went}}}},
    };
    for (const Case& each : cases) EXPECT_EQ(only(each.change), each.expected) << each.what;

    // Undoes the hiding and the Space switch left by the cases, so that the window is on screen on
    // a current Space before it goes full screen.
    desktop.unhide(app);
    desktop.switchToSpace(a1);
    scheduler.runPending();
    const auto full = only([&] { desktop.enterFullScreen(window, {0, 0, 1440, 900}); });
    // One call changes three things about the window, and they arrive as combined flags in one
    // entry, not as three entries.
    EXPECT_EQ(full.windows,
              (Windows{{window, app->pid(), WindowChange::state | WindowChange::desktop | WindowChange::frame}}));
    EXPECT_TRUE(full.desktops) << "its Space became current";
    const auto entries = desktop.windowServer().windowEntries({window, 999});
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u) << "a window there is not is left out";
    EXPECT_EQ(entries->front().fullScreen, true);

    heard.clear();
    // Repeated changes merge while a delivery is waiting: 1000 new titles leave one entry for the
    // window with one flag. The entry names what changed, not the values, so a listener reads the
    // window again for its latest state.
    for (int step = 0; step < 1000; ++step) desktop.setTitle(window, "Step " + std::to_string(step));
    EXPECT_LE(scheduler.pendingCount(), 1u) << "a storm waits as one delivery";
    scheduler.runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].windows, (Windows{{window, app->pid(), WindowChange::name}}));

    heard.clear();
    // Opening this window and changing its bounds would give an entry with appeared and frame
    // flags for another application's window. Here only the stacking flag is set.
    const auto own = desktop.openWindow({.pid = desktop.ownApplication()->pid(), .space = a1});
    desktop.setBounds(own, {1, 1, 50, 50});
    scheduler.runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (WindowChanges{{}, true})) << "our own window: its place in the stack alone";
}

// The windows go inside the call, with no need to run the scheduler. Afterwards looking up the old
// window throws, and so does opening a new one for the pid that has ended.
TEST_F(DesktopWindowsTest, QuittingTakesTheWindowsAlong) {
    const auto window = open();
    desktop.quit(app);
    EXPECT_EQ(numbers(all()), std::vector<std::uint32_t>{});
    EXPECT_THROW(desktop.window(window), std::out_of_range);
    EXPECT_THROW(desktop.openWindow({.pid = app->pid()}), std::invalid_argument);
}

}  // namespace
}  // namespace platform::sim
