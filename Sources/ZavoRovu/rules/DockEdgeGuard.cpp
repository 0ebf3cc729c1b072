/*
 * Works out whether a pointer is too close to the guarded side of a display and where to put it
 * instead. clamp first finds the display under the pointer, then measures the distance to that
 * side, and last gives up if a neighbour adjoins there. side and rawValue translate between Side
 * and its text.
 */
#include "ZavoRovu/rules/DockEdgeGuard.h"

#include <cmath>

namespace zavorovu {

namespace {

// The negated comparisons make a rectangle with a NaN size count as empty too.
bool empty(const Rect& r) { return !(r.w > 0) || !(r.h > 0); }

// The far edges are left out, so a point on the border of two adjoining displays belongs to one of
// them.
bool containsHalfOpen(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

bool containsClosed(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

}  // namespace

std::optional<DockEdgeGuard::Side> DockEdgeGuard::side(std::string_view raw) {
    if (raw == "bottom") return Side::bottom;
    if (raw == "left") return Side::left;
    if (raw == "right") return Side::right;
    return std::nullopt;
}

std::string_view DockEdgeGuard::rawValue(Side side) {
    switch (side) {
        case Side::bottom: return "bottom";
        case Side::left: return "left";
        case Side::right: return "right";
    }
    return "bottom";
}

std::optional<Point> DockEdgeGuard::clamp(Point point, const std::vector<Rect>& displays, const Rect& locked, Side side,
                                          double margin) {
    if (!(margin > 0) || !std::isfinite(margin) || containsHalfOpen(locked, point)) return std::nullopt;
    const Rect* under = nullptr;
    for (const Rect& display : displays)
        if (containsHalfOpen(display, point)) {
            under = &display;
            break;
        }
    // A pointer pressed against a display's far edge lies just outside it.
    if (!under)
        for (const Rect& display : displays)
            if (!empty(display) && containsClosed(display, point)) {
                under = &display;
                break;
            }
    // The closed test above can also find the locked display, when the pointer is pressed against
    // its far edge.
    if (!under || *under == locked) return std::nullopt;
    const Rect& d = *under;
    double distance = 0;
    double extent = 0;
    Point target = point;
    switch (side) {
        case Side::bottom:
            distance = d.maxY() - point.y;
            extent = d.h;
            // For a display whose maxY is 1080 and a margin of 4, a pointer at y 1078 has distance
            // 2 and is moved to 1076.
            target = {point.x, d.maxY() - margin};
            break;
        case Side::left:
            distance = point.x - d.minX();
            extent = d.w;
            target = {d.minX() + margin, point.y};
            break;
        case Side::right:
            distance = d.maxX() - point.x;
            extent = d.w;
            target = {d.maxX() - margin, point.y};
            break;
    }
    // A margin as large as the display would push the pointer to the opposite edge or beyond it,
    // so nothing is done then.
    if (!(distance < margin && margin < extent)) return std::nullopt;
    for (const Rect& b : displays) {
        if (empty(b) || b == d) continue;
        bool adjoins = false;
        switch (side) {
            // The edges must match exactly, and the neighbour must cover the pointer's position
            // along the edge; one that touches another stretch of it does not count.
            case Side::bottom: adjoins = b.minY() == d.maxY() && b.minX() <= point.x && point.x < b.maxX(); break;
            case Side::left: adjoins = b.maxX() == d.minX() && b.minY() <= point.y && point.y < b.maxY(); break;
            case Side::right: adjoins = b.minX() == d.maxX() && b.minY() <= point.y && point.y < b.maxY(); break;
        }
        // The pointer may cross into the neighbour; that edge is no outer screen edge.
        if (adjoins) return std::nullopt;
    }
    return target;
}

}  // namespace zavorovu
