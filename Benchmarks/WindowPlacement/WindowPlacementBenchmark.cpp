// The time from a request to move a window of another application to `performed`, for a
// plain move between the two displays of the X test desktop (scripts/x11-fixture: DUMMY0
// and DUMMY1), on a window of the test client. Run with DISPLAY naming that desktop:
//   scripts/x11-fixture start build/default/x11-bench
//   DISPLAY=$(cat build/default/x11-bench/display) build/default/bin/WindowPlacementBenchmark
// The goal: under 250 ms per move.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include "Platform/QtScheduler.h"
#include "Platform/linux/AccessibilityRules.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"

namespace {

using namespace veskadock;
namespace ax = platform::ax;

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

void moveBetweenDisplays(benchmark::State& state) {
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
    client.write("open main 480 320 normal Bench\n");
    const std::string opened = readLine(client);
    const std::uint32_t window = static_cast<std::uint32_t>(std::stoul(opened.substr(opened.rfind(' ') + 1)));

    WindowActionsContext context(scheduler, false, {});
    WindowPlacementDriver driver(context);
    const WindowScreens screens(
        desktop.platform().displays(),
        [](const platform::Screen& screen) -> std::optional<std::string> {
            if (!screen.uuid) return std::nullopt;
            return screen.uuid->text();
        },
        [](const platform::Screen& screen) { return screen.visibleFrame; }, context.log(), false);
    const auto topology = screens.snapshot();
    if (!topology || topology->screens.size() != 2) {
        state.SkipWithError("both displays need an identity");
        return;
    }
    const ax::Element element(static_cast<std::int32_t>(client.processId()), platform::x11::encodeReference(window));
    waitUntil([&] { return desktop.platform().accessibility().attribute(element, ax::attribute::position, 1).ok(); },
              10);

    int index = 0;
    for (auto _ : state) {
        const std::string target = topology->screens[static_cast<std::size_t>(++index % 2)].id;
        auto backend = std::make_shared<NativeWindowPlacementBackend>(context, desktop.platform().accessibility(),
                                                                      desktop.platform().pointerInput(), element,
                                                                      [] { return true; });
        auto out = std::make_shared<std::optional<WindowActionResult>>();
        const auto began = std::chrono::steady_clock::now();
        platform::start(scheduler, collect(driver.move(backend, target, [&] { return screens.snapshot(); }), out));
        waitUntil([&] { return out->has_value(); }, 10);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (*out != WindowActionResult::performed()) {
            state.SkipWithError(("a move ended " + (out->has_value() ? (*out)->text() : "never")).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    client.write("quit\n");
    client.waitForFinished(2000);
}
BENCHMARK(moveBetweenDisplays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
