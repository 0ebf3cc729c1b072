#pragma once

#include "ZavoRovu/model/Edge.h"

namespace zavorovu {

// Where a Dock sits: its edge and position along it, or its free position when
// floating. Positions are fractions of the free room; lengths are points.
struct Placement {
    Edge edge = Edge::bottom;
    double alignment = 0.5;
    double gap = 6;  // a stored placement without "gap" reads 14
    double x = 0.5;
    double y = 0.22;
    double offset = 0;
    double topPadding = 0;
    double rightPadding = 0;
    double bottomPadding = 0;
    double leftPadding = 0;

    // A copy with offset and paddings set to 0.
    Placement withoutPinnedAdjustments() const;

    // Turns a floating placement into one on its nearest edge; ties go to bottom,
    // then top, left, right. Edge placements are left alone.
    void attachToNearestEdge();

    // The copy with every number within its range; throws ConfigError for a number
    // that is not finite.
    Placement normalized() const;

    friend bool operator==(const Placement&, const Placement&) = default;
};

}  // namespace zavorovu
