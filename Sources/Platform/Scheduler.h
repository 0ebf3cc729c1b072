#pragma once

#include <exception>
#include <functional>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/FailureReporter.h"

namespace platform {

class SleepAwaiter;

// The one source of time and deferral above the core. Work runs on the main thread.
// `QtScheduler` runs it on the Qt event loop; `ManualScheduler` in virtual time.
// `post` and `uptime` may be called from any thread, the rest from the main thread.
// A callback that captures its owner belongs in a `ScopedCancellable` member of that
// owner (or captures it weakly), so that it cannot run after the owner is gone.
//
// Work that throws is caught here and reported once to the scheduler's reporter with
// its label ("store.save"; unlabelled work by its kind); all other work keeps its
// schedule, and a repeating timer keeps ticking. Work that ends with a cancellation
// is not reported.
class Scheduler {
public:
    explicit Scheduler(FailureReporter reporter) : reporter_(std::move(reporter)) {}
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    virtual ~Scheduler() = default;

    // Seconds of monotonic system time.
    virtual double uptime() const = 0;

    // Runs `work` soon on the main thread, after work posted before it. Any thread.
    virtual void post(std::string label, std::function<void()> work) = 0;
    void post(std::function<void()> work) { post("posted work", std::move(work)); }

    // Runs `work` once, `seconds` from now (negative counts as zero). Work falling due
    // at the same time runs in the order it was scheduled.
    virtual Cancellable after(double seconds, std::string label, std::function<void()> work) = 0;
    Cancellable after(double seconds, std::function<void()> work) {
        return after(seconds, "delayed work", std::move(work));
    }

    // Runs `work` every `interval` seconds (positive, else std::invalid_argument),
    // first one interval from now, until cancelled. Ticks missed while the main thread
    // was busy are skipped, not run in a burst.
    virtual Cancellable every(double interval, std::string label, std::function<void()> work) = 0;
    Cancellable every(double interval, std::function<void()> work) {
        return every(interval, "repeating work", std::move(work));
    }

    // Tells the reporter that work labelled `label` failed with `error`. Any thread.
    void reportFailure(const std::string& label, std::exception_ptr error) const noexcept {
        detail::report(reporter_, label, error);
    }

    // Inside a `Task`: `co_await scheduler.sleep(seconds)` resumes the task after
    // `seconds` and yields true, or yields false early once the task is cancelled.
    // Defined in "Platform/Task.h".
    [[nodiscard]] SleepAwaiter sleep(double seconds);

private:
    const FailureReporter reporter_;
};

}  // namespace platform
