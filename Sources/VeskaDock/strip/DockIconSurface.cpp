/*
 * Works out the size of an icon's frame and the place of its running dot from the style and the
 * edge, keeping no state. The dot is centred in the frame, set flush with one side, then shifted
 * by the edge offset, so it may lie outside the frame.
 */
#include "VeskaDock/strip/DockIconSurface.h"

#include <algorithm>
#include <cmath>

namespace veskadock::DockIconSurface {

StripPoint offset(const zavorovu::DockStyle& style, ViewEdge edge) {
    const double p = style.padding + 0.5;
    const double grown = (0.1 * style.iconSize + p) * 0.5;
    // A style that is not a number falls back to the lower bound, never to NaN.
    const double d = p + 2 - (std::isnan(grown) ? 3.0 : std::max(grown, 3.0));
    // A positive d pushes the dot outward, a negative one inward. Padding 4 and icon size 48 give
    // p 4.5, grown 4.65 and d 1.85; padding 0 gives p 0.5, grown raised to 3 and d -0.5.
    switch (edge) {
        case ViewEdge::top: return {0, -d};
        case ViewEdge::leading: return {-d, 0};
        case ViewEdge::bottom: return {0, d};
        case ViewEdge::trailing: return {d, 0};
    }
    return {};
}

ViewSize frame(const zavorovu::DockStyle& style, double width, std::optional<double> height) {
    return {width, height.value_or(style.iconSize)};
}

std::optional<ViewRect> dot(const zavorovu::DockStyle& style, double width, std::optional<double> height, ViewEdge edge,
                            bool indicator) {
    if (!indicator) return std::nullopt;
    const ViewSize f = frame(style, width, height);
    const StripPoint o = offset(style, edge);
    double x = (f.w - dotSide) / 2, y = (f.h - dotSide) / 2;
    switch (edge) {
        case ViewEdge::top: y = 0; break;
        case ViewEdge::leading: x = 0; break;
        case ViewEdge::bottom: y = f.h - dotSide; break;
        case ViewEdge::trailing: x = f.w - dotSide; break;
    }
    return ViewRect{x + o.x, y + o.y, dotSide, dotSide};
}

}  // namespace veskadock::DockIconSurface
