/*
 * Keeps the applied Focus selection in step with the filter by reading it on a change notice or,
 * where no watch is given, on a timer. Requests meet in refresh, which runs one read at a time;
 * its completion applies the result and finished starts a queued read. A generation counter,
 * raised by invalidate on stop, sleep and wake, makes completions of older reads harmless.
 */
#include "VeskaDock/shell/FocusVisibilityMonitor.h"

#include <exception>

namespace veskadock {

FocusVisibilityMonitor::FocusVisibilityMonitor(Environment environment) : environment_(std::move(environment)) {}

// A read may complete after destruction; its callback then finds the weak pointer expired and
// returns.
FocusVisibilityMonitor::~FocusVisibilityMonitor() { self_.reset(); }

void FocusVisibilityMonitor::start() {
    if (!environment_.mayStart || running_) return;
    running_ = true;
    sleeping_ = false;
    if (environment_.sleepWake) {
        sleepObserver_ = environment_.sleepWake->observe(platform::SleepWakeEvent::willSleep, [this] { willSleep(); });
        wakeObserver_ = environment_.sleepWake->observe(platform::SleepWakeEvent::didWake, [this] { didWake(); });
    }
    // Watching begins before the first read, so a change during that read queues another instead
    // of being missed.
    schedule();
    refresh();
}

void FocusVisibilityMonitor::stop() {
    running_ = false;
    sleeping_ = false;
    // The last stamp survives, so an unchanged filter is not applied again after a restart.
    invalidate();
    sleepObserver_.cancel();
    wakeObserver_.cancel();
}

void FocusVisibilityMonitor::schedule() {
    if (!running_ || sleeping_) return;
    if (environment_.watch) {
        if (!watching_.isPending()) watching_ = environment_.watch([this] { refresh(); });
        return;
    }
    if (timer_.isPending()) return;
    timer_ = environment_.scheduler.every(environment_.interval, "shell.focus-poll", [this] { refresh(); });
}

void FocusVisibilityMonitor::refresh() {
    if (!running_ || sleeping_) return;
    ++refreshRequests_;
    if (reading_) {
        refreshQueued_ = true;
        return;
    }
    // Set before the call, because `done` may run at once and finished must be the one to clear
    // it.
    reading_ = true;
    const std::uint64_t generation = generation_;
    const std::optional<zavorovu::Uuid> revision = environment_.revision ? environment_.revision() : std::nullopt;
    const std::weak_ptr<FocusVisibilityMonitor*> weak = self_;
    environment_.read([weak, generation, revision](std::optional<FocusReading> reading) {
        auto self = weak.lock();
        if (!self) return;
        FocusVisibilityMonitor& monitor = **self;
        if (reading && generation == monitor.generation_ && monitor.running_ && !monitor.sleeping_) {
            const std::optional<zavorovu::Uuid> now =
                monitor.environment_.revision ? monitor.environment_.revision() : std::nullopt;
            if (now == revision) {
                if (reading->stamp != monitor.lastStamp_) {
                    // Recorded before applying, so a selection that throws is not retried until
                    // the stamp changes.
                    monitor.lastStamp_ = reading->stamp;
                    try {
                        monitor.environment_.apply(reading->selection);
                    } catch (const std::exception&) {
                        // The previous selection stays in force.
                    }
                }
            } else {
                // A selection came in by other means while this read ran: it wins, and
                // this reading counts as seen so the next one does not undo it.
                monitor.lastStamp_ = reading->stamp;
                monitor.refreshQueued_ = true;
            }
        }
        // Runs for failed readings too; otherwise reading_ would stay set and later requests would
        // only queue.
        monitor.finished(generation);
    });
}

void FocusVisibilityMonitor::finished(std::uint64_t generation) {
    // A read begun at generation 4 may end after sleep and wake have raised it to 6; it must not
    // clear the flag of the newer read.
    if (generation != generation_) return;
    reading_ = false;
    if (refreshQueued_) {
        refreshQueued_ = false;
        refresh();
    }
}

void FocusVisibilityMonitor::willSleep() {
    if (!running_ || sleeping_) return;
    sleeping_ = true;
    invalidate();
}

void FocusVisibilityMonitor::didWake() {
    if (!running_) return;
    invalidate();
    // Must precede the next two calls, which both return at once while sleeping.
    sleeping_ = false;
    schedule();
    refresh();
}

void FocusVisibilityMonitor::invalidate() {
    ++generation_;
    refreshQueued_ = false;
    reading_ = false;
    timer_.cancel();
    watching_.cancel();
}

}  // namespace veskadock
