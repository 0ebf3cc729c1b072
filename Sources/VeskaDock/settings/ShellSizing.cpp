/*
 * Works out window geometry from plain values: the work area gives the content limit, which
 * together with the measured heights gives a page's size. fitting then decides whether the window
 * jumps or animates to it, and ResizeProgress and transitionFrame supply the steps. Only
 * ResizeProgress keeps state between calls.
 */
#include "VeskaDock/settings/ShellSizing.h"

#include <algorithm>
#include <cmath>

namespace veskadock::ShellSizing {

using zavorovu::Rect;

Rect workArea(const Rect& base, const std::vector<zavorovu::EdgeReservation>& reservations) {
    const Rect usable = zavorovu::DockWorkArea::usable(base, reservations, dockClearance);
    if (usable.w <= 0 || usable.h <= 0) return base;
    return usable;
}

Size contentLimit(const Rect& area, const Chrome& chrome, bool toolbarInstalled) {
    // The cap applies to the whole frame, before the chrome is taken off: an area 900 high with 60
    // of chrome leaves 580 of content, not 640.
    const double height = toolbarInstalled ? std::min(area.h, toolbarCap) : area.h;
    return chrome.contentSize({area.w, height});
}

Rect fit(Size wanted, const std::optional<Rect>& anchor, const Rect& area) {
    const double width = std::min(area.w, std::ceil(wanted.width));
    const double height = std::min(area.h, std::ceil(wanted.height));
    double x = anchor ? anchor->midX() - width / 2 : area.midX() - width / 2;
    const double top = anchor ? anchor->maxY() : area.midY() + height / 2;
    // The size is already no larger than the area, so these bounds cannot cross. An anchor centred
    // at 300 with a width of 680 gives x = -40, which moves to 0 when the area starts there.
    x = std::min(std::max(x, area.minX()), area.maxX() - width);
    double y = top - height;
    y = std::min(std::max(y, area.minY()), area.maxY() - height);
    return {x, y, width, height};
}

Rect transitionFrame(const Rect& from, const Rect& to, double progress) {
    const double p = std::clamp(progress, 0.0, 1.0);
    // Slow at both ends: a progress of 0.25 gives 0.15625, and 0.5 gives 0.5.
    const double u = p * p * (3 - 2 * p);
    const auto mix = [u](double a, double b) { return a + (b - a) * u; };
    return {mix(from.x, to.x), mix(from.y, to.y), mix(from.w, to.w), mix(from.h, to.h)};
}

Size sheetLimit(const Rect& area, double contentTop) {
    const double top = std::min(area.maxY(), contentTop);
    return {area.w, std::max(top - area.minY(), 1.0)};
}

Rect zoomed(const Rect& frame, const Rect& area) { return fit({frame.w, area.h}, frame, area); }

double ResizeProgress::tick(double now) {
    // A stall cannot make the animation leap. Ticks at 10, 10.01 and 10.5 bring elapsed_ to 0,
    // 0.01 and about 0.043.
    if (!first_) elapsed_ += std::clamp(now - previous_, 0.0, longestTick);
    first_ = false;
    previous_ = now;
    return std::min(elapsed_ / resizeDuration, 1.0);
}

double pageWidthFor(const std::optional<Size>& limit) { return limit ? std::min(limit->width, pageWidth) : pageWidth; }

std::optional<SizedPane> fittedPage(const std::optional<Size>& limit, const PaneHeights& heights, SettingsPane pane) {
    if (!limit) return std::nullopt;
    const auto found = heights.find(pane);
    if (found == heights.end()) return std::nullopt;
    return SizedPane{pane, {pageWidthFor(limit), std::min(limit->height, found->second)}};
}

FitDecision fitting(const std::optional<SettingsPane>& last, const SizedPane& next, bool hasLayout, bool running,
                    bool reduceMotion) {
    if (!hasLayout || next.size.width <= 0 || next.size.height <= 0) return {};
    // The first fit, or a new measurement of the page fitted already, steers a running
    // animation and otherwise jumps; another pane animates.
    const bool samePane = !last || *last == next.pane;
    // Reduced motion turns a change of pane into a jump too, unless an animation is already
    // running.
    return {true, samePane || reduceMotion ? running : true};
}

}  // namespace veskadock::ShellSizing
