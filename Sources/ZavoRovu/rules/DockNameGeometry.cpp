/*
 * Places an item's name bubble next to its icon: the size is cut to the screen first, since the
 * position depends on it, then the edge picks the side, and clamping and pixel rounding come last.
 */
#include "ZavoRovu/rules/DockNameGeometry.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::DockNameGeometry {

namespace {
constexpr double kScreenInset = 4;
constexpr double kIconGap = 1;
}  // namespace

Rect frame(const Rect& icon, double width, double height, Edge edge, const std::optional<Rect>& screen, double scale) {
    // Without a screen the insets are added here and taken off again below, so the wanted size
    // passes uncut. A screen 200 wide caps it at 192.
    const double availableWidth = screen ? screen->w : width + 2 * kScreenInset;
    const double availableHeight = screen ? screen->h : height + 2 * kScreenInset;
    const double w = std::min(width, std::max(availableWidth - 2 * kScreenInset, 1.0));
    const double h = std::min(height, std::max(availableHeight - 2 * kScreenInset, 1.0));

    double x = icon.midX() - w / 2;
    // Above the icon, as y points up; bottom and floating Docks keep this.
    double y = icon.maxY() + kIconGap;
    switch (edge) {
        case Edge::bottom:
        case Edge::floating: break;
        case Edge::top: y = icon.y - h - kIconGap; break;
        case Edge::left:
            x = icon.maxX() + kIconGap;
            y = icon.midY() - h / 2;
            break;
        case Edge::right:
            x = icon.x - w - kIconGap;
            y = icon.midY() - h / 2;
            break;
    }
    if (screen) {
        x = std::min(std::max(x, screen->x + kScreenInset), screen->maxX() - w - kScreenInset);
        y = std::min(std::max(y, screen->y + kScreenInset), screen->maxY() - h - kScreenInset);
    }
    const double s = scale > 1 ? scale : 1;  // NaN too
    // At scale 2, x 10.3 becomes 21 / 2 = 10.5. The size is not rounded.
    return {std::round(x * s) / s, std::round(y * s) / s, w, h};
}

}  // namespace zavorovu::DockNameGeometry
