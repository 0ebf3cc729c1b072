#include "ZavoRovu/model/Placement.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <algorithm>
#include <cmath>

namespace zavorovu {

Placement Placement::withoutPinnedAdjustments() const {
    Placement copy = *this;
    copy.offset = 0;
    copy.topPadding = 0;
    copy.rightPadding = 0;
    copy.bottomPadding = 0;
    copy.leftPadding = 0;
    return copy;
}

void Placement::attachToNearestEdge() {
    if (edge != Edge::floating) return;
    const std::pair<Edge, double> candidates[] = {
        {Edge::bottom, y}, {Edge::top, 1 - y}, {Edge::left, x}, {Edge::right, 1 - x}};
    auto best = candidates[0];
    for (const auto& candidate : candidates) {
        if (candidate.second < best.second) best = candidate;
    }
    edge = best.first;
    alignment = (edge == Edge::bottom || edge == Edge::top) ? x : y;
}

Placement Placement::normalized() const {
    for (double value : {alignment, gap, x, y, offset, topPadding, rightPadding, bottomPadding, leftPadding}) {
        if (!std::isfinite(value)) throw ConfigError::invalid(L("位置含非有限数字"));
    }
    Placement copy = *this;
    copy.alignment = std::clamp(alignment, 0.0, 1.0);
    copy.x = std::clamp(x, 0.0, 1.0);
    copy.y = std::clamp(y, 0.0, 1.0);
    copy.gap = std::clamp(gap, 0.0, 500.0);
    copy.topPadding = std::clamp(topPadding, 0.0, 500.0);
    copy.rightPadding = std::clamp(rightPadding, 0.0, 500.0);
    copy.bottomPadding = std::clamp(bottomPadding, 0.0, 500.0);
    copy.leftPadding = std::clamp(leftPadding, 0.0, 500.0);
    copy.offset = std::clamp(offset, -5000.0, 5000.0);
    return copy;
}

}  // namespace zavorovu
