#include "Platform/SerialQueue.h"

#include <pthread.h>

namespace platform {

SerialQueue::SerialQueue(Scheduler& scheduler, std::string label) : scheduler_(scheduler), label_(std::move(label)) {}

void SerialQueue::runJob(std::function<void()>& job) const noexcept {
    try {
        job();
    } catch (...) {
        scheduler_.reportFailure(label_, std::current_exception());
    }
}

ThreadedSerialQueue::ThreadedSerialQueue(Scheduler& scheduler, std::string label,
                                         std::chrono::milliseconds idleTime)
    : SerialQueue(scheduler, std::move(label)), idleTime_(idleTime) {}

ThreadedSerialQueue::~ThreadedSerialQueue() {
    {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(jobs_);
        }
        wake_.notify_all();
        // Jobs not started are released before waiting for the running one; what they
        // captured may be what it waits for.
    }
    if (worker_.joinable()) worker_.join();
}

void ThreadedSerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        if (!running_) {
            // A worker that ended at rest has returned, or is about to, without the lock.
            if (worker_.joinable()) worker_.join();
            running_ = true;
            worker_ = std::thread([this] { runWorker(); });
            return;
        }
    }
    wake_.notify_one();
}

bool ThreadedSerialQueue::hasThread() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void ThreadedSerialQueue::runWorker() {
    // Thread names are limited to 15 bytes; the purpose is what tells queues apart.
    const auto& name = label();
    const auto dot = name.rfind('.');
    const std::string purpose = (dot == std::string::npos ? name : name.substr(dot + 1)).substr(0, 15);
    pthread_setname_np(pthread_self(), purpose.c_str());

    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, idleTime_, [this] { return stopping_ || !jobs_.empty(); })) {
                running_ = false;
                return;
            }
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        runJob(job);
    }
}

InlineSerialQueue::InlineSerialQueue(Scheduler& scheduler, std::string label, Mode mode)
    : SerialQueue(scheduler, std::move(label)), mode_(mode) {}

InlineSerialQueue::~InlineSerialQueue() = default;

void InlineSerialQueue::async(std::function<void()> job) {
    jobs_.push_back(std::move(job));
    if (mode_ == Mode::immediate) drain();
}

void InlineSerialQueue::drain() {
    // A job that queues another finishes before the next one starts.
    if (draining_) return;
    draining_ = true;
    while (!jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        runJob(job);
    }
    draining_ = false;
}

}  // namespace platform
