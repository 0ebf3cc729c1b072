/*
 * Tells whether a position or a pointer movement lies on the part of a screen edge where another
 * display adjoins. Both public functions combine touches, which checks that the displays meet at
 * that edge, with inSpan, which checks the position along it. A floating Dock has no edge line, so
 * both answer false.
 */
#include "ZavoRovu/rules/DockSharedEdge.h"

#include <optional>

namespace zavorovu::DockSharedEdge {

namespace {

bool horizontal(Edge edge) { return edge == Edge::bottom || edge == Edge::top; }

std::optional<double> edgeLine(const Rect& screen, Edge edge) {
    switch (edge) {
        case Edge::bottom: return screen.minY();
        case Edge::top: return screen.maxY();
        case Edge::left: return screen.minX();
        case Edge::right: return screen.maxX();
        case Edge::floating: break;
    }
    return std::nullopt;
}

bool touches(const Rect& screen, Edge edge, const Rect& neighbor) {
    // The screen itself may be among the neighbours and is skipped, as are empty rectangles.
    if (neighbor == screen || !(neighbor.w > 0) || !(neighbor.h > 0)) return false;
    switch (edge) {
        // The borders must match exactly; a gap or overlap between the displays means no contact.
        case Edge::bottom: return neighbor.maxY() == screen.minY();
        case Edge::top: return neighbor.minY() == screen.maxY();
        case Edge::left: return neighbor.maxX() == screen.minX();
        case Edge::right: return neighbor.minX() == screen.maxX();
        case Edge::floating: break;
    }
    return false;
}

// Whether a position along the edge lies in the neighbour's span; the span's end
// belongs to the next display.
bool inSpan(double along, const Rect& neighbor, Edge edge) {
    // With displays at 0 to 1000 and 1000 to 2000, x 1000 belongs to the second only.
    if (horizontal(edge)) return neighbor.minX() <= along && along < neighbor.maxX();
    return neighbor.minY() <= along && along < neighbor.maxY();
}

}  // namespace

bool crossed(const Point& from, const Point& to, const Rect& screen, Edge edge, const Rect& neighbor) {
    const std::optional<double> line = edgeLine(screen, edge);
    if (!line) return false;
    const bool alongX = horizontal(edge);
    const double start = alongX ? from.y : from.x;
    const double stop = alongX ? to.y : to.x;
    // Movement parallel to the edge never crosses it, and the division below would be by zero.
    if (start == stop) return false;
    // The fraction of the way at which the line is met. From (990, 100) to (1010, 200) over a
    // right edge at 1000 it is 0.5, so the crossing lies at y 150. Either direction counts, as
    // does stopping on the line.
    const double t = (*line - start) / (stop - start);
    if (!(t >= 0 && t <= 1)) return false;
    const double alongStart = alongX ? from.x : from.y;
    const double alongStop = alongX ? to.x : to.y;
    const double along = alongStart + (alongStop - alongStart) * t;
    return touches(screen, edge, neighbor) && inSpan(along, neighbor, edge);
}

// Looks only at the position along the edge; the point's distance from it is not considered.
bool contains(const Point& point, const Rect& screen, Edge edge, const std::vector<Rect>& neighbors) {
    if (!edgeLine(screen, edge)) return false;
    const double along = horizontal(edge) ? point.x : point.y;
    for (const Rect& neighbor : neighbors) {
        if (touches(screen, edge, neighbor) && inSpan(along, neighbor, edge)) return true;
    }
    return false;
}

}  // namespace zavorovu::DockSharedEdge
