#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/settings/ShellSizing.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/model/DockConfig.h"

namespace veskadock {

// The map of the displays: tiles to scale, and the miniature Dock on each. Pure.
namespace DisplayMapRules {

inline constexpr double tileInset = 5;
inline constexpr std::size_t longestMiniature = 10;

// The tile of every display in a map of that size (view space: origin top left, y
// downward), inset 5 pt; a later display with the same id replaces an earlier one.
std::map<std::string, zavorovu::Rect> layout(const std::vector<DisplayInfo>& displays, Size available);

// One cell of a miniature Dock: an item's icon, one of the open applications shown as a
// sample, or a divider.
struct Cell {
    enum class Kind { item, runningSample, divider };
    Kind kind = Kind::divider;
    // The item whose icon it is (for `item`), or the index of the sample.
    std::size_t index = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether an item gives an icon of its own: one with a target, a link, the file manager,
// the Trash.
bool drawsIcon(const zavorovu::DockItem& item);

// The cells of a Dock's miniature: items in order, each group of open applications
// between dividers with up to `samples` icons, dividers collapsed and trimmed, and of ten
// cells or more the first seven and the last two.
std::vector<Cell> cells(const zavorovu::DockConfig* dock, std::size_t samples);

// The icon size of the miniature: the real size to scale, at least 12 % of the tile
// across the Dock, at most 13 pt and about 11.5 icons along it.
double iconSize(zavorovu::Edge edge, double dockIconSize, Size display, Size tile);

}  // namespace DisplayMapRules

}  // namespace veskadock
