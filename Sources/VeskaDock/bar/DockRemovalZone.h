#pragma once

#include <optional>
#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock::removalZone {

// How far off its Dock an icon must be dragged to be removed, from the side of the
// Dock's frame on the screen edge; a floating Dock counts from every side.
constexpr double bottomOrTopReach = 145;
constexpr double sideReach = 110;
constexpr double floatingReach = 75;
// The pointer stays this far from every visible Dock, its own included.
constexpr double clearance = 24;
// How long the pointer rests in the zone, button down, before a release removes.
constexpr double dwellSeconds = 0.3;

// The point lies in the zone of a Dock with that frame on that edge (screen space).
bool reaches(zavorovu::Point point, const zavorovu::Rect& source, zavorovu::Edge edge);
// The point is at least `margin` away from every rectangle; true for none.
bool isOutside(zavorovu::Point point, const std::vector<zavorovu::Rect>& frames, double margin);
// A release here would remove: in the zone and clear of every Dock and of the source.
bool isRemoval(zavorovu::Point point, const std::optional<zavorovu::Rect>& source, zavorovu::Edge edge,
               const std::vector<zavorovu::Rect>& docks);

}  // namespace veskadock::removalZone
