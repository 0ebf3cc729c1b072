/*
 * Works out where the switcher's cards go and which card an arrow key leads to, from the arguments
 * alone and with no kept state. The map scales the displays' arrangement to the space given, then
 * fits each display's windows into its tile, folding some into a more-windows cell when cards
 * would get too small. The strip picks a card width and even rows for one list of cards. Arrow
 * moves weigh the distances between card centres.
 */
#include "VeskaDock/switcher/SwitcherGeometry.h"

#include "VeskaDock/switcher/SwitcherState.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

namespace {

// A map card is a thumbnail 1.6 times as wide as high above a 26 pt band, with 12 pt
// between columns and 14 pt between rows.
constexpr double cardAspect = 1.6;
constexpr double cardBand = 26;
constexpr double columnGap = 12;
constexpr double rowGap = 14;

struct ColumnChoice {
    int columns = 1;
    double cardWidth = 0;
};

// The column count (1 to 6) that gives `cells` cards the widest cards; ties keep fewer.
ColumnChoice chooseColumns(int cells, double innerWidth, double innerHeight) {
    // `cells` must be at least 1, since the row count divides the height; both calls ensure it.
    ColumnChoice best;
    for (int columns = 1; columns <= 6; ++columns) {
        const int rows = (cells + columns - 1) / columns;
        // The height left for one row, less the band, sets the width: 300 pt in two rows gives
        // ((300 − 14) / 2 − 26) × 1.6 = 187.2.
        const double byHeight = ((innerHeight - (rows - 1) * rowGap) / rows - cardBand) * cardAspect;
        const double byWidth = (innerWidth - (columns - 1) * columnGap) / columns;
        double width = std::min(byHeight, byWidth);
        if (columns == 1) {
            // One column is the baseline, held at 0 or more, so a count whose cards come out
            // negative can never win.
            best = {1, std::max(width, 0.0)};
        } else if (width > best.cardWidth) {
            best = {columns, width};
        }
    }
    return best;
}

SwitcherMapTile tileFor(const SwitcherDisplay& display, const zavorovu::Rect& frame) {
    const int count = static_cast<int>(display.windows.size());
    const double innerWidth = frame.w - 24;
    const double innerHeight = frame.h - cardBand - rowGap;
    // With more than six windows the limit is higher, so folding starts at wider cards.
    const double smallest = count > 6 ? 120 : 84;

    auto choice = chooseColumns(std::max(count, 1), innerWidth, innerHeight);
    int shown = count;
    int more = 0;
    if (choice.cardWidth < smallest && count >= 2) {
        // n cards need n widths and n − 1 gaps, hence the gap added to both sides of the division.
        // For 8 windows in 400 × 250 pt, 412 / 132 gives 3 columns and 264 / 115 gives 2 rows: 5
        // windows are shown and 3 folded.
        const int columnsFit =
            std::max(static_cast<int>(std::floor((innerWidth + columnGap) / (smallest + columnGap))), 1);
        const int rowsFit = std::max(
            static_cast<int>(std::floor((innerHeight + rowGap) / (smallest / cardAspect + cardBand + rowGap))), 1);
        // One place goes to the more-windows cell.
        shown = std::max(columnsFit * rowsFit - 1, 1);
        more = count - shown;
        choice = chooseColumns(shown + 1, innerWidth, innerHeight);
    }
    // The fit above is not held to six columns, so it can exceed `count`; the limits here then
    // give all windows shown and none folded.
    return {
        display.id,       frame, choice.columns, std::max(std::floor(choice.cardWidth), 0.0), std::min(count, shown),
        std::max(more, 0)};
}

}  // namespace

