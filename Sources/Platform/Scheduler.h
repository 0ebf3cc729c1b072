#pragma once

#include <functional>

#include "Platform/Cancellable.h"

namespace platform {

class SleepAwaiter;

// The one source of time and deferral above the core. Work runs on the main thread.
// `QtScheduler` runs it on the Qt event loop; `ManualScheduler` in virtual time.
// `post` and `uptime` may be called from any thread, the rest from the main thread.
// A callback that captures its owner belongs in a `ScopedCancellable` member of that
// owner (or captures it weakly), so that it cannot run after the owner is gone.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Seconds of monotonic system time.
    virtual double uptime() const = 0;

    // Runs `work` soon on the main thread, after work posted before it. Any thread.
    virtual void post(std::function<void()> work) = 0;

    // Runs `work` once, `seconds` from now (negative counts as zero). Work falling due
    // at the same time runs in the order it was scheduled.
    virtual Cancellable after(double seconds, std::function<void()> work) = 0;

    // Runs `work` every `interval` seconds (positive, else std::invalid_argument),
    // first one interval from now, until cancelled. Ticks missed while the main thread
    // was busy are skipped, not run in a burst.
    virtual Cancellable every(double interval, std::function<void()> work) = 0;

    // Inside a `Task`: `co_await scheduler.sleep(seconds)` resumes the task after
    // `seconds` and yields true, or yields false early once the task is cancelled.
    // Defined in "Platform/Task.h".
    [[nodiscard]] SleepAwaiter sleep(double seconds);
};

}  // namespace platform
