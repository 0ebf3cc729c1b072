/*
 * Builds docks and items for tests and reduces a dock to its item names or ids, so that a test can
 * compare order and identity separately. The UUID generator comes from the caller by reference, so
 * one generator can serve a whole test.
 */
#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"

#include <string>
#include <vector>

namespace opstest {

using namespace zavorovu;

inline DockItem makeItem(UuidGenerator& uuids, ItemKind kind, std::string name, std::string target = {},
                         ItemsMode mode = ItemsMode::separate) {
    return DockItem(kind, std::move(name), std::move(target), mode, uuids);
}

inline DockConfig makeDock(UuidGenerator& uuids, std::string name, std::vector<std::string> displays,
                           std::vector<DockItem> items = {}) {
    DockConfig dock(std::move(name), uuids);
    dock.displayIDs = std::move(displays);
    dock.items = std::move(items);
    return dock;
}

// Keeps dock order and repeated names, so comparing the vectors also detects moves and duplicates.
inline std::vector<std::string> names(const DockConfig& dock) {
    std::vector<std::string> result;
    for (const auto& item : dock.items) result.push_back(item.name);
    return result;
}

inline std::vector<Uuid> ids(const DockConfig& dock) {
    std::vector<Uuid> result;
    for (const auto& item : dock.items) result.push_back(item.id);
    return result;
}

}  // namespace opstest
