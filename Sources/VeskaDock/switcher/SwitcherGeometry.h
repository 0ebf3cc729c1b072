#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherValues.h"

// The grids of the switcher's body: the map of displays with their folded cards, the
// strip of cards, and the spatial choice of the next card for an arrow key.
namespace veskadock {

// One display in the map.
struct SwitcherMapTile {
    std::string display{};
    // In map coordinates, origin at the map's top left.
    zavorovu::Rect frame{};
    // 1 to 6.
    int columns = 1;
    // Whole points, never negative.
    double cardWidth = 0;
    // The display's windows that get a card.
    int shown = 0;
    // The windows folded into the more-windows cell; 0 for none.
    int more = 0;

    friend bool operator==(const SwitcherMapTile&, const SwitcherMapTile&) = default;
};

struct SwitcherMapGeometry {
    // One per display, in the displays' order.
    std::vector<SwitcherMapTile> tiles{};
    // The scaled display arrangement.
    double width = 0;
    double height = 0;

    static constexpr double maximumScale = 0.3;
    static constexpr double tileInset = 5;

    static SwitcherMapGeometry layout(const std::vector<SwitcherDisplay>& displays, double maxWidth, double maxHeight);

    friend bool operator==(const SwitcherMapGeometry&, const SwitcherMapGeometry&) = default;
};

struct SwitcherStripGeometry {
    double cardWidth = 0;
    // The card's thumbnail, 400/640 of its width.
    double thumbHeight = 0;
    int columns = 1;
    int rows = 1;

    static constexpr double gap = 16;
    static constexpr double maximumCardWidth = 232;
    static constexpr double narrowestPitchCard = 184;
    // Below a card's thumbnail: its label band and the gap to the next row.
    static constexpr double rowExtra = 11 + 50 + 18;

    static SwitcherStripGeometry layout(int count, double maxInnerWidth);
    // The rows the screen shows without scrolling, 1 to 3.
    static int visibleRows(double rowHeight, double screenHeight);

    friend bool operator==(const SwitcherStripGeometry&, const SwitcherStripGeometry&) = default;
};

// Centres of cards by item index.
using SwitcherCenters = std::map<int, zavorovu::Point>;
// Picks the index an arrow goes to, or nothing.
using SwitcherSpatialChoice = std::function<std::optional<int>(SwitcherArrow)>;

namespace SwitcherSpatial {
// The card an arrow reaches from `from`: the nearest along the arrow beyond 4 pt, with
// the offset across weighing 2.2 times; the lower index on a tie.
std::optional<int> target(int from, const SwitcherCenters& centers, SwitcherArrow direction);
}  // namespace SwitcherSpatial

}  // namespace veskadock
