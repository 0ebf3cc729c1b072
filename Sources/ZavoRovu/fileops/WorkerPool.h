#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zavorovu {

// A few threads for one step of a file task. Jobs run in any order; the first job that
// throws stops the pool: jobs not yet begun are dropped, running ones see stopped(),
// and that one failure is what wait() rethrows, once. With no threads every job runs
// on the caller as it is submitted, in order, so that a file system which must see
// one call at a time (and tests that count them) gets exactly that.
class WorkerPool {
public:
    // `queued`: how many jobs may wait before submit() blocks (each may hold a descriptor).
    explicit WorkerPool(std::size_t threads, std::size_t queued = 64);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Stops and joins; a failure nobody waited for is dropped.
    ~WorkerPool();

    // Rethrows the pool's failure instead of queuing once it has one.
    void submit(std::function<void()> job);
    // Waits until every job submitted has ended; rethrows the first failure.
    void wait();
    // Whether a job has failed (or stop() was called); running jobs end early when so.
    bool stopped() const;
    // Stops the pool as a failure does, without one of its own (the caller failed).
    void stop();

    // The threads a step may add to its caller's: a few at most, so that a task never
    // takes the whole machine.
    static std::size_t helpers(std::size_t wanted);

private:
    void work();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    std::size_t queued_;
    bool stopped_ = false;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace zavorovu
