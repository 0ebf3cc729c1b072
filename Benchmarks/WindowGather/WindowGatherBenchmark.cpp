// The time a Shift-click's gathering takes: six windows of the test client brought from
// one display of the X test desktop (scripts/x11-fixture: DUMMY0 and DUMMY1) to the other,
// then the application activated. Run with DISPLAY naming that desktop:
//   scripts/x11-fixture start build/default/x11-bench
//   DISPLAY=$(cat build/default/x11-bench/display) build/default/bin/WindowGatherBenchmark
// The goal: under 1 s per gathering.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include "Platform/QtScheduler.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/activation/WindowActions.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace {

using namespace veskadock;

constexpr int windowCount = 6;

template <class Condition>
bool waitUntil(Condition condition, double timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    QTimer tick;
    tick.start(1);
    QEventLoop loop;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

platform::Task<void> collect(platform::Task<WindowActionResult> task,
                             std::shared_ptr<std::optional<WindowActionResult>> out) {
    *out = co_await std::move(task);
}

std::string readLine(QProcess& process) {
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

void gatherSixWindows(benchmark::State& state) {
    platform::QtScheduler scheduler(platform::FailureReporter{});
    platform::x11::X11Desktop desktop(scheduler);
    if (std::system("xrandr --output DUMMY1 --mode 1280x800 --pos 1920x0") != 0 ||
        !waitUntil([&] { return desktop.platform().displays().screens().size() == 2; }, 10)) {
        state.SkipWithError("the X test desktop with DUMMY0 and DUMMY1 is needed");
        return;
    }
    QProcess client;
    client.start(WHARFLINE_X11_CLIENT, {"--class", "wharfline-bench"});
    if (!client.waitForStarted() || readLine(client) != "ready") {
        state.SkipWithError("the test client did not start");
        return;
    }
    for (int index = 0; index < windowCount; ++index) {
        const std::string key = "w" + std::to_string(index);
        client.write(("open " + key + " 320 200 normal Bench " + key + "\n").c_str());
        if (readLine(client).rfind("opened " + key + " ", 0) != 0) {
            state.SkipWithError("the test client opened no window");
            return;
        }
    }
    const auto pid = static_cast<std::int32_t>(client.processId());
    platform::RunningApplicationPtr application;
    waitUntil(
        [&] {
            application = desktop.platform().workspace().runningApplication(pid);
            return application && desktop.clientWindows().windowsOf(pid).size() == std::size_t(windowCount);
        },
        10);
    if (!application) {
        state.SkipWithError("the test client is not seen as an application");
        return;
    }

    platform::Platform& platform = desktop.platform();
    WindowActionsContext screensContext(scheduler, false, {});
    const WindowScreens screens(
        platform.displays(),
        [](const platform::Screen& screen) -> std::optional<std::string> {
            if (!screen.uuid) return std::nullopt;
            return screen.uuid->text();
        },
        [](const platform::Screen& screen) { return screen.visibleFrame; }, screensContext.log(), false);
    const auto topology = screens.snapshot();
    if (!topology || topology->screens.size() != 2) {
        state.SkipWithError("both displays need an identity");
        return;
    }
    WindowActions actions(WindowActions::Environment{scheduler,
                                                     platform.accessibility(),
                                                     platform.workspace(),
                                                     platform.pointerInput(),
                                                     zavorovu::FileSystem::system(),
                                                     "/",
                                                     false,
                                                     {},
                                                     [&screens] { return screens.snapshot(); },
                                                     &platform.responsiveness(),
                                                     &platform.applicationBus(),
                                                     &platform.windowServer()});
    int index = 0;
    for (auto _ : state) {
        // Back and forth: each gathering finds every window on the other display.
        const std::string target = topology->screens[static_cast<std::size_t>(++index % 2)].id;
        auto out = std::make_shared<std::optional<WindowActionResult>>();
        const auto began = std::chrono::steady_clock::now();
        platform::start(scheduler, collect(actions.gatherWindows(application, target), out));
        waitUntil([&] { return out->has_value(); }, 20);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (*out != WindowActionResult::performed()) {
            state.SkipWithError(("a gathering ended " + (out->has_value() ? (*out)->text() : "never")).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    client.write("quit\n");
    client.waitForFinished(2000);
}
BENCHMARK(gatherSixWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
