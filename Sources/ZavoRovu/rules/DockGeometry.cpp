/*
 * Computes where a Dock sits on a screen, with y growing upward, and turns a dragged or resized
 * frame back into a Placement. paddedBounds gives the area in which frame places the Dock; snapped
 * and alignedAfterResize derive the alignment from the same bounds, so that frame, called with
 * their result, puts the Dock near where it was. Apart from these, resolvedDisplays picks the
 * displays for a Dock and reorder moves one item within a list. No state is kept between calls.
 */
#include "ZavoRovu/rules/DockGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zavorovu::DockGeometry {

namespace {

constexpr double kFreeRoom = 120;
constexpr double kTieTolerance = 0.001;
constexpr double kPreferredReach = 1.5;
constexpr double kPreferredSlack = 12;

// Negative, NaN and infinite values count as 0.
double nonNegativeFinite(double value) { return std::isfinite(value) && value > 0 ? value : 0; }
double nonNegative(double value) { return value > 0 ? value : 0; }

// Limited to 0…1; NaN counts as 0.
double unit(double value) { return value > 0 ? std::min(value, 1.0) : 0; }

// min(max(value, low), high), the lower bound first; NaN falls to the lower bound.
double keepWithin(double value, double low, double high) { return std::min(std::max(low, value), high); }

struct SideDistance {
    Edge edge;
    double distance;
};
using Sides = std::array<SideDistance, 4>;  // left, right, bottom, top

Sides pointerDistances(const Point& p, const Rect& s) {
    // A pointer beyond a side has distance 0 to it, so overshooting the screen still counts as
    // being at that side.
    return {{{Edge::left, nonNegative(p.x - s.x)},
             {Edge::right, nonNegative(s.maxX() - p.x)},
             {Edge::bottom, nonNegative(p.y - s.y)},
             {Edge::top, nonNegative(s.maxY() - p.y)}}};
}

Sides frameDistances(const Rect& f, const Rect& s) {
    return {{{Edge::left, nonNegative(f.x - s.x)},
             {Edge::right, nonNegative(s.maxX() - f.maxX())},
             {Edge::bottom, nonNegative(f.y - s.y)},
             {Edge::top, nonNegative(s.maxY() - f.maxY())}}};
}

// Unlike the distances above, this one keeps growing outside the screen, which lets it separate
// two sides that both count as 0.
double pointerToSide(Edge edge, const Point& p, const Rect& s) {
    switch (edge) {
        case Edge::left: return std::abs(p.x - s.x);
        case Edge::right: return std::abs(s.maxX() - p.x);
        case Edge::bottom: return std::abs(p.y - s.y);
        case Edge::top: return std::abs(s.maxY() - p.y);
        case Edge::floating: break;
    }
    return 0;
}

std::optional<SideDistance> nearest(const Sides& sides, double limit, const std::optional<Point>& pointer,
                                    const Rect& screen) {
    std::optional<SideDistance> best;
    for (const SideDistance& side : sides) {
        // Negated so that a NaN distance or limit drops the side.
        if (!(side.distance <= limit)) continue;
        if (!best) {
            best = side;
            continue;
        }
        // In a near tie the side closer to the pointer wins. Without a pointer the smaller
        // distance decides, and on equal distances the earlier side in the list stays.
        const bool nearTie = std::abs(side.distance - best->distance) < kTieTolerance;
        const bool better = nearTie && pointer ? pointerToSide(side.edge, *pointer, screen) <
                                                     pointerToSide(best->edge, *pointer, screen)
                                               : side.distance < best->distance;
        if (better) best = side;
    }
    return best;
}

}  // namespace

Rect paddedBounds(const Placement& placement, const Rect& screen) {
    // Paddings belong to docked edges; a floating Dock may use the whole screen.
    if (placement.edge == Edge::floating) return screen;
    double left = nonNegativeFinite(placement.leftPadding);
    double right = nonNegativeFinite(placement.rightPadding);
    double top = nonNegativeFinite(placement.topPadding);
    double bottom = nonNegativeFinite(placement.bottomPadding);

    const double roomX = nonNegative(screen.w - kFreeRoom);
    if (left + right > roomX) {
        // Both paddings shrink by one factor and so keep their proportion. On a width of 1000 the
        // room is 880, so 600 and 500 become 480 and 400 and leave 120 free.
        const double factor = roomX / std::max(left + right, 1.0);
        left *= factor;
        right *= factor;
    }
    const double roomY = nonNegative(screen.h - kFreeRoom);
    if (top + bottom > roomY) {
        const double factor = roomY / std::max(top + bottom, 1.0);
        top *= factor;
        bottom *= factor;
    }
    return {screen.x + left, screen.y + bottom, screen.w - left - right, screen.h - bottom - top};
}

Rect frame(const Placement& placement, const Rect& screen, double width, double height) {
    const Rect b = paddedBounds(placement, screen);
    const double t = unit(placement.alignment);
    // A NaN width becomes 1, and a Dock wider than the bounds is cut to them, so the free length
    // below is not negative.
    const double w = std::min(std::max(1.0, width), b.w);
    const double h = std::min(std::max(1.0, height), b.h);
    const double g = nonNegative(placement.gap);
    const double offset = placement.offset;

    double x = 0;
    double y = 0;
    switch (placement.edge) {
        case Edge::bottom:
            y = b.y + g;
            // The alignment shares out the free length: bounds of 1000 and a width of 400 at
            // alignment 0.5 give 300 from the left, before the offset.
            x = offset + b.x + (b.w - w) * t;
            break;
        case Edge::top:
            y = b.maxY() - h - g;
            x = offset + b.x + (b.w - w) * t;
            break;
        case Edge::left:
            x = b.x + g;
            y = offset + b.y + (b.h - h) * t;
            break;
        case Edge::right:
            x = b.maxX() - w - g;
            y = offset + b.y + (b.h - h) * t;
            break;
        case Edge::floating:
            x = b.x + (b.w - w) * unit(placement.x);
            y = b.y + (b.h - h) * unit(placement.y);
            break;
    }
    // Gap and offset can push the Dock out of the bounds, so the position is limited after they
    // are added.
    x = keepWithin(x, b.x, b.maxX() - w);
    y = keepWithin(y, b.y, b.maxY() - h);
    return {x, y, w, h};
}

