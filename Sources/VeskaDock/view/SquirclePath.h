#pragma once

#include <QPainterPath>
#include <QRectF>

namespace veskadock {

// A rounded rectangle with continuous corners: the curvature eases in along the sides
// instead of jumping at the start of a circular arc. Every rounded plate of a Dock is
// drawn with it so that all of them agree. A radius whose eased corner would not fit
// the shorter side falls back to circular corners, so pills stay pills.
QPainterPath squirclePath(const QRectF& rect, double radius);

}  // namespace veskadock
