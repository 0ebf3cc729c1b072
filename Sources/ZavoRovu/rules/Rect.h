#pragma once

namespace zavorovu {

// The model's point, in screen space: origin at the bottom-left corner of the main
// display, y growing upward, in points.
struct Point {
    double x = 0;
    double y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// The model's rectangle, in screen space: (x, y) is the bottom-left corner.
struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + w; }
    constexpr double maxY() const { return y + h; }
    constexpr double midX() const { return x + w / 2; }
    constexpr double midY() const { return y + h / 2; }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace zavorovu
