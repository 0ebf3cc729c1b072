/*
 * Ends the store's editing session, on request or when its Dock is no longer in the config.
 */
#include "VeskaDock/store/DockStore.h"

#include <algorithm>

#include "VeskaDock/editing/DockEditState.h"

namespace veskadock {

void DockStore::reconcileDockEditing() {
    const auto& session = dockEditState_->dockEditSession();
    if (!session) return;
    const auto& docks = config().docks;
    const bool present = std::any_of(docks.begin(), docks.end(),
                                     [&](const zavorovu::DockConfig& dock) { return dock.id == session->dock; });
    if (!present) finishDockEditing(*session);
}

void DockStore::finishDockEditing(const DockEditSession& session) {
    // A session other than the current one is ignored, so a late click in an older panel cannot
    // end its successor.
    if (dockEditState_->dockEditSession() != session) return;
    dockEditState_->renewDockEditRevision();
    dockEditState_->setDockEditSession(std::nullopt);
}

}  // namespace veskadock
