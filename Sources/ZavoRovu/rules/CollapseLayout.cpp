/*
 * Cuts the collapsed bar out of the expanded frame by shortening it along one axis and sliding it
 * to the anchor.
 */
#include "ZavoRovu/rules/CollapseLayout.h"

#include "ZavoRovu/model/DockBehaviorSettings.h"

#include <algorithm>

namespace zavorovu::CollapseLayout {

Rect frame(const Rect& expanded, bool vertical, std::string_view anchor, double length) {
    const double along = vertical ? expanded.h : expanded.w;
    // The upper limit is applied last, so room cannot become negative for a frame shorter than 1.
    const double collapsed = std::min(std::max(1.0, length), along);  // NaN becomes 1
    const double room = along - collapsed;
    const auto at = fromRawValue<CollapseAnchor>(anchor);
    if (!vertical) {
        double x = expanded.x;
        if (at == CollapseAnchor::center)
            x += room / 2;
        else if (at == CollapseAnchor::end)
            x += room;
        return {x, expanded.y, collapsed, expanded.h};
    }
    // y grows upward, so the top is the larger y: with 400 along and 100 collapsed, start adds
    // 300, center 150 and end 0.
    double y = expanded.y + room;  // the top
    if (at == CollapseAnchor::center)
        y = expanded.y + room / 2;
    else if (at == CollapseAnchor::end)
        y = expanded.y;
    return {expanded.x, y, expanded.w, collapsed};
}

}  // namespace zavorovu::CollapseLayout
