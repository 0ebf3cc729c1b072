#pragma once

#include <functional>

#include "Platform/Cancellable.h"
#include "Platform/Displays.h"

namespace platform {

// One frame of a display.
struct DisplayFrame {
    DisplayNumber display = 0;
    // When the frame will be shown, in seconds of uptime, so a callback can aim its
    // pose at that moment.
    double targetTime = 0;

    friend bool operator==(const DisplayFrame&, const DisplayFrame&) = default;
};

// Frame callbacks in step with a display's refresh, for animations. Main thread only;
// callbacks run on the main thread.
class FrameClock {
public:
    virtual ~FrameClock() = default;

    // Calls `callback` once per frame of `display`, at most `framesPerSecond` times a
    // second (never more than the display refreshes), until the handle is cancelled.
    // A display that goes away sends no more frames; the owner starts a clock on the
    // display its window moved to.
    virtual Cancellable start(DisplayNumber display, int framesPerSecond,
                              std::function<void(const DisplayFrame&)> callback) = 0;
};

}  // namespace platform
