#include "Platform/Task.h"

namespace platform {

namespace detail {

void reportUnawaitedException(Scheduler& scheduler, std::exception_ptr error) noexcept {
    scheduler.reportFailure("started task", error);
}

struct SleepState {
    std::coroutine_handle<> waiter;
    bool resumed = false;
    bool completed = false;
    Cancellable timer;
    Cancellable registration;
};

}  // namespace detail

SleepAwaiter::SleepAwaiter(SleepAwaiter&& other) noexcept
    : scheduler_(other.scheduler_), seconds_(other.seconds_), state_(std::move(other.state_)) {}

SleepAwaiter::~SleepAwaiter() {
    // A frame destroyed mid-sleep leaves nothing registered behind.
    if (state_) {
        state_->registration.cancel();
        state_->timer.cancel();
    }
}

bool SleepAwaiter::suspend(std::coroutine_handle<> self, detail::TaskContext& context) {
    state_ = std::make_shared<detail::SleepState>();
    if (context.token.isCancelled()) return false;
    state_->waiter = self;
    auto state = state_;
    // The timer holds the task while it sleeps; the cancellation callback only
    // watches it, so a token that outlives the scheduler keeps no frame alive.
    state->timer = scheduler_->after(seconds_, [state, holder = context.shared_from_this()] {
        if (state->resumed) return;
        state->resumed = true;
        state->completed = true;
        state->registration.cancel();
        state->waiter.resume();
    });
    std::weak_ptr<detail::TaskContext> watched = context.shared_from_this();
    state->registration = context.token.onCancel([state, watched, scheduler = scheduler_] {
        auto holder = watched.lock();
        if (!holder || state->resumed) return;
        state->resumed = true;
        state->completed = false;
        scheduler->post([state, holder] { state->waiter.resume(); });
        state->timer.cancel();
    });
    return true;
}

bool SleepAwaiter::await_resume() const noexcept { return state_ && state_->completed; }

}  // namespace platform
