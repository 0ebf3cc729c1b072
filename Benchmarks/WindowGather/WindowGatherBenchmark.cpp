// The time a Shift-click's gathering takes: six windows of the test client brought from
// one display of the X test desktop (scripts/x11-fixture: DUMMY0 and DUMMY1) to the other,
// then the application activated. Run with DISPLAY naming that desktop:
//   scripts/x11-fixture start build/default/x11-bench
//   DISPLAY=$(cat build/default/x11-bench/display) build/default/bin/WindowGatherBenchmark
// The goal: under 1 s per gathering.
#include <benchmark/benchmark.h>

#include <string>

#include "DesktopBenchmarkSupport.h"
#include "Platform/QtScheduler.h"
#include "VeskaDock/activation/WindowActions.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace {

using namespace veskadock;
using namespace benchmarks;

constexpr int windowCount = 6;

void gatherSixWindows(benchmark::State& state) {
    TestDesktop desktop;
    if (!desktop.start(state, true)) return;
    const platform::RunningApplicationPtr application = desktop.openWindows(state, windowCount, 320, 200);
    if (!application) return;

    platform::QtScheduler& scheduler = desktop.scheduler;
    platform::Platform& platform = desktop.desktop.platform();
    WindowActionsContext screensContext(scheduler, false, {});
    const WindowScreens screens = windowScreens(platform.displays(), screensContext);
    const auto topology = bothDisplays(state, screens);
    if (!topology) return;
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
        const auto gather = [&] { return actions.gatherWindows(application, target); };
        if (!timeAction(state, scheduler, gather, 20, "a gathering")) break;
    }
}
BENCHMARK(gatherSixWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return benchmarks::runOnTestDesktop(argc, argv); }
