#include "VeskaDock/store/DockStore.h"

#include <algorithm>

namespace veskadock {

void DockStore::reconcileDockEditing() {
    const auto& session = dockEditSession();
    if (!session) return;
    const auto& docks = config().docks;
    const bool present = std::any_of(docks.begin(), docks.end(),
                                     [&](const zavorovu::DockConfig& dock) { return dock.id == session->dock; });
    if (!present) finishDockEditing(*session);
}

void DockStore::finishDockEditing(const DockEditSession& session) {
    if (dockEditSession() != session) return;
    dockEditRevision = uuids_.next();
    setDockEditSession(std::nullopt);
}

}  // namespace veskadock
