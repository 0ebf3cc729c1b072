#pragma once

#include <cstdint>
#include <string>

#include "Platform/CancellationToken.h"

namespace veskadock {

class WindowActionsContext;

// Newest request wins: creating a lease on an application instance key supersedes every
// older lease on that key, whatever kind of action holds it. A request creates its lease
// before its first suspension, asks `current()` after every suspension and before each
// step that touches its target, answers `suppressed` once it is not, and calls `finish()`
// on every way out. Staleness is identity and cancellation only, no time-out.
class WindowActionLease {
public:
    // `token`: the cancellation of the task that holds the lease.
    WindowActionLease(WindowActionsContext& context, std::string key, platform::CancellationToken token);

    // False once the task is cancelled; otherwise whether this is the newest lease on its key.
    bool current() const;
    // Frees the key when this lease is still its newest; a newer lease keeps it.
    void finish();

    const std::string& key() const { return key_; }

private:
    WindowActionsContext& context_;
    std::string key_;
    std::uint64_t id_;
    platform::CancellationToken token_;
};

}  // namespace veskadock
