#pragma once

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

}  // namespace DockWorkArea

}  // namespace zavorovu
