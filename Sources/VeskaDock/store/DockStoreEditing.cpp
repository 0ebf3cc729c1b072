#include "VeskaDock/store/DockStore.h"

#include <algorithm>

#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

bool holds(const zavorovu::DockConfig* dock, const zavorovu::Uuid& item) {
    return dock && std::ranges::any_of(dock->items, [&](const zavorovu::DockItem& each) { return each.id == item; });
}

}  // namespace

void DockStore::reconcileDockEditing() {
    if (const auto& session = dockEditState_->dockEditSession()) {
        const zavorovu::DockConfig* dock = findDock(config(), session->dock);
        // A Dock hidden by the user, by Focus or by a global hide is no longer edited.
        if (!dock || !displayAllowed(*dock)) finishDockEditing(*session);
    }
    cancelInvalidDockDropReads();
}

void DockStore::cancelInvalidDockDropReads() {
    // A snapshot: ending a read takes it out of the table.
    const DockDropState::DropReads reads = drops().dockDropReads();
    for (const auto& [id, read] : reads)
        if (read.stands && !read.stands() && read.cancel) read.cancel();
    // Drops into folders whose ticket no longer holds stop before their next item.
    const DockDropState::FolderDropSessions sessions = drops().dockFolderDropSessions();
    for (const auto& [id, session] : sessions)
        if (session.stands && !session.stands() && session.stop) session.stop();
    // A notice of a drop that no longer holds goes with it.
    DockDropState& state = drops();
    if (const auto& shown = state.dockApplicationDropFeedback(); shown && !state.dockApplicationDropFeedbackStands())
        clearApplicationDropFeedback(shown->item);
}

void DockStore::cancelFolderDropSession(const zavorovu::Uuid& activity) {
    // A copy: a session may leave the registry while this runs.
    const DockDropState::FolderDropSessions sessions = drops().dockFolderDropSessions();
    for (const auto& [id, session] : sessions)
        if (session.activity == activity && session.stop) session.stop();
}

void DockStore::clearApplicationDropFeedback(const std::optional<zavorovu::Uuid>& item) {
    DockDropState& state = drops();
    const auto shown = state.dockApplicationDropFeedback();
    if (!shown || shown->item != item) return;
    if (message() == shown->message) setMessage(std::string());
    state.setDockApplicationDropFeedback(std::nullopt);
}

void DockStore::cancelDockDropReads() {
    DockDropState& state = drops();
    const DockDropState::DropReads reads = state.dockDropReads();
    for (const auto& [id, read] : reads)
        if (read.cancel) read.cancel();
    const DockDropState::FolderDropSessions sessions = state.dockFolderDropSessions();
    for (const auto& [id, session] : sessions)
        if (session.stop) session.stop();
    // Whatever a reader left behind without a way to end it goes too.
    state.setDockDropReads({});
    state.setDockApplicationDropRequests({});
    if (state.dockApplicationDropFeedback()) state.setDockApplicationDropFeedback(std::nullopt);
}

std::optional<DockEditSession> DockStore::beginDockEditing(const zavorovu::Uuid& dock, std::string displayID,
                                                           bool quiet) {
    DockEditState& editing = *dockEditState_;
    const auto open = editing.dockEditSession();
    if (quiet && open && open->quiet && !editing.directDragRunning()) {
        // The grace of an ended drag's session: a new drag need not wait for it.
        finishDockEditing(*open);
    }
    if (quiet && editing.dockEditSession()) return std::nullopt;
    const zavorovu::DockConfig* found = findDock(config(), dock);
    if (fileOperations().fileOperationsClosing() || setupPending() || !found || !displayAllowed(*found)) {
        if (!quiet) setMessage(zavorovu::L("请先显示这个 Dock，再进入编辑。"));
        return std::nullopt;
    }
    if (!quiet) {
        if (open && !open->quiet && open->dock == dock) return open;
        if (const auto current = editing.dockEditSession()) finishDockEditing(*current);
    }
    editing.renewDockEditRevision();
    DockEditSession session{dock, std::move(displayID), quiet, editing.dockEditRevision()};
    editing.setDockEditSession(session);
    if (!quiet) editing.setDockEditHint(std::nullopt);
    // The new revision ends the drops admitted before it.
    cancelInvalidDockDropReads();
    return session;
}

void DockStore::finishDockEditing(const DockEditSession& session) {
    const auto& open = dockEditState_->dockEditSession();
    if (!open || open->id != session.id) return;
    dockEditState_->renewDockEditRevision();
    dockEditState_->setDockEditSession(std::nullopt);
    cancelInvalidDockDropReads();
    flush();
}

bool DockStore::removeEditingItem(const zavorovu::Uuid& item, const zavorovu::Uuid& dock,
                                  const zavorovu::Uuid& session) {
    const auto& open = dockEditState_->dockEditSession();
    if (!open || open->id != session || open->dock != dock || !holds(findDock(config(), dock), item)) return false;
    edit(dock, [&item](zavorovu::DockConfig& each) {
        std::erase_if(each.items, [&](const zavorovu::DockItem& entry) { return entry.id == item; });
    });
    return !holds(findDock(config(), dock), item);
}

}  // namespace veskadock
