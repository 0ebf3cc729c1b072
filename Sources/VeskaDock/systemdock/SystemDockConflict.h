#pragma once

#include <string>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/Edge.h"

namespace veskadock {

// One of our Docks that hides itself on the edge where the auto-hiding system Dock
// hides too, on the same display: the pointer that reveals one reveals both.
struct SystemDockConflict {
    zavorovu::Uuid dockID;
    std::string displayID;
    std::string displayName;
    zavorovu::Edge edge = zavorovu::Edge::bottom;  // bottom, left or right

    friend bool operator==(const SystemDockConflict&, const SystemDockConflict&) = default;
};

}  // namespace veskadock
