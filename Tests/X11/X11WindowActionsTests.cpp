/*
 * Moves, minimizes and pings real windows on a live X server and checks what became of them. A
 * test wraps its window in a backend from placement or minimization and passes the driver's task
 * to run, which turns the event loop until the task answers. The outcome is then read back through
 * frameOf or minimizedOf, so a driver's answer is not taken on its word. The ping tests use probe
 * instead, which bounds its wait in the same way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/Responsiveness.h"
#include "Platform/linux/AccessibilityRules.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/activation/WindowMinimization.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using namespace veskadock;
using zavorovu::Rect;

// Both the coroutine and run hold the result's storage, so a task that finishes after run gave up
// still writes into live memory. The task is taken by value and lives in the coroutine's frame for
// as long as it is awaited.
template <class T>
Task<void> collect(Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await std::move(task);
}

// The window actions on a real window of the test client: DUMMY0 primary, DUMMY1 to its
// right, each display named by its UUID.
class X11WindowActionsTest : public ::testing::Test {
protected:
    X11WindowActionsTest() {
        // DUMMY1 covers x from 1920 to 3200 (1920 + 1280). The desktop learns of the change
        // through the event loop, hence the wait after the command. A constructor cannot use the
        // ASSERT macros, which return from the function, so a failure here is recorded and the
        // test body still runs.
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return screenNamed("DUMMY1").has_value(); }, 10)) << "DUMMY1 is plugged";
    }

    std::optional<Screen> screenNamed(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name) return screen;
        return std::nullopt;
    }
    // Empty both for a display that is not there and for one without a UUID, so a test that needs
    // the id asserts it first.
    std::optional<std::string> idOf(const std::string& name) {
        const auto screen = screenNamed(name);
        if (!screen || !screen->uuid) return std::nullopt;
        return screen->uuid->text();
    }

    // Runs a task on the desktop's event loop until it answers (bounded).
    template <class T>
    std::optional<T> run(Task<T> task, double timeout = 10) {
        // An empty result means the time ran out. Compared with an expected result it is unequal,
        // so a task that never answers fails the test's EXPECT_EQ instead of hanging it.
        auto out = std::make_shared<std::optional<T>>();
        start(scheduler, collect(std::move(task), out));
        waitUntil([&] { return out->has_value(); }, timeout);
        return *out;
    }

    // The process id and the encoded window id together name the window. frameOf and minimizedOf
    // build the same element, so the action and its check speak of the same window.
    std::shared_ptr<NativeWindowPlacementBackend> placement(const X11TestClient& client, std::uint32_t window) {
        return std::make_shared<NativeWindowPlacementBackend>(
            context, desktop.platform().accessibility(), desktop.platform().pointerInput(),
            ax::Element(client.pid(), x11::encodeReference(window)), [] { return true; });
    }
    std::shared_ptr<NativeWindowMinimizationBackend> minimization(const X11TestClient& client, std::uint32_t window) {
        RunningApplicationPtr application;
        // The assignment inside the condition is intended: it keeps the application the last look
        // found. If the workspace does not list it within the default 5 seconds, the backend gets
        // a null application.
        waitUntil([&] { return (application = desktop.platform().workspace().runningApplication(client.pid())); });
        return std::make_shared<NativeWindowMinimizationBackend>(
            context, desktop.platform().accessibility(), ax::Element(client.pid(), x11::encodeReference(window)),
            application);
    }
    // The frame in window-server space, the one the client's "move" command uses. A screen's
    // visibleFrame has to go through the coordinate flip before it is compared with this. Position
    // and size are two separate reads, and if either fails or has another type there is no frame
    // at all.
    std::optional<Rect> frameOf(const X11TestClient& client, std::uint32_t window) {
        auto& accessibility = desktop.platform().accessibility();
        const ax::Element element(client.pid(), x11::encodeReference(window));
        const auto position = accessibility.attribute(element, ax::attribute::position, 1);
        const auto size = accessibility.attribute(element, ax::attribute::size, 1);
        if (!position.ok() || !size.ok()) return std::nullopt;
        const auto* point = ax::as<ax::Point>(position.value());
        const auto* extent = ax::as<ax::Size>(size.value());
        if (!point || !extent) return std::nullopt;
        return Rect{point->x, point->y, extent->width, extent->height};
    }
    // Empty means that the state could not be read, which is not the same as false: a wait for "==
    // false" goes on until the window really answers.
    std::optional<bool> minimizedOf(const X11TestClient& client, std::uint32_t window) {
        const auto value = desktop.platform().accessibility().attribute(
            ax::Element(client.pid(), x11::encodeReference(window)), ax::attribute::minimized, 1);
        if (!value.ok() || !ax::as<bool>(value.value())) return std::nullopt;
        return *ax::as<bool>(value.value());
    }

    WindowScreens screens() {
        // Displays are identified by the text of their UUID, as in idOf, so an id from there can
        // be found as a move's target in the snapshot.
        return WindowScreens(
            desktop.platform().displays(),
            [](const Screen& screen) -> std::optional<std::string> {
                if (!screen.uuid) return std::nullopt;
                return screen.uuid->text();
            },
            [](const Screen& screen) { return screen.visibleFrame; }, context.log(), false);
    }

    // The responsiveness service's answer for a process, waited for a little past the
    // time-out; none when it never came.
    std::optional<bool> probe(std::int32_t pid, double timeout) {
        // Shared with the callback, which may still come after this function returned. With a
        // time-out of 1.5 the wait lasts up to 2 seconds, so an answer of false given right at the
        // time-out is still received and not mistaken for none.
        auto answer = std::make_shared<std::optional<bool>>();
        desktop.platform().responsiveness().probe(pid, timeout, [answer](bool answered) { *answer = answered; });
        waitUntil([&] { return answer->has_value(); }, timeout + 0.5);
        return *answer;
    }

    std::string screenshot(const std::string& what) {
        const std::string folder = WHARFLINE_BUILD_DIR "/e2e-artifacts";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/X11WindowActions-" + what + ".png";
        // A picture that cannot be saved fails the test but does not stop it.
        EXPECT_TRUE(grabRoot(desktop.connection()).save(QString::fromStdString(path))) << path;
        return path;
    }

    // Members are built in this order and destroyed in reverse. The scheduler comes before the
    // desktop and the context that take it, lines before the callback that writes to it, and the
    // context before the two drivers. The layout goes last, once the desktop is gone.
    LayoutRestorer layout;
    QtScheduler scheduler{failTestOnReport()};
    x11::X11Desktop desktop{scheduler};
    std::vector<std::string> lines;
    WindowActionsContext context{scheduler, false, [this](const std::string& line) { lines.push_back(line); }};
    WindowPlacementDriver placer{context};
    WindowMinimizationDriver minimizer{context};
};

TEST_F(X11WindowActionsTest, AWindowMovedToTheSecondDisplayLandsInItsWorkArea) {
    X11TestClient client("wharfline-window-actions");
    const std::uint32_t window = client.open("main", 480, 320, "Moved");
    client.command("move main 200 200");
    // Waiting for the known start at 200,200 puts the window left of DUMMY1, which begins at 1920,
    // so being there later can only come from the move.
    ASSERT_TRUE(waitUntil([&] {
        const auto frame = frameOf(client, window);
        return frame && frame->x == 200 && frame->y == 200;
    }));
    const auto target = idOf("DUMMY1");
    ASSERT_TRUE(target);
    const WindowScreens inventory = screens();

    // The driver calls back for the topology while the task runs; inventory is captured by
    // reference and has to outlive the run.
    const auto result = run(placer.move(placement(client, window), target, [&] { return inventory.snapshot(); }));
    EXPECT_EQ(result, WindowActionResult::performed());

    const auto second = screenNamed("DUMMY1");
    const auto flip = desktop.platform().displays().coordinateFlip();
    ASSERT_TRUE(second && flip);
    const Rect area = flip->windowServerRect(second->visibleFrame);
    const auto frame = frameOf(client, window);
    ASSERT_TRUE(frame);
    // One unit of slack on each side allows for rounding. In a work area as wide as the display, a
    // frame 480 wide would start at 2320 (1920 + (1280 - 480) / 2) with its centre at 2560.
    EXPECT_GE(frame->x, area.x - 1);
    EXPECT_GE(frame->y, area.y - 1);
    EXPECT_LE(frame->maxX(), area.maxX() + 1);
    EXPECT_LE(frame->maxY(), area.maxY() + 1);
    // Centred, at its own size.
    EXPECT_NEAR(frame->midX(), area.midX(), 1);
    EXPECT_NEAR(frame->midY(), area.midY(), 1);
    screenshot("moved-to-DUMMY1");
    for (const auto& line : lines) SCOPED_TRACE(line);
}

TEST_F(X11WindowActionsTest, AWindowIsMinimizedAndRestoredWithinTheBudget) {
    X11TestClient client("wharfline-window-actions");
    const std::uint32_t window = client.open("main", 320, 240, "Minimized");
    // Waits until the state can be read and is false, so that the true below shows a change.
    ASSERT_TRUE(waitUntil([&] { return minimizedOf(client, window) == false; }));

    EXPECT_EQ(run(minimizer.set(minimization(client, window), true, WindowMinimizationDriver::standardTimeout)),
              WindowActionResult::performed());
    // Read at once, without waiting: "performed" has to mean that the state has already changed.
    EXPECT_EQ(minimizedOf(client, window), true);
    EXPECT_EQ(run(minimizer.set(minimization(client, window), false, WindowMinimizationDriver::standardTimeout)),
              WindowActionResult::performed());
    EXPECT_EQ(minimizedOf(client, window), false);
}

TEST_F(X11WindowActionsTest, AFullScreenWindowIsLeftAlone) {
    X11TestClient client("wharfline-window-actions");
    const std::uint32_t window = client.open("main", 320, 240, "Full screen");
    client.command("fullscreen main");
    auto backend = placement(client, window);
    // The window manager sets the state before it gives the window its monitor: the frame
    // is taken once the window covers more than it asked for.
    ASSERT_TRUE(waitUntil([&] {
        // The window asked for 320 by 240, so a frame still of that size is not taken even when
        // the state already says full screen. Otherwise the window manager's own resize would
        // later look like a move by the driver.
        const auto frame = frameOf(client, window);
        return backend->readFullscreen() == WindowFullscreenRead::value(true) && frame && frame->w > 320 &&
               frame->h > 240;
    }));
    const auto before = frameOf(client, window);
    const auto target = idOf("DUMMY1");
    const WindowScreens inventory = screens();
    const auto readTopology = [&] { return inventory.snapshot(); };

    // Two ways to move, two answers: the move for an activation names full screen as the outcome,
    // while the plain move reports a failure. Neither may touch the window.
    EXPECT_EQ(run(placer.moveForActivation(
                  backend, target, readTopology, [&] { return backend->readFullscreen(); }, [] { return true; },
                  &desktop.platform().workspace())),
              ApplicationWindowMove::fullScreen());
    EXPECT_EQ(run(placer.move(backend, target, readTopology)),
              WindowActionResult::failed(WindowActionFailure::placementIncomplete));
    // The failure code alone does not tell why the move stopped; the reason is in the log, which
    // the context's callback collects in lines.
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "placement native unavailable AXFullScreen=true") != lines.end());
    EXPECT_EQ(run(minimizer.set(minimization(client, window), true, WindowMinimizationDriver::standardTimeout)),
              WindowActionResult::failed(WindowActionFailure::unsupported));
    // Compared after all three attempts, so a change by any of them shows.
    EXPECT_EQ(frameOf(client, window), before);
    EXPECT_EQ(minimizedOf(client, window), false);
}

// A live client answers its ping; a frozen one is told unresponsive when the time-out
// ends, and its late pong, once it thaws, is no answer to the next ping.
TEST_F(X11WindowActionsTest, AFrozenClientFailsItsPingAndALiveOneAnswers) {
    X11TestClient client("wharfline-window-actions");
    client.open("main", 320, 240, "Pinged");
    // The pings are addressed by process, so the application has to be listed first.
    ASSERT_TRUE(waitUntil([&] { return desktop.platform().workspace().runningApplication(client.pid()) != nullptr; }));

    EXPECT_EQ(probe(client.pid(), 1.5), true);
    // The freeze of 2.5 seconds outlasts the next probe's 1.5. About 1 second of it is then left,
    // well within the 3 seconds of the last probe.
    ASSERT_EQ(client.command("freeze 2.5"), "ok");
    EXPECT_EQ(probe(client.pid(), 1.5), false);
    // Thawed, it answers both pings; the stale one is told apart by its stamp.
    EXPECT_EQ(probe(client.pid(), 3.0), true);
    // The command channel works again after the freeze, and it is still the same process.
    EXPECT_EQ(client.command("pid"), "pid " + std::to_string(client.pid()));
}

// A window that does not list the ping protocol cannot be asked and counts as answering,
// though its owner answers nothing; once it lists the protocol, the silence is seen.
TEST_F(X11WindowActionsTest, AWindowWithoutThePingProtocolCountsAsResponsive) {
    // A second connection whose events nobody reads, so a ping sent to its window stays
    // unanswered.
    x11::XcbConnection silent;
    // Lies above the largest process id Linux gives out (4194304), so it cannot belong to a
    // running process.
    const std::int32_t pid = 0x7ffff0;
    const xcb_window_t id = xcb_generate_id(silent.raw());
    xcb_create_window(silent.raw(), XCB_COPY_FROM_PARENT, id, silent.root(), 0, 0, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, silent.screen().root_visual, 0, nullptr);
    const xcb_atom_t protocols = silent.atom("WM_PROTOCOLS");
    const std::uint32_t remove = silent.atom("WM_DELETE_WINDOW");
    const std::uint32_t ping = silent.atom("_NET_WM_PING");
    xcb_change_property(silent.raw(), XCB_PROP_MODE_REPLACE, id, silent.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    xcb_change_property(silent.raw(), XCB_PROP_MODE_REPLACE, id, protocols, XCB_ATOM_ATOM, 32, 1, &remove);
    xcb_map_window(silent.raw(), id);
    silent.flush();
    // The desktop has to know the window under this process id before the probe, or the probe
    // would not be about this window.
    ASSERT_TRUE(waitUntil([&] { return !desktop.clientWindows().windowsOf(pid).empty(); }));

    EXPECT_EQ(probe(pid, 0.5), true);
    const std::uint32_t both[] = {remove, ping};
    xcb_change_property(silent.raw(), XCB_PROP_MODE_REPLACE, id, protocols, XCB_ATOM_ATOM, 32, 2, both);
    silent.flush();
    // The new list has to be at the server before the probe starts; with the old one the window
    // would still count as answering.
    ASSERT_TRUE(silent.sync());
    EXPECT_EQ(probe(pid, 0.5), false);
    xcb_destroy_window(silent.raw(), id);
    silent.flush();
}

}  // namespace
}  // namespace platform::test
