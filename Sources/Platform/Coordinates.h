#pragma once

#include "ZavoRovu/rules/Rect.h"

namespace platform {

// The one conversion between the two coordinate spaces, both in points:
// - screen space: origin at the bottom-left corner of the primary display, y upward;
//   the model, Dock frames and display frames use it;
// - window-server space: origin at the top-left corner of the primary display, y
//   downward; window lists, Accessibility frames and window-server pointer events use it.
// A point's y becomes flipLine − y; a rectangle keeps x, width and height and its
// minimum y becomes flipLine − its maximum y. The same formula converts back, so the
// two directions are named only to say which space a value is in. No other code flips y.
class CoordinateFlip {
public:
    // `flipLine`: the maximum y of the primary display's frame in screen space.
    constexpr explicit CoordinateFlip(double flipLine) : flipLine_(flipLine) {}

    static constexpr CoordinateFlip forPrimaryFrame(const zavorovu::Rect& primaryFrameInScreenSpace) {
        return CoordinateFlip(primaryFrameInScreenSpace.maxY());
    }

    constexpr double flipLine() const { return flipLine_; }

    constexpr zavorovu::Rect windowServerRect(const zavorovu::Rect& screenRect) const { return flipped(screenRect); }
    constexpr zavorovu::Rect screenRect(const zavorovu::Rect& windowServerRect) const {
        return flipped(windowServerRect);
    }

    constexpr zavorovu::Point windowServerPoint(const zavorovu::Point& screenPoint) const {
        return flipped(screenPoint);
    }
    constexpr zavorovu::Point screenPoint(const zavorovu::Point& windowServerPoint) const {
        return flipped(windowServerPoint);
    }

    friend constexpr bool operator==(const CoordinateFlip&, const CoordinateFlip&) = default;

private:
    constexpr zavorovu::Rect flipped(const zavorovu::Rect& rect) const {
        return {rect.x, flipLine_ - rect.maxY(), rect.w, rect.h};
    }
    constexpr zavorovu::Point flipped(const zavorovu::Point& point) const { return {point.x, flipLine_ - point.y}; }

    double flipLine_;
};

}  // namespace platform
