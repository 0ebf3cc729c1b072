#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "ZavoRovu/rules/Rect.h"

namespace platform {

// One window whose contents can be captured now.
struct CapturableWindow {
    std::uint32_t number = 0;
    // Its contents' frame in window-server space, points.
    zavorovu::Rect frame{};
    // The process that owns it; 0 when unknown.
    std::int32_t pid = 0;
    // Its window level; 0 for an application's ordinary windows.
    std::int32_t level = 0;
    // Its title; empty when it has none.
    std::string title{};

    friend bool operator==(const CapturableWindow&, const CapturableWindow&) = default;
};

// Pictures of other applications' windows, one window at a time. The queries and the
// captures block and may run on any thread; keep them off the main thread.
class WindowCapture {
public:
    // No capture is ever larger on a side; a window that would need more is not captured.
    static constexpr int maximumSide = 4096;

    WindowCapture() = default;
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;
    virtual ~WindowCapture() = default;

    // Whether this application may see other windows' contents.
    virtual bool accessAllowed() = 0;
    // The windows that can be captured now, front to back; nothing when they cannot be read.
    virtual std::optional<std::vector<CapturableWindow>> capturableWindows() = 0;
    // The window's contents scaled to `width` x `height` pixels (each 1 to maximumSide);
    // a null image when it cannot be captured.
    virtual QImage capture(std::uint32_t window, int width, int height) = 0;
};

}  // namespace platform
