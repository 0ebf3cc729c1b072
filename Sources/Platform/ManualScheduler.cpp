#include "Platform/ManualScheduler.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

ManualScheduler::ManualScheduler(FailureReporter reporter, double startUptime)
    : Scheduler(std::move(reporter)),
      now_(startUptime),
      queue_([this](const std::string& label, std::exception_ptr error) { reportFailure(label, error); }) {}

ManualScheduler::~ManualScheduler() { queue_.clear(); }

double ManualScheduler::uptime() const { return now_.load(); }

void ManualScheduler::post(std::string label, std::function<void()> work) {
    queue_.add(now_.load(), 0, std::move(label), std::move(work));
}

Cancellable ManualScheduler::after(double seconds, std::string label, std::function<void()> work) {
    // A delay that is no number counts as zero too: a NaN key would break the queue's order.
    return queue_.add(now_.load() + (seconds > 0 ? seconds : 0.0), 0, std::move(label), std::move(work));
}

Cancellable ManualScheduler::every(double interval, std::string label, std::function<void()> work) {
    if (!(interval > 0)) throw std::invalid_argument("a repeating timer needs a positive interval");
    return queue_.add(now_.load() + interval, interval, std::move(label), std::move(work));
}

void ManualScheduler::advance(double seconds) {
    const double end = now_.load() + std::max(seconds, 0.0);
    const auto arrive = [this](double due) {
        // Nested advances may have moved the clock past `due` already.
        moveForwardTo(due);
        return now_.load();
    };
    while (queue_.runNext(end, arrive)) {}
    moveForwardTo(end);
}

void ManualScheduler::moveForwardTo(double time) {
    // A call elapsing time on another thread may move the clock meanwhile; it never goes back.
    double now = now_.load();
    while (time > now && !now_.compare_exchange_weak(now, time)) {}
}

void ManualScheduler::runPending() { advance(0); }

void ManualScheduler::elapse(double seconds) {
    if (seconds > 0) now_.fetch_add(seconds);
}

std::size_t ManualScheduler::pendingCount() { return queue_.pendingCount(); }

std::optional<double> ManualScheduler::nextDueTime() { return queue_.nextDue(); }

}  // namespace platform
