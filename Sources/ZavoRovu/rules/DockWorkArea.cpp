/*
 * Narrows a screen by the strips its Docks reserve, then judges window frames against the result.
 * The window tests first pick a home area by largest overlap. requiresAdjustment and fitting share
 * one further test, so a window that needs no adjustment gets no new frame. fillsTowardDock works
 * from the home area directly, so the one-point threshold plays no part in it. Nothing here keeps
 * state.
 */
#include "ZavoRovu/rules/DockWorkArea.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::DockWorkArea {

Rect usable(const Rect& screen, const std::vector<EdgeReservation>& reservations, double clearance) {
    double minX = screen.minX(), minY = screen.minY(), maxX = screen.maxX(), maxY = screen.maxY();
    for (const EdgeReservation& reservation : reservations) {
        const Rect& surface = reservation.surface;
        switch (reservation.edge) {
            // The inner min stops an oversized strip at the far side of the screen. With a strip
            // up to y 70 and a clearance of 8, minY becomes 78.
            case Edge::bottom: minY = std::max(minY, std::min(surface.maxY() + clearance, screen.maxY())); break;
            case Edge::top: maxY = std::min(maxY, std::max(surface.minY() - clearance, screen.minY())); break;
            case Edge::left: minX = std::max(minX, std::min(surface.maxX() + clearance, screen.maxX())); break;
            case Edge::right: maxX = std::min(maxX, std::max(surface.minX() - clearance, screen.minX())); break;
            case Edge::floating: break;
        }
    }
    // Strips on opposite sides can cross: a bottom one up to 600 and a top one down to 400 give
    // height 0 at y 600, not -200.
    return {minX, minY, std::max(maxX - minX, 0.0), std::max(maxY - minY, 0.0)};
}

double intersectionArea(const Rect& a, const Rect& b) {
    // Clamped per axis, since two negative extents would multiply into a positive area for
    // rectangles apart on both axes.
    const double w = std::max(std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX()), 0.0);
    const double h = std::max(std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()), 0.0);
    return w * h;
}

bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.w - b.w) <= tolerance &&
           std::abs(a.h - b.h) <= tolerance;
}

namespace {

const ScreenWorkArea* homeArea(const Rect& frame, const std::vector<ScreenWorkArea>& areas) {
    if (areas.empty()) return nullptr;
    const ScreenWorkArea* home = &areas.front();
    double best = intersectionArea(frame, home->bounds);
    for (const ScreenWorkArea& area : areas) {
        const double overlap = intersectionArea(frame, area.bounds);
        if (overlap > best) {
            best = overlap;
            home = &area;
        }
    }
    return home;
}

// The home area when the window lies on it and more than one square point of it is
// outside the usable part.
const ScreenWorkArea* adjustedIn(const Rect& frame, const std::vector<ScreenWorkArea>& areas) {
    const ScreenWorkArea* home = homeArea(frame, areas);
    if (!home) return nullptr;
    const double onScreen = intersectionArea(frame, home->bounds);
    if (onScreen <= 0) return nullptr;
    return onScreen - intersectionArea(frame, home->usable) > 1 ? home : nullptr;
}

}  // namespace

bool requiresAdjustment(const Rect& frame, const std::vector<ScreenWorkArea>& areas) {
    return adjustedIn(frame, areas) != nullptr;
}

std::optional<Rect> fitting(const Rect& frame, const std::vector<ScreenWorkArea>& areas, double minimumWidth,
                            double minimumHeight) {
    const ScreenWorkArea* home = adjustedIn(frame, areas);
    if (!home) return std::nullopt;
    const Rect& u = home->usable;
    const double width = std::min(u.w, frame.w), height = std::min(u.h, frame.h);
    // A window already below a minimum also ends here, as the size never grows.
    if (width < minimumWidth || height < minimumHeight) return std::nullopt;
    // The size is at most that of the usable part, so the upper limit cannot fall below the lower
    // one. With a usable part from y 78 to 900, a window at y 0 and 500 high moves to 78, and one
    // 900 high also shrinks to 822.
    return Rect{std::min(u.maxX() - width, std::max(frame.x, u.x)), std::min(u.maxY() - height, std::max(frame.y, u.y)),
                width, height};
}

bool fillsTowardDock(const Rect& frame, const std::vector<ScreenWorkArea>& areas, double tolerance) {
    const ScreenWorkArea* home = homeArea(frame, areas);
    if (!home || intersectionArea(frame, home->bounds) <= 0) return false;
    const Rect& b = home->bounds;
    const Rect& u = home->usable;
    const bool spansHeight = frame.minY() <= b.minY() + tolerance && frame.maxY() >= b.maxY() - tolerance;
    const bool spansWidth = frame.minX() <= b.minX() + tolerance && frame.maxX() >= b.maxX() - tolerance;
    // A side counts as cut when it moved in by more than half a point; bottom and top cuts pair
    // with the height, left and right ones with the width.
    constexpr double cut = 0.5;
    return ((u.maxY() < b.maxY() - cut || u.minY() > b.minY() + cut) && spansHeight) ||
           ((u.minX() > b.minX() + cut || u.maxX() < b.maxX() - cut) && spansWidth);
}

}  // namespace zavorovu::DockWorkArea
