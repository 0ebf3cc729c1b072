/*
 * Computes where a Dock waits off screen beyond its edge, and which part of a slide path stays on
 * its own screen when that path touches a neighbour.
 */
#include "VeskaDock/docks/DockEdgeSlide.h"

#include <cmath>

#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Rect;
namespace geo = panelGeometry;

Rect DockEdgeSlide::hiddenFrame(const Rect& frame) const {
    Rect hidden = frame;
    switch (edge) {
        // Y grows upwards, and rounding goes away from the screen so the gap is at least one unit:
        // minY 0 with h 60.5 gives y -62.
        case Edge::bottom: hidden.y = std::floor(screen.minY() - frame.h - 1); break;
        case Edge::top: hidden.y = std::ceil(screen.maxY() + 1); break;
        case Edge::left: hidden.x = std::floor(screen.minX() - frame.w - 1); break;
        case Edge::right: hidden.x = std::ceil(screen.maxX() + 1); break;
        case Edge::floating: break;
    }
    return hidden;
}

std::optional<Rect> DockEdgeSlide::viewport(const Rect& from, const Rect& to) const {
    const Rect path = geo::integral(geo::united(geo::united(from, to), restingFrame));
    for (const auto& neighbor : neighbors) {
        if (!geo::intersects(path, neighbor)) continue;
        const Rect own = geo::intersection(path, screen);
        if (geo::isEmpty(own)) return std::nullopt;
        return own;
    }
    return std::nullopt;
}

}  // namespace veskadock
