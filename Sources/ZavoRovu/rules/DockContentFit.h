#pragma once

#include <string_view>
#include <vector>

#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"

namespace zavorovu {

// How large a Dock's icons may be so that the whole bar fits the length along its edge,
// and how many leading items stay in the bar when even the smallest icons do not fit.
struct DockContentFit {
    DockStyle style;  // iconSize and spacing multiplied by scale
    double scale = 1;
    int visibleCount = 0;
    bool hasOverflow = false;
    std::vector<double> lengths;  // scaled lengths of the visible items
    double barLength = 0;
    double stripLimit = 0;  // the longest the item strip may become when magnified

    static constexpr double handleLength = 28;
    static constexpr double overflowLength = 28;
    static constexpr double smallestIcon = 24;

    double crossSize() const;

    static DockContentFit layout(const std::vector<DockItem>& items, const DockStyle& style, bool vertical, bool handle,
                                 bool collapse, double limit, std::string_view collapseText);

    static double collapseControlLength(const DockStyle& style, std::string_view text);

    friend bool operator==(const DockContentFit&, const DockContentFit&) = default;
};

}  // namespace zavorovu
