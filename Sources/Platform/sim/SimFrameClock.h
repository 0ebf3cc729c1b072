#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/FrameClock.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Subscribers.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// A frame clock that the test ticks. A tick of a display gives every clock running on
// it one frame, targeted one frame interval (at the clock's rate) after the current
// virtual time.
class SimFrameClock final : public FrameClock {
public:
    SimFrameClock(ManualScheduler& scheduler, CallLog& log);

    Cancellable start(DisplayNumber display, int framesPerSecond,
                      std::function<void(const DisplayFrame&)> callback) override;

    // One frame of `display`; the number of clocks that got it.
    int tick(DisplayNumber display);
    // One frame of every display with a running clock, displays in the order their first
    // running clock started.
    int tickAll();

    // The rates of the clocks running on `display`, in the order they started.
    std::vector<int> running(DisplayNumber display) const;
    std::size_t runningCount() const { return clocks_.count(); }

private:
    struct Clock {
        DisplayNumber display;
        int framesPerSecond;
        std::function<void(const DisplayFrame&)> callback;
    };

    ManualScheduler& scheduler_;
    CallLog& log_;
    Subscribers<Clock> clocks_;
};

}  // namespace platform::sim
