#pragma once

#include <string_view>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu::DockReveal {

// Depth in points of the reveal strip at a screen edge.
inline constexpr double edgeDistance = 2;

// Whether the pointer is in the zone that reveals a hidden Dock. resting is where the
// Dock shows when revealed; mode and area are the Dock's reveal settings ("edge" or
// "near"; "narrow", "standard" or "wide"); minimumEdgeDistance deepens the strip.
bool contains(const Point& pointer, const Rect& resting, const Rect& screen, Edge edge, std::string_view area,
              double floatingDistance, std::string_view mode, double minimumEdgeDistance);

// The rectangle of points `contains` answers true for.
Rect zone(const Rect& resting, const Rect& screen, Edge edge, std::string_view area, double floatingDistance,
          std::string_view mode, double minimumEdgeDistance);
// Whether the pointer lies between the Dock's surface and its screen edge.
bool containsEdgeGutter(const Point& pointer, const Rect& surface, const Rect& screen, Edge edge);

}  // namespace zavorovu::DockReveal
