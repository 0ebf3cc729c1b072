#pragma once

#include <optional>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu::DockNameGeometry {

// The bubble with an item's name: 1 point from the icon on the side away from the Dock's
// edge, at least 4 inside the screen, its origin on the display's pixel grid.
Rect frame(const Rect& icon, double width, double height, Edge edge, const std::optional<Rect>& screen, double scale);

}  // namespace zavorovu::DockNameGeometry
