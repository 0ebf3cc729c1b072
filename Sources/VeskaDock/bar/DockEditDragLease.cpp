/*
 * Keeps at most one drag lease, matching each request to end it against the id the lease was
 * given.
 */
#include "VeskaDock/bar/DockEditDragLease.h"

#include <utility>

namespace veskadock {

DockEditDragLease::DockEditDragLease(Callback began, Callback ended)
    : began_(std::move(began)), ended_(std::move(ended)) {}

std::optional<zavorovu::Uuid> DockEditDragLease::take(zavorovu::UuidGenerator& uuids) {
    if (active_) return std::nullopt;
    const zavorovu::Uuid id = uuids.next();
    active_ = Lease{id, ended_};
    if (began_) began_(id);
    return id;
}

bool DockEditDragLease::clear(const zavorovu::Uuid& id) {
    if (!holds(id)) return false;
    // Emptied before the callback runs, so `ended` can take a new lease from inside it.
    const Callback ended = std::exchange(active_, std::nullopt)->ended;
    if (ended) ended(id);
    return true;
}

}  // namespace veskadock
