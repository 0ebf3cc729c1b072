#pragma once

#include <optional>
#include <vector>

#include "Platform/PreferenceDomain.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockItem.h"

namespace veskadock {

// The system Dock's pinned items, read once for the first-run welcome flow from its
// preferences ("persistent-apps", "persistent-others"). None in a background test,
// without a system Dock, or when neither list can be read.
namespace SystemDockCopyReader {

inline constexpr const char* appsKey = "persistent-apps";
inline constexpr const char* othersKey = "persistent-others";

std::optional<std::vector<zavorovu::DockItem>> pinnedItems(platform::PreferenceDomain* domain, bool backgroundTest,
                                                           zavorovu::UuidGenerator& uuids);

}  // namespace SystemDockCopyReader

}  // namespace veskadock
