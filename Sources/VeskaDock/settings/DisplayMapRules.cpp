/*
 * Works out the geometry and contents of the display map from plain values, without widgets or
 * stored state. layout fits the union of all display frames into the given space; cells turns a
 * Dock's items into a short row of icons and dividers, asking drawsIcon which items count;
 * iconSize then fits the icons to the tile that layout made. The caller draws the result and may
 * still drop a cell whose picture is missing.
 */
#include "VeskaDock/settings/DisplayMapRules.h"

#include <algorithm>

namespace veskadock::DisplayMapRules {

using zavorovu::ItemKind;
using zavorovu::Rect;

std::map<std::string, Rect> layout(const std::vector<DisplayInfo>& displays, Size available) {
    std::map<std::string, Rect> tiles;
    if (displays.empty()) return tiles;
    Rect united = displays.front().frame;
    // The four bounds are computed before the union is replaced, since its width and height depend
    // on its old origin.
    for (const DisplayInfo& display : displays) {
        const double minX = std::min(united.minX(), display.frame.minX());
        const double minY = std::min(united.minY(), display.frame.minY());
        const double maxX = std::max(united.maxX(), display.frame.maxX());
        const double maxY = std::max(united.maxY(), display.frame.maxY());
        united = {minX, minY, maxX - minX, maxY - minY};
    }
    const double count = static_cast<double>(displays.size());
    // The width gives up 28 in all and 10 for each further display. Two displays of 1920 x 1080
    // side by side in a 600 x 200 map give 562 / 3840 = 0.146 across and 186 / 1080 = 0.172 down;
    // the smaller one fits both ways. The first tile then starts at 19 and is 281 wide, or at 24
    // and 271 wide after the inset.
    const double scaleX = (available.width - 28 - 10 * (count - 1)) / std::max(united.w, 1.0);
    const double scaleY = united.h > 1 ? (available.height - 14) / united.h : available.height - 14;
    const double scale = std::min(scaleX, scaleY);
    const double offsetX = (available.width - scale * united.w) / 2;
    const double offsetY = (available.height - scale * united.h) / 2;
    for (const DisplayInfo& display : displays) {
        const Rect& frame = display.frame;
        // Display frames grow upward, the map downward.
        Rect tile{offsetX + scale * (frame.minX() - united.minX()), offsetY + scale * (united.maxY() - frame.maxY()),
                  scale * frame.w, scale * frame.h};
        // Neighbouring displays touch before this step, so the inset on each side makes a gap of
        // 10 between them. The max keeps tiny tiles, and those of a map too small for its margins,
        // from getting negative sizes.
        tile = {tile.x + tileInset, tile.y + tileInset, std::max(tile.w - 2 * tileInset, 0.0),
                std::max(tile.h - 2 * tileInset, 0.0)};
        tiles.insert_or_assign(display.id, tile);
    }
    return tiles;
}

// Kinds not named here, such as spacers and groups of open applications, give no icon; cells deals
// with those before it asks.
bool drawsIcon(const zavorovu::DockItem& item) {
    switch (item.kind) {
        case ItemKind::app:
        case ItemKind::file:
        case ItemKind::folder:
        case ItemKind::folderStack: return !item.target.empty();
        case ItemKind::link:
        case ItemKind::finder:
        case ItemKind::trash: return true;
        default: return false;
    }
}

std::vector<Cell> cells(const zavorovu::DockConfig* dock, std::size_t samples) {
    std::vector<Cell> found;
    if (!dock) return found;
    const Cell divider{Cell::Kind::divider, 0};
    for (std::size_t index = 0; index < dock->items.size(); ++index) {
        const zavorovu::DockItem& item = dock->items[index];
        switch (item.kind) {
            case ItemKind::spacer:
            case ItemKind::divider: found.push_back(divider); break;
            case ItemKind::runningApps:
            case ItemKind::spaceApps:
                // A group at the very start gets no divider before it. With three samples, an app,
                // a group and the Trash become icon, divider, three samples, divider, icon; with
                // no samples the two dividers collapse into one.
                if (!found.empty() && found.back().kind != Cell::Kind::divider) found.push_back(divider);
                for (std::size_t sample = 0; sample < samples; ++sample)
                    found.push_back({Cell::Kind::runningSample, sample});
                found.push_back(divider);
                break;
            default:
                // The index is that of the item in the Dock, not of the cell, so the caller can
                // look the item up after cells have been skipped or cut.
                if (drawsIcon(item)) found.push_back({Cell::Kind::item, index});
                break;
        }
    }
    // A divider right after another one goes; so do those at either end.
    std::vector<Cell> collapsed;
    for (const Cell& cell : found)
        if (collapsed.empty() || cell.kind != Cell::Kind::divider || collapsed.back().kind != Cell::Kind::divider)
            collapsed.push_back(cell);
    while (!collapsed.empty() && collapsed.back().kind == Cell::Kind::divider) collapsed.pop_back();
    while (!collapsed.empty() && collapsed.front().kind == Cell::Kind::divider) collapsed.erase(collapsed.begin());
    // Exactly ten cells are shortened as well, to nine; of twelve, those at 0 to 6, 10 and 11
    // remain.
    if (collapsed.size() >= longestMiniature) {
        std::vector<Cell> shortened(collapsed.begin(), collapsed.begin() + 7);
        shortened.insert(shortened.end(), collapsed.end() - 2, collapsed.end());
        return shortened;
    }
    return collapsed;
}

double iconSize(zavorovu::Edge edge, double dockIconSize, Size display, Size tile) {
    const bool vertical = edge == zavorovu::Edge::left || edge == zavorovu::Edge::right;
    const double across = vertical ? tile.width : tile.height;
    const double along = vertical ? tile.height : tile.width;
    const double ratioX = display.width > 1 ? tile.width / display.width : tile.width;
    const double ratioY = display.height > 1 ? tile.height / display.height : tile.height;
    // The smaller ratio keeps icons in scale if the tile is out of proportion. For a bottom Dock
    // with icons of 48 on 1920 x 1080 and a 240 x 135 tile, the scaled 6 is raised to 16.2 and
    // then capped at 13, as 240 / 11.5 allows more.
    const double size = std::max(std::min(ratioX, ratioY) * dockIconSize, 0.12 * across);
    return std::max(std::min({size, 13.0, along / 11.5}), 0.0);
}

}  // namespace veskadock::DisplayMapRules
