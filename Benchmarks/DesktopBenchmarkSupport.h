#pragma once

// Helpers of the benchmarks that run on the X test desktop (scripts/x11-fixture: DUMMY0 and
// DUMMY1) with windows of the test client; each is an executable of its own.

#include "Platform/QtScheduler.h"
#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/activation/WindowScreenTopology.h"

#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace benchmarks {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point began) {
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// Runs the event loop until `condition` holds; false when `timeout` seconds pass first.
template <class Condition>
bool waitUntil(Condition condition, double timeout) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    QTimer tick;
    tick.start(1);
    QEventLoop loop;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The test client's next line, trimmed; empty when none comes within 10 s.
inline std::string readLine(QProcess& process) {
    std::string line;
    waitUntil(
        [&] {
            if (!process.canReadLine()) process.waitForReadyRead(5);
            if (!process.canReadLine()) return false;
            line = process.readLine().trimmed().toStdString();
            return true;
        },
        10);
    return line;
}

// The scheduler, the desktop seen through it and the test client of one benchmark run.
class TestDesktop {
public:
    TestDesktop() = default;
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;
    // The client asked to quit, so that its windows go while the desktop still watches.
    ~TestDesktop() {
        if (client.state() == QProcess::NotRunning) return;
        client.write("quit\n");
        client.waitForFinished(2000);
    }

    // With `bothDisplays`, DUMMY1 switched on right of DUMMY0 and seen by the desktop first;
    // then the test client started. False, with the benchmark skipped, when either fails.
    bool start(benchmark::State& state, bool bothDisplays) {
        if (bothDisplays && (std::system("xrandr --output DUMMY1 --mode 1280x800 --pos 1920x0") != 0 ||
                             !waitUntil([&] { return desktop.platform().displays().screens().size() == 2; }, 10))) {
            state.SkipWithError("the X test desktop with DUMMY0 and DUMMY1 is needed");
            return false;
        }
        client.start(WHARFLINE_X11_CLIENT, {"--class", "wharfline-bench"});
        if (!client.waitForStarted() || readLine(client) != "ready") {
            state.SkipWithError("the test client did not start");
            return false;
        }
        return true;
    }

    // Has the client open `count` normal windows ("w0", "w1", ...) of `width` x `height` and
    // waits until the desktop lists them all; the client's application, or none, with the
    // benchmark skipped, when a window or the application does not come.
    platform::RunningApplicationPtr openWindows(benchmark::State& state, int count, int width, int height) {
        const std::string size = std::to_string(width) + " " + std::to_string(height);
        for (int index = 0; index < count; ++index) {
            const std::string key = "w" + std::to_string(index);
            client.write(("open " + key + " " + size + " normal Bench " + key + "\n").c_str());
            if (readLine(client).rfind("opened " + key + " ", 0) != 0) {
                state.SkipWithError("the test client opened no window");
                return nullptr;
            }
        }
        const auto pid = static_cast<std::int32_t>(client.processId());
        platform::RunningApplicationPtr application;
        waitUntil(
            [&] {
                application = desktop.platform().workspace().runningApplication(pid);
                return application && desktop.clientWindows().windowsOf(pid).size() == std::size_t(count);
            },
            10);
        if (!application) state.SkipWithError("the test client is not seen as an application");
        return application;
    }

    platform::QtScheduler scheduler{platform::FailureReporter{}};
    platform::x11::X11Desktop desktop{scheduler};
    QProcess client;
};

// The displays as the window actions see them: identified by their UUIDs, usable up to
// their visible frames.
inline veskadock::WindowScreens windowScreens(const platform::Displays& displays,
                                              const veskadock::WindowActionsContext& context) {
    return veskadock::WindowScreens(
        displays,
        [](const platform::Screen& screen) -> std::optional<std::string> {
            if (!screen.uuid) return std::nullopt;
            return screen.uuid->text();
        },
        [](const platform::Screen& screen) { return screen.visibleFrame; }, context.log(), false);
}

// The topology of both displays; none, with the benchmark skipped, unless both have an
// identity.
inline std::optional<veskadock::WindowScreenTopology> bothDisplays(benchmark::State& state,
                                                                   const veskadock::WindowScreens& screens) {
    auto topology = screens.snapshot();
    if (!topology || topology->screens.size() != 2) {
        state.SkipWithError("both displays need an identity");
        return std::nullopt;
    }
    return topology;
}

namespace detail {

inline platform::Task<void> collect(platform::Task<veskadock::WindowActionResult> task,
                                    std::shared_ptr<std::optional<veskadock::WindowActionResult>> out) {
    *out = co_await std::move(task);
}

}  // namespace detail

// One window action, from `action()` making its task to its result, as the iteration's
// time; false, with the benchmark stopped, when it ends other than performed or not within
// `timeout` seconds ("<what> ended ...").
template <class Action>
bool timeAction(benchmark::State& state, platform::Scheduler& scheduler, Action action, double timeout,
                const std::string& what) {
    auto out = std::make_shared<std::optional<veskadock::WindowActionResult>>();
    const auto began = Clock::now();
    platform::start(scheduler, detail::collect(action(), out));
    waitUntil([&] { return out->has_value(); }, timeout);
    const double seconds = secondsSince(began);
    if (*out != veskadock::WindowActionResult::performed()) {
        state.SkipWithError((what + " ended " + (out->has_value() ? (*out)->text() : "never")).c_str());
        return false;
    }
    state.SetIterationTime(seconds);
    return true;
}

// The benchmarks' main: the windows are real ones, so Qt talks to the X server.
inline int runOnTestDesktop(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchmarks
