#pragma once

#include <functional>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"

namespace veskadock {

// Hands the memory a burst of work freed back to the system once the work has settled.
// The C library keeps freed heap pages resident (in every thread's arena), so the pictures
// decoded at start, say, would go on costing after the Docks show them. One call a moment
// after the last end of a burst, never a timer that keeps firing: idle stays idle.
class SettledMemory {
public:
    // Long enough for the faces that the last pictures bring to be drawn and shown.
    static constexpr double settleTime = 1;

    SettledMemory(platform::Scheduler& scheduler, std::function<void()> returnFreedMemory);
    ~SettledMemory();
    SettledMemory(const SettledMemory&) = delete;
    SettledMemory& operator=(const SettledMemory&) = delete;

    // A burst ended; a later end puts the return off again.
    void burstEnded();
    // Something was let go that nothing waits to draw: its memory goes back now. A return
    // still to come after a burst stays.
    void returnNow() { returnFreedMemory_(); }

private:
    platform::Scheduler& scheduler_;
    std::function<void()> returnFreedMemory_;
    platform::Cancellable pending_;
};

}  // namespace veskadock
