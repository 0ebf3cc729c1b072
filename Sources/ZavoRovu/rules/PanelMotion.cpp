/*
 * Computes a panel's pose at a given time: elapsed time becomes progress from 0 to 1, the curve
 * eases it, and frame and opacity are blended by the result. The caller asks for poses until
 * finished says so; nothing changes in between, so times may be asked in any order.
 */
#include "ZavoRovu/rules/PanelMotion.h"

#include <algorithm>
#include <cmath>

namespace zavorovu {

namespace {

double lerp(double from, double to, double e) { return from + (to - from) * e; }

}  // namespace

PanelMotion::PanelMotion(const PanelPose& from, const PanelPose& to, double at, double duration, Curve curve)
    : start(from),
      end(to),
      startedAt(at),
      duration(std::isfinite(duration) && duration > 0 ? duration : 0),
      curve(curve) {}

double PanelMotion::eased(Curve curve, double p) {
    switch (curve) {
        case Curve::smoothStep: return p * p * (3 - 2 * p);
        case Curve::placement: break;
    }
    const double q = 1 - p;
    // Halfway, at p 0.5, this gives 1 - 7.25 / 32, about 0.77, where smoothStep gives 0.5. The
    // clamp holds back rounding beyond either end.
    return std::clamp(1 - (1 + 5 * p + 15 * p * p) * q * q * q * q * q, 0.0, 1.0);
}

PanelPose PanelMotion::pose(double now) const {
    double p = 1;
    // A zero duration keeps p at 1, which avoids dividing by zero and shows the end pose at once.
    if (duration != 0) {
        p = (now - startedAt) / duration;
        p = p >= 0 ? std::min(p, 1.0) : 0;  // NaN and negative progress start at the beginning
    }
    const double e = eased(curve, p);
    // Exact poses at both ends, so a finished motion lands on its end pose bit for bit.
    if (e >= 1) return end;
    if (e <= 0) return start;
    return {Rect{lerp(start.frame.x, end.frame.x, e), lerp(start.frame.y, end.frame.y, e),
                 lerp(start.frame.w, end.frame.w, e), lerp(start.frame.h, end.frame.h, e)},
            lerp(start.opacity, end.opacity, e)};
}

Rect PanelMotion::hiddenFrame(const Rect& frame, Edge edge) {
    Rect hidden = frame;
    switch (edge) {
        case Edge::bottom: hidden.y -= 10; break;
        case Edge::top: hidden.y += 10; break;
        case Edge::left: hidden.x -= 10; break;
        case Edge::right: hidden.x += 10; break;
        case Edge::floating: hidden.y -= 6; break;
    }
    return hidden;
}

bool PanelMotion::finished(double now) const { return duration == 0 || duration <= now - startedAt; }

}  // namespace zavorovu
