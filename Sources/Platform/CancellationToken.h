#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Cancellable.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace platform {

// Shared by the code that may cancel an operation and the operation itself; copies
// refer to the same state. isCancelled() may be read from any thread; cancel() and
// onCancel() belong to the main thread.
class CancellationToken {
public:
    CancellationToken();

    // Marks the token cancelled and runs the registered callbacks once, in the order
    // they were registered. Later calls do nothing. A callback that throws does not
    // keep the others from running: when all have run, the first exception is
    // rethrown to the caller of cancel(); any later ones are dropped.
    void cancel() const;
    bool isCancelled() const noexcept;
    // Throws zavorovu::CancellationError once cancelled.
    void throwIfCancelled() const;

    // Runs `callback` when the token is cancelled; at once when it already is, and
    // then what it throws reaches the caller. Cancelling the returned handle
    // unregisters it.
    Cancellable onCancel(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken&, const CancellationToken&) = default;

private:
    struct State;
    struct Registration;
    std::shared_ptr<State> state_;
};

}  // namespace platform
