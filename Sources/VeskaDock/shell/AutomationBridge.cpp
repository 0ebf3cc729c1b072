/*
 * Turns outside requests into store calls, checking the named ids against the current
 * configuration first. Both entry points fetch the store through one accessor that throws when
 * there is none, so a request before `connect`, or after the store is gone, fails without side
 * effects. Visibility requests are all-or-nothing about unknown ids, while a Focus selection is
 * trimmed to the ids that still exist. The window side is told last, through callbacks that may be
 * empty.
 */
#include "VeskaDock/shell/AutomationBridge.h"

#include <algorithm>
#include <utility>

#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

using zavorovu::ConfigError;
using zavorovu::Uuid;

namespace {

// True for an empty set, so `set` with an empty but present set changes no Dock and still asks for
// the visibility pass; an absent set is what means all Docks.
bool allConfigured(const DockStore& store, const std::set<Uuid>& dockIDs) {
    const auto& docks = store.config().docks;
    return std::all_of(dockIDs.begin(), dockIDs.end(), [&](const Uuid& dockID) {
        return std::any_of(docks.begin(), docks.end(),
                           [&](const zavorovu::DockConfig& dock) { return dock.id == dockID; });
    });
}

}  // namespace

void AutomationBridge::connect(DockStore* store, Coordinator coordinator) {
    store_ = store;
    coordinator_ = std::move(coordinator);
    focusRevision_ = uuids_->next();
}

DockStore& AutomationBridge::connectedStore() const {
    if (!store_) throw ConfigError::invalid(zavorovu::L("VeskaDock 尚未完成启动"));
    return *store_;
}

void AutomationBridge::set(DockVisibilityAction action, const std::optional<std::set<Uuid>>& dockIDs,
                           DockVisibilitySource source) {
    DockStore& store = connectedStore();
    if (dockIDs) {
        // The whole set is checked before the loop touches the first Dock, so one stale id among
        // several leaves the others unchanged too.
        if (!allConfigured(store, *dockIDs)) throw ConfigError::invalid(zavorovu::L("自动化引用的 Dock 已不存在"));
        // False for shortcut and URL requests, true for other sources; `revealDock` receives it
        // for the show action alone.
        const bool overrideFocus = source != DockVisibilitySource::shortcut && source != DockVisibilitySource::url;
        for (const Uuid& dockID : *dockIDs) {
            switch (action) {
                case DockVisibilityAction::show: store.revealDock(dockID, overrideFocus); break;
                case DockVisibilityAction::hide: store.hideDock(dockID, source); break;
                case DockVisibilityAction::toggle: store.toggleDock(dockID, source); break;
            }
        }
    } else {
        switch (action) {
            case DockVisibilityAction::show: store.showAllDocks(); break;
            case DockVisibilityAction::hide:
                store.setGloballyHidden(true);
                store.setGlobalHiddenSource(source);
                break;
            case DockVisibilityAction::toggle: store.toggleAllDocks(source); break;
        }
    }
    if (coordinator_.visibilityPass) coordinator_.visibilityPass();
}

void AutomationBridge::setFocusSelection(const std::optional<zavorovu::FocusDockSelection>& selection) {
    DockStore& store = connectedStore();
    std::optional<zavorovu::FocusDockSelection> known = selection;
    if (known) {
        // A Dock deleted after the filter was set up must not keep the rest of the
        // filter from holding.
        std::set<Uuid> dropped;
        const auto keepConfigured = [&](std::set<Uuid>& ids) {
            for (auto it = ids.begin(); it != ids.end();) {
                if (allConfigured(store, {*it})) {
                    ++it;
                } else {
                    dropped.insert(*it);
                    it = ids.erase(it);
                }
            }
        };
        // Both flags are taken before the trimming, because afterwards an allow-list that lost its
        // last id looks the same as one that was empty from the start. With A deleted, allowing
        // {A} is refused, allowing {A, B} goes on as {B}, and an allow-list that arrived empty is
        // not refused on that account.
        const bool allowedSome = known->allowed && !known->allowed->empty();
        const bool namedSome = !known->referencedIDs().empty();
        if (known->allowed) keepConfigured(*known->allowed);
        keepConfigured(known->shown);
        keepConfigured(known->hidden);
        // Nothing of such a filter can hold, and one that allowed only deleted Docks would
        // hide every Dock: the user is to update it, and the Focus in force stays.
        const bool refused = (allowedSome && known->allowed->empty()) || (namedSome && known->referencedIDs().empty());
        if (!dropped.empty() && log_) {
            std::string line = refused ? "Focus filter refused: the Docks it names no longer exist:"
                                       : "Focus filter names Docks that no longer exist; left out:";
            for (const Uuid& id : dropped) line += " " + id.text();
            log_(line);
        }
        if (refused) throw ConfigError::invalid(zavorovu::L("专注模式引用的 Dock 已不存在，请更新筛选条件"));
    }
    std::optional<zavorovu::FocusDockSelection> normalized = known ? known->normalized() : std::nullopt;
    // Renewed before the comparison below, so even a selection equal to the one in force makes an
    // earlier reading count as out of date. A refused selection has thrown by now and leaves the
    // revision alone.
    focusRevision_ = uuids_->next();
    if (store.focusSelection() == normalized) return;
    store.setFocusSelection(std::move(normalized));
    if (coordinator_.reconcile) coordinator_.reconcile();
}

}  // namespace veskadock
