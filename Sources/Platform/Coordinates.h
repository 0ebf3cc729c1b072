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

// Window-server space against the coordinates of the whole screen, which are the X root
// window's and Qt's global coordinates: the same axes, shifted so that the root's origin
// is the screen's top-left corner rather than the primary display's. The one conversion
// between the two; `rootOrigin` is the primary display's top-left corner in root
// coordinates.
class RootOffset {
public:
    constexpr RootOffset() = default;
    constexpr explicit RootOffset(zavorovu::Point rootOrigin) : origin_(rootOrigin) {}

    constexpr zavorovu::Point rootOrigin() const { return origin_; }

    constexpr zavorovu::Rect rootRect(const zavorovu::Rect& windowServerRect) const {
        return {windowServerRect.x + origin_.x, windowServerRect.y + origin_.y, windowServerRect.w, windowServerRect.h};
    }
    constexpr zavorovu::Rect windowServerRect(const zavorovu::Rect& rootRect) const {
        return {rootRect.x - origin_.x, rootRect.y - origin_.y, rootRect.w, rootRect.h};
    }
    constexpr zavorovu::Point rootPoint(zavorovu::Point windowServerPoint) const {
        return {windowServerPoint.x + origin_.x, windowServerPoint.y + origin_.y};
    }
    constexpr zavorovu::Point windowServerPoint(zavorovu::Point rootPoint) const {
        return {rootPoint.x - origin_.x, rootPoint.y - origin_.y};
    }

    friend constexpr bool operator==(const RootOffset&, const RootOffset&) = default;

private:
    zavorovu::Point origin_{};
};

// Screen space against Qt's global coordinates, where windows of Qt are placed and its
// pointer positions are given: the flip into window-server space, then the root offset.
class GlobalCoordinates {
public:
    constexpr GlobalCoordinates(CoordinateFlip flip, RootOffset offset) : flip_(flip), offset_(offset) {}

    constexpr const CoordinateFlip& flip() const { return flip_; }
    constexpr const RootOffset& offset() const { return offset_; }

    constexpr zavorovu::Rect globalRect(const zavorovu::Rect& screenRect) const {
        return offset_.rootRect(flip_.windowServerRect(screenRect));
    }
    constexpr zavorovu::Rect screenRect(const zavorovu::Rect& globalRect) const {
        return flip_.screenRect(offset_.windowServerRect(globalRect));
    }
    constexpr zavorovu::Point globalPoint(zavorovu::Point screenPoint) const {
        return offset_.rootPoint(flip_.windowServerPoint(screenPoint));
    }
    constexpr zavorovu::Point screenPoint(zavorovu::Point globalPoint) const {
        return flip_.screenPoint(offset_.windowServerPoint(globalPoint));
    }

    friend constexpr bool operator==(const GlobalCoordinates&, const GlobalCoordinates&) = default;

private:
    CoordinateFlip flip_;
    RootOffset offset_;
};

}  // namespace platform
