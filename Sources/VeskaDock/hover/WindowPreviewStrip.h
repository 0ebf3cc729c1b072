#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The row of window pictures in the preview panel: each tile a picture over its title,
// on a rounded plate. Sizes in points; tile frames are panel-local with the origin at the
// panel's top-left corner and y growing downward.
namespace WindowPreviewStrip {

inline constexpr double pictureHeight = 118;
inline constexpr double widestPicture = 236;
inline constexpr double narrowestPicture = 96;
inline constexpr double rowPadding = 8;
inline constexpr double tileSpacing = 8;
inline constexpr double titleSpacing = 6;
inline constexpr double tileTop = 7;
inline constexpr double tileSide = 7;
inline constexpr double tileBottom = 6;
inline constexpr double plateRadius = 18;
inline constexpr double pictureRadius = 7;
inline constexpr double highlightRadius = 11;

// The width of a tile's picture for an image of that size in points: the image's width
// at the picture height, at least 96 and at most 236, rounded to whole points.
double pictureWidth(double imageWidth, double imageHeight);

struct Tile {
    std::uint32_t id = 0;
    zavorovu::Rect frame;    // the whole clickable tile
    zavorovu::Rect picture;  // the picture's box inside it
    zavorovu::Rect title;    // the title's line

    friend bool operator==(const Tile&, const Tile&) = default;
};

struct Layout {
    std::vector<Tile> tiles;
    double width = 0;
    double height = 0;

    friend bool operator==(const Layout&, const Layout&) = default;
};

struct Picture {
    std::uint32_t id = 0;
    double width = 0;  // the image's size in points
    double height = 0;
};

// The row for these pictures, in order, with titles one line of `titleLine` points high.
Layout layout(const std::vector<Picture>& pictures, double titleLine);

// The tile under a screen-space point (y up), for a panel whose frame is `panel`; none
// between tiles and outside.
std::optional<std::uint32_t> hovered(const Layout& layout, zavorovu::Point point, const zavorovu::Rect& panel);

}  // namespace WindowPreviewStrip

}  // namespace veskadock
