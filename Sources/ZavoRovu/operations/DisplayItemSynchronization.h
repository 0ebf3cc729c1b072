#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Keeping the item lists of single-display Docks in step while items are shared.
namespace zavorovu {

// The item option that names the copies of one item across the single-display Docks.
inline constexpr std::string_view sharedKeyOption = "sharedKey";

// The scope options a running-applications copy takes over from the copy it replaces.
inline constexpr std::array<std::string_view, 2> runningScopeKeys{"displayOnly", "activeSpaceOnly"};

// The Dock's one display id, when it is bound to exactly one real display (not empty,
// not "*"); only such Docks share their items.
std::optional<std::string> singleDisplayID(const DockConfig& dock);

// The item's stored shared key, an empty text included; none when the option is absent.
std::optional<std::string> sharedIdentity(const DockItem& item);

// In the shared items mode, makes every single-display Dock hold the list of one source
// Dock (the given one when it takes part, else the one the edit changed, else the first
// that existed before), each copy keeping its own id on its own Dock. `previous` is the
// configuration before the edit. Returns whether the lists were rewritten; the caller
// validates again when they were.
bool synchronizeDisplayItems(AppConfig& config, const AppConfig& previous, const std::optional<Uuid>& sourceDockID,
                             UuidGenerator& uuids);

}  // namespace zavorovu
