#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Cancellable.h"

namespace platform {

// Due work of a scheduler in time order, equal times in the order added. The
// scheduler decides what "now" is; the queue only orders, runs and cancels. Work that
// throws is handed to `failed` with its label, and the queue goes on.
class TimerQueue {
public:
    using Failed = std::function<void(const std::string& label, std::exception_ptr error)>;

    explicit TimerQueue(Failed failed) : failed_(std::move(failed)) {}
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    ~TimerQueue();

    // `interval` 0 runs once. Any thread.
    Cancellable add(double due, double interval, std::string label, std::function<void()> work);

    // The earliest due time of work still pending.
    std::optional<double> nextDue();

    // When to run due work next, so that timers falling due close together wake the
    // process once: the earliest due time, or, when that is a repeating timer's, the due
    // time of the last work that follows it closely enough to wait for. Each repeating
    // timer waits at most `repeatingSlack` of its interval; work that runs once is never
    // held back.
    std::optional<double> nextWake();
    static constexpr double repeatingSlack = 0.01;

    // Runs the earliest pending work due at or before `limit`; false when there is
    // none. `arrive(due)` is told the work's due time before it runs and answers the
    // current time, from which a repeating timer's next tick is counted.
    bool runNext(double limit, const std::function<double(double due)>& arrive);

    std::size_t pendingCount();

    // Drops all pending work, releasing what it captured (outside the lock, so the
    // released captures may schedule again).
    void clear();

private:
    struct Entry;
    using Key = std::pair<double, std::uint64_t>;

    void insert(double due, std::shared_ptr<Entry> entry);
    void dropCancelledFront();
    void run(const Entry& entry, const std::function<void()>& work) const;

    std::mutex mutex_;
    std::map<Key, std::shared_ptr<Entry>> entries_;
    std::uint64_t nextSequence_ = 0;
    const Failed failed_;
};

}  // namespace platform
