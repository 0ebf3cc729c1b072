/*
 * Computes one offset from the strip's middle, then decides whether the point may have it. The
 * areas are tried in turn: plate, items, gaps between neighbours, and last the gutter at the
 * screen edge. The area that matches never changes the value, so the offset does not jump as the
 * pointer crosses from one to another.
 */
#include "VeskaDock/hover/DockPointerContext.h"

#include <algorithm>

#include "ZavoRovu/rules/DockReveal.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

bool DockPointerContext::contains(const Rect& rect, Point point) {
    // Written as a negated comparison so that a NaN size is refused as well.
    if (!(rect.w > 0) || !(rect.h > 0)) return false;
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

std::optional<double> DockPointerContext::position(Point point, bool vertical, Edge edge, double crossSize,
                                                   const zavorovu::MagnifiedStrip& pose, double iconSize,
                                                   const std::optional<Rect>& edgeScreen) const {
    if (!strip || pose.items.empty()) return std::nullopt;
    const Rect& s = *strip;
    Rect p;
    if (plate) {
        p = *plate;
    } else if (!vertical) {
        const double h = std::min(crossSize, bounds.h);
        p = {bounds.x, edge == Edge::top ? bounds.maxY() - h : bounds.y, bounds.w, h};
    } else {
        const double w = std::min(crossSize, bounds.w);
        p = {edge == Edge::right ? bounds.maxX() - w : bounds.x, bounds.y, w, bounds.h};
    }
    // Offsets grow downward while y grows upward, hence the swapped operands. With the strip's
    // middle at x 500 and a pose offset of 4, a point at x 530 gives 34.
    const double along = vertical ? s.midY() - point.y : point.x - s.midX();
    const double answer = pose.offset + along;
    if (contains(p, point)) return answer;

    std::optional<Rect> previous;
    for (const auto& item : pose.items) {
        // An enlarged item can reach beyond the plate, so it is tested at its scaled depth,
        // growing away from the Dock's edge: 48 at scale 1.5 reaches 72.
        const double e = iconSize * item.scale;
        Rect r;
        if (!vertical)
            r = {s.midX() + item.center - item.length / 2, edge == Edge::top ? s.maxY() - e : s.minY(), item.length, e};
        else
            r = {edge == Edge::right ? s.maxX() - e : s.minX(), s.midY() - item.center - item.length / 2, e,
                 item.length};
        if (contains(r, point)) return answer;
        // Relies on the pose listing items in order along the strip. Around 500, items of length
        // 50 centred at -30 and 30 leave a gap from 495 to 505, as deep as both together.
        // Overlapping items give a gap of zero, which holds no point.
        if (previous) {
            const Rect& a = *previous;
            Rect gap;
            if (!vertical) {
                const double low = std::min(a.minY(), r.minY());
                gap = {a.maxX(), low, std::max(r.minX() - a.maxX(), 0.0), std::max(a.maxY(), r.maxY()) - low};
            } else {
                const double low = std::min(a.minX(), r.minX());
                gap = {low, r.maxY(), std::max(a.maxX(), r.maxX()) - low, std::max(a.minY() - r.maxY(), 0.0)};
            }
            if (contains(gap, point)) return answer;
        }
        previous = r;
    }
    if (!edgeScreen) return std::nullopt;
    // A floating Dock has no edge of its own, so its gutter is tested against the bottom one.
    const Edge gutterEdge = edge == Edge::floating ? Edge::bottom : edge;
    if (zavorovu::DockReveal::containsEdgeGutter(point, p, *edgeScreen, gutterEdge)) return answer;
    return std::nullopt;
}

}  // namespace veskadock
