#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/model/ItemsMode.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// One entry of a Dock's strip.
struct DockItem {
    Uuid id;
    ItemKind kind = ItemKind::unknown;
    std::string name;
    std::string target;
    std::string icon;  // path of a custom icon image; empty: none
    std::int64_t span = 1;
    bool showLabel = false;
    std::map<std::string, std::string> options;
    std::vector<std::string> files;

    // The option that limits a running-applications item to its Dock's display.
    static constexpr std::string_view displayOnlyOption = "displayOnly";
    // The option that holds the stored kind text of an item of an unrecognised kind.
    static constexpr std::string_view unsupportedKindOption = "unsupportedKind";
    static constexpr std::string_view activeSpaceOnlyOption = "activeSpaceOnly";
    // In the shared items mode a new running-applications item lists every display.
    static constexpr bool sharedModeListsAllDisplays = true;

    // A record of defaults only (nil id, kind unknown, span 1); used by decoders.
    DockItem() = default;

    // A new item: a new id; `name` absent gives the kind's title (an empty name stays
    // empty); a running-applications item gets its default display scope.
    DockItem(ItemKind kind, std::optional<std::string> name, std::string target, ItemsMode itemsMode,
             UuidGenerator& uuids);

    // The folder a Finder item opens, if it names one rather than an application.
    std::optional<std::string> finderFolder() const;

    // Gives a running-applications item without scope options its default scope.
    void applyDefaultRunningAppsScope(ItemsMode mode, bool onlySpace, bool sharedListsAllDisplays);

    friend bool operator==(const DockItem&, const DockItem&) = default;
};

}  // namespace zavorovu
