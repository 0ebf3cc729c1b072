/*
 * Copies or moves items between Docks and reorders the Dock list. A transfer checks its targets,
 * collects the selected items from the input, strips them from their sources when moving, then
 * appends them to each target in a working copy. Any refusal throws out of that copy, so the
 * caller's configuration is never half edited. The reorder instead edits the configuration it is
 * given.
 */
#include "ZavoRovu/operations/DockOperations.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/operations/ComponentAvailability.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace zavorovu {

namespace {

struct SelectedItem {
    DockItem item;
    Uuid sourceDockID;
};

}  // namespace

AppConfig transferringItems(const AppConfig& config, const std::set<Uuid>& itemIDs, const std::set<Uuid>& targetDockIDs,
                            bool move, UuidGenerator& uuids) {
    const bool targetsExist = std::all_of(targetDockIDs.begin(), targetDockIDs.end(), [&](const Uuid& id) {
        return std::any_of(config.docks.begin(), config.docks.end(),
                           [&](const DockConfig& dock) { return dock.id == id; });
    });
    if (itemIDs.empty() || targetDockIDs.empty() || !targetsExist) {
        throw ConfigError::invalid(L("请选择有效的目标 Dock"));
    }

    // Items are gathered in Dock order and then item order, and they land in each target in that
    // order; the order of the id set plays no part.
    std::vector<SelectedItem> selection;
    for (const DockConfig& dock : config.docks) {
        for (const DockItem& item : dock.items) {
            if (itemIDs.contains(item.id)) selection.push_back({item, dock.id});
        }
    }
    if (selection.size() < itemIDs.size()) throw ConfigError::invalid(L("所选组件已发生变化，请重新选择"));

    AppConfig result = config;
    if (move) {
        for (DockConfig& dock : result.docks) {
            // A target keeps its own selected items where they are. The placing loop skips them
            // for that Dock, so removing them here would lose them.
            if (targetDockIDs.contains(dock.id)) continue;
            std::erase_if(dock.items, [&](const DockItem& item) { return itemIDs.contains(item.id); });
        }
    }

    std::unordered_set<Uuid> placedOnce;
    for (DockConfig& dock : result.docks) {
        if (!targetDockIDs.contains(dock.id)) continue;
        for (const SelectedItem& selected : selection) {
            if (move && selected.sourceDockID == dock.id) continue;
            // The check sees the target as filled so far, so items appended earlier in this call
            // count too.
            const ComponentAvailability verdict =
                ComponentInsertion::availability(selected.item.kind, &dock, std::nullopt);
            if (auto message = verdict.message()) throw ConfigError::invalid(*message);

            DockItem copy = selected.item;
            // The id travels only when the original has left its Dock. Moving x from A to B and C
            // gives B the id x and C a new one; with A also a target, x stays in A and both copies
            // get new ids.
            const bool keepsID =
                move && !targetDockIDs.contains(selected.sourceDockID) && !placedOnce.contains(selected.item.id);
            if (keepsID) {
                placedOnce.insert(selected.item.id);
            } else {
                copy.id = uuids.next();
            }
            dock.items.push_back(std::move(copy));
        }
    }

    if (result == config) return config;
    return result.validated();
}

void reorderDock(AppConfig& config, const Uuid& dockID, const std::optional<Uuid>& before) {
    if (before && *before == dockID) return;
    auto& docks = config.docks;
    auto found = std::find_if(docks.begin(), docks.end(), [&](const DockConfig& dock) { return dock.id == dockID; });
    if (found == docks.end()) return;
    // The Dock is taken out before the destination is looked up, because erasing can invalidate an
    // iterator found earlier. With A, B, C, moving A before C gives B, A, C.
    DockConfig moving = std::move(*found);
    docks.erase(found);
    auto destination = docks.end();
    if (before) {
        destination =
            std::find_if(docks.begin(), docks.end(), [&](const DockConfig& dock) { return dock.id == *before; });
    }
    docks.insert(destination, std::move(moving));
}

}  // namespace zavorovu
