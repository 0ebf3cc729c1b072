/*
 * Puts six plain windows on an X server and captures them in turn for the capture benchmarks. The
 * constructor connects, builds the capture objects on that connection, then creates and maps the
 * windows; the destructor removes them over the same connection. Without a connection the
 * benchmark is skipped and the window list stays empty, so a later capture pass does nothing.
 */
#include "CaptureBenchmarkSupport.h"

#include <QImage>

#include <cstdlib>

namespace benchmarks {

using namespace platform;

CaptureWindows::CaptureWindows(benchmark::State& state, int width, int height, std::uint32_t firstColour) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server (DISPLAY)");
        return;
    }
    try {
        connection_ = std::make_unique<x11::XcbConnection>();
    } catch (const x11::XcbError&) {
        state.SkipWithError("cannot connect to the X server");
        return;
    }
    clients_ = std::make_unique<x11::ClientWindows>(*connection_);
    capture_ = std::make_unique<x11::X11WindowCapture>(*clients_);
    auto* raw = connection_->raw();
    const auto& screen = connection_->screen();
    for (int index = 0; index < 6; ++index) {
        const xcb_window_t window = xcb_generate_id(raw);
        // Values follow the order of their mask bits: background first, then override-redirect,
        // which keeps a window manager from moving or resizing the window. Each step adds 16 to
        // every colour channel, so 0x202020 ends at 0x707070; a channel that starts above 0xAF
        // would carry into the next.
        const std::uint32_t values[] = {firstColour + static_cast<std::uint32_t>(index) * 0x101010u, 1};
        xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection_->root(), static_cast<std::int16_t>(index * 40),
                          static_cast<std::int16_t>(index * 30), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(raw, window);
        windows_.push_back(window);
    }
    connection_->sync();
}

CaptureWindows::~CaptureWindows() {
    if (!connection_) return;
    for (const auto window : windows_) xcb_destroy_window(connection_->raw(), window);
    connection_->sync();
}

void CaptureWindows::captureEach(benchmark::State& state, int pixelsWide, int pixelsHigh) {
    for (const auto window : windows_) {
        QImage image = capture_->capture(window, pixelsWide, pixelsHigh);
        if (image.isNull()) state.SkipWithError("a capture failed");
        benchmark::DoNotOptimize(image);
    }
}

}  // namespace benchmarks
