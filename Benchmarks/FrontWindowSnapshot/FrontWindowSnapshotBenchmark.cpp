// The time one snapshot of an application's windows takes, for a test client with 20
// normal windows on the X test desktop (scripts/x11-fixture). Run with DISPLAY naming
// that desktop:
//   scripts/x11-fixture start build/default/x11-bench
//   DISPLAY=$(cat build/default/x11-bench/display) build/default/bin/FrontWindowSnapshotBenchmark
// The goal: under 20 ms per snapshot (its own budget is 0.35 s).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "DesktopBenchmarkSupport.h"
#include "VeskaDock/activation/FrontWindowBackend.h"

namespace {

using namespace veskadock;
using namespace benchmarks;

constexpr int windowCount = 20;

void snapshotOfTwentyWindows(benchmark::State& state) {
    TestDesktop desktop;
    if (!desktop.start(state, false)) return;
    const platform::RunningApplicationPtr application = desktop.openWindows(state, windowCount, 240, 160);
    if (!application) return;

    platform::Platform& platform = desktop.desktop.platform();
    WindowActionsContext context(desktop.scheduler, false, {});
    auto services = std::make_shared<const FrontWindowServices>(FrontWindowServices{
        context, platform.accessibility(), platform.workspace(), platform.pointerInput(), {}, {}, {}});
    NativeFrontWindowBackend backend(services, application);
    for (auto _ : state) {
        const auto began = Clock::now();
        const FrontWindowRead read = backend.snapshot();
        const double seconds = secondsSince(began);
        if (read.count() != windowCount) {
            state.SkipWithError(("a snapshot listed " + std::to_string(read.count()) + " windows").c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(snapshotOfTwentyWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) { return benchmarks::runOnTestDesktop(argc, argv); }
