/*
 * Runs the window commands (close, full screen, minimize, raise, cycle and gather) through one
 * WindowActions object on a live X server. A test opens windows in a client process, waits until
 * they have settled, and runs a command's task to its answer on the event loop. The effect is then
 * checked apart from the code that acted: in the properties on the root and on the window, or in
 * the list of viewable windows. Since commands change bounds and visibility, info describes the
 * window afresh for each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/activation/WindowActions.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace platform::test {
namespace {

using namespace veskadock;
using F = WindowActionFailure;
using x11::XcbConnection;

// The answer goes into storage shared with run, so it has a valid place even when the task ends
// after run stopped waiting.
template <class T>
Task<void> collect(Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await std::move(task);
}

// The process's window actions over the X desktop, on real windows of the test client.
class X11WindowCommandsTest : public ::testing::Test {
protected:
    X11WindowCommandsTest() {
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return screenNamed("DUMMY1").has_value(); }, 10)) << "DUMMY1 is plugged";
        Platform& platform = desktop.platform();
        // Built in the constructor's body, when the members its callbacks reach through "this"
        // exist. The environment is filled by position, so its values have to keep the order of
        // the fields. It also holds pointers to services of the platform, which is why the desktop
        // has to outlive the actions.
        actions = std::make_unique<WindowActions>(
            WindowActions::Environment{scheduler, platform.accessibility(), platform.workspace(),
                                       platform.pointerInput(), zavorovu::FileSystem::system(), "/", false,
                                       [this](const ActivationLogMessage& line) { lines.push_back(line.text()); },
                                       [this] { return screens.snapshot(); }, &platform.responsiveness(),
                                       &platform.applicationBus(), &platform.windowServer()});
    }

    std::optional<Screen> screenNamed(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name) return screen;
        return std::nullopt;
    }

    template <class T>
    std::optional<T> run(Task<T> task, double timeout = 10) {
        auto out = std::make_shared<std::optional<T>>();
        // The task runs only while the event loop turns, which the wait below does. After the
        // time-out the result is empty and equals no expected answer.
        start(scheduler, collect(std::move(task), out));
        waitUntil([&] { return out->has_value(); }, timeout);
        return *out;
    }

    // Null when the workspace does not list the process within 5 seconds. Some tests drop the
    // result and call this only to wait for the listing before their first command.
    RunningApplicationPtr application(const X11TestClient& client) {
        RunningApplicationPtr found;
        waitUntil([&] { return (found = desktop.platform().workspace().runningApplication(client.pid())) != nullptr; });
        return found;
    }

    WindowInfo info(const X11TestClient& client, xcb_window_t window) {
        // A window that is not viewable, such as a minimized one, keeps its default bounds and is
        // not marked as on screen. Raising after "minimize" is tested with such a description.
        WindowInfo made{.id = window, .pid = client.pid()};
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (shown.window == window) {
                made.bounds = shown.root;
                made.onScreen = true;
            }
        return made;
    }

    // What the window manager publishes on the root window. A missing property and an empty one
    // both count as no active window.
    xcb_window_t activeWindow() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values.front();
    }
    // The property is a list, since a window can have several states at once, so the atom is
    // searched for among them. A property that cannot be read counts as having none.
    bool hasState(xcb_window_t window, xcb_atom_t state) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
        const auto states = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    // True only while the window is viewable: it turns false when the window is iconified as well
    // as when it is closed.
    bool shown(const X11TestClient& client, xcb_window_t window) {
        const auto windows = viewableWindowsOf(desktop.connection(), client.pid());
        return std::any_of(windows.begin(), windows.end(), [&](const ProcessWindow& w) { return w.window == window; });
    }

    // The order matters: scheduler before desktop, and screensContext before screens, whose
    // initializer takes its log. The actions stand last and so are destroyed first, while the
    // things they refer to still exist.
    LayoutRestorer layout;
    QtScheduler scheduler{failTestOnReport()};
    x11::X11Desktop desktop{scheduler};
    std::vector<std::string> lines;
    WindowActionsContext screensContext{scheduler, false, {}};
    WindowScreens screens{desktop.platform().displays(),
                          [](const Screen& screen) -> std::optional<std::string> {
                              if (!screen.uuid) return std::nullopt;
                              return screen.uuid->text();
                          },
                          [](const Screen& screen) { return screen.visibleFrame; }, screensContext.log(), false};
    std::unique_ptr<WindowActions> actions;
};

// A close counts once the window went; a window that stays when asked (its application
// would ask to save first) is a refusal, and it is still there.
TEST_F(X11WindowCommandsTest, AWindowThatRefusesToCloseIsARejectedClose) {
    X11TestClient client("wharfline-window-commands");
    const xcb_window_t keeps = client.open("keeps", 320, 200, "Unsaved");
    const xcb_window_t goes = client.open("goes", 320, 200, "Saved");
    ASSERT_EQ(client.command("refuse-close keeps"), "ok");
    // Both have to be seen first; otherwise the window missing at the end could be one that never
    // appeared.
    ASSERT_TRUE(waitUntil([&] { return shown(client, keeps) && shown(client, goes); }, 10));
    application(client);

    EXPECT_EQ(run(actions->control(info(client, keeps), "close")), WindowActionResult::failed(F::rejected));
    EXPECT_TRUE(shown(client, keeps));
    EXPECT_EQ(run(actions->control(info(client, goes), "close")), WindowActionResult::performed());
    // No wait here: the close may answer "performed" only after the window has gone.
    EXPECT_FALSE(shown(client, goes));
}

// Full screen toggles through the window manager's state, and "minimize" iconifies.
TEST_F(X11WindowCommandsTest, FullScreenTogglesAndMinimizeIconifies) {
    X11TestClient client("wharfline-window-commands");
    const xcb_window_t window = client.open("main", 320, 200, "Document");
    ASSERT_TRUE(waitUntil([&] { return shown(client, window); }, 10));
    application(client);
    const xcb_atom_t fullscreen = desktop.connection().ewmh()->_NET_WM_STATE_FULLSCREEN;

    EXPECT_EQ(run(actions->control(info(client, window), "fullscreen")), WindowActionResult::performed());
    EXPECT_TRUE(hasState(window, fullscreen));
    // The same command in both directions: what it does depends on the state the window is in, so
    // the two calls have to run in this order.
    EXPECT_EQ(run(actions->control(info(client, window), "fullscreen")), WindowActionResult::performed());
    EXPECT_FALSE(hasState(window, fullscreen));
    EXPECT_EQ(run(actions->control(info(client, window), "minimize")), WindowActionResult::performed());
    EXPECT_TRUE(hasState(window, desktop.connection().ewmh()->_NET_WM_STATE_HIDDEN));

    // Raising it brings it back and gives it the focus.
    EXPECT_EQ(run(actions->raise(info(client, window))), WindowActionResult::performed());
    // The window manager maps and focuses the window in its own time, so both are waited for
    // together.
    EXPECT_TRUE(waitUntil([&] { return shown(client, window) && activeWindow() == window; }, 5));
}

// "cycle" on the front application brings its windows forward in turn, as the window
// manager's active window tells.
TEST_F(X11WindowCommandsTest, CyclingBringsEachWindowForwardInTurn) {
    X11TestClient client("wharfline-window-commands");
    const xcb_window_t one = client.open("one", 320, 200, "One"), two = client.open("two", 320, 200, "Two"),
                       three = client.open("three", 320, 200, "Three");
    const std::set<xcb_window_t> windows{one, two, three};
    // The window manager gives each new window the focus; it ends on the last.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == three; }, 10));
    const RunningApplicationPtr editor = application(client);
    // Three clicks have to reach three different windows. Going three, one, three, one would leave
    // the start each time and still collect only two of them, which the comparison at the end
    // catches.
    std::set<xcb_window_t> fronted;
    for (int click = 0; click < 3; ++click) {
        const xcb_window_t before = activeWindow();
        EXPECT_EQ(run(actions->frontClick(editor, "cycle")), WindowActionResult::performed());
        // The application's windows are activated back to front before the chosen one is
        // raised: the focus passes over the others first and rests on the answer.
        xcb_window_t resting = XCB_WINDOW_NONE;
        // Each change of focus restarts the clock, and a window counts once it has kept the focus
        // for more than 300 ms. If the focus passes to one window at 0 ms and to another at 40 ms,
        // the first is never accepted and the second only after 340 ms.
        auto since = std::chrono::steady_clock::now();
        EXPECT_TRUE(waitUntil(
            [&] {
                const xcb_window_t now = activeWindow();
                if (now != resting) {
                    resting = now;
                    since = std::chrono::steady_clock::now();
                }
                // Leaves out the window that was in front before the click, and also moments with
                // no active window or a foreign one.
                return now != before && windows.contains(now) &&
                       std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300);
            },
            5))
            << "click " << click << ": the focus was on " << before << " and rests on " << resting;
        fronted.insert(activeWindow());
    }
    EXPECT_EQ(fronted, windows);
}

// Six windows come over to the other display, each into its usable area.
TEST_F(X11WindowCommandsTest, SixWindowsAreGatheredOntoTheOtherDisplay) {
    X11TestClient client("wharfline-window-commands");
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 6; ++i) windows.push_back(client.open("w" + std::to_string(i), 320, 200, "Window"));
    // The windows are gathered only when all six are viewable, because both the log line and the
    // final check count six.
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return shown(client, w); }); },
        10));
    const RunningApplicationPtr editor = application(client);
    const auto second = screenNamed("DUMMY1");
    ASSERT_TRUE(second && second->uuid);
    EXPECT_EQ(run(actions->gatherWindows(editor, second->uuid->text())), WindowActionResult::performed());
    const auto onSecond = [&] {
        const auto shownWindows = viewableWindowsOf(desktop.connection(), client.pid());
        // Without the comparison of sizes, a window that vanished on the way would go unnoticed,
        // and an empty list would pass.
        return shownWindows.size() == windows.size() &&
               std::all_of(shownWindows.begin(), shownWindows.end(), [](const ProcessWindow& w) {
                   // DUMMY1 was placed at 1920,0 with 1280 by 800, so its right edge is 3200 and
                   // its bottom 800.
                   return w.root.minX() >= 1920 && w.root.maxX() <= 3200 && w.root.maxY() <= 800;
               });
    };
    EXPECT_TRUE(waitUntil(onSecond, 5));
    // The whole line has to match, so a window that was counted as failed shows here even if the
    // command answered "performed".
    const std::string logged = "gather pid=" + std::to_string(client.pid()) + " moved=6 failed=0";
    EXPECT_NE(std::find(lines.begin(), lines.end(), logged), lines.end());
}

}  // namespace
}  // namespace platform::test
