#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "Platform/Task.h"

namespace platform {

namespace detail {

// The awaiters of one flight, owned by the running flight: when the flight is
// destroyed unfinished, so are the tasks waiting on it.
struct FlightWaiters {
    struct Waiter {
        std::coroutine_handle<> handle;
        std::shared_ptr<TaskContext> holder;
    };
    Scheduler* scheduler = nullptr;
    std::vector<Waiter> waiters;

    void resumeAll() {
        for (auto& waiter : waiters) scheduler->post([waiter] { waiter.handle.resume(); });
        waiters.clear();
    }
};

template <class T>
struct FlightResult {
    std::optional<T> value;
    void store(T result) { value.emplace(std::move(result)); }
    T get() const { return *value; }
};

template <>
struct FlightResult<void> {
    void get() const {}
};

template <class T>
struct Flight : FlightResult<T> {
    bool done = false;
    std::exception_ptr error;
    std::weak_ptr<FlightWaiters> waiters;
};

template <class T>
Task<void> runFlight(std::shared_ptr<Flight<T>> flight, std::shared_ptr<FlightWaiters> waiters, Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            flight->store(co_await std::move(task));
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    waiters->resumeAll();
}

}  // namespace detail

// One flight of work awaited by several requests. The flight starts at once (on the
// scheduler's next turn) with its own token; each awaiter gets a copy of its result
// or its exception. Awaiting a finished flight gives the result without suspending;
// awaiters are resumed through the scheduler. Copies refer to the same flight.
template <class T = void>
class SharedTask {
public:
    SharedTask() = default;
    SharedTask(Scheduler& scheduler, Task<T> task, CancellationToken token = {})
        : flight_(std::make_shared<detail::Flight<T>>()) {
        auto waiters = std::make_shared<detail::FlightWaiters>();
        waiters->scheduler = &scheduler;
        flight_->waiters = waiters;
        start(scheduler, detail::runFlight<T>(flight_, std::move(waiters), std::move(task)), std::move(token));
    }

    bool isValid() const noexcept { return static_cast<bool>(flight_); }
    bool isDone() const noexcept { return flight_ && flight_->done; }

    struct Awaiter {
        std::shared_ptr<detail::Flight<T>> flight;
        bool await_ready() const noexcept { return flight->done; }
        template <detail::TaskPromise P>
        bool await_suspend(std::coroutine_handle<P> self) {
            auto waiters = flight->waiters.lock();
            if (!waiters) return false;
            waiters->waiters.push_back({self, self.promise().context->shared_from_this()});
            return true;
        }
        // A flight dropped unfinished (its scheduler went away) counts as cancelled.
        T await_resume() const {
            if (!flight->done) throw zavorovu::CancellationError();
            if (flight->error) std::rethrow_exception(flight->error);
            return flight->get();
        }
    };

    Awaiter operator co_await() const noexcept { return Awaiter{flight_}; }

private:
    std::shared_ptr<detail::Flight<T>> flight_;
};

}  // namespace platform
