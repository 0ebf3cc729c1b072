#include "VeskaDock/hover/WindowPreviewStrip.h"

#include <algorithm>
#include <cmath>

namespace veskadock::WindowPreviewStrip {

double pictureWidth(double imageWidth, double imageHeight) {
    if (!(imageWidth > 0) || !(imageHeight > 0) || !std::isfinite(imageWidth) || !std::isfinite(imageHeight))
        return narrowestPicture;
    const double natural = imageWidth * pictureHeight / imageHeight;
    if (!(natural >= narrowestPicture)) return narrowestPicture;
    return std::round(std::min(natural, widestPicture));
}

Layout layout(const std::vector<Picture>& pictures, double titleLine) {
    Layout made;
    const double line = std::isfinite(titleLine) && titleLine > 0 ? titleLine : 0;
    const double tileHeight = tileTop + pictureHeight + titleSpacing + line + tileBottom;
    double x = rowPadding;
    for (const Picture& picture : pictures) {
        const double w = pictureWidth(picture.width, picture.height);
        Tile tile;
        tile.id = picture.id;
        tile.frame = {x, rowPadding, w + 2 * tileSide, tileHeight};
        tile.picture = {x + tileSide, rowPadding + tileTop, w, pictureHeight};
        tile.title = {x + tileSide, rowPadding + tileTop + pictureHeight + titleSpacing, w, line};
        made.tiles.push_back(tile);
        x += tile.frame.w + tileSpacing;
    }
    if (!made.tiles.empty()) x -= tileSpacing;
    made.width = x + rowPadding;
    made.height = tileHeight + 2 * rowPadding;
    return made;
}

std::optional<std::uint32_t> hovered(const Layout& layout, zavorovu::Point point, const zavorovu::Rect& panel) {
    const double x = point.x - panel.minX();
    const double y = panel.maxY() - point.y;
    for (const Tile& tile : layout.tiles)
        if (x >= tile.frame.minX() && x < tile.frame.maxX() && y >= tile.frame.minY() && y < tile.frame.maxY())
            return tile.id;
    return std::nullopt;
}

}  // namespace veskadock::WindowPreviewStrip
