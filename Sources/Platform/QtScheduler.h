#pragma once

#include <QObject>
#include <QTimer>

#include "Platform/Scheduler.h"
#include "Platform/TimerQueue.h"

namespace platform {

// The scheduler of the running application, on the Qt event loop of the thread that
// creates it (the main thread). One timer is armed for the earliest due work.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    double uptime() const override;
    void post(std::function<void()> work) override;
    Cancellable after(double seconds, std::function<void()> work) override;
    Cancellable every(double interval, std::function<void()> work) override;

private:
    void runDue();
    void arm();

    QObject context_;
    QTimer timer_;
    TimerQueue queue_;
};

}  // namespace platform
