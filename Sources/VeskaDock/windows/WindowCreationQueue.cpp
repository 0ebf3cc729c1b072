/*
 * Chains the requests of one key by making each new task wait for the task recorded as the key's
 * tail. run() admits a request, puts it behind the old tail, becomes the tail itself and awaits
 * its own operation, so its caller gets that operation's error. The tables are shared with the
 * running coroutines, which tidy their own entries when they end.
 */
#include "VeskaDock/windows/WindowCreationQueue.h"

#include <optional>

#include "Platform/Cancellable.h"
#include "VeskaDock/windows/WindowCreation.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock {

namespace {

// Waits for the predecessor before looking at cancellation, so a cancelled request keeps its place
// and those behind it cannot overtake the one still running.
platform::Task<void> afterTail(std::optional<platform::SharedTask<void>> previous,
                               WindowCreationQueue::Operation operation) {
    if (previous) co_await *previous;
    const platform::CancellationToken token = co_await platform::currentCancellation();
    token.throwIfCancelled();
    co_await operation();
}

// What a successor waits on: it finishes when the operation does but never throws, so one failed
// request does not fail the next.
platform::Task<void> ignoringErrors(platform::SharedTask<void> operation) {
    try {
        co_await operation;
    } catch (...) {}
}

}  // namespace

WindowCreationQueue::WindowCreationQueue(platform::Scheduler& scheduler)
    : scheduler_(scheduler), tables_(std::make_shared<Tables>()) {}

int WindowCreationQueue::count(const std::string& key) const {
    const auto found = tables_->counts.find(key);
    return found == tables_->counts.end() ? 0 : found->second;
}

platform::Task<void> WindowCreationQueue::run(std::string key, Operation operation) {
    const platform::CancellationToken caller = co_await platform::currentCancellation();
    caller.throwIfCancelled();
    // A copy held by the coroutine, so the tidying after the wait does not depend on the queue
    // object still existing.
    const std::shared_ptr<Tables> tables = tables_;
    // Nothing suspends between this check and the increment below, so no other request can slip
    // in. With eight admitted, the ninth throws here and leaves both tables untouched.
    if (count(key) >= limit) throw WindowCreationError(WindowCreationFailure::queueFull);
    const zavorovu::Uuid token = zavorovu::Uuid::random();
    std::optional<platform::SharedTask<void>> previous;
    if (const auto found = tables->tails.find(key); found != tables->tails.end()) previous = found->second.done;
    ++tables->counts[key];
    // The operation has its own token, and the caller's cancellation is passed on to it while the
    // caller waits.
    platform::CancellationToken operationToken;
    platform::SharedTask<void> running(scheduler_, afterTail(std::move(previous), std::move(operation)),
                                       operationToken);
    tables->tails[key] = Tail{token, platform::SharedTask<void>(scheduler_, ignoringErrors(running))};
    // Kept until the tables are tidied, so a failed or cancelled request also gives back its
    // place.
    std::exception_ptr error;
    {
        const platform::ScopedCancellable forward(caller.onCancel([operationToken] { operationToken.cancel(); }));
        try {
            co_await running;
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (const auto found = tables->counts.find(key); found != tables->counts.end() && --found->second <= 0)
        tables->counts.erase(found);
    // If B joined behind A, the tail is B's when A ends, and erasing it would let C start beside
    // B. The token tells whose tail it is.
    if (const auto found = tables->tails.find(key); found != tables->tails.end() && found->second.token == token)
        tables->tails.erase(found);
    if (error) std::rethrow_exception(error);
}

}  // namespace veskadock
