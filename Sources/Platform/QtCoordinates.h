#pragma once

#include <QPointF>
#include <QRect>

#include "Platform/Coordinates.h"
#include "Platform/Displays.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {

// Screen-space frames and points against Qt's rectangles and points in its global
// coordinates, through the one conversion the displays give. With no display connected
// there is nothing to place against: the origins are taken to coincide, y flipped at 0.
GlobalCoordinates globalCoordinatesOf(const Displays& displays);

// Rounded to whole points, as Qt places windows.
QRect qtGlobalRect(const GlobalCoordinates& coordinates, const zavorovu::Rect& screenRect);
zavorovu::Rect screenRectOf(const GlobalCoordinates& coordinates, const QRect& global);
zavorovu::Point screenPointOf(const GlobalCoordinates& coordinates, const QPointF& global);

}  // namespace platform
