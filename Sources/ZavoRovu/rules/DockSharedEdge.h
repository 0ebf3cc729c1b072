#pragma once

#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// The parts of a screen edge that touch another display. Points and rectangles are in
// global screen coordinates, y upward.
namespace DockSharedEdge {

// Where the pointer stands on a shared part of an edge, the reveal zone is at least
// this deep, so the pointer can reach it before it slips onto the neighbour.
inline constexpr double revealDistance = 2;

// The move from -> to crosses the screen's edge line within the span of the neighbour
// that touches it there.
bool crossed(const Point& from, const Point& to, const Rect& screen, Edge edge, const Rect& neighbor);

// The point's position along the edge lies within the span of a neighbour touching
// that edge. Its distance from the edge is the caller's to check.
bool contains(const Point& point, const Rect& screen, Edge edge, const std::vector<Rect>& neighbors);

}  // namespace DockSharedEdge

}  // namespace zavorovu
