/*
 * Decides where the pointer must be to reveal a hidden Dock. zone and contains take depth and
 * margin from the same zoneFor, so the rectangle and the test follow the same settings; a floating
 * Dock uses its own distance on all sides instead. containsEdgeGutter is separate and works from
 * the Dock's surface alone. The y axis points up, so the top edge lies at maxY.
 */
#include "ZavoRovu/rules/DockReveal.h"

#include "ZavoRovu/model/DockBehaviorSettings.h"

namespace zavorovu::DockReveal {

namespace {

struct Zone {
    // Reach from the screen edge inward.
    double depth;
    double margin;  // beyond the Dock's ends
};

// In edge mode the area is ignored and the strip is 1 point deep at the top, 2 elsewhere. In other
// modes, unknown ones included, the area decides, and an unrecognised area gets the middle size of
// 6 and 24.
Zone zoneFor(std::string_view mode, std::string_view area, Edge edge) {
    if (fromRawValue<RevealMode>(mode) == RevealMode::edge) return {edge == Edge::top ? 1.0 : edgeDistance, 0};
    const auto size = fromRawValue<RevealArea>(area);
    if (size == RevealArea::wide) return {12, 80};
    if (size == RevealArea::narrow) return {edgeDistance, 0};
    return {6, 24};
}

bool within(double value, double low, double high) { return low <= value && value <= high; }

Zone zoneFor(std::string_view mode, std::string_view area, Edge edge, double minimumEdgeDistance) {
    Zone zone = zoneFor(mode, area, edge);
    // The minimum only ever deepens: 4 turns a depth of 2 into 4 but leaves 12 alone.
    if (minimumEdgeDistance > zone.depth) zone.depth = minimumEdgeDistance;
    return zone;
}

}  // namespace

Rect zone(const Rect& resting, const Rect& screen, Edge edge, std::string_view area, double floatingDistance,
          std::string_view mode, double minimumEdgeDistance) {
    const Zone zone = zoneFor(mode, area, edge, minimumEdgeDistance);
    // The margin goes on both ends: a wide area around x 100 and width 400 runs from 20 to 580.
    const double rowX = resting.x - zone.margin;
    const double rowW = resting.w + 2 * zone.margin;
    const double columnY = resting.y - zone.margin;
    const double columnH = resting.h + 2 * zone.margin;
    switch (edge) {
        case Edge::bottom: return {rowX, screen.y, rowW, zone.depth};
        case Edge::top: return {rowX, screen.maxY() - zone.depth, rowW, zone.depth};
        case Edge::left: return {screen.x, columnY, zone.depth, columnH};
        case Edge::right: return {screen.maxX() - zone.depth, columnY, zone.depth, columnH};
        case Edge::floating:
            return {resting.x - floatingDistance, resting.y - floatingDistance, resting.w + 2 * floatingDistance,
                    resting.h + 2 * floatingDistance};
    }
    return {};
}

// At an edge only the inner side of the strip is limited, so a pointer on or past the screen
// border still counts while it is within the ends along the bar.
bool contains(const Point& p, const Rect& resting, const Rect& screen, Edge edge, std::string_view area,
              double floatingDistance, std::string_view mode, double minimumEdgeDistance) {
    const Zone zone = zoneFor(mode, area, edge, minimumEdgeDistance);
    const bool alongRow = within(p.x, resting.x - zone.margin, resting.maxX() + zone.margin);
    const bool alongColumn = within(p.y, resting.y - zone.margin, resting.maxY() + zone.margin);
    switch (edge) {
        case Edge::bottom: return p.y <= screen.y + zone.depth && alongRow;
        case Edge::top: return p.y >= screen.maxY() - zone.depth && alongRow;
        case Edge::left: return p.x <= screen.x + zone.depth && alongColumn;
        case Edge::right: return p.x >= screen.maxX() - zone.depth && alongColumn;
        // Depth and margin play no part here; the distance widens the resting frame on all four
        // sides, borders included.
        case Edge::floating:
            return within(p.x, resting.x - floatingDistance, resting.maxX() + floatingDistance) &&
                   within(p.y, resting.y - floatingDistance, resting.maxY() + floatingDistance);
    }
    return false;
}

// The pointer must be on this screen, as the tests below have no outer limit. For a bottom surface
// at y 10 on a screen starting at 0, heights 0 to 10 count within its width, borders included.
bool containsEdgeGutter(const Point& p, const Rect& u, const Rect& screen, Edge edge) {
    if (!within(p.x, screen.x, screen.maxX()) || !within(p.y, screen.y, screen.maxY())) return false;
    switch (edge) {
        case Edge::bottom: return within(p.x, u.x, u.maxX()) && p.y <= u.y;
        case Edge::top: return within(p.x, u.x, u.maxX()) && p.y >= u.maxY();
        case Edge::left: return within(p.y, u.y, u.maxY()) && p.x <= u.x;
        case Edge::right: return within(p.y, u.y, u.maxY()) && p.x >= u.maxX();
        // A floating Dock belongs to no edge, so it has no gutter.
        case Edge::floating: return false;
    }
    return false;
}

}  // namespace zavorovu::DockReveal
