#include <benchmark/benchmark.h>

#include "CaptureBenchmarkSupport.h"

namespace {

// Six 1280 x 800 windows of our own on the X server named by DISPLAY (the test fixture's,
// scripts/x11-fixture), each captured for a 400 x 250 pt card: 800 x 500 pixels.
static void BM_SwitcherCaptureSixWindows(benchmark::State& state) {
    benchmarks::CaptureWindows windows(state, 1280, 800, 0x203040u);
    if (!windows.ready()) return;
    for (auto _ : state) windows.captureEach(state, 800, 500);
}
BENCHMARK(BM_SwitcherCaptureSixWindows)->Unit(benchmark::kMillisecond);

}  // namespace
