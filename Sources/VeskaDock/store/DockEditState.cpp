/*
 * Holds the shared state of in-place Dock editing: the session, hint and removal go out through
 * publish, each with its own signal, while the revision and trace change silently.
 */
#include "VeskaDock/store/DockEditState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

// The revision is drawn at once, so it is a generated value before any session begins. The
// generator is kept by reference and must outlive this object.
DockEditState::DockEditState(zavorovu::UuidGenerator& uuids, QObject* parent)
    : QObject(parent), uuids_(uuids), dockEditRevision_(uuids.next()) {}

void DockEditState::setDockEditSession(std::optional<DockEditSession> value) {
    publish(*this, dockEditSession_, std::move(value), &DockEditState::dockEditSessionChanged);
}

void DockEditState::setDockEditHint(std::optional<DockEditHint> value) {
    publish(*this, dockEditHint_, std::move(value), &DockEditState::dockEditHintChanged);
}

void DockEditState::setDockDirectRemoval(std::optional<DockDirectRemoval> value) {
    publish(*this, dockDirectRemoval_, std::move(value), &DockEditState::dockDirectRemovalChanged);
}

void DockEditState::renewDockEditRevision() { dockEditRevision_ = uuids_.next(); }

void DockEditState::setDockEditTrace(Trace trace) { dockEditTrace_ = std::move(trace); }

}  // namespace veskadock
