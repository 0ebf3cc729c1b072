#include "ZavoRovu/rules/CollapseLayout.h"

#include <algorithm>

namespace zavorovu::CollapseLayout {

Rect frame(const Rect& expanded, bool vertical, std::string_view anchor, double length) {
    const double along = vertical ? expanded.h : expanded.w;
    const double collapsed = std::min(std::max(1.0, length), along);  // NaN becomes 1
    const double room = along - collapsed;
    if (!vertical) {
        double x = expanded.x;
        if (anchor == "center") x += room / 2;
        else if (anchor == "end") x += room;
        return {x, expanded.y, collapsed, expanded.h};
    }
    double y = expanded.y + room;  // the top
    if (anchor == "center") y = expanded.y + room / 2;
    else if (anchor == "end") y = expanded.y;
    return {expanded.x, y, expanded.w, collapsed};
}

}  // namespace zavorovu::CollapseLayout
