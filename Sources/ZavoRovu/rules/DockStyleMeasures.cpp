/*
 * Derives cross-axis measures from a style: the running indicator's inset, the length that leaves
 * it, and half of whatever thickness goes beyond the automatic size.
 */
#include "ZavoRovu/rules/DockStyleMeasures.h"

#include <algorithm>

namespace zavorovu::DockStyleMeasures {

double runningIndicatorEdgeInset(const DockStyle& style) {
    return std::max((style.padding + 0.5 + 0.1 * style.iconSize) / 2, 3.0);
}

double indicatorLength(const DockStyle& style) { return (style.padding + 0.5) + 2 - runningIndicatorEdgeInset(style); }

double iconStripCrossInset(const DockStyle& style, bool vertical) {
    return (vertical ? verticalInset : 0) + std::max(style.thickness - automaticCrossSize(style), 0.0) / 2;
}

}  // namespace zavorovu::DockStyleMeasures
