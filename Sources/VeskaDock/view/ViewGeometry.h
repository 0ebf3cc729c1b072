#pragma once

#include <algorithm>

// Geometry inside one view, in points, with y growing downward from the view's top-left
// corner as Qt paints. Screen-space values (zavorovu::Rect) never mix with these.
namespace veskadock {

// The side of a view that a Dock's content hugs. Leading and trailing are the left and
// right sides; the bar has no right-to-left layout.
enum class ViewEdge { top, leading, bottom, trailing };

struct ViewRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    constexpr double left() const { return x; }
    constexpr double top() const { return y; }
    constexpr double right() const { return x + w; }
    constexpr double bottom() const { return y + h; }
    constexpr double shorterSide() const { return std::min(w, h); }

    friend constexpr bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct ViewSize {
    double w = 0;
    double h = 0;

    friend constexpr bool operator==(const ViewSize&, const ViewSize&) = default;
};

}  // namespace veskadock
