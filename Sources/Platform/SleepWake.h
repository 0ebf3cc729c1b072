#pragma once

#include <functional>

#include "Platform/Cancellable.h"

namespace platform {

enum class SleepWakeEvent {
    willSleep,        // the machine is about to sleep
    didWake,          // the machine woke
    screensDidSleep,  // the displays went dark; the machine may still run
    screensDidWake,   // the displays lit up again
};

// Notices of the machine and its displays going to sleep and waking. Main thread only;
// observers run on the main thread.
class SleepWake {
public:
    virtual ~SleepWake() = default;

    // Runs `observer` at each `event`, until the handle is cancelled.
    virtual Cancellable observe(SleepWakeEvent event, std::function<void()> observer) = 0;
};

}  // namespace platform
