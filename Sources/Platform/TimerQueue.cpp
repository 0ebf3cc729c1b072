#include "Platform/TimerQueue.h"

#include <algorithm>

namespace platform {

struct TimerQueue::Entry final : Cancellable::Target {
    enum class State { pending, done, cancelled };

    // Shared so that a repeating timer's tick holds it without copying the callback.
    std::shared_ptr<const std::function<void()>> work;
    std::string label;
    double interval = 0;
    State state = State::pending;
    // A repeating timer's callback is running; ticks falling due meanwhile (the clock
    // moved inside it) are missed, not run inside it.
    bool running = false;

    void cancel() override {
        if (state != State::pending) return;
        state = State::cancelled;
        // Captures are released after the state change, so a destructor that
        // cancels this again finds nothing to do.
        auto dropped = std::move(work);
        work.reset();
    }

    bool isPending() const override { return state == State::pending; }
};

TimerQueue::~TimerQueue() { clear(); }

Cancellable TimerQueue::add(double due, double interval, std::string label, std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    entry->work = std::make_shared<const std::function<void()>>(std::move(work));
    entry->label = std::move(label);
    entry->interval = interval;
    Cancellable handle(entry);
    insert(due, std::move(entry));
    return handle;
}

void TimerQueue::insert(double due, std::shared_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    entries_.emplace(Key{due, nextSequence_++}, std::move(entry));
}

void TimerQueue::dropCancelledFront() {
    while (!entries_.empty() && entries_.begin()->second->state != Entry::State::pending)
        entries_.erase(entries_.begin());
}

std::optional<double> TimerQueue::nextDue() {
    std::lock_guard lock(mutex_);
    dropCancelledFront();
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->first.first;
}

std::optional<double> TimerQueue::nextWake() {
    std::lock_guard lock(mutex_);
    dropCancelledFront();
    std::optional<double> wake;
    // The latest time at which every repeating timer waited for so far may still run.
    double limit = 0;
    for (const auto& [key, entry] : entries_) {
        if (entry->state != Entry::State::pending) continue;
        const double due = key.first;
        if (wake && due > limit) break;
        const double latest = due + entry->interval * repeatingSlack;
        limit = wake ? std::min(limit, latest) : latest;
        wake = due;
        // Work that runs once is never held back: nothing after it is waited for.
        if (entry->interval <= 0) break;
    }
    return wake;
}

bool TimerQueue::runNext(double limit, const std::function<double(double due)>& arrive) {
    std::shared_ptr<Entry> entry;
    double due = 0;
    {
        std::lock_guard lock(mutex_);
        dropCancelledFront();
        if (entries_.empty() || entries_.begin()->first.first > limit) return false;
        due = entries_.begin()->first.first;
        entry = std::move(entries_.begin()->second);
        entries_.erase(entries_.begin());
    }
    const double now = arrive(due);
    if (entry->interval <= 0) {
        entry->state = Entry::State::done;
        auto work = std::move(entry->work);
        entry->work.reset();
        run(*entry, *work);
        return true;
    }
    // The next tick is queued before this one runs, so a callback that cancels its
    // own timer, or throws, leaves the queue consistent.
    double next = due + entry->interval;
    if (next <= now) next = now + entry->interval;
    insert(next, entry);
    if (entry->running) return true;
    auto work = entry->work;
    struct Running {
        Entry& entry;
        explicit Running(Entry& entry) : entry(entry) { entry.running = true; }
        ~Running() { entry.running = false; }
    } running(*entry);
    run(*entry, *work);
    return true;
}

void TimerQueue::run(const Entry& entry, const std::function<void()>& work) const {
    // One failing callback must not stop the work due after it.
    try {
        work();
    } catch (...) {
        if (failed_) failed_(entry.label, std::current_exception());
    }
}

std::size_t TimerQueue::pendingCount() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, entry] : entries_)
        if (entry->state == Entry::State::pending) ++count;
    return count;
}

void TimerQueue::clear() {
    for (;;) {
        std::map<Key, std::shared_ptr<Entry>> dropped;
        {
            std::lock_guard lock(mutex_);
            if (entries_.empty()) return;
            dropped.swap(entries_);
        }
        for (auto& [key, entry] : dropped) entry->cancel();
    }
}

}  // namespace platform
