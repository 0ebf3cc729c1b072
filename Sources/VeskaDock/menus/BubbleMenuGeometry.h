#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/menus/DockMenu.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The side of a bubble panel that carries the tail pointing at the icon.
enum class BubbleTail { left, right, bottom, top, none };

// Sizes and places bubble panels. Panel frames are in screen space; rows are in the
// list's own coordinates (y downward from its top).
namespace bubbleGeometry {

inline constexpr double firstRowY = 5;
inline constexpr double itemHeight = 24;
// Each further line of a wrapped row.
inline constexpr double wrappedLineHeight = 16;
inline constexpr int maximumLines = 3;
inline constexpr double separatorHeight = 11;
inline constexpr double rowInset = 5;
inline constexpr double minimumWidth = 180;
inline constexpr double maximumWidth = 380;
inline constexpr double tailLength = 8;
inline constexpr double margin = 6;
// An unconstrained tail lies this far from the panel's left (or top) edge.
inline constexpr double tailInset = 32;
// The tail's base is 18 pt wide and keeps clear of the 12 pt corners.
inline constexpr double cornerRadius = 12;
inline constexpr double tailHalfBase = 9;
// How far the tip lies from the icon.
inline constexpr double tipGap = 4;
// A submenu overlaps its parent.
inline constexpr double submenuOverlap = 3;

using Measure = std::function<double(const std::string& title)>;

ViewRect rowRect(const std::vector<BubbleMenuRow>& rows, std::size_t index, double listWidth);
// The item row (enabled or not) under a point of the list; none over separators.
std::optional<std::size_t> rowAt(const std::vector<BubbleMenuRow>& rows, double listWidth, double x, double y);
// The panel without its tail.
ViewSize bodySize(const std::vector<BubbleMenuRow>& rows, const Measure& measure);
// The room a row's title has in a list that wide.
double titleWidth(const BubbleMenuRow& row, double listWidth);
// Sets each row's lines: a row that cannot be chosen (a notice such as an unreadable
// profile list) whose title is wider than the widest panel holds wraps onto more lines,
// at most `maximumLines`, rather than losing its middle; every other row takes one.
void wrap(std::vector<BubbleMenuRow>& rows, const Measure& measure);

struct Anchor {
    BubbleTail tail = BubbleTail::bottom;
    zavorovu::Point tip;
};
// Where the tail points for an icon (screen space) on a Dock at that edge: away from the
// Dock, past the plate when one is given.
Anchor anchor(const zavorovu::Rect& icon, const std::optional<zavorovu::Rect>& plate, zavorovu::Edge edge);

struct Placement {
    zavorovu::Rect frame;
    // Along the tail's side, from the panel's left edge (top and bottom tails) or bottom
    // edge (side tails).
    double tailOffset = 0;
};
// The level-0 panel at its tip, kept 6 pt inside the usable area.
Placement withTail(ViewSize body, BubbleTail tail, zavorovu::Point tip, const zavorovu::Rect& area);
// A submenu beside its parent's row, on the right unless it does not fit there.
zavorovu::Rect beside(ViewSize body, const zavorovu::Rect& rowFrame, const zavorovu::Rect& parent,
                      const zavorovu::Rect& area);
// The list's frame inside a panel of that size, in the panel's view coordinates.
ViewRect listFrame(ViewSize panel, BubbleTail tail);
// The tail's centre along its side, kept clear of the corners; `length` is the body's
// length along that side.
double tailCentre(double tailOffset, double length);

}  // namespace bubbleGeometry

}  // namespace veskadock
