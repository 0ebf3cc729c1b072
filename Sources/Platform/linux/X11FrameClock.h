#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/FrameClock.h"
#include "Platform/Scheduler.h"

namespace platform::x11 {

// Frames paced by a precise timer at the display's refresh rate (or the slower rate
// asked for). X11 offers no vertical-blank event to a program without a window to
// draw, so the frames keep the display's rate, not its phase. Each frame is targeted one
// interval after the moment it is sent, on the scheduler's clock. A clock whose display
// is no longer online stops; one started on a display that is not online sends nothing.
class X11FrameClock final : public FrameClock {
public:
    // `displays` tells the refresh rates; `scheduler` the uptime. Main thread.
    X11FrameClock(Displays& displays, const Scheduler& scheduler);
    ~X11FrameClock() override;
    X11FrameClock(const X11FrameClock&) = delete;
    X11FrameClock& operator=(const X11FrameClock&) = delete;

    // Throws std::invalid_argument for a rate that is not positive.
    Cancellable start(DisplayNumber display, int framesPerSecond,
                      std::function<void(const DisplayFrame&)> callback) override;

private:
    class Clock;

    // The rate a clock of `framesPerSecond` runs at on `display`; nothing when the
    // display is not online.
    std::optional<int> rateOn(DisplayNumber display, int framesPerSecond) const;
    void onScreensChanged();

    Displays& displays_;
    const Scheduler& scheduler_;
    std::vector<std::shared_ptr<Clock>> clocks_;
    ScopedCancellable screensObserver_;
};

}  // namespace platform::x11
