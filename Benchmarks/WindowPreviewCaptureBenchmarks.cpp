#include <benchmark/benchmark.h>

#include "CaptureBenchmarkSupport.h"
#include "VeskaDock/hover/WindowPreviewController.h"

namespace {

// Six 1000 x 700 windows of our own on the X server named by DISPLAY (the test fixture's,
// scripts/x11-fixture), each captured and scaled for its preview: 337 x 236 pixels. One
// iteration is what a hover with six windows costs the capture queue.
static void BM_WindowPreviewCaptureSixWindows(benchmark::State& state) {
    benchmarks::CaptureWindows windows(state, 1000, 700, 0x305020u);
    if (!windows.ready()) return;
    const auto size = veskadock::WindowPreviewController::scaled(1000, 700);
    for (auto _ : state) windows.captureEach(state, size->pixelsWide, size->pixelsHigh);
}
BENCHMARK(BM_WindowPreviewCaptureSixWindows)->Unit(benchmark::kMillisecond);

}  // namespace