SwitcherMapGeometry SwitcherMapGeometry::layout(const std::vector<SwitcherDisplay>& displays, double maxWidth,
                                                double maxHeight) {
    std::vector<zavorovu::Rect> desks;
    desks.reserve(displays.size());
    for (const auto& display : displays) desks.push_back(display.desk);
    const auto arrangement = SwitcherState::bounds(desks);
    if (!arrangement || !(arrangement->w > 0) || !(arrangement->h > 0)) return {};

    // One scale for both axes keeps the arrangement's proportions.
    const double scale = std::min({maxWidth / arrangement->w, maxHeight / arrangement->h, maximumScale});
    SwitcherMapGeometry geometry;
    geometry.tiles.reserve(displays.size());
    for (const auto& display : displays) {
        // Subtracting the arrangement's corner moves it to 0, so displays at negative coordinates
        // land inside. The inset on every side leaves two insets between adjoining displays.
        const zavorovu::Rect frame{scale * (display.desk.minX() - arrangement->minX()) + tileInset,
                                   scale * (display.desk.minY() - arrangement->minY()) + tileInset,
                                   scale * display.desk.w - 2 * tileInset, scale * display.desk.h - 2 * tileInset};
        geometry.tiles.push_back(tileFor(display, frame));
    }
    geometry.width = scale * arrangement->w;
    geometry.height = scale * arrangement->h;
    return geometry;
}

SwitcherStripGeometry SwitcherStripGeometry::layout(int count, double maxInnerWidth) {
    const int cards = std::max(count, 1);
    const double natural = (maxInnerWidth - (cards - 1) * gap) / cards;
    // The pitch is one card and its gap, with the card held between the narrowest and the widest
    // allowed; it only decides how many fit in a row.
    const double pitch =
        natural >= maximumCardWidth ? maximumCardWidth + gap : std::max(natural, narrowestPitchCard) + gap;
    const double fitting = std::floor((maxInnerWidth + gap) / pitch);
    // Limited while still a double, so a huge quotient never reaches the integer cast.
    const int fit = fitting < 1 ? 1 : static_cast<int>(std::min(fitting, static_cast<double>(cards)));
    // With 7 cards and 5 fitting, this gives 2 rows and then 4 columns: 4 + 3 cards instead of 5 +
    // 2. The width is then worked out again, as fewer columns leave room for wider cards.
    const int rows = (cards + fit - 1) / fit;
    // Rows as even as the column count allows.
    const int columns = (cards + rows - 1) / rows;
    const double cardWidth = std::min((maxInnerWidth - (columns - 1) * gap) / columns, maximumCardWidth);
    return {cardWidth, cardWidth * 400 / 640, columns, rows};
}

int SwitcherStripGeometry::visibleRows(double rowHeight, double screenHeight) {
    const double rows = std::floor((screenHeight - 44 - 84 - 150) / rowHeight);
    // Written as a negation so that a quotient that is not a number also gives one row. At a
    // height of 700 and rows of 200, 422 / 200 gives 2.
    if (!(rows >= 1)) return 1;
    return rows >= 3 ? 3 : static_cast<int>(rows);
}

namespace SwitcherSpatial {

std::optional<int> target(int from, const SwitcherCenters& centers, SwitcherArrow direction) {
    const auto origin = centers.find(from);
    if (origin == centers.end()) return std::nullopt;
    std::optional<int> best;
    double bestCost = 0;
    // The map is ordered by index, so the first of equal costs is the lower index.
    for (const auto& [index, center] : centers) {
        if (index == from) continue;
        const double dx = center.x - origin->second.x;
        const double dy = center.y - origin->second.y;
        double along = 0;
        double across = 0;
        switch (direction) {
            case SwitcherArrow::left: along = -dx, across = std::abs(dy); break;
            case SwitcherArrow::right: along = dx, across = std::abs(dy); break;
            case SwitcherArrow::up: along = -dy, across = std::abs(dx); break;
            case SwitcherArrow::down: along = dy, across = std::abs(dx); break;
        }
        // A card must lie more than 4 pt along the arrow, so near-level neighbours do not count as
        // above or below.
        if (!(along > 4)) continue;
        // Sideways distance weighs 2.2 times as much: a card 200 pt straight ahead costs 200 and
        // beats one 100 ahead and 50 aside, at 210.
        const double cost = along + 2.2 * across;
        if (!best || cost < bestCost) {
            best = index;
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace SwitcherSpatial

}  // namespace veskadock
