/*
 * Holds the state shared during drops. Only the feedback notice is published to listeners; the
 * other setters just replace the stored value, so whoever changes them must tell others itself.
 */
#include "VeskaDock/store/DockDropState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

DockDropState::DockDropState(QObject* parent) : QObject(parent) {}

DockDropState::~DockDropState() = default;

// Without a value the test is cleared too, so that none outlives its notice.
void DockDropState::setDockApplicationDropFeedback(std::optional<DockApplicationDropFeedback> value,
                                                   std::function<bool()> stands) {
    // Set before the value is told, so that a presenter reading it sees the new test.
    dockApplicationDropFeedbackStands_ = value ? std::move(stands) : std::function<bool()>();
    publish(*this, dockApplicationDropFeedback_, std::move(value), &DockDropState::dockApplicationDropFeedbackChanged);
}

bool DockDropState::dockApplicationDropFeedbackStands() const {
    // The test runs anew at each call, so what it captures must stay valid until the notice is
    // replaced or withdrawn.
    return !dockApplicationDropFeedbackStands_ || dockApplicationDropFeedbackStands_();
}

void DockDropState::setDockDropReads(DropReads value) { dockDropReads_ = std::move(value); }

void DockDropState::setDockApplicationDropRequests(ApplicationDropRequests value) {
    dockApplicationDropRequests_ = std::move(value);
}

void DockDropState::setDockAirDropDelivery(std::optional<DockAirDropDelivery> value) {
    dockAirDropDelivery_ = std::move(value);
}

void DockDropState::setDockFolderDropSessions(FolderDropSessions value) { dockFolderDropSessions_ = std::move(value); }

DockFolderConflictQueue& DockDropState::folderConflicts() {
    // Once made, the queue is kept, so the returned reference stays good for this object's
    // lifetime.
    if (!folderConflicts_) folderConflicts_ = std::make_unique<DockFolderConflictQueue>();
    return *folderConflicts_;
}

}  // namespace veskadock
