/*
 * Decides whether a Dock may take in an item and puts a refusal into localized words. availability
 * tests its conditions in a fixed order and returns the first verdict that applies. require runs
 * the same test and throws when message() yields text, so the verdict without text is what counts
 * as admission.
 */
#include "ZavoRovu/operations/ComponentAvailability.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/ModelTexts.h"

#include <algorithm>

namespace zavorovu {

std::optional<std::string> ComponentAvailability::message() const {
    switch (case_) {
        case Case::available: return std::nullopt;
        case Case::missingDock: return L(texts::dockRemoved);
        case Case::missingItem: return L("这个组件已移除，请重新选择。");
        case Case::full: return L("每个 Dock 最多 256 个组件。");
        case Case::alreadyPresent: return L("每个 Dock 只能有一个废纸篓。");
    }
    return std::nullopt;
}

namespace ComponentInsertion {

ComponentAvailability availability(ItemKind kind, const DockConfig* dock, const std::optional<Uuid>& replacing) {
    if (!dock) return ComponentAvailability::missingDock();
    const auto& items = dock->items;
    if (replacing) {
        auto replaced =
            std::find_if(items.begin(), items.end(), [&](const DockItem& item) { return item.id == *replacing; });
        if (replaced == items.end()) return ComponentAvailability::missingItem();
        // Settled before the Trash rule, so a Trash may take the place of a Trash.
        if (replaced->kind == kind) return ComponentAvailability::available();
    }
    // Tested before the count: a full Dock that already holds a Trash answers alreadyPresent for
    // another one, not full.
    if (kind == ItemKind::trash) {
        const bool otherTrash = std::any_of(items.begin(), items.end(), [&](const DockItem& item) {
            return item.kind == ItemKind::trash && (!replacing || item.id != *replacing);
        });
        if (otherTrash) return ComponentAvailability::alreadyPresent(ItemKind::trash);
    }
    // A replacement keeps the count the same.
    if (replacing) return ComponentAvailability::available();
    // Strictly less, since the new item still has to fit: at maximumItems - 1 one more is
    // admitted, at maximumItems none.
    return items.size() < DockConfig::maximumItems ? ComponentAvailability::available() : ComponentAvailability::full();
}

void require(ItemKind kind, const DockConfig* dock, const std::optional<Uuid>& replacing) {
    const ComponentAvailability verdict = availability(kind, dock, replacing);
    if (auto message = verdict.message()) throw ConfigError::invalid(*message);
}

}  // namespace ComponentInsertion

}  // namespace zavorovu
