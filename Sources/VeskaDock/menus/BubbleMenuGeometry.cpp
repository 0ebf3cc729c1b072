/*
 * Computes the sizes and positions of bubble panels from plain numbers, with no state kept between
 * calls. Wrapping comes first, because the line counts it stores in the rows decide the heights
 * that sizing and hit testing add up. The body size then goes with a tail tip to `withTail`, or
 * with a parent row to `beside`. Screen y grows upward and list y grows downward, so a panel's top
 * is its `maxY` while a list's top is 0.
 */
#include "VeskaDock/menus/BubbleMenuGeometry.h"

#include <algorithm>
#include <cmath>

namespace veskadock::bubbleGeometry {

using zavorovu::Point;
using zavorovu::Rect;

namespace {

double height(const BubbleMenuRow& row) {
    return row.kind == BubbleMenuRow::Kind::separator ? separatorHeight
                                                      : itemHeight + (std::max(row.lines, 1) - 1) * wrappedLineHeight;
}

// Raised to the lower bound, then lowered to the upper one: the upper bound wins.
double clampUpperWins(double value, double lower, double upper) { return std::min(std::max(value, lower), upper); }

}  // namespace

// For an item, a separator and an item, index 2 starts at 5 + 24 + 11 = 40. An index past the end
// gives an empty rectangle.
ViewRect rowRect(const std::vector<BubbleMenuRow>& rows, std::size_t index, double listWidth) {
    if (index >= rows.size()) return {};
    double y = firstRowY;
    for (std::size_t i = 0; i < index; ++i) y += height(rows[i]);
    return {rowInset, y, listWidth - 2 * rowInset, height(rows[index])};
}

std::optional<std::size_t> rowAt(const std::vector<BubbleMenuRow>& rows, double listWidth, double x, double y) {
    double top = firstRowY;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double h = height(rows[i]);
        if (rows[i].kind == BubbleMenuRow::Kind::item && x >= rowInset && x < listWidth - rowInset && y >= top &&
            y < top + h)
            return i;
        top += h;
    }
    return std::nullopt;
}

ViewSize bodySize(const std::vector<BubbleMenuRow>& rows, const Measure& measure) {
    double width = minimumWidth, h = 2 * rowInset;
    for (const BubbleMenuRow& row : rows) {
        h += height(row);
        // A wrapped row is as wide as the widest panel already.
        if (row.kind != BubbleMenuRow::Kind::item || row.lines > 1) continue;
        // A plain title of 200 asks for 250, of which `titleWidth` leaves 205, so it fits. Without
        // a measure the minimum width stands.
        const double title = measure ? std::ceil(measure(row.title)) : 0;
        width = std::max(width, title + 26 + (row.hasSubmenu ? 34 : 14) + 10);
    }
    if (std::any_of(rows.begin(), rows.end(), [](const BubbleMenuRow& row) { return row.lines > 1; }))
        width = maximumWidth;
    return {std::min(width, maximumWidth), h};
}

double titleWidth(const BubbleMenuRow& row, double listWidth) {
    // As the panel paints it: the row inset at both sides, the mark's column, the chevron's.
    return listWidth - 2 * rowInset - 21 - (row.hasSubmenu ? 30 : 14);
}

void wrap(std::vector<BubbleMenuRow>& rows, const Measure& measure) {
    for (BubbleMenuRow& row : rows) {
        row.lines = 1;
        if (row.kind != BubbleMenuRow::Kind::item || row.enabled || row.hasSubmenu || !measure) continue;
        // The room is 380 - 10 - 21 - 14 = 335. A title of 400 gives 400 / 251.25, rounded up to
        // two lines; 800 would give four and is cut to three.
        const double room = titleWidth(row, maximumWidth);
        const double title = std::ceil(measure(row.title));
        if (title <= room) continue;
        // Words break short of the edge: a line holds some three quarters of the room.
        row.lines = std::min(maximumLines, static_cast<int>(std::ceil(title / (0.75 * room))));
    }
}

Anchor anchor(const Rect& icon, const std::optional<Rect>& plate, zavorovu::Edge edge) {
    Rect reference = icon;
    // The tip clears the plate as well as the icon, yet stays centred on the icon along the Dock.
    if (plate) {
        const double x = std::min(icon.minX(), plate->minX()), y = std::min(icon.minY(), plate->minY());
        reference = {x, y, std::max(icon.maxX(), plate->maxX()) - x, std::max(icon.maxY(), plate->maxY()) - y};
    }
    switch (edge) {
        case zavorovu::Edge::top: return {BubbleTail::top, {icon.midX(), reference.minY() - tipGap}};
        case zavorovu::Edge::right: return {BubbleTail::right, {reference.minX() - tipGap, icon.midY()}};
        case zavorovu::Edge::left: return {BubbleTail::left, {reference.maxX() + tipGap, icon.midY()}};
        case zavorovu::Edge::bottom:
        case zavorovu::Edge::floating: break;
    }
    return {BubbleTail::bottom, {icon.midX(), reference.maxY() + tipGap}};
}

Placement withTail(ViewSize body, BubbleTail tail, Point tip, const Rect& area) {
    const double w = body.w, h = body.h;
    Placement placed;
    if (tail == BubbleTail::left || tail == BubbleTail::right) {
        // The panel's top lies 32 above the tip unless the area is in the way. If the panel is
        // taller than the area, its top stays inside and its bottom runs over.
        const double y = clampUpperWins(tip.y + tailInset - h, area.minY() + margin, area.maxY() - margin - h);
        const double x = tail == BubbleTail::left ? tip.x : tip.x - (w + tailLength);
        placed.frame = {x, y, w + tailLength, h};
        placed.tailOffset = tip.y - y;
        return placed;
    }
    if (tail == BubbleTail::none) return {{tip.x, tip.y - h, w, h}, 0};
    // With a tip at x = 990, a width of 180 and an area ending at 1000, x is held at 814 and the
    // offset becomes 176.
    const double x = clampUpperWins(tip.x - tailInset, area.minX() + margin, area.maxX() - margin - w);
    const double y = tail == BubbleTail::bottom ? tip.y : tip.y - (h + tailLength);
    placed.frame = {x, y, w, h + tailLength};
    placed.tailOffset = tip.x - x;
    return placed;
}

Rect beside(ViewSize body, const Rect& rowFrame, const Rect& parent, const Rect& area) {
    const double w = body.w, h = body.h;
    double x = parent.maxX() - submenuOverlap;
    if (area.maxX() < x + w) x = parent.minX() + submenuOverlap - w;
    // The list starts 5 below its panel's top, so lifting the panel by that much lines its first
    // row up with the parent's row.
    const double y = clampUpperWins(rowFrame.maxY() + firstRowY - h, area.minY() + margin, area.maxY() - margin - h);
    return {x, y, w, h};
}

ViewRect listFrame(ViewSize panel, BubbleTail tail) {
    ViewRect list{0, 0, panel.w, panel.h};
    switch (tail) {
        case BubbleTail::left: list.x = tailLength; [[fallthrough]];
        case BubbleTail::right: list.w -= tailLength; break;
        case BubbleTail::top: list.y = tailLength; [[fallthrough]];
        case BubbleTail::bottom: list.h -= tailLength; break;
        case BubbleTail::none: break;
    }
    return list;
}

double tailCentre(double tailOffset, double length) {
    // The clear distance is 12 + 9 = 21, so an offset of 176 on a side of 180 is drawn at 159.
    const double clear = cornerRadius + tailHalfBase;
    return std::min(std::max(tailOffset, clear), length - clear);
}

}  // namespace veskadock::bubbleGeometry
