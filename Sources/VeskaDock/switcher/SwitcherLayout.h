#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "VeskaDock/switcher/SwitcherGeometry.h"
#include "VeskaDock/switcher/SwitcherHints.h"
#include "VeskaDock/switcher/SwitcherState.h"

class QFontMetricsF;

// What the switcher's panel draws where, worked out from the state alone so that the
// drawing only paints it.
namespace veskadock::SwitcherLayout {

inline constexpr double minimumPanelWidth = 560;
inline constexpr double maximumPanelWidth = 1440;
inline constexpr double topMargin = 44;
inline constexpr double bottomMargin = 84;
inline constexpr double centreShare = 0.44;
inline constexpr double panelPaddingTop = 18;
inline constexpr double panelPaddingSide = 20;
inline constexpr double panelPaddingBottom = 14;
inline constexpr double headerHeight = 42;
inline constexpr double headerGap = 16;
inline constexpr double cardTextGap = 11;
inline constexpr double cardTextHeight = 50;
inline constexpr double emptyWidth = 520;
inline constexpr double emptyHeight = 180;

// The panel in `bounds` (the screen it opens on): as wide as the smallest of 90 % of the
// bounds, 1440 and its ideal width, its centre at 44 % of the height, lifted to keep 84
// pt below it, but its top never closer than 44 pt to the top edge.
zavorovu::Rect place(const zavorovu::Rect& bounds, double idealWidth, const std::function<double(double)>& heightFor);

// "1 window", "%@ windows", or "%@ windows on %@ displays" with a display count, then
// " · %@ minimized" and " · %@ hidden" when there are any.
std::string countLine(const std::vector<SwitcherWindow>& windows, std::optional<int> displays);
// The header's lines.
std::string title(const SwitcherState& state);
std::string subtitle(const SwitcherState& state);
// The empty strip's title and its second line.
std::string emptyTitle(const SwitcherState& state);
std::optional<std::string> emptyDetail(const SwitcherState& state);

// A capture of `image` pixels fitted into `box` points keeping its aspect, on whole points
// (halves away from zero); the box itself for a zero-sized image or box.
SwitcherSize fit(SwitcherSize image, SwitcherSize box);

// A card shows its second line unless the title is the application's name, the window is
// ordinary and no display number leads it.
bool secondLine(const SwitcherWindow& window, std::optional<int> displayNumber);
// " · Minimized" and the like for a window with a special state; empty otherwise.
std::string stateSuffix(const SwitcherWindow& window);

// The strip's grid and how much of it shows.
struct Strip {
    SwitcherStripGeometry geometry;
    double rowHeight = 0;
    int visibleRows = 1;
    double contentWidth = 0;
    bool scrolls = false;
    // Of the grid's part that shows, paddings included.
    double height = 0;
    double paddingTop = 6;

    friend bool operator==(const Strip&, const Strip&) = default;
};
Strip strip(const SwitcherState& state);
// The first row shown so that the selected card's row is visible, moving as little as
// possible from `previous`.
int firstRow(const Strip& strip, int selection, int previous);
// The card's frame in the grid's own space.
zavorovu::Rect card(const Strip& strip, int index, int count);

// A line of the footer's flow: its items by position, and its size.
struct FlowLine {
    std::vector<int> items;
    double width = 0;
    double height = 0;

    friend bool operator==(const FlowLine&, const FlowLine&) = default;
};
inline constexpr double flowSpacing = 18;
inline constexpr double flowLineSpacing = 6;
// Items of `sizes` in lines no wider than `width` where it can be: a line closes before an
// item that would pass it; an item wider than `width` stands alone, never shrunk.
std::vector<FlowLine> arrange(const std::vector<SwitcherSize>& sizes, double width, double spacing = flowSpacing);
// The lines' height with their spacing; 0 without lines.
double flowHeight(const std::vector<FlowLine>& lines, double lineSpacing = flowLineSpacing);

// One card of the map: its item and its frame in the map's own space.
struct MapCard {
    int index = 0;
    zavorovu::Rect frame{};

    friend bool operator==(const MapCard&, const MapCard&) = default;
};
inline constexpr double mapTextHeight = 26;
inline constexpr double mapCardGap = 12;
inline constexpr double mapRowGap = 14;
inline constexpr double mapHeaderHeight = 26;
inline constexpr double mapBottomMargin = 8;
// The map's cards, tile by tile, row by row: each tile's block centred below its header,
// each row centred on its own.
std::vector<MapCard> mapCards(const SwitcherState& state, const SwitcherMapGeometry& geometry);
// The centres of the map cards' pictures by item index, for the arrow keys.
SwitcherCenters mapCenters(const SwitcherState& state);

// The chip texts: the keys on caps and the words after them; for a sentence with its key
// inside, the words before the caps and `after` them.
struct Chip {
    std::vector<std::string> keys;
    std::string text;
    std::optional<std::string> after{};
    // Drawn in the accent ink.
    bool accent = false;
    // The two caps stand for a range, an en dash between them.
    bool range = false;

    friend bool operator==(const Chip&, const Chip&) = default;
};
Chip chip(const SwitcherHint& hint);
Chip footerChip(const SwitcherFooterItem& item, const std::string& trigger);

// Where the query (trimmed of spaces and tabs) first occurs in `text`, ignoring case and
// accents as the search does: the start and length in `text`'s UTF-16 units.
std::optional<std::pair<int, int>> firstMatch(const QString& text, const std::string& query);

// Cuts the middle out of `text` on whole characters so it fits `width`.
QString elideMiddle(const QString& text, const QFontMetricsF& metrics, double width);

// A sentence with one "%@" split around it: the text before, and after (a second "%@"
// dropped); nothing after without a placeholder.
std::pair<std::string, std::optional<std::string>> splitInline(const std::string& format);

}  // namespace veskadock::SwitcherLayout