Placement snapped(const Placement& placement, const Rect& frame, const Rect& screen,
                  const std::optional<Point>& pointer, const std::optional<Edge>& preferredEdge, double threshold) {
    std::optional<SideDistance> byPointer;
    Sides fromPointer{};
    if (pointer) {
        fromPointer = pointerDistances(*pointer, screen);
        byPointer = nearest(fromPointer, threshold, pointer, screen);
    }

    std::optional<Edge> chosen;
    std::optional<double> preferredDistance;
    if (preferredEdge && pointer) {
        // The distance to the preferred edge is looked up apart from byPointer, because that edge
        // may lie beyond the threshold or not be the nearest. A preferred edge of floating is not
        // in the list and has no effect.
        for (const SideDistance& side : fromPointer) {
            if (side.edge == *preferredEdge) preferredDistance = side.distance;
        }
    }
    // The preferred edge holds on further out than the others: a threshold of 40 keeps it up to
    // 60.
    if (preferredDistance && *preferredDistance <= kPreferredReach * threshold) {
        // Another edge has to be nearer by more than 12 to take over, which stops the choice from
        // flickering in a corner. With the preferred edge at 30, one at 20 does not win, but one
        // at 10 does.
        const bool keepPreferred = !byPointer || byPointer->edge == *preferredEdge ||
                                   *preferredDistance <= byPointer->distance + kPreferredSlack;
        chosen = keepPreferred ? *preferredEdge : byPointer->edge;
    } else if (byPointer) {
        chosen = byPointer->edge;
    } else if (auto byFrame = nearest(frameDistances(frame, screen), threshold, pointer, screen)) {
        chosen = byFrame->edge;
    } else {
        return placement;
    }

    Placement result = placement;
    result.edge = *chosen;
    result.gap = 0;
    result.offset = 0;
    // The bounds must be taken after the edge is set, since a floating placement would ignore the
    // paddings.
    const Rect b = paddedBounds(result, screen);
    const bool column = *chosen == Edge::left || *chosen == Edge::right;
    // This undoes the formula in frame: a start of 300 in bounds of 1000 with a width of 400 gives
    // 300 / 600 = 0.5. The divisor of at least 1 covers a Dock that fills its bounds.
    result.alignment = column ? unit((frame.y - b.y) / std::max(b.h - frame.h, 1.0))
                              : unit((frame.x - b.x) / std::max(b.w - frame.w, 1.0));
    return result;
}

Placement alignedAfterResize(const Placement& placement, const Rect& from, double width, double height,
                             const Rect& screen) {
    const Rect b = paddedBounds(placement, screen);
    const bool column = placement.edge == Edge::left || placement.edge == Edge::right;
    const double length = column ? std::min(b.h, height) : std::min(b.w, width);
    const double start = column ? b.y : b.x;
    const double room = (column ? b.h : b.w) - length;
    const double centre = column ? from.midY() : from.midX();
    Placement result = placement;
    // Solves for the alignment that keeps the old centre. In bounds from 0 to 1000 a Dock at 150
    // with width 400 has centre 350; at width 600 it should start at 50, which gives 50 / 400 =
    // 0.125. Near an end the result is limited to 0 or 1 and the centre moves.
    result.alignment = unit((centre - length / 2 - start - placement.offset) / std::max(room, 1.0));
    return result;
}

std::vector<std::string> resolvedDisplays(const DockConfig& dock, const std::vector<std::string>& available,
                                          const std::optional<std::string>& primary) {
    const auto& listed = dock.displayIDs;
    // The star wins over any ids listed beside it.
    if (std::find(listed.begin(), listed.end(), "*") != listed.end()) return available;
    auto primaryOnly = [&] { return primary ? std::vector<std::string>{*primary} : std::vector<std::string>{}; };
    if (listed.empty()) return primaryOnly();

    std::vector<std::string> connected;
    for (const std::string& id : listed) {
        // The result follows the order of the Dock's own list, not that of the available displays.
        if (std::find(available.begin(), available.end(), id) != available.end()) connected.push_back(id);
    }
    if (!connected.empty()) return connected;
    if (dock.missingDisplay == "primary") return primaryOnly();
    return {};
}

std::vector<DockItem> reorder(std::vector<DockItem> items, const Uuid& moving, const std::optional<Uuid>& before) {
    if (before && *before == moving) return items;
    auto found = std::find_if(items.begin(), items.end(), [&](const DockItem& item) { return item.id == moving; });
    if (found == items.end()) return items;
    // The item is taken out before the target is looked up, because erasing invalidates iterators
    // from there on.
    DockItem item = std::move(*found);
    items.erase(found);
    auto target = items.end();
    if (before) {
        // An id that is not in the list yields the end, so the item is then appended.
        target = std::find_if(items.begin(), items.end(), [&](const DockItem& i) { return i.id == *before; });
    }
    items.insert(target, std::move(item));
    return items;
}

}  // namespace zavorovu::DockGeometry
