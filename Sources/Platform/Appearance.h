#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Cancellable.h"

namespace platform {

// How the desktop wants surfaces drawn, and what it can blend.
struct AppearanceState {
    bool dark = false;                // the user prefers the dark appearance
    bool reduceTransparency = false;  // the user wants solid surfaces
    bool compositing = false;         // a compositor blends translucent windows
    bool blurBehind = false;          // the window manager blurs behind a window on request

    friend bool operator==(const AppearanceState&, const AppearanceState&) = default;
};

// A rectangle of a window, in its own device-independent pixels, y downward.
struct WindowRegionRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    friend bool operator==(const WindowRegionRect&, const WindowRegionRect&) = default;
};

// The desktop's appearance settings. Main thread only; observers run on it.
class Appearance {
public:
    virtual ~Appearance() = default;

    virtual AppearanceState current() const = 0;
    // Runs `observer` with each new state, until the handle is cancelled.
    virtual Cancellable observe(std::function<void(const AppearanceState&)> observer) = 0;
    // Asks for what lies behind `region` of the native window `window` to be blurred; an
    // empty region withdraws the request. Nothing happens where blur is not offered.
    virtual void setBlurBehind(std::uint64_t window, const std::vector<WindowRegionRect>& region) = 0;
};

}  // namespace platform
