#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

#include "Platform/Scheduler.h"
#include "Platform/TimerQueue.h"

namespace platform {

// A scheduler in virtual time for tests: nothing runs until the test advances the
// clock. Posted work is due at the current virtual time. Failing work is reported as
// the application's scheduler reports it, so a test chooses what a report does.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(FailureReporter reporter, double startUptime = 0);
    ~ManualScheduler() override;

    using Scheduler::after;
    using Scheduler::every;
    using Scheduler::post;

    double uptime() const override;
    void post(std::string label, std::function<void()> work) override;
    Cancellable after(double seconds, std::string label, std::function<void()> work) override;
    Cancellable every(double interval, std::string label, std::function<void()> work) override;

    // Moves the clock forward by `seconds`, running what falls due on the way in time
    // order (equal times in the order scheduled), including work scheduled meanwhile
    // that falls inside the window. The clock reads each work's due time while it
    // runs and ends at the end of the window. May be called from inside work.
    void advance(double seconds);

    // Runs everything due now, including work that it posts.
    void runPending();

    // Moves the clock forward by `seconds` and runs nothing: the time a call spends
    // blocking its thread. What falls due meanwhile runs, late, at the next `advance`
    // or `runPending`, as it would after a busy main loop. Any thread.
    void elapse(double seconds);

    // Pending delayed, repeating and posted work.
    std::size_t pendingCount();
    std::optional<double> nextDueTime();

private:
    void moveForwardTo(double time);

    std::atomic<double> now_;
    TimerQueue queue_;
};

}  // namespace platform
