#include "VeskaDock/switcher/SwitcherLayout.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include "ZavoRovu/foundation/SearchFolding.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::SwitcherLayout {

namespace {

using zavorovu::L;
using zavorovu::LF;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

zavorovu::Rect place(const zavorovu::Rect& bounds, double idealWidth, const std::function<double(double)>& heightFor) {
    const double width = std::min({0.9 * bounds.w, maximumPanelWidth, idealWidth});
    const double height = heightFor(width);
    const double lowest = topMargin + height / 2;
    const double preferred = std::min(bounds.h - bottomMargin - height / 2, centreShare * bounds.h);
    const double centre = std::max(lowest, preferred);
    return {bounds.x + (bounds.w - width) / 2, bounds.y + centre - height / 2, width, height};
}

std::string countLine(const std::vector<SwitcherWindow>& windows, std::optional<int> displays) {
    const auto count = static_cast<int>(windows.size());
    std::string line;
    if (displays)
        line = LF("%@ windows on %@ displays", {std::to_string(count), std::to_string(*displays)});
    else if (count == 1)
        line = L("1 window");
    else
        line = LF("%@ windows", {std::to_string(count)});
    const auto minimized = std::count_if(windows.begin(), windows.end(), [](const SwitcherWindow& window) {
        return window.state == SwitcherWindowState::minimized;
    });
    const auto hidden = std::count_if(windows.begin(), windows.end(), [](const SwitcherWindow& window) {
        return window.state == SwitcherWindowState::hidden;
    });
    if (minimized > 0) line += " \u00b7 " + LF("%@ minimized", {std::to_string(minimized)});
    if (hidden > 0) line += " \u00b7 " + LF("%@ hidden", {std::to_string(hidden)});
    return line;
}

std::string title(const SwitcherState& state) {
    if (state.mode == SwitcherMode::map) return L("All displays");
    const SwitcherDisplay* display = state.display(state.view);
    return display ? display->name : std::string();
}

std::string subtitle(const SwitcherState& state) {
    if (state.mode == SwitcherMode::map) {
        std::vector<SwitcherWindow> all;
        for (const SwitcherDisplay& display : state.displays)
            all.insert(all.end(), display.windows.begin(), display.windows.end());
        return countLine(all, static_cast<int>(state.displays.size()));
    }
    const SwitcherDisplay* display = state.display(state.view);
    return countLine(display ? display->windows : std::vector<SwitcherWindow>{}, std::nullopt);
}

std::string emptyTitle(const SwitcherState& state) {
    if (state.mode == SwitcherMode::search) return LF("No windows match \u201c%@\u201d", {trimmed(state.query)});
    const SwitcherDisplay* display = state.display(state.view);
    return LF("No windows on %@", {display ? display->name : std::string()});
}

std::optional<std::string> emptyDetail(const SwitcherState& state) {
    if (state.mode == SwitcherMode::search) return L("Titles and app names on every display are searched.");
    if (!state.features.has(SwitcherFeature::jump)) return std::nullopt;
    if (!state.neighbor(state.view, -1) && !state.neighbor(state.view, 1))
        return LF("Press a display number (1\u2013%@) or A for all of them.", {std::to_string(state.displays.size())});
    return L("Press \u2191 or \u2193 for another display, or A for all of them.");
}

SwitcherSize fit(SwitcherSize image, SwitcherSize box) {
    if (!(image.width > 0) || !(image.height > 0) || !(box.width > 0) || !(box.height > 0)) return box;
    const double aspect = image.width / image.height;
    if (box.width / box.height >= aspect) return {std::round(aspect * box.height), std::round(box.height)};
    return {std::round(box.width), std::round(box.width / aspect)};
}

bool secondLine(const SwitcherWindow& window, std::optional<int> displayNumber) {
    return !(window.title == window.appName && !window.state && !displayNumber);
}

std::string stateSuffix(const SwitcherWindow& window) {
    if (!window.state) return {};
    switch (*window.state) {
        case SwitcherWindowState::minimized: return " \u00b7 " + L("Minimized");
        case SwitcherWindowState::hidden: return " \u00b7 " + L("Hidden");
        case SwitcherWindowState::fullScreen: return " \u00b7 " + L("Full screen");
    }
    return {};
}

Strip strip(const SwitcherState& state) {
    Strip made;
    const auto count = static_cast<int>(state.items().size());
    if (count == 0) {
        made.height = emptyHeight;
        made.contentWidth = emptyWidth;
        return made;
    }
    made.geometry = SwitcherStripGeometry::layout(count, state.maxInnerWidth);
    made.rowHeight = made.geometry.thumbHeight + SwitcherStripGeometry::rowExtra;
    made.visibleRows = SwitcherStripGeometry::visibleRows(made.rowHeight, state.screenHeight);
    const int columns = std::max(made.geometry.columns, 1);
    made.contentWidth = made.geometry.cardWidth * columns + (columns - 1) * SwitcherStripGeometry::gap + 12;
    made.scrolls = made.geometry.rows > made.visibleRows;
    if (made.scrolls) {
        made.paddingTop = 10;
        made.height = made.rowHeight * made.visibleRows + 4;
    } else {
        made.paddingTop = 6;
        const int rows = made.geometry.rows;
        made.height =
            made.paddingTop + rows * (made.geometry.thumbHeight + cardTextGap + cardTextHeight) + (rows - 1) * 18 + 2;
    }
    return made;
}

int firstRow(const Strip& strip, int selection, int previous) {
    if (!strip.scrolls) return 0;
    const int columns = std::max(strip.geometry.columns, 1);
    const int row = std::max(selection, 0) / columns;
    const int last = strip.geometry.rows - strip.visibleRows;
    int first = std::clamp(previous, 0, std::max(last, 0));
    if (row < first) first = row;
    if (row >= first + strip.visibleRows) first = row - strip.visibleRows + 1;
    return std::clamp(first, 0, std::max(last, 0));
}

zavorovu::Rect card(const Strip& strip, int index, int count) {
    const int columns = std::max(strip.geometry.columns, 1);
    const int row = index / columns;
    const int inRow = std::min(count - row * columns, columns);
    const double pitch = strip.geometry.cardWidth + SwitcherStripGeometry::gap;
    const double rowWidth = strip.geometry.cardWidth * inRow + (inRow - 1) * SwitcherStripGeometry::gap;
    const double full = strip.geometry.cardWidth * columns + (columns - 1) * SwitcherStripGeometry::gap;
    // A short last row stands centred under the full ones.
    const double x = 6 + (full - rowWidth) / 2 + pitch * (index - row * columns);
    const double y = strip.paddingTop + strip.rowHeight * row;
    return {x, y, strip.geometry.cardWidth, strip.geometry.thumbHeight + cardTextGap + cardTextHeight};
}

std::vector<FlowLine> arrange(const std::vector<SwitcherSize>& sizes, double width, double spacing) {
    std::vector<FlowLine> lines;
    FlowLine line;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const SwitcherSize size = sizes[index];
        const double candidate = line.items.empty() ? size.width : line.width + spacing + size.width;
        if (candidate > width && !line.items.empty()) {
            lines.push_back(std::move(line));
            line = FlowLine{{static_cast<int>(index)}, size.width, size.height};
            continue;
        }
        line.items.push_back(static_cast<int>(index));
        line.width = candidate;
        line.height = std::max(line.height, size.height);
    }
    if (!line.items.empty()) lines.push_back(std::move(line));
    return lines;
}

