#include <benchmark/benchmark.h>

#include <QWidget>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/switcher/SwitcherController.h"
#include "VeskaDock/switcher/SwitcherListPanel.h"

namespace {

using namespace veskadock;

// Alt+Tab to the list on screen, with 100 windows of 10 applications: the window list is
// read, the state built and the panel laid out and shown; nothing is committed.
void BM_SwitcherOpensWithAHundredWindows(benchmark::State& state) {
    benchmarks::ensureApplication();
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1080}});
    for (int application = 0; application < 10; ++application) {
        const auto running = desktop.launch({"/usr/share/applications/app" + std::to_string(application) + ".desktop",
                                             std::nullopt, "App " + std::to_string(application)});
        for (int window = 0; window < 10; ++window)
            desktop.openWindow({.pid = running->pid(),
                                .title = "Window " + std::to_string(window),
                                .bounds = {10.0 * window, 10.0 * application, 640, 480}});
    }
    desktop.pointer().moveTo({500, 500});
    desktop.keyboardGrab().setHeldModifiers(platform::ModifierFlags(platform::Modifier::option));
    scheduler.runPending();
    platform::Platform platform{desktop.platformServices()};
    SwitcherListPanel panel(desktop.displays());
    SwitcherController controller(
        SwitcherController::Environment{platform, scheduler, false, {}, panel, {}, {}, nullptr, nullptr, nullptr});
    controller.start();
    controller.apply("option");
    for (auto _ : state) {
        controller.hotKey(SwitcherController::forwardID);
        QApplication::processEvents();
        if (!controller.isOpen() || controller.state()->items().size() != 100) state.SkipWithError("not open");
        state.PauseTiming();
        controller.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitcherOpensWithAHundredWindows)->Unit(benchmark::kMillisecond);

}  // namespace
