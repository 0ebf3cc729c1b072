#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/SerialQueue.h"
#include "Platform/Task.h"

namespace veskadock {

// `co_await QueuedWork<T>(queue, work)` inside a task: `work` runs on the queue, away from
// the main thread, and the task goes on with its result (or its exception) on the main
// thread. The work is not stopped by a cancellation; the task looks at that afterwards.
template <class T>
class QueuedWork {
public:
    QueuedWork(platform::SerialQueue& queue, std::function<T()> work)
        : queue_(&queue), work_(std::move(work)), state_(std::make_shared<State>()) {}

    bool await_ready() const noexcept { return false; }
    template <platform::detail::TaskPromise P>
    void await_suspend(std::coroutine_handle<P> self) {
        // The task is held until the result brings it back.
        std::shared_ptr<platform::detail::TaskContext> holder = self.promise().context->shared_from_this();
        queue_->async(
            [work = work_, state = state_] {
                try {
                    state->value.emplace(work());
                } catch (...) {
                    state->error = std::current_exception();
                }
            },
            [self, holder] { self.resume(); });
    }
    T await_resume() {
        if (state_->error) std::rethrow_exception(state_->error);
        return std::move(*state_->value);
    }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
    };

    platform::SerialQueue* queue_;
    std::function<T()> work_;
    std::shared_ptr<State> state_;
};

}  // namespace veskadock
