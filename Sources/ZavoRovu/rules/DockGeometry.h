#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/Placement.h"
#include "ZavoRovu/rules/Rect.h"

// Placement geometry of a Dock on a display. Pure functions; they never fail.
namespace zavorovu::DockGeometry {

// The rectangle inside which an edge Dock is laid out: the screen less its paddings,
// which shrink so that at least 120 points of each axis stay free.
Rect paddedBounds(const Placement& placement, const Rect& screen);

// The bar's frame for the wanted size, kept inside the padded bounds.
Rect frame(const Placement& placement, const Rect& screen, double width, double height);

// The placement of a Dock dragged to frame, snapped to the nearest edge within threshold;
// the placement unchanged when no edge is near enough.
Placement snapped(const Placement& placement, const Rect& frame, const Rect& screen,
                  const std::optional<Point>& pointer, const std::optional<Edge>& preferredEdge, double threshold);

// The placement with the alignment that keeps the bar's centre where it was in from.
Placement alignedAfterResize(const Placement& placement, const Rect& from, double width, double height,
                             const Rect& screen);

// The ids of the displays the Dock is shown on, from the connected ones in their order.
std::vector<std::string> resolvedDisplays(const DockConfig& dock, const std::vector<std::string>& available,
                                          const std::optional<std::string>& primary);

// Moves the item with id moving before the item with id before, or to the end.
std::vector<DockItem> reorder(std::vector<DockItem> items, const Uuid& moving, const std::optional<Uuid>& before);

}  // namespace zavorovu::DockGeometry
