#pragma once

#include <QObject>
#include <QTimer>

#include "Platform/Scheduler.h"
#include "Platform/TimerQueue.h"

namespace platform {

// The scheduler of the running application, on the Qt event loop of the thread that
// creates it (the main thread). One timer is armed for the earliest due work; a
// repeating timer may run up to a hundredth of its interval late, with work due just
// after it, so that an idle process wakes once for timers falling due together. No
// exception of the work reaches the event loop: each goes to the reporter.
class QtScheduler final : public Scheduler {
public:
    explicit QtScheduler(FailureReporter reporter);
    ~QtScheduler() override;

    using Scheduler::after;
    using Scheduler::every;
    using Scheduler::post;

    double uptime() const override;
    void post(std::string label, std::function<void()> work) override;
    Cancellable after(double seconds, std::string label, std::function<void()> work) override;
    Cancellable every(double interval, std::string label, std::function<void()> work) override;

private:
    void runDue();
    void arm();

    QObject context_;
    QTimer timer_;
    TimerQueue queue_;
};

}  // namespace platform
