#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// One icon-size drag on a Dock, from the press to the release.
struct DockIconResize {
    zavorovu::Uuid dock;
    zavorovu::Point start;
    double initialSize = 0;
    zavorovu::Edge edge = zavorovu::Edge::bottom;
    bool vertical = false;
    std::optional<zavorovu::Rect> repositionBounds;
    std::optional<std::string> displayID;
    std::optional<zavorovu::Edge> targetEdge;
    double size = 0;

    friend bool operator==(const DockIconResize&, const DockIconResize&) = default;
};

}  // namespace veskadock
