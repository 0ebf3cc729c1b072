#include "Platform/QtScheduler.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace platform {

QtScheduler::QtScheduler(FailureReporter reporter)
    : Scheduler(std::move(reporter)),
      queue_([this](const std::string& label, std::exception_ptr error) { reportFailure(label, error); }) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { runDue(); });
}

QtScheduler::~QtScheduler() {
    timer_.stop();
    queue_.clear();
}

double QtScheduler::uptime() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void QtScheduler::post(std::string label, std::function<void()> work) {
    // Queued events for `context_` are discarded with it, so work posted to a
    // scheduler that is gone is dropped, not run; `this` lives as long as they do.
    QMetaObject::invokeMethod(
        &context_,
        [this, label = std::move(label), work = std::move(work)] {
            try {
                work();
            } catch (...) {
                reportFailure(label, std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

Cancellable QtScheduler::after(double seconds, std::string label, std::function<void()> work) {
    // A delay that is no number counts as zero too: a NaN key would break the queue's order.
    auto handle = queue_.add(uptime() + (seconds > 0 ? seconds : 0.0), 0, std::move(label), std::move(work));
    arm();
    return handle;
}

Cancellable QtScheduler::every(double interval, std::string label, std::function<void()> work) {
    if (!(interval > 0)) throw std::invalid_argument("a repeating timer needs a positive interval");
    auto handle = queue_.add(uptime() + interval, interval, std::move(label), std::move(work));
    arm();
    return handle;
}

void QtScheduler::runDue() {
    const double end = uptime();
    const auto arrive = [this](double) { return uptime(); };
    while (queue_.runNext(end, arrive)) {}
    arm();
}

void QtScheduler::arm() {
    const auto due = queue_.nextWake();
    if (!due) {
        timer_.stop();
        return;
    }
    // Rounded up, so the timer never fires before the work is due.
    const double milliseconds = std::ceil((*due - uptime()) * 1000.0);
    const double bounded = std::clamp(milliseconds, 0.0, double(std::numeric_limits<int>::max()));
    const int interval = static_cast<int>(bounded);
    if (timer_.isActive() && timer_.remainingTime() <= interval) return;
    timer_.start(interval);
}

}  // namespace platform