double flowHeight(const std::vector<FlowLine>& lines, double lineSpacing) {
    if (lines.empty()) return 0;
    double height = lineSpacing * static_cast<double>(lines.size() - 1);
    for (const FlowLine& line : lines) height += line.height;
    return height;
}

std::vector<MapCard> mapCards(const SwitcherState& state, const SwitcherMapGeometry& geometry) {
    const std::vector<SwitcherItem> items = state.items();
    std::vector<MapCard> cards;
    for (const SwitcherMapTile& tile : geometry.tiles) {
        std::vector<int> indices;
        for (std::size_t index = 0; index < items.size(); ++index)
            if (items[index].display == tile.display) indices.push_back(static_cast<int>(index));
        const auto count = static_cast<int>(indices.size());
        const int columns = tile.columns;
        if (count == 0 || columns <= 0) continue;
        const int rows = (count + columns - 1) / columns;
        const double w = tile.cardWidth;
        const double h = w * 400 / 640 + mapTextHeight;
        const double block = h * rows + mapRowGap * (rows - 1);
        const double free = std::max((tile.frame.h - mapHeaderHeight - mapBottomMargin - block) / 2, 0.0);
        double y = tile.frame.y + mapHeaderHeight + free;
        for (int row = 0; row < rows; ++row) {
            const int first = row * columns;
            const int inRow = std::min(columns, count - first);
            double x = tile.frame.x + (tile.frame.w - (inRow * w + mapCardGap * (inRow - 1))) / 2;
            for (int k = 0; k < inRow; ++k) {
                cards.push_back({indices[static_cast<std::size_t>(first + k)], {x, y, w, h}});
                x += w + mapCardGap;
            }
            y += h + mapRowGap;
        }
    }
    return cards;
}

