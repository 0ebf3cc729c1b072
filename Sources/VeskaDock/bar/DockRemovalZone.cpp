/*
 * Tells whether letting go of a dragged icon at a point would remove it. The point must be far
 * enough from the source Dock's screen edge and also keep a clearance from all Docks.
 */
#include "VeskaDock/bar/DockRemovalZone.h"

#include <algorithm>
#include <cmath>

namespace veskadock::removalZone {

using zavorovu::Edge;

bool reaches(zavorovu::Point point, const zavorovu::Rect& source, Edge edge) {
    switch (edge) {
        // Measured from the frame's screen side with y growing upwards: a Dock whose minY is 0 is
        // left behind at y = 145, whatever its height.
        case Edge::bottom: return point.y - source.minY() >= bottomOrTopReach;
        case Edge::top: return source.maxY() - point.y >= bottomOrTopReach;
        case Edge::left: return point.x - source.minX() >= sideReach;
        case Edge::right: return source.maxX() - point.x >= sideReach;
        case Edge::floating: return isOutside(point, {source}, floatingReach);
    }
    return false;
}

bool isOutside(zavorovu::Point point, const std::vector<zavorovu::Rect>& frames, double margin) {
    return std::ranges::all_of(frames, [&](const zavorovu::Rect& frame) {
        // Zero while the point is within the frame's span; 30 beside and 40 above a corner gives
        // 50.
        const double dx = std::max({frame.minX() - point.x, point.x - frame.maxX(), 0.0});
        const double dy = std::max({frame.minY() - point.y, point.y - frame.maxY(), 0.0});
        return std::hypot(dx, dy) >= margin;
    });
}

bool isRemoval(zavorovu::Point point, const std::optional<zavorovu::Rect>& source, Edge edge,
               const std::vector<zavorovu::Rect>& docks) {
    if (!source || !reaches(point, *source, edge)) return false;
    std::vector<zavorovu::Rect> frames = docks;
    frames.push_back(*source);
    return isOutside(point, frames, clearance);
}

}  // namespace veskadock::removalZone
