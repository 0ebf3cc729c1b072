#pragma once

#include <optional>

#include "ZavoRovu/rules/Rect.h"

// Rectangle arithmetic of the Dock panels, in points. An empty rectangle has no area.
namespace veskadock::panelGeometry {

bool isEmpty(const zavorovu::Rect& rect);
// Whether `inner` lies entirely inside `outer` (edges may touch).
bool contains(const zavorovu::Rect& outer, const zavorovu::Rect& inner);
// Whether the point lies inside, the minimum edges included and the maximum ones not.
bool contains(const zavorovu::Rect& rect, const zavorovu::Point& point);
// Whether the pointer's place lies inside. The place is the top-left corner of the pixel
// the pointer is on, so a rectangle holds its top edge and not its bottom one: the
// pointer on the top row of a display is on that display.
bool containsPointer(const zavorovu::Rect& rect, const zavorovu::Point& pointer);
// The common part; the zero rectangle when they do not overlap.
zavorovu::Rect intersection(const zavorovu::Rect& a, const zavorovu::Rect& b);
// The smallest rectangle holding both; an empty one counts as absent.
zavorovu::Rect united(const zavorovu::Rect& a, const zavorovu::Rect& b);
// The smallest rectangle of whole points holding `rect`; the zero rectangle for an empty one.
zavorovu::Rect integral(const zavorovu::Rect& rect);
zavorovu::Rect offset(const zavorovu::Rect& rect, double dx, double dy);
zavorovu::Rect insetBy(const zavorovu::Rect& rect, double dx, double dy);
bool intersects(const zavorovu::Rect& a, const zavorovu::Rect& b);

}  // namespace veskadock::panelGeometry
