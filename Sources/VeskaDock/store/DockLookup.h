#pragma once

#include <algorithm>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// The first Dock with that id, from a configuration or a copy being changed; none
// when no Dock has it.
template <typename Config>
auto findDock(Config& config, const zavorovu::Uuid& dockID) -> decltype(&config.docks.front()) {
    const auto found = std::find_if(config.docks.begin(), config.docks.end(),
                                    [&](const zavorovu::DockConfig& dock) { return dock.id == dockID; });
    return found == config.docks.end() ? nullptr : &*found;
}

}  // namespace veskadock
