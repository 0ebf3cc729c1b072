#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/WindowReservation.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::x11 {

// _NET_WM_STRUT_PARTIAL: left, right, top, bottom (distances from the root window's
// edges), then the start and end of each along its edge: left_start_y, left_end_y,
// right_start_y, right_end_y, top_start_x, top_end_x, bottom_start_x, bottom_end_x
// (inclusive). All in root pixels.
using StrutPartial = std::array<std::uint32_t, 12>;

// The root window's size, the root position of window-server space's origin, and the
// displays' frames (window-server space).
struct RootSpace {
    double width = 0;
    double height = 0;
    zavorovu::Point origin{};
    std::vector<zavorovu::Rect> displays{};
};

// The strut one window holds for its strips (window-server space): on each strip's edge,
// from the root's edge to the usable area's edge, along the display's visible frame.
// Several strips on one edge give the deepest. A strut counts from the root's edge, so
// one on an edge another display lies beyond would reserve that whole display too: such a
// strip gets none, and the reservation's engine alone keeps windows out of it.
StrutPartial strutFor(const std::vector<ReservedStrip>& strips, const RootSpace& root);

// A _NET_WM_STRUT_PARTIAL or (four values) _NET_WM_STRUT as read; nothing for other lengths.
std::optional<StrutPartial> strutFromValues(const std::vector<std::uint32_t>& values, const RootSpace& root);

// What is left of a display (root coordinates) once the struts that reach it are taken
// off, as a window manager computes a work area.
zavorovu::Rect available(const zavorovu::Rect& geometry, const std::vector<StrutPartial>& struts,
                         const RootSpace& root);

}  // namespace platform::x11
