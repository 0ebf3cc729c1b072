#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/view/ViewGeometry.h"

namespace veskadock {

// The stack browser's sizes and the places of its entries, from the item's options and
// the listing; y grows downward from the top of the file area.
namespace StackBrowserGeometry {

inline constexpr double padding = 18;
inline constexpr double spacing = 12;

// Option "columns" as a whole number ("+5" and "-2" read as numbers), 4 when absent or
// unreadable, within 3...8.
int columns(const std::optional<std::string>& option);
// Option "iconSize" as a real number, 40 when absent or unreadable, within 24...96; a
// value that is no number ("nan") gives 24, and infinities the bounds.
double iconSize(const std::optional<std::string>& option);

struct Size {
    double width = 0;
    double fileAreaHeight = 0;

    friend bool operator==(const Size&, const Size&) = default;
};
// The popover's width and its file area's height for a layout word ("fan", "grid",
// "list").
Size size(const std::string& layout, int columns, double iconSize, std::size_t entries);

// The grid: `columns` cells across the width inside the padding, each iconSize + 30 wide
// and iconSize + 46 high.
ViewRect gridFrame(std::size_t index, int columns, double iconSize, double width);
double gridContentHeight(std::size_t count, int columns, double iconSize);

// The list: one row per entry, 42 points high, 30 with option "compact".
double listRowHeight(bool compact);
ViewRect listFrame(std::size_t index, double width, bool compact);

// The fan: rows 44 points apart, 52 high, whose left edges swing out along a quarter
// sine over eight items and start over.
namespace fan {
inline constexpr double pitch = 44;
inline constexpr double itemHeight = 52;
inline constexpr double top = 8;
inline constexpr double left = 8;
inline constexpr double swing = 54;
inline constexpr double sideMargin = 80;
inline constexpr double minimumWidth = 100;
inline constexpr double bottom = 24;

ViewRect frame(std::size_t index, double width);
double contentHeight(std::size_t count);
// The items whose frames meet `rect`, in index order. Rectangles with coordinates that
// are no finite numbers, or lie far outside any row, give the rows they can reach only.
std::vector<std::size_t> itemsIn(const ViewRect& rect, std::size_t count, double width);
}  // namespace fan

// The index a key moves the selection to: `step` rows (negative: up) from `current`,
// clamped to the listing; with nothing selected, the first (moving down) or the last.
std::optional<std::size_t> moved(std::optional<std::size_t> current, long step, std::size_t count);
// The step of Page Up and Page Down: as many whole rows as `visible` points show, at
// least one, times the entries across a row; a height that is no number counts one row.
long pageStep(int across, double rowHeight, double visible);

}  // namespace StackBrowserGeometry

}  // namespace veskadock
