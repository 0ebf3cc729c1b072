#pragma once

// Windows of the capture benchmarks: plain ones of our own on the X server named by
// DISPLAY (the test fixture's, scripts/x11-fixture).

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11WindowCapture.h"
#include "Platform/linux/XcbConnection.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace benchmarks {

// Six mapped override-redirect windows of `width` x `height`, staggered from the top left,
// each a shade lighter than `firstColour`; destroyed with this.
class CaptureWindows {
public:
    // Skips the benchmark when there is no X server to reach; `ready()` is false then.
    CaptureWindows(benchmark::State& state, int width, int height, std::uint32_t firstColour);
    ~CaptureWindows();
    CaptureWindows(const CaptureWindows&) = delete;
    CaptureWindows& operator=(const CaptureWindows&) = delete;

    bool ready() const { return connection_ != nullptr; }

    // Every window captured once at `pixelsWide` x `pixelsHigh`; a failed capture skips the
    // benchmark.
    void captureEach(benchmark::State& state, int pixelsWide, int pixelsHigh);

private:
    // In this order: each uses the one before it, so goes first.
    std::unique_ptr<platform::x11::XcbConnection> connection_;
    std::unique_ptr<platform::x11::ClientWindows> clients_;
    std::unique_ptr<platform::x11::X11WindowCapture> capture_;
    std::vector<xcb_window_t> windows_;
};

}  // namespace benchmarks
