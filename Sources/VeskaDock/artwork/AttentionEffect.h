#pragma once

#include <optional>
#include <string>

#include <QPainter>
#include <QPointF>
#include <QRectF>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/view/ViewGeometry.h"

namespace veskadock {

// What an icon shows while its application launches or asks for attention: an inline
// hop away from the screen edge, or a ring in the accent colour. Times are seconds of
// system uptime.
struct AttentionEffect {
    std::optional<double> until{};
    std::string style{};  // "bounce-inline", "glow", anything else: no effect of its own
    bool reduced = false;
    ViewEdge edge = ViewEdge::bottom;
    bool visible = true;
    std::optional<LaunchBounce> bounce{};
    double iconSize = 48;

    static constexpr double hopDuration = 0.62;
    static constexpr double glowOpacity = 0.5;

    bool inlineBounce() const { return style == "bounce-inline" && !reduced; }
    bool glow() const { return style == "glow" || reduced; }

    // How far the icon is drawn away from the screen edge at `now`, in points.
    double height(double now) const;
    // The drawing offset of the icon content (y grows downward).
    QPointF offset(double now) const;
    // The ring's opacity; 0 while it has nothing to show.
    double ringOpacity(double now) const;
    // Seconds between evaluations while something can still move or change, none while
    // the schedule is paused.
    std::optional<double> scheduleInterval(double now) const;

    // Draws the ring inside `frame`, when it is showing.
    void paintRing(QPainter& painter, const QRectF& frame, double now) const;
};

}  // namespace veskadock
