#pragma once

#include <cassert>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/CancellationToken.h"
#include "Platform/Scheduler.h"

namespace platform {

template <class T = void>
class Task;

namespace detail {

// One started task with every task it awaits. Whoever resumes it next (a timer, a
// posted step, a shared flight) holds it; when the last holder drops it unresumed
// (its scheduler went away), the frames are destroyed instead of leaking.
class TaskContext : public std::enable_shared_from_this<TaskContext> {
public:
    TaskContext(Scheduler& scheduler, CancellationToken token, std::coroutine_handle<> root)
        : scheduler(scheduler), token(std::move(token)), root(root) {}
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;
    ~TaskContext() {
        if (auto frame = std::exchange(root, {})) frame.destroy();
    }

    Scheduler& scheduler;
    const CancellationToken token;
    std::coroutine_handle<> root;
};

// An exception that ended a started task nobody awaits goes to the scheduler's failure
// reporter, which leaves cancellation out.
void reportUnawaitedException(Scheduler& scheduler, std::exception_ptr error) noexcept;

struct PromiseBase {
    TaskContext* context = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    // An awaited task starts inside its awaiter's suspension; one that finishes there
    // does not resume the awaiter, which simply goes on. Loops over tasks that finish
    // at once thus keep a flat stack even where the compiler makes no tail calls.
    bool startingInline = false;
    bool finishedInline = false;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation) {
                // Finishing inside the awaiter's start: it goes on without a resumption.
                if (promise.startingInline) {
                    promise.finishedInline = true;
                    return std::noop_coroutine();
                }
                return promise.continuation;
            }
            // A started task ends: its frame goes now.
            if (promise.error) reportUnawaitedException(promise.context->scheduler, promise.error);
            promise.context->root = {};
            self.destroy();
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    void rethrowIfFailed() const {
        if (error) std::rethrow_exception(error);
    }
};

template <class P>
concept TaskPromise = std::derived_from<P, PromiseBase>;

template <class T>
struct PromiseResult : PromiseBase {
    std::optional<T> value;
    template <class U = T>
    requires std::constructible_from<T, U&&>
    void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    T take() {
        rethrowIfFailed();
        return std::move(*value);
    }
};

template <>
struct PromiseResult<void> : PromiseBase {
    void return_void() const noexcept {}
    void take() const { rethrowIfFailed(); }
};

}  // namespace detail

// A coroutine that runs on the main thread through a `Scheduler`. It is lazy: it
// runs when started with `start(...)` or awaited by another task (`co_await task`),
// once. Awaiting gives its result or rethrows its exception; the awaited task runs
// inline and shares the awaiter's cancellation token. A task is only ever resumed by
// work of the scheduler (its start, its sleeps' timers, posted wake-ups), never
// inside the caller of `cancel()` or on another thread. Destroying an unstarted task
// frees it.
//
//     Task<bool> waitForWindow(Scheduler& scheduler) {
//         for (int step = 0; step < 50; ++step) {
//             if (windowAppeared())
//                 co_return true;
//             if (!co_await scheduler.sleep(0.1))
//                 co_return false;  // cancelled
//         }
//         co_return false;
//     }
//     start(scheduler, waitForWindow(scheduler), token);
//
// Coroutine lambdas must not capture: the captures die with the lambda object,
// before the task runs. Pass what the task needs as parameters.
template <class T>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::PromiseResult<T> {
        Task get_return_object() noexcept { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() {
        if (handle_) handle_.destroy();
    }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return false; }
        template <detail::TaskPromise P>
        bool await_suspend(std::coroutine_handle<P> parent) noexcept {
            auto& promise = child.promise();
            promise.context = parent.promise().context;
            promise.continuation = parent;
            promise.startingInline = true;
            child.resume();
            promise.startingInline = false;
            return !promise.finishedInline;
        }
        T await_resume() { return child.promise().take(); }
    };

    Awaiter operator co_await() && noexcept { return awaiter(); }
    Awaiter operator co_await() & noexcept { return awaiter(); }

    // Hands the frame over; used by `start`.
    Handle release() noexcept { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle handle) noexcept : handle_(handle) {}

    Awaiter awaiter() noexcept {
        assert(handle_ && !handle_.promise().continuation && "a task is awaited once");
        return Awaiter{handle_};
    }

    Handle handle_;
};

// Starts `task` on the scheduler's next turn and forgets it: its frame is freed when
// it ends, or when its scheduler goes away while it waits. `token` is what the task
// reads through `currentCancellation()` and what cuts its sleeps short.
template <class T>
void start(Scheduler& scheduler, Task<T> task, CancellationToken token = {}) {
    auto handle = task.release();
    assert(handle);
    auto context = std::make_shared<detail::TaskContext>(scheduler, std::move(token), handle);
    handle.promise().context = context.get();
    scheduler.post([context] {
        if (context->root) context->root.resume();
    });
}

// `co_await currentCancellation()` yields the running task's token, without suspending.
struct CurrentCancellation {
    const CancellationToken* token = nullptr;
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise P>
    bool await_suspend(std::coroutine_handle<P> self) noexcept {
        token = &self.promise().context->token;
        return false;
    }
    CancellationToken await_resume() const noexcept { return *token; }
};

inline CurrentCancellation currentCancellation() noexcept { return {}; }

namespace detail {
struct SleepState;
}

// What `Scheduler::sleep` returns; awaited inside a task only.
class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& scheduler, double seconds) : scheduler_(&scheduler), seconds_(seconds) {}
    SleepAwaiter(SleepAwaiter&&) noexcept;
    SleepAwaiter& operator=(SleepAwaiter&&) = delete;
    ~SleepAwaiter();

    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise P>
    bool await_suspend(std::coroutine_handle<P> self) {
        return suspend(self, *self.promise().context);
    }
    // True when the full time passed, false when the task was cancelled.
    bool await_resume() const noexcept;

private:
    bool suspend(std::coroutine_handle<> self, detail::TaskContext& context);

    Scheduler* scheduler_;
    double seconds_;
    std::shared_ptr<detail::SleepState> state_;
};

inline SleepAwaiter Scheduler::sleep(double seconds) { return SleepAwaiter(*this, seconds); }

}  // namespace platform
