#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// The strip a Dock on a screen edge occupies.
struct EdgeReservation {
    Edge edge = Edge::bottom;
    Rect surface{};

    friend bool operator==(const EdgeReservation&, const EdgeReservation&) = default;
};

// What one display's Docks reserve: the area windows may use on it (its visible frame)
// and what is left of it after the reserved strips.
struct ScreenWorkArea {
    std::string id;
    Rect bounds{};
    Rect usable{};

    friend bool operator==(const ScreenWorkArea&, const ScreenWorkArea&) = default;
};

namespace DockWorkArea {

// The screen narrowed by each reservation and the clearance beside it, in screen space
// (y upward). A bound only ever moves inward, never past the opposite side, so several
// Docks on one edge give the deepest strip; floating reservations take nothing.
Rect usable(const Rect& screen, const std::vector<EdgeReservation>& reservations, double clearance);

// The same rectangle in the other vertical space, flipped on the line `top`.
constexpr Rect flipped(const Rect& rect, double top) { return {rect.x, top - rect.y - rect.h, rect.w, rect.h}; }

// The area two rectangles share; rectangles that only touch share none.
double intersectionArea(const Rect& a, const Rect& b);

// Each of x, y, w and h within `tolerance` (inclusive).
bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance);

// The window tests below judge a frame against its home area: the one whose bounds it
// overlaps most, the earlier one on a tie, the first when it overlaps none. Frames and
// areas share one space, either one.

// More than one square point of the window lies on its screen outside the usable part.
bool requiresAdjustment(const Rect& frame, const std::vector<ScreenWorkArea>& areas);

// Where a window that needs adjusting goes: kept in place where it can be, pushed inside
// the usable part, shrunk only along the axis where it does not fit. Nothing when it needs
// no adjustment, or would end up smaller than the minimums.
std::optional<Rect> fitting(const Rect& frame, const std::vector<ScreenWorkArea>& areas, double minimumWidth,
                            double minimumHeight);

// The window reaches across its screen toward a Dock, as a zoomed window does: the usable
// part is cut on a side and the window spans the screen's whole extent toward that side.
bool fillsTowardDock(const Rect& frame, const std::vector<ScreenWorkArea>& areas, double tolerance);

}  // namespace DockWorkArea

}  // namespace zavorovu
