#pragma once

#include <functional>
#include <optional>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/DockMagnification.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Where the pointer counts as over a Dock and how far along its strip it is. Every
// rectangle and point is in screen space (y grows upward).
struct DockPointerContext {
    // The strip as presented; none: nothing anchors the pointer (no offset anywhere).
    std::optional<zavorovu::Rect> strip;
    // The plate as presented; none: a band of `bounds` as deep as the cross size, on the
    // side that faces the Dock's edge.
    std::optional<zavorovu::Rect> plate;
    // The tracking view (the panel's content).
    zavorovu::Rect bounds;
    // The coordinator's test whether icon hover may count at a point; none: always.
    std::function<bool(zavorovu::Point)> permitsPoint;

    // The offset along the strip for a point: on the plate, on an item of the pose or in
    // a gap between two, or in the gutter between the plate and `edgeScreen`'s edge.
    // Offsets grow rightward and downward and carry the pose's own offset.
    std::optional<double> position(zavorovu::Point point, bool vertical, zavorovu::Edge edge, double crossSize,
                                   const zavorovu::MagnifiedStrip& pose, double iconSize,
                                   const std::optional<zavorovu::Rect>& edgeScreen) const;

    // The rectangle test of the tracking: minimum edges inside, maximum edges outside,
    // empty rectangles hold nothing.
    static bool contains(const zavorovu::Rect& rect, zavorovu::Point point);
};

}  // namespace veskadock
