#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::x11 {

// Tells when the window manager names the decoration it puts around a top-level window
// (_NET_FRAME_EXTENTS), once Qt has taken the new value; `window` gives the window's id,
// 0 while it has none: a window manager that frames the
// window where it stands moves and resizes nothing, so Qt sends the widget no event then.
// Nothing off X11.
class FrameExtentsWatch {
public:
    FrameExtentsWatch(std::function<std::uintptr_t()> window, std::function<void()> changed);
    ~FrameExtentsWatch();
    FrameExtentsWatch(const FrameExtentsWatch&) = delete;
    FrameExtentsWatch& operator=(const FrameExtentsWatch&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

}  // namespace platform::x11
