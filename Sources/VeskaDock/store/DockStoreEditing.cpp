#include "VeskaDock/store/DockStore.h"

#include <algorithm>

#include "VeskaDock/store/DockEditState.h"

namespace veskadock {

void DockStore::reconcileDockEditing() {
    const auto& session = dockEditState_->dockEditSession();
    if (!session) return;
    const auto& docks = config().docks;
    const bool present = std::any_of(docks.begin(), docks.end(),
                                     [&](const zavorovu::DockConfig& dock) { return dock.id == session->dock; });
    if (!present) finishDockEditing(*session);
}

std::optional<DockEditSession> DockStore::beginDockEditing(const zavorovu::Uuid& dock, std::string displayID,
                                                           bool quiet) {
    if (dockEditState_->dockEditSession()) return std::nullopt;
    const auto& docks = config().docks;
    if (std::none_of(docks.begin(), docks.end(), [&](const zavorovu::DockConfig& each) { return each.id == dock; }))
        return std::nullopt;
    DockEditSession session{dock, std::move(displayID), quiet};
    dockEditState_->renewDockEditRevision();
    dockEditState_->setDockEditSession(session);
    return session;
}

void DockStore::finishDockEditing(const DockEditSession& session) {
    if (dockEditState_->dockEditSession() != session) return;
    dockEditState_->renewDockEditRevision();
    dockEditState_->setDockEditSession(std::nullopt);
}

}  // namespace veskadock
