/*
 * Compares, combines and shifts rectangles by plain arithmetic on their edges, with no shared
 * state. Emptiness is the common rule: intersects asks whether intersection leaves any area, and
 * united and integral test their input for it first.
 */
#include "VeskaDock/docks/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace veskadock::panelGeometry {

using zavorovu::Point;
using zavorovu::Rect;

// The negated comparisons also count a NaN or negative size as empty.
bool isEmpty(const Rect& rect) { return !(rect.w > 0) || !(rect.h > 0); }

bool contains(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

bool contains(const Rect& rect, const Point& point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

bool containsPointer(const Rect& rect, const Point& pointer) {
    return pointer.x >= rect.minX() && pointer.x < rect.maxX() && pointer.y > rect.minY() && pointer.y <= rect.maxY();
}

Rect intersection(const Rect& a, const Rect& b) {
    const double minX = std::max(a.minX(), b.minX());
    const double minY = std::max(a.minY(), b.minY());
    const double maxX = std::min(a.maxX(), b.maxX());
    const double maxY = std::min(a.maxY(), b.maxY());
    // Edges that merely touch are no overlap: x 0 to 10 against 10 to 20 gives minX 10 and maxX
    // 10.
    if (!(maxX > minX) || !(maxY > minY)) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

bool intersects(const Rect& a, const Rect& b) { return !isEmpty(intersection(a, b)); }

Rect united(const Rect& a, const Rect& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return {minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY};
}

Rect integral(const Rect& rect) {
    if (isEmpty(rect)) return {};
    const double minX = std::floor(rect.minX());
    const double minY = std::floor(rect.minY());
    // The size comes from the rounded edges, not from rounding the width: x 0.5 with w 1 ends at
    // 1.5 and becomes 0 to 2, so w is 2.
    return {minX, minY, std::ceil(rect.maxX()) - minX, std::ceil(rect.maxY()) - minY};
}

Rect offset(const Rect& rect, double dx, double dy) { return {rect.x + dx, rect.y + dy, rect.w, rect.h}; }

// Negative insets enlarge the rectangle. The size is not clamped: w 10 with dx 6 gives -2, which
// isEmpty reports as empty.
Rect insetBy(const Rect& rect, double dx, double dy) {
    return {rect.x + dx, rect.y + dy, rect.w - 2 * dx, rect.h - 2 * dy};
}

}  // namespace veskadock::panelGeometry
