/*
 * Builds the rows offered for an item during an open edit session. shows decides from the store's
 * session and config whether they apply, and make binds each row to a copy of that session, so a
 * row chosen late is measured against the session it was built for.
 */
#include "VeskaDock/menus/DockEditItemMenu.h"

#include <algorithm>

#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::dockEditItemMenu {

using zavorovu::L;

bool shows(const DockStore& store, const zavorovu::Uuid& dock, const zavorovu::Uuid& item) {
    const auto& session = store.editing().dockEditSession();
    // A quiet session does not count, nor does one on another Dock.
    if (!session || session->quiet || session->dock != dock) return false;
    const zavorovu::DockConfig* config = findDock(store.config(), dock);
    return config &&
           std::ranges::any_of(config->items, [&](const zavorovu::DockItem& each) { return each.id == item; });
}

DockMenuPtr make(DockStore& store, const zavorovu::Uuid& dock, const zavorovu::Uuid& item) {
    if (!shows(store, dock, item)) return nullptr;
    const DockEditSession session = *store.editing().dockEditSession();
    // The rows keep this plain pointer, so the store must outlive them.
    DockStore* owner = &store;
    std::vector<DockMenuItem> rows;
    rows.push_back(DockMenuItem::button(L("设置组件…"), [owner, session, dock, item] {
        // configureItem is given no session, so the row itself compares ids first.
        const auto& open = owner->editing().dockEditSession();
        if (open && open->id == session.id) owner->configureItem(dock, item);
    }));
    // The store refuses a session that is no longer open by itself.
    rows.push_back(DockMenuItem::button(
        L("移除此组件"), [owner, session, dock, item] { owner->removeEditingItem(item, dock, session.id); }));
    rows.push_back(DockMenuItem::button(L("完成编辑"), [owner, session] { owner->finishDockEditing(session); }));
    return DockMenu::make(std::move(rows));
}

}  // namespace veskadock::dockEditItemMenu
