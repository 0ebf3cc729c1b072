#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

#include <optional>
#include <set>

// Edits of a configuration that move items between Docks and Docks within the list.
namespace zavorovu {

// The configuration with the selected items copied (or moved) to the end of every
// target Dock. All or nothing: throws ConfigError when the selection or a target is
// gone or a target refuses an item, and the input stays as it was. A moved item keeps
// its id in the first target (in Dock order) that is not its own Dock; every other
// copy gets a new id. An unchanged result comes back without validation.
AppConfig transferringItems(const AppConfig& config, const std::set<Uuid>& itemIDs, const std::set<Uuid>& targetDockIDs,
                            bool move, UuidGenerator& uuids);

// Moves the Dock before the Dock `before`, or to the end when that is absent or gone.
// An unknown Dock, or one placed before itself, leaves the order as it is.
void reorderDock(AppConfig& config, const Uuid& dockID, const std::optional<Uuid>& before);

}  // namespace zavorovu
