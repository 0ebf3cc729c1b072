#pragma once

#include "ZavoRovu/model/DockStyle.h"

// Measures derived from a Dock's style that the bar views and the content fit share.
namespace zavorovu::DockStyleMeasures {

inline constexpr double nativeSpacing = 2;
inline constexpr double runningIndicatorDiameter = 4;
inline constexpr double verticalInset = 0.5;
inline constexpr bool isNative = true;

// The thinnest the bar may be across its edge.
inline double automaticCrossSize(const DockStyle& style) { return style.iconSize + 2 * style.padding + 1; }
inline double crossSize(const DockStyle& style) {
    const double automatic = automaticCrossSize(style);
    return style.thickness > automatic ? style.thickness : automatic;
}
// The padding at one end of the bar.
inline double endPadding(const DockStyle& style) { return style.padding / 2; }
double runningIndicatorEdgeInset(const DockStyle& style);
double indicatorLength(const DockStyle& style);
double iconStripCrossInset(const DockStyle& style, bool vertical);

}  // namespace zavorovu::DockStyleMeasures
