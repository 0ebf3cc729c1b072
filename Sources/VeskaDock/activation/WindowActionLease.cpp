#include "VeskaDock/activation/WindowActionLease.h"

#include <utility>

#include "VeskaDock/activation/WindowActionsContext.h"

namespace veskadock {

WindowActionLease::WindowActionLease(WindowActionsContext& context, std::string key, platform::CancellationToken token)
    : context_(context), key_(std::move(key)), id_(context.nextRequestID()), token_(std::move(token)) {
    context_.leaseRequests[key_] = id_;
}

bool WindowActionLease::current() const {
    if (token_.isCancelled()) return false;
    const auto entry = context_.leaseRequests.find(key_);
    return entry != context_.leaseRequests.end() && entry->second == id_;
}

void WindowActionLease::finish() {
    const auto entry = context_.leaseRequests.find(key_);
    if (entry != context_.leaseRequests.end() && entry->second == id_) context_.leaseRequests.erase(entry);
}

}  // namespace veskadock
