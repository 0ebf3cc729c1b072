#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11WindowCapture.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/hover/WindowPreviewController.h"

namespace {

using namespace platform;

// Six 1000 x 700 windows of our own on the X server named by DISPLAY (the test fixture's,
// scripts/x11-fixture), each captured and scaled for its preview: 337 x 236 pixels. One
// iteration is what a hover with six windows costs the capture queue.
static void BM_WindowPreviewCaptureSixWindows(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server (DISPLAY)");
        return;
    }
    std::unique_ptr<x11::XcbConnection> connection;
    try {
        connection = std::make_unique<x11::XcbConnection>();
    } catch (const x11::XcbError&) {
        state.SkipWithError("cannot connect to the X server");
        return;
    }
    x11::ClientWindows clients(*connection);
    x11::X11WindowCapture capture(clients);
    auto* raw = connection->raw();
    const auto& screen = connection->screen();
    std::vector<xcb_window_t> windows;
    for (int index = 0; index < 6; ++index) {
        const xcb_window_t window = xcb_generate_id(raw);
        const std::uint32_t values[] = {0x305020u + static_cast<std::uint32_t>(index) * 0x101010u, 1};
        xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection->root(), static_cast<std::int16_t>(index * 40),
                          static_cast<std::int16_t>(index * 30), 1000, 700, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen.root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(raw, window);
        windows.push_back(window);
    }
    connection->sync();
    const auto size = veskadock::WindowPreviewController::scaled(1000, 700);
    for (auto _ : state) {
        for (const auto window : windows) {
            QImage image = capture.capture(window, size->pixelsWide, size->pixelsHigh);
            if (image.isNull()) state.SkipWithError("a capture failed");
            benchmark::DoNotOptimize(image);
        }
    }
    for (const auto window : windows) xcb_destroy_window(raw, window);
    connection->sync();
}
BENCHMARK(BM_WindowPreviewCaptureSixWindows)->Unit(benchmark::kMillisecond);

}  // namespace
