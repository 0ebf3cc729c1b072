#pragma once

#include <memory>
#include <utility>

namespace platform {

// A handle to work that may still be cancelled: a delayed call, a repeating timer,
// a cancellation callback. Copies refer to the same work. The handle never keeps the
// work (or whatever owns it) alive, so cancelling after the work ran, cancelling
// twice, or cancelling after its scheduler is gone does nothing. Main thread only.
class Cancellable {
public:
    // What the owner of the work keeps; the handle only watches it.
    class Target {
    public:
        virtual ~Target() = default;
        virtual void cancel() = 0;
        virtual bool isPending() const = 0;
    };

    Cancellable() = default;
    explicit Cancellable(std::weak_ptr<Target> target) : target_(std::move(target)) {}

    // Stops the work if it has not run yet (a repeating timer: from now on) and
    // releases what its callback captured.
    void cancel() {
        if (auto target = target_.lock()) target->cancel();
        target_.reset();
    }

    // True while the work will still run (a repeating timer: until cancelled).
    bool isPending() const {
        auto target = target_.lock();
        return target && target->isPending();
    }

private:
    std::weak_ptr<Target> target_;
};

// Owns a `Cancellable`: cancels it when destroyed or given new work. A member of the
// object whose callback it is, so the callback never runs after its owner is gone,
// and the usual debounce is `pendingSave_ = scheduler.after(0.35, ...)`.
class ScopedCancellable {
public:
    ScopedCancellable() = default;
    ScopedCancellable(Cancellable work) : work_(std::move(work)) {}  // implicit, for `member = scheduler.after(...)`
    ScopedCancellable(const ScopedCancellable&) = delete;
    ScopedCancellable& operator=(const ScopedCancellable&) = delete;
    ScopedCancellable(ScopedCancellable&& other) noexcept : work_(std::exchange(other.work_, {})) {}
    ScopedCancellable& operator=(ScopedCancellable&& other) noexcept {
        if (this != &other) {
            work_.cancel();
            work_ = std::exchange(other.work_, {});
        }
        return *this;
    }
    ~ScopedCancellable() { work_.cancel(); }

    void cancel() { work_.cancel(); }
    bool isPending() const { return work_.isPending(); }
    // Gives up ownership; the work goes on.
    Cancellable release() { return std::exchange(work_, {}); }

private:
    Cancellable work_;
};

}  // namespace platform
