#include "VeskaDock/view/SquirclePath.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

namespace {

// The corner, as multiples of the radius, from the end of the straight side to the
// corner's middle; the other half mirrors it.
constexpr double kExtent = 1.52866483;
constexpr double kControl1 = 1.08849296;
constexpr double kControl2 = 0.86840694;
constexpr double kJoinA = 0.63149399;
constexpr double kJoinB = 0.07491100;
constexpr double kMiddle1 = 0.37282215;
constexpr double kMiddle2 = 0.16905463;

}  // namespace

QPainterPath squirclePath(const QRectF& rectIn, double radiusIn) {
    QPainterPath path;
    const QRectF rect = rectIn.normalized();
    if (rect.isEmpty()) return path;
    const double shorter = std::min(rect.width(), rect.height());
    const double radius = std::isfinite(radiusIn) ? std::clamp(radiusIn, 0.0, shorter / 2) : 0;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    if (radius * kExtent > shorter / 2) {
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    const double r = radius;
    const double l = rect.left(), t = rect.top(), ri = rect.right(), b = rect.bottom();
    // Corner points given in the corner's own frame: (along the first side, along the second).
    // Each corner runs from the side it arrives on to the side it leaves on.
    auto corner = [&](QPointF origin, QPointF in, QPointF out) {
        auto at = [&](double a, double c) { return origin + in * a + out * c; };
        path.cubicTo(at(kControl1 * r, 0), at(kControl2 * r, 0), at(kJoinA * r, kJoinB * r));
        path.cubicTo(at(kMiddle1 * r, kMiddle2 * r), at(kMiddle2 * r, kMiddle1 * r), at(kJoinB * r, kJoinA * r));
        path.cubicTo(at(0, kControl2 * r), at(0, kControl1 * r), at(0, kExtent * r));
    };
    path.moveTo(l + kExtent * r, t);
    path.lineTo(ri - kExtent * r, t);
    corner({ri, t}, {-1, 0}, {0, 1});
    path.lineTo(ri, b - kExtent * r);
    corner({ri, b}, {0, -1}, {-1, 0});
    path.lineTo(l + kExtent * r, b);
    corner({l, b}, {1, 0}, {0, -1});
    path.lineTo(l, t + kExtent * r);
    corner({l, t}, {0, 1}, {1, 0});
    path.closeSubpath();
    return path;
}

}  // namespace veskadock
