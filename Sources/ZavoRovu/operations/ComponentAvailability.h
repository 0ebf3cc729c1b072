#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/ItemKind.h"

#include <optional>
#include <string>

namespace zavorovu {

// The verdict on adding an item to a Dock or replacing one of its items.
class ComponentAvailability {
public:
    enum class Case { available, missingDock, missingItem, full, alreadyPresent };

    static ComponentAvailability available() { return ComponentAvailability(Case::available, std::nullopt); }
    static ComponentAvailability missingDock() { return ComponentAvailability(Case::missingDock, std::nullopt); }
    static ComponentAvailability missingItem() { return ComponentAvailability(Case::missingItem, std::nullopt); }
    static ComponentAvailability full() { return ComponentAvailability(Case::full, std::nullopt); }
    static ComponentAvailability alreadyPresent(ItemKind kind) {
        return ComponentAvailability(Case::alreadyPresent, kind);
    }

    Case verdict() const { return case_; }
    // The kind already present, for `alreadyPresent`.
    std::optional<ItemKind> presentKind() const { return presentKind_; }

    bool isAvailable() const { return case_ == Case::available; }

    // The localized text for the user; none for `available`.
    std::optional<std::string> message() const;

    friend bool operator==(const ComponentAvailability&, const ComponentAvailability&) = default;

private:
    ComponentAvailability(Case verdict, std::optional<ItemKind> kind) : case_(verdict), presentKind_(kind) {}

    Case case_;
    std::optional<ItemKind> presentKind_;
};

// The rules that admit an item into a Dock.
namespace ComponentInsertion {

// Whether an item of `kind` may be added to `dock` (none: the Dock is gone), or may take
// the place of the item `replacing`. A Dock holds at most DockConfig::maximumItems
// items and at most one Trash.
ComponentAvailability availability(ItemKind kind, const DockConfig* dock, const std::optional<Uuid>& replacing);

// Throws ConfigError with the verdict's message unless the item is admitted.
void require(ItemKind kind, const DockConfig* dock, const std::optional<Uuid>& replacing);

}  // namespace ComponentInsertion

}  // namespace zavorovu
