#include "VeskaDock/store/DockDropState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

DockDropState::DockDropState(QObject* parent) : QObject(parent) {}

DockDropState::~DockDropState() = default;

void DockDropState::setDockApplicationDropFeedback(std::optional<DockApplicationDropFeedback> value) {
    publish(*this, dockApplicationDropFeedback_, std::move(value), &DockDropState::dockApplicationDropFeedbackChanged);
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
    if (!folderConflicts_) folderConflicts_ = std::make_unique<DockFolderConflictQueue>();
    return *folderConflicts_;
}

}  // namespace veskadock
