/*
 * Works out from a given time how far an icon hops, how strongly its ring shows and how soon to
 * evaluate again, and paints the ring. No method changes the state, so the caller drives the
 * animation by passing a fresh time at each interval.
 */
#include "VeskaDock/artwork/AttentionEffect.h"

#include <algorithm>
#include <cmath>

#include "VeskaDock/artwork/SystemColors.h"

namespace veskadock {

double AttentionEffect::height(double now) const {
    if (!inlineBounce() || !visible || !bounce || now >= bounce->end) return 0;
    // A time before the start counts as 0, which puts the icon at rest.
    const double elapsed = std::max(now - bounce->start, 0.0);
    const double phase = std::fmod(elapsed, hopDuration) / hopDuration;
    // A parabola that is 0 at both ends of a hop and 1 halfway. At size 48 the peak is 21.6
    // points; the cap of 28 takes hold above a size of about 62.
    return 4 * phase * (1 - phase) * std::min(iconSize * 0.45, 28.0);
}

QPointF AttentionEffect::offset(double now) const {
    const double h = height(now);
    switch (edge) {
        case ViewEdge::bottom: return {0, -h};
        case ViewEdge::top: return {0, h};
        case ViewEdge::leading: return {h, 0};
        case ViewEdge::trailing: return {-h, 0};
    }
    return {};
}

double AttentionEffect::ringOpacity(double now) const {
    if (!glow()) return 0;
    std::optional<double> end = until;
    // The bounce's end counts only when no request end is set.
    if (!end && bounce) end = bounce->end;
    return visible && end && now < *end ? glowOpacity : 0;
}

std::optional<double> AttentionEffect::scheduleInterval(double now) const {
    if (!visible || !(inlineBounce() || glow())) return std::nullopt;
    // A glow of an attention request alone must still be evaluated when the request
    // ends, so either end lying ahead keeps the schedule running.
    const bool bounceAhead = bounce && now < bounce->end;
    const bool attentionAhead = glow() && until && now < *until;
    if (!bounceAhead && !attentionAhead) return std::nullopt;
    // A hop needs a smooth 60 evaluations a second; a ring merely switches off, so a tenth of a
    // second will do.
    return inlineBounce() && bounceAhead ? 1.0 / 60 : 0.1;
}

void AttentionEffect::paintRing(QPainter& painter, const QRectF& frame, double now) const {
    const double opacity = ringOpacity(now);
    if (opacity <= 0) return;
    QColor color = SystemColors::accent();
    color.setAlphaF(float(opacity));
    QPen pen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The inset of 1 is half the pen width, which keeps the stroke inside the frame.
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 8, 8);
    painter.restore();
}

}  // namespace veskadock
