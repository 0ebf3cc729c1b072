/*
 * Converts between reserved strips at display edges and the strut values that X11 windows publish,
 * and works out what struts leave of a display. Strips and displays come in window-server space,
 * and adding root.origin takes them to root pixels, in which struts are written. strutFor makes a
 * strut and strutFromValues reads one; available takes struts in that same twelve-value layout.
 */
#include "Platform/linux/Struts.h"

#include <algorithm>
#include <cmath>

namespace platform::x11 {

namespace {

// Negative depths and positions become 0, since a cast to unsigned would not keep them; the rest
// rounds to the nearest pixel.
std::uint32_t pixels(double value) { return value <= 0 ? 0 : static_cast<std::uint32_t>(std::lround(value)); }

// The inclusive range [start, end] overlaps [low, high).
bool overlaps(double start, double end, double low, double high) { return start < high && end >= low; }

// Another display lies between the strip's display and the root's edge, along the strip.
bool innerEdge(const ReservedStrip& strip, const RootSpace& root) {
    const zavorovu::Rect& b = strip.bounds;
    // The root's edges in window-server space: with the origin at root x 1920, the root's left
    // edge lies at -1920.
    const double left = -root.origin.x, top = -root.origin.y;
    const double right = root.width - root.origin.x, bottom = root.height - root.origin.y;
    // The area between the strip's outer side and the root's edge. On a root 3840 wide with its
    // origin at 0, a right strip ending at 1920 has 1920 to 3840 beyond it, and a display there
    // makes the edge an inner one.
    zavorovu::Rect beyond{};
    switch (strip.edge) {
        case zavorovu::Edge::left: beyond = {left, b.minY(), b.minX() - left, b.h}; break;
        case zavorovu::Edge::right: beyond = {b.maxX(), b.minY(), right - b.maxX(), b.h}; break;
        case zavorovu::Edge::top: beyond = {b.minX(), top, b.w, b.minY() - top}; break;
        case zavorovu::Edge::bottom: beyond = {b.minX(), b.maxY(), b.w, bottom - b.maxY()}; break;
        case zavorovu::Edge::floating: return false;
    }
    if (beyond.w <= 0 || beyond.h <= 0) return false;
    for (const zavorovu::Rect& display : root.displays) {
        // The strip's own display.
        if (display.minX() <= b.midX() && b.midX() <= display.maxX() && display.minY() <= b.midY() &&
            b.midY() <= display.maxY())
            continue;
        const double w = std::min(display.maxX(), beyond.maxX()) - std::max(display.minX(), beyond.minX());
        const double h = std::min(display.maxY(), beyond.maxY()) - std::max(display.minY(), beyond.minY());
        // Both overlaps must be positive, so a display that only touches the area along a side
        // does not count.
        if (w > 0 && h > 0) return true;
    }
    return false;
}

}  // namespace

StrutPartial strutFor(const std::vector<ReservedStrip>& strips, const RootSpace& root) {
    StrutPartial strut{};
    const double ox = root.origin.x, oy = root.origin.y;
    const auto widen = [&](std::size_t side, double depth, std::size_t start, double from, double to) {
        const std::uint32_t value = pixels(depth);
        // A shallower strip changes nothing; one of equal depth replaces the span, so the later
        // strip's start and end stand.
        if (value == 0 || value < strut[side]) return;
        strut[side] = value;
        strut[start] = pixels(from);
        // The end is inclusive: a span from 0 to 1080 is written as 0 and 1079. The max keeps a
        // span under one pixel from ending before it starts.
        strut[start + 1] = pixels(std::max(from, to - 1));
    };
    for (const ReservedStrip& strip : strips) {
        if (innerEdge(strip, root)) continue;
        const zavorovu::Rect& b = strip.bounds;
        // The depth comes from the usable area, the span along the edge from the strip's bounds.
        const zavorovu::Rect& u = strip.usable;
        switch (strip.edge) {
            case zavorovu::Edge::left: widen(0, u.minX() + ox, 4, b.minY() + oy, b.maxY() + oy); break;
            // Measured back from the root's far edge: a root 3840 wide with the usable area ending
            // at 3800 gives 40.
            case zavorovu::Edge::right: widen(1, root.width - (u.maxX() + ox), 6, b.minY() + oy, b.maxY() + oy); break;
            case zavorovu::Edge::top: widen(2, u.minY() + oy, 8, b.minX() + ox, b.maxX() + ox); break;
            case zavorovu::Edge::bottom:
                widen(3, root.height - (u.maxY() + oy), 10, b.minX() + ox, b.maxX() + ox);
                break;
            case zavorovu::Edge::floating: break;
        }
    }
    return strut;
}

std::optional<StrutPartial> strutFromValues(const std::vector<std::uint32_t>& values, const RootSpace& root) {
    // Values after the twelfth are ignored.
    if (values.size() >= 12) {
        StrutPartial strut{};
        std::copy_n(values.begin(), 12, strut.begin());
        return strut;
    }
    if (values.size() != 4) return std::nullopt;
    // The old form reserves along the whole edge.
    const std::uint32_t lastY = pixels(root.height - 1), lastX = pixels(root.width - 1);
    return StrutPartial{values[0], values[1], values[2], values[3], 0, lastY, 0, lastY, 0, lastX, 0, lastX};
}

zavorovu::Rect available(const zavorovu::Rect& geometry, const std::vector<StrutPartial>& struts,
                         const RootSpace& root) {
    double minX = geometry.minX(), minY = geometry.minY(), maxX = geometry.maxX(), maxY = geometry.maxY();
    for (const StrutPartial& s : struts) {
        // A strut counts only if it reaches into this display: 40 from the left does not touch one
        // that starts at 1920. The tests use the display's own edges, not the narrowed ones, so
        // the order of the struts does not matter.
        if (s[0] > 0 && s[0] > geometry.minX() && overlaps(s[4], s[5], geometry.minY(), geometry.maxY()))
            minX = std::max(minX, double(s[0]));
        if (s[1] > 0 && root.width - s[1] < geometry.maxX() && overlaps(s[6], s[7], geometry.minY(), geometry.maxY()))
            maxX = std::min(maxX, root.width - s[1]);
        if (s[2] > 0 && s[2] > geometry.minY() && overlaps(s[8], s[9], geometry.minX(), geometry.maxX()))
            minY = std::max(minY, double(s[2]));
        if (s[3] > 0 && root.height - s[3] < geometry.maxY() &&
            overlaps(s[10], s[11], geometry.minX(), geometry.maxX()))
            maxY = std::min(maxY, root.height - s[3]);
    }
    // Struts that meet or cross leave a size of 0, never a negative one.
    return {minX, minY, std::max(maxX - minX, 0.0), std::max(maxY - minY, 0.0)};
}

}  // namespace platform::x11