SwitcherCenters mapCenters(const SwitcherState& state) {
    const auto geometry = SwitcherMapGeometry::layout(state.displays, state.maxInnerWidth, state.maxBodyHeight);
    SwitcherCenters centers;
    for (const MapCard& card : mapCards(state, geometry))
        centers[card.index] = {card.frame.x + card.frame.w / 2, card.frame.y + card.frame.w * 400 / 640 / 2};
    return centers;
}

Chip chip(const SwitcherHint& hint) {
    using Kind = SwitcherHint::Kind;
    const std::string name = hint.name.value_or("");
    switch (hint.kind) {
        case Kind::above: return {{"\u2191"}, name};
        case Kind::below: return {{"\u2193"}, name};
        case Kind::aboveAndBelow: return {{"\u2191", "\u2193"}, name};
        case Kind::displayNumbers: return {{"1", std::to_string(hint.count)}, L("Displays"), std::nullopt, false, true};
        case Kind::openDisplayNumbers:
            return {{"1", std::to_string(hint.count)}, L("Open display"), std::nullopt, false, true};
        case Kind::mapReturn: return {{"A"}, hint.name ? LF("Open %@", {*hint.name}) : L("This display")};
        case Kind::matches: return {{}, LF("%@ of %@", {std::to_string(hint.count), std::to_string(hint.total)})};
        case Kind::rows: return {{"\u2191", "\u2193"}, L("Rows")};
        case Kind::allDisplays: return {{"A"}, L("All displays")};
        case Kind::search: return {{"/"}, L("Search")};
        case Kind::move: return {{"\u2190", "\u2192", "\u2191", "\u2193"}, L("Move")};
        case Kind::pickDisplay: return {{}, L("Pick a display")};
    }
    return {};
}

Chip footerChip(const SwitcherFooterItem& item, const std::string& trigger) {
    using Kind = SwitcherFooterItem::Kind;
    const auto inlineKey = [&](const char* format) {
        const auto [before, after] = splitInline(L(format));
        if (!after) return Chip{{}, before};
        return Chip{{trigger}, before, after};
    };
    switch (item.kind) {
        case Kind::sendTo: return {{"S"}, item.name ? LF("Send to %@", {*item.name}) : L("Send to\u2026")};
        case Kind::quit: return {{"Q"}, LF("Quit %@", {item.name.value_or("")})};
        case Kind::openDisplay: return {{"\u23ce"}, LF("Open %@", {item.name.value_or("")})};
        case Kind::sendPicker: return {{}, item.title};
        case Kind::releaseToSwitchThere: return inlineKey("Release %@ to switch there");
        case Kind::bringHere: return {{"B"}, L("Bring here"), std::nullopt, true};
        case Kind::releaseToRestore: return inlineKey("Release %@ to restore");
        case Kind::releaseToShow: return inlineKey("Release %@ to show");
        case Kind::closeWindow: return {{"W"}, L("Close window")};
        case Kind::close: return {{"Esc"}, L("Close")};
        case Kind::tabNext: return {{"Tab"}, L("Next")};
        case Kind::returnSwitch: return {{"\u23ce"}, L("Switch")};
        case Kind::shiftReturnBring: return {{"\u21e7\u23ce"}, L("Bring here"), std::nullopt, true};
        case Kind::back: return {{"Esc"}, L("Back")};
        case Kind::cancel: return {{"Esc"}, L("Cancel")};
    }
    return {};
}

std::optional<std::pair<int, int>> firstMatch(const QString& text, const std::string& query) {
    const std::string folded = zavorovu::unicode::searchFolded(trimmed(query));
    if (folded.empty()) return std::nullopt;
    const auto size = static_cast<int>(text.size());
    for (int start = 0; start < size; ++start) {
        if (text[start].isLowSurrogate()) continue;
        for (int end = start + 1; end <= size; ++end) {
            if (end < size && text[end].isLowSurrogate()) continue;
            const std::string part = zavorovu::unicode::searchFolded(text.mid(start, end - start).toStdString());
            if (part == folded) return std::pair{start, end - start};
            if (part.size() > folded.size() || folded.compare(0, part.size(), part) != 0) break;
        }
    }
    return std::nullopt;
}

QString elideMiddle(const QString& text, const QFontMetricsF& metrics, double width) {
    // On whole characters: Qt cuts between grapheme clusters, never inside a UTF-8 sequence.
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

std::pair<std::string, std::optional<std::string>> splitInline(const std::string& format) {
    const auto at = format.find("%@");
    if (at == std::string::npos) return {format, std::nullopt};
    std::string after = format.substr(at + 2);
    // A second placeholder is dropped.
    if (const auto again = after.find("%@"); again != std::string::npos) after.erase(again, 2);
    return {format.substr(0, at), after};
}

}  // namespace veskadock::SwitcherLayout
