/*
 * Runs submitted jobs on a fixed set of threads fed from a bounded queue. One mutex guards the
 * queue, the running count, the flags and the failure. One condition variable serves submitters
 * waiting for room, workers waiting for jobs and wait() waiting for idleness, which is why changes
 * are announced with notify_all.
 */
#include "ZavoRovu/fileops/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace zavorovu {

// A limit of zero is raised to one, since submit() would otherwise wait for room that never comes.
WorkerPool::WorkerPool(std::size_t threads, std::size_t queued) : queued_(std::max<std::size_t>(queued, 1)) {
    threads_.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {
        // Fewer threads than asked still do the work; none at all, the caller does.
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        // Set under the lock, so a worker cannot miss it between testing its condition and going
        // to sleep. Jobs already running are finished before join returns.
        closing_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.join();
}

std::size_t WorkerPool::helpers(std::size_t wanted) {
    const std::size_t cores = std::thread::hardware_concurrency();
    // Eight cores and ten wanted give 3, two cores give 1; a single core, or an unknown count
    // reported as 0, gives none.
    return std::min({wanted, cores > 1 ? cores - 1 : std::size_t{0}, std::size_t{3}});
}

void WorkerPool::submit(std::function<void()> job) {
    if (threads_.empty()) {
        if (stopped()) return;
        try {
            job();
        } catch (...) {
            // Thrown to the caller here, so not kept for wait().
            stop();
            throw;
        }
        return;
    }
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return stopped_ || jobs_.size() < queued_; });
    if (stopped_) {
        // wait() takes the same mutex, so it must be released first. If wait() has no failure to
        // rethrow, the job is dropped silently.
        guard.unlock();
        wait();
        return;
    }
    jobs_.push_back(std::move(job));
    guard.unlock();
    changed_.notify_all();
}

void WorkerPool::wait() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return jobs_.empty() && running_ == 0; });
    if (failure_) {
        // Once: later calls see a stopped pool without its failure.
        std::exception_ptr failure = std::exchange(failure_, nullptr);
        std::rethrow_exception(failure);
    }
}

bool WorkerPool::stopped() const {
    std::lock_guard guard(lock_);
    return stopped_;
}

void WorkerPool::stop() {
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
}

void WorkerPool::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        // stopped_ alone does not end a worker; it sleeps on until the destructor sets closing_.
        changed_.wait(guard, [&] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted under the same lock as the removal, so wait() cannot see an empty queue and no
        // running job while this one is in hand.
        ++running_;
        guard.unlock();
        changed_.notify_all();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        guard.lock();
        --running_;
        if (failure) {
            // Only the first failure is kept, and none that comes after stop().
            if (!failure_ && !stopped_) failure_ = failure;
            stopped_ = true;
            jobs_.clear();
        }
        guard.unlock();
        changed_.notify_all();
        guard.lock();
    }
}

}  // namespace zavorovu
