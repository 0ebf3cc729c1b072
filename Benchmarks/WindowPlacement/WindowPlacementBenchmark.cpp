// The time from a request to move a window of another application to `performed`, for a
// plain move between the two displays of the X test desktop (scripts/x11-fixture: DUMMY0
// and DUMMY1), on a window of the test client. Run with DISPLAY naming that desktop:
//   scripts/x11-fixture start build/default/x11-bench
//   DISPLAY=$(cat build/default/x11-bench/display) build/default/bin/WindowPlacementBenchmark
// The goal: under 250 ms per move.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "DesktopBenchmarkSupport.h"
#include "Platform/QtScheduler.h"
#include "Platform/linux/AccessibilityRules.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"

namespace {

using namespace veskadock;
using namespace benchmarks;
namespace ax = platform::ax;

void moveBetweenDisplays(benchmark::State& state) {
    TestDesktop desktop;
    if (!desktop.start(state, true)) return;
    desktop.client.write("open main 480 320 normal Bench\n");
    const std::string opened = readLine(desktop.client);
    const std::uint32_t window = static_cast<std::uint32_t>(std::stoul(opened.substr(opened.rfind(' ') + 1)));

    platform::QtScheduler& scheduler = desktop.scheduler;
    platform::Platform& platform = desktop.desktop.platform();
    WindowActionsContext context(scheduler, false, {});
    WindowPlacementDriver driver(context);
    const WindowScreens screens = windowScreens(platform.displays(), context);
    const auto topology = bothDisplays(state, screens);
    if (!topology) return;
    const ax::Element element(static_cast<std::int32_t>(desktop.client.processId()),
                              platform::x11::encodeReference(window));
    waitUntil([&] { return platform.accessibility().attribute(element, ax::attribute::position, 1).ok(); }, 10);

    int index = 0;
    for (auto _ : state) {
        const std::string target = topology->screens[static_cast<std::size_t>(++index % 2)].id;
        auto backend = std::make_shared<NativeWindowPlacementBackend>(
            context, platform.accessibility(), platform.pointerInput(), element, [] { return true; });
        const auto move = [&] { return driver.move(backend, target, [&] { return screens.snapshot(); }); };
        if (!timeAction(state, scheduler, move, 10, "a move")) break;
    }
}
BENCHMARK(moveBetweenDisplays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return benchmarks::runOnTestDesktop(argc, argv); }
