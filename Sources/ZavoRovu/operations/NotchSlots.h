#pragma once

#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/Edge.h"

// The three places along an edge where a notch Dock may sit: start (0), middle (0.5)
// and end (1).
namespace zavorovu::NotchSlots {

// The slot an alignment falls into: below 0.25 the start, above 0.75 the end, else the
// middle.
double slot(double alignment);

// Whether another enabled notch Dock that shares a display with `dock` has a placement
// on `edge` in the same slot as `alignment`.
bool occupied(double alignment, Edge edge, const DockConfig& dock, const AppConfig& config);

// A notch Dock moved to the first free slot: its own edge first, then top, bottom,
// left, right; on each edge its own slot first. Its per-display placements are dropped.
// Other Docks come back unchanged. Throws ConfigError when every slot is taken.
DockConfig allocating(const DockConfig& dock, const AppConfig& config);

}  // namespace zavorovu::NotchSlots
