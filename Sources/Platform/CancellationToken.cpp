/*
 * Keeps a shared cancelled flag and a list of callbacks that are run when the flag is first set.
 * The state owns the registrations, while handles and the registrations' back references are weak,
 * so no ownership cycle arises. An emptied callback marks a registration as done or withdrawn.
 */
#include "Platform/CancellationToken.h"

#include <algorithm>

namespace platform {

struct CancellationToken::Registration final : Cancellable::Target {
    std::function<void()> callback;
    std::weak_ptr<State> owner;
    void cancel() override;
    bool isPending() const override { return static_cast<bool>(callback); }
};

struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    std::vector<std::shared_ptr<Registration>> registrations;
};

void CancellationToken::Registration::cancel() {
    std::function<void()> dropped;
    dropped.swap(callback);
    if (auto state = owner.lock())
        std::erase_if(state->registrations, [this](const auto& r) { return r.get() == this; });
    // `dropped` goes last: its captures may own this registration's last reference.
}

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    // The flag is set before any callback runs, so a nested `cancel()` returns here and a nested
    // `onCancel()` runs its callback at once.
    if (state_->cancelled.exchange(true)) return;
    // Callbacks may register or cancel others; run over a detached list.
    auto registrations = std::move(state_->registrations);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    state_->registrations.clear();
    // Every piece of work is told, even when one that was told before fails.
    std::exception_ptr first;
    for (auto& registration : registrations) {
        std::function<void()> callback;
        callback.swap(registration->callback);
        // An earlier callback in this loop cancelled this registration through its handle.
        if (!callback) continue;
        try {
            callback();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

bool CancellationToken::isCancelled() const noexcept { return state_->cancelled.load(); }

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) throw zavorovu::CancellationError();
}

Cancellable CancellationToken::onCancel(std::function<void()> callback) const {
    if (isCancelled()) {
        callback();
        return {};
    }
    auto registration = std::make_shared<Registration>();
    registration->callback = std::move(callback);
    registration->owner = state_;
    state_->registrations.push_back(registration);
    // The handle holds it weakly, so dropping the handle does not unregister the callback.
    return Cancellable(registration);
}

}  // namespace platform
