#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// Keeps the pointer off the system Dock's edge of every display but the one the system
// Dock is locked to, so the system Dock never moves there. All rectangles and points are
// in window-server space (y grows downward: a display's bottom edge is its maxY).
struct DockEdgeGuard {
    enum class Side { bottom, left, right };

    // "bottom", "left" or "right"; anything else is no side.
    static std::optional<Side> side(std::string_view raw);
    static std::string_view rawValue(Side side);

    // Where the pointer at `point` belongs instead, or none when it may stay: a pointer
    // on another display than `locked` that comes closer than `margin` to that display's
    // Dock edge, where no neighbouring display adjoins, is held `margin` away from it.
    static std::optional<Point> clamp(Point point, const std::vector<Rect>& displays, const Rect& locked, Side side,
                                      double margin);
};

}  // namespace zavorovu
