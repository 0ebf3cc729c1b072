#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include <QObject>
#include <QPointer>

#include "Platform/Scheduler.h"

namespace platform {

// Runs jobs one after another, away from the main thread, and hands results back
// to the main thread through the scheduler. Jobs must not touch main-thread state
// and must never wait for the main thread. An exception escaping a job goes to the
// scheduler's failure reporter with the queue's label, on the thread that ran the
// job, unless it is a cancellation; either way its result is not delivered and the
// queue goes on with the next job.
class SerialQueue {
public:
    SerialQueue(Scheduler& scheduler, std::string label);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    virtual ~SerialQueue() = default;

    // "zidiv.edadadova.<purpose>"
    const std::string& label() const noexcept { return label_; }
    Scheduler& scheduler() const noexcept { return scheduler_; }

    // Queues `job` after the jobs before it.
    virtual void async(std::function<void()> job) = 0;

    // Runs `work` on the queue, then `deliver(result)` on the main thread.
    template <class Work, class Deliver>
    void async(Work work, Deliver deliver) {
        using Result = std::invoke_result_t<Work&>;
        Scheduler* scheduler = &scheduler_;
        std::string label = label_ + " result";
        if constexpr (std::is_void_v<Result>) {
            async(std::function<void()>(
                [work = std::move(work), deliver = std::move(deliver), scheduler, label = std::move(label)]() mutable {
                    work();
                    scheduler->post(std::move(label), std::move(deliver));
                }));
        } else {
            async(std::function<void()>(
                [work = std::move(work), deliver = std::move(deliver), scheduler, label = std::move(label)]() mutable {
                    // Shared, so results that cannot be copied still travel in a std::function.
                    auto result = std::make_shared<Result>(work());
                    scheduler->post(std::move(label),
                                    [deliver = std::move(deliver), result]() mutable { deliver(std::move(*result)); });
                }));
        }
    }

    // As above; the result is dropped when `receiver` is gone by the time it arrives.
    template <class Work, class Deliver>
    void async(const QObject* receiver, Work work, Deliver deliver) {
        using Result = std::invoke_result_t<Work&>;
        QPointer<const QObject> guard(receiver);
        if constexpr (std::is_void_v<Result>) {
            async(std::move(work), [guard, deliver = std::move(deliver)]() mutable {
                if (guard) deliver();
            });
        } else {
            async(std::move(work), [guard, deliver = std::move(deliver)](Result result) mutable {
                if (guard) deliver(std::move(result));
            });
        }
    }

protected:
    // Runs one job, keeping its exception from reaching the thread that runs it.
    void runJob(std::function<void()>& job) const noexcept;

private:
    Scheduler& scheduler_;
    std::string label_;
};

// One worker thread, named after the label's last part, started by the first job and
// ended after `idleTime` without one (the next job starts it again), so a queue at rest
// holds no thread. Destroying the queue lets the running job finish, drops the jobs not
// yet started and joins the thread; results already handed back still arrive.
class ThreadedSerialQueue final : public SerialQueue {
public:
    static constexpr std::chrono::milliseconds defaultIdleTime{3000};

    ThreadedSerialQueue(Scheduler& scheduler, std::string label,
                        std::chrono::milliseconds idleTime = defaultIdleTime);
    ~ThreadedSerialQueue() override;

    using SerialQueue::async;
    void async(std::function<void()> job) override;

    // Whether a worker thread runs now.
    bool hasThread() const;

private:
    void runWorker();

    const std::chrono::milliseconds idleTime_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool running_ = false;
    std::thread worker_;
};

// For tests: jobs run on the calling (main) thread, at once or when drained.
// Results still hop through the scheduler, as from a worker.
class InlineSerialQueue final : public SerialQueue {
public:
    enum class Mode { immediate, onDrain };

    InlineSerialQueue(Scheduler& scheduler, std::string label, Mode mode = Mode::immediate);
    ~InlineSerialQueue() override;

    using SerialQueue::async;
    void async(std::function<void()> job) override;

    // Runs the queued jobs, including jobs they queue.
    void drain();
    std::size_t queuedCount() const noexcept { return jobs_.size(); }

private:
    Mode mode_;
    bool draining_ = false;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace platform
