#pragma once

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

struct PanelPose {
    Rect frame;
    double opacity = 1;  // 0...1 by convention

    friend bool operator==(const PanelPose&, const PanelPose&) = default;
};

// A Dock panel's show or hide animation, or the name label's fade. Times are seconds
// on the caller's clock.
struct PanelMotion {
    enum class Curve { smoothStep, placement };

    PanelPose start;
    PanelPose end;
    double startedAt = 0;
    double duration = 0;  // never below 0
    Curve curve = Curve::smoothStep;

    PanelMotion() = default;
    // A duration below 0 or not finite is stored as 0.
    PanelMotion(const PanelPose& from, const PanelPose& to, double at, double duration, Curve curve);

    PanelPose pose(double now) const;
    bool finished(double now) const;

    // The frame a Dock slides from when shown and to when hidden: the same size, just
    // beyond its edge; a floating Dock sinks a little.
    static Rect hiddenFrame(const Rect& frame, Edge edge);

    // The eased fraction of the way at linear progress p (0...1).
    static double eased(Curve curve, double p);

    friend bool operator==(const PanelMotion&, const PanelMotion&) = default;
};

}  // namespace zavorovu
