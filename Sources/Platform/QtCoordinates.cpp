/*
 * Converts between screen space and Qt's global coordinates; the caller gets a GlobalCoordinates
 * first and passes it to each conversion.
 */
#include "Platform/QtCoordinates.h"

#include <cmath>

namespace platform {

GlobalCoordinates globalCoordinatesOf(const Displays& displays) {
    return displays.globalCoordinates().value_or(GlobalCoordinates(CoordinateFlip(0), RootOffset()));
}

QRect qtGlobalRect(const GlobalCoordinates& coordinates, const zavorovu::Rect& screenRect) {
    const zavorovu::Rect global = coordinates.globalRect(screenRect);
    // Each value is rounded on its own, halves away from zero: x 10.5 becomes 11, -10.5 becomes
    // -11.
    return QRect(static_cast<int>(std::lround(global.x)), static_cast<int>(std::lround(global.y)),
                 static_cast<int>(std::lround(global.w)), static_cast<int>(std::lround(global.h)));
}

zavorovu::Rect screenRectOf(const GlobalCoordinates& coordinates, const QRect& global) {
    // Takes width and height, not right() and bottom(), which in QRect lie one less than x + width
    // and y + height.
    return coordinates.screenRect({static_cast<double>(global.x()), static_cast<double>(global.y()),
                                   static_cast<double>(global.width()), static_cast<double>(global.height())});
}

zavorovu::Point screenPointOf(const GlobalCoordinates& coordinates, const QPointF& global) {
    return coordinates.screenPoint({global.x(), global.y()});
}

}  // namespace platform
