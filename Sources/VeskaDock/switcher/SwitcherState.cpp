/*
 * Moves the window switcher between its strip, search and map modes and works out what can be
 * selected in each. items() builds the list of cells afresh from displays, mode, view and query,
 * and selection is a plain index into that list, so the same number can mean another cell once one
 * of these changes. Transitions read the selected cell, change the state and return a
 * SwitcherEffect; they do no window work themselves. Steps that must stay on the same cell across
 * a change take its key() first and look it up in the new list.
 */
#include "VeskaDock/switcher/SwitcherState.h"

#include "ZavoRovu/foundation/SearchFolding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace veskadock {

namespace {

using zavorovu::Rect;

double overlapArea(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Without this test, rectangles apart in both directions would have two negative sides, and
    // their product would pass for a real overlap. Edges that only touch give 0 too.
    if (!(width > 0) || !(height > 0)) return 0;
    return width * height;
}

// Spaces and tabs only: a line break typed into the field is part of the query.
std::string_view trimmedQuery(std::string_view query) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!query.empty() && blank(query.front())) query.remove_prefix(1);
    while (!query.empty() && blank(query.back())) query.remove_suffix(1);
    return query;
}

// Rounds toward minus infinity, where C++ division rounds toward zero: -1 / 4 is 0 with remainder
// -1, so the result here is -1. In arrow() this keeps a negative selection from counting as row 0.
int floorDivide(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

}  // namespace

std::string_view rawValue(SwitcherWindowState state) {
    switch (state) {
        case SwitcherWindowState::minimized: return "minimized";
        case SwitcherWindowState::hidden: return "hidden";
        case SwitcherWindowState::fullScreen: return "fullScreen";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a state without its case.
    return "minimized";
}

// Compares against rawValue(), so the two directions cannot drift apart. A new state must join
// this list too, or its text gives nothing. The match is exact, case included.
std::optional<SwitcherWindowState> switcherWindowState(std::string_view raw) {
    for (auto state : {SwitcherWindowState::minimized, SwitcherWindowState::hidden, SwitcherWindowState::fullScreen}) {
        if (raw == rawValue(state)) return state;
    }
    return std::nullopt;
}

// Names a cell independently of its index, so a selection can be found again in a changed list.
// Window 42 gives "w42" and the folded cell of display A gives "more-A"; the first letters keep
// the two kinds apart.
std::string SwitcherItem::key() const {
    if (!window) return "more-" + display;
    char digits[16];
    // to_chars writes no terminating zero, so the end it returns has to set the length of the
    // string.
    const auto end = std::to_chars(digits, digits + sizeof digits, window->id).ptr;
    return "w" + std::string(digits, end);
}

std::optional<std::size_t> displayOverlappingMost(const std::vector<SwitcherDisplay>& displays, const Rect& bounds) {
    std::optional<std::size_t> best;
    // Starting at 0 with a strict comparison means that bounds outside all desks select nothing.
    double bestArea = 0;
    for (std::size_t index = 0; index < displays.size(); ++index) {
        const double area = overlapArea(displays[index].desk, bounds);
        if (area > bestArea) {
            best = index;
            bestArea = area;
        }
    }
    return best;
}

SwitcherState::SwitcherState(std::vector<SwitcherDisplay> displays, std::string here, SwitcherFeatures features,
                             SwitcherSize screen)
    : displays(std::move(displays)), here(std::move(here)), features(features) {
    // The parameters were moved from and hide the members of the same name, hence this->. An
    // unknown display falls back to the first one; with no displays at all, the lookup below finds
    // nothing and selection stays 0.
    if (!display(this->here) && !this->displays.empty()) this->here = this->displays.front().id;
    view = this->here;
    if (const auto* shown = display(this->here)) {
        // Only windows without a state count: one ordinary window and two minimized ones open at
        // 0, two ordinary ones at 1.
        const auto ordinary = std::count_if(shown->windows.begin(), shown->windows.end(),
                                            [](const SwitcherWindow& window) { return !window.state; });
        // The inventory lists windows front to back: open on the one behind the front one.
        selection = ordinary > 1 ? 1 : 0;
    }
    // The width stops growing at a screen 1600 wide, where 0.9 * 1600 reaches 1440 and leaves
    // 1388. A screen of 1200 gives 1080 - 52 = 1028.
    maxInnerWidth = std::min(0.9 * screen.width, 1440.0) - 52;
    maxBodyHeight = screen.height - 44 - 84 - 150;
    screenHeight = screen.height;
}

// The pointer leads into displays and is good only until that vector changes. An unknown id gives
// null, which callers have to test.
const SwitcherDisplay* SwitcherState::display(const std::string& id) const {
    for (const auto& candidate : displays) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

std::vector<const SwitcherDisplay*> SwitcherState::orderedDisplays() const {
    std::vector<const SwitcherDisplay*> ordered;
    ordered.reserve(displays.size());
    const auto* first = display(here);
    if (first) ordered.push_back(first);
    for (const auto& candidate : displays) {
        // Compares addresses, not ids. If the opening display is unknown, first is null, nothing
        // is skipped and the stored order stands.
        if (&candidate != first) ordered.push_back(&candidate);
    }
    return ordered;
}

// Any other number of displays gives nothing, and send() then has to ask for a target.
std::optional<std::string> SwitcherState::onlyOtherDisplay() const {
    if (displays.size() != 2) return std::nullopt;
    return displays[0].id == here ? displays[1].id : displays[0].id;
}

std::optional<std::string> SwitcherState::neighbor(const std::string& id, int direction) const {
    const auto* origin = display(id);
    if (!origin) return std::nullopt;
    const double x0 = origin->desk.midX();
    const double y0 = origin->desk.midY();
    std::optional<std::string> best;
    double bestDistance = 0;
    for (const auto& candidate : displays) {
        if (candidate.id == id) continue;
        const double dx = candidate.desk.midX() - x0;
        const double dy = candidate.desk.midY() - y0;
        // Keeps displays that lie steeply enough above or below: with dx = 1000, dy must exceed
        // 350 either way. One level with the origin has dy = 0 and fails here, so the dy <= 0 of
        // the next test lets through only displays above.
        if (!(0.35 * std::abs(dx) < std::abs(dy))) continue;
        if (direction > 0 ? !(dy > 0) : !(dy <= 0)) continue;
        const double distance = std::hypot(dx, dy);
        // The strict comparison keeps the earlier of two displays equally far away.
        if (!best || distance < bestDistance) {
            best = candidate.id;
            bestDistance = distance;
        }
    }
    return best;
}

// The order of this list is what selection, next() and key lookups count in. A view that names no
// display gives an empty strip.
std::vector<SwitcherItem> SwitcherState::items() const {
    switch (mode) {
        case SwitcherMode::strip: {
            std::vector<SwitcherItem> cells;
            if (const auto* shown = display(view)) {
                cells.reserve(shown->windows.size());
                for (const auto& window : shown->windows) cells.push_back({view, window, 0});
            }
            return cells;
        }
        case SwitcherMode::search: return searchItems();
        case SwitcherMode::map: return mapItems();
    }
    return {};
}

// Query and names are folded in the same way before the substring search. A query of blanks alone
// folds to nothing and lists the windows of all displays.
std::vector<SwitcherItem> SwitcherState::searchItems() const {
    const std::string folded = zavorovu::unicode::searchFolded(trimmedQuery(query));
    std::vector<SwitcherItem> cells;
    for (const auto* shown : orderedDisplays()) {
        for (const auto& window : shown->windows) {
            const bool matches = folded.empty() ||
                                 zavorovu::unicode::searchFolded(window.title).find(folded) != std::string::npos ||
                                 zavorovu::unicode::searchFolded(window.appName).find(folded) != std::string::npos;
            if (matches) cells.push_back({shown->id, window, 0});
        }
    }
    return cells;
}

// The map layout decides how many windows a display shows. With 9 windows, shown = 5 and more = 4,
// the display adds five window cells and then one cell without a window that carries the 4.
std::vector<SwitcherItem> SwitcherState::mapItems() const {
    const auto geometry = SwitcherMapGeometry::layout(displays, maxInnerWidth, maxBodyHeight);
    std::vector<SwitcherItem> cells;
    for (const auto* shown : orderedDisplays()) {
        const auto tile =
            std::find_if(geometry.tiles.begin(), geometry.tiles.end(),
                         [&](const SwitcherMapTile& candidate) { return candidate.display == shown->id; });
        if (tile == geometry.tiles.end()) continue;
        // The smaller count keeps the index inside the windows, even if the tile has room for
        // more.
        const auto count = std::min<std::size_t>(shown->windows.size(), static_cast<std::size_t>(tile->shown));
        for (std::size_t index = 0; index < count; ++index) cells.push_back({shown->id, shown->windows[index], 0});
        if (tile->more >= 1) cells.push_back({shown->id, std::nullopt, tile->more});
    }
    return cells;
}

// Moves the cell out of a temporary list, so the result stays usable after mode, view or displays
// change; commit() and toggleMap() depend on that.
std::optional<SwitcherItem> SwitcherState::selected() const {
    auto cells = items();
    if (selection < 0 || static_cast<std::size_t>(selection) >= cells.size()) return std::nullopt;
    return std::move(cells[static_cast<std::size_t>(selection)]);
}

SwitcherEffect SwitcherState::next(int step) {
    const auto count = static_cast<int>(items().size());
    if (count == 0) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    // The second remainder brings negative results back into range: from 0 with step -1 and 5
    // cells, -1 % 5 is -1, plus 5 is 4, so the selection wraps to the last cell.
    selection = ((selection + step) % count + count) % count;
    return SwitcherEffect::of(SwitcherEffect::Kind::render);
}

SwitcherEffect SwitcherState::commit() {
    auto item = selected();
    if (!item) return SwitcherEffect::of(SwitcherEffect::Kind::dismiss);
    // A cell without a window stands for those the map folds away, so it opens its display in the
    // strip instead of ending the switcher.
    if (!item->window) {
        mode = SwitcherMode::strip;
        view = item->display;
        selection = 0;
        return SwitcherEffect::of(SwitcherEffect::Kind::crossFade);
    }
    return SwitcherEffect::with(SwitcherEffect::Kind::commit, std::move(*item));
}

SwitcherEffect SwitcherState::bring() {
    if (!features.has(SwitcherFeature::move)) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    auto item = selected();
    if (!item || !item->window) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    // A window already on this display needs no move and is committed like any other.
    if (item->display == here) return commit();
    return SwitcherEffect::with(SwitcherEffect::Kind::bring, std::move(*item));
}

SwitcherEffect SwitcherState::send(const std::optional<std::string>& to) {
    if (!features.has(SwitcherFeature::move) || displays.size() < 2)
        return SwitcherEffect::of(SwitcherEffect::Kind::none);
    auto item = selected();
    // Only windows of this display are sent away; windows elsewhere are brought.
    if (!item || !item->window || item->display != here) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    const auto target = to ? to : onlyOtherDisplay();
    // With no usable target, such as three displays and no argument, the state only notes that a
    // display must be picked. A later call with a known other display clears the flag and sends.
    if (!target || *target == here || !display(*target)) {
        sendPick = true;
        return SwitcherEffect::of(SwitcherEffect::Kind::render);
    }
    sendPick = false;
    return SwitcherEffect::send(std::move(*item), *target);
}

SwitcherEffect SwitcherState::toggleMap() {
    if (!features.has(SwitcherFeature::map) || displays.size() < 2 || mode == SwitcherMode::search) {
        return SwitcherEffect::of(SwitcherEffect::Kind::none);
    }
    // Must come before the mode changes, because selected() indexes the list of the current mode.
    const auto remembered = selected();
    const auto old = mode;
    if (old == SwitcherMode::map) {
        mode = SwitcherMode::strip;
        // The strip shows the display of the selected cell, so a window chosen on the map can be
        // found there again.
        view = remembered ? remembered->display : here;
    } else {
        mode = SwitcherMode::map;
    }
    const auto cells = items();
    const auto find = [&](auto&& matches) -> std::optional<int> {
        for (std::size_t index = 0; index < cells.size(); ++index) {
            if (matches(cells[index])) return static_cast<int>(index);
        }
        return std::nullopt;
    };
    std::optional<int> found;
    if (remembered) {
        const auto key = remembered->key();
        found = find([&](const SwitcherItem& cell) { return cell.key() == key; });
        // Coming from the strip, a window the map folds away is in its display's cell.
        if (!found && old == SwitcherMode::strip) {
            found = find([&](const SwitcherItem& cell) { return !cell.window && cell.display == remembered->display; });
        }
    }
    // A folded cell has no counterpart in the strip, so leaving the map from one lands on the
    // first card.
    selection = found.value_or(0);
    return SwitcherEffect::of(SwitcherEffect::Kind::crossFade);
}

SwitcherEffect SwitcherState::jump(int number) {
    if (!features.has(SwitcherFeature::jump)) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    const auto target = std::find_if(displays.begin(), displays.end(),
                                     [&](const SwitcherDisplay& candidate) { return candidate.number == number; });
    if (target == displays.end()) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    // From search or map the display opens in the strip even if view already names it.
    if (mode != SwitcherMode::strip) {
        mode = SwitcherMode::strip;
        view = target->id;
        selection = 0;
        return SwitcherEffect::of(SwitcherEffect::Kind::crossFade);
    }
    const auto* shown = display(view);
    if (target->id != view && shown) {
        // The slide follows the display numbers, not their places: from 3 to 1 it is -1.
        const int direction = number < shown->number ? -1 : 1;
        view = target->id;
        selection = 0;
        return SwitcherEffect::slide(direction);
    }
    return SwitcherEffect::bump(0);
}

// Tries three things in turn for up and down in the strip: another row of the grid, the
// neighbouring display, and finally a bump. Left and right wrap through next() in strip and
// search.
SwitcherEffect SwitcherState::arrow(SwitcherArrow arrow, const SwitcherSpatialChoice& spatial) {
    const bool vertical = arrow == SwitcherArrow::up || arrow == SwitcherArrow::down;
    // These cells are not reached by row arithmetic, so the callback picks the index. It is stored
    // unchecked; an empty callback or no answer leaves the selection alone.
    if (mode == SwitcherMode::map || (mode == SwitcherMode::search && vertical)) {
        const auto index = spatial ? spatial(arrow) : std::nullopt;
        if (!index) return SwitcherEffect::of(SwitcherEffect::Kind::none);
        selection = *index;
        return SwitcherEffect::of(SwitcherEffect::Kind::render);
    }
    if (!vertical) return next(arrow == SwitcherArrow::left ? -1 : 1);

    const int step = arrow == SwitcherArrow::up ? -1 : 1;
    const auto* shown = display(view);
    const int count = shown ? static_cast<int>(shown->windows.size()) : 0;
    const auto cells = static_cast<int>(items().size());
    if (count > 0 && cells > 0) {
        const auto grid = SwitcherStripGeometry::layout(cells, maxInnerWidth);
        const int columns = std::max(grid.columns, 1);
        const int row = floorDivide(selection, columns) + step;
        // With 7 cards in 4 columns, down from index 3 aims at row 1 and at index 7, which becomes
        // 6. Down again aims at row 2, which does not exist, so the move goes on to the
        // neighbouring display.
        if (grid.rows > 1 && row >= 0 && row < grid.rows) {
            // Down into a shorter last row lands on its last card.
            selection = std::min(selection + step * columns, count - 1);
            return SwitcherEffect::of(SwitcherEffect::Kind::render);
        }
    }
    if (features.has(SwitcherFeature::jump)) {
        if (auto other = neighbor(view, step)) {
            view = std::move(*other);
            selection = 0;
            return SwitcherEffect::slide(step);
        }
    }
    return SwitcherEffect::bump(step);
}

// Changes nothing here: the window stays listed until remove() takes it out.
SwitcherEffect SwitcherState::closeSelectedWindow() {
    auto item = selected();
    if (!item || !item->window) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    return SwitcherEffect::with(SwitcherEffect::Kind::closeWindow, std::move(*item));
}

SwitcherEffect SwitcherState::quitSelectedApp() {
    auto item = selected();
    if (!item || !item->window) return SwitcherEffect::of(SwitcherEffect::Kind::none);
    return SwitcherEffect::with(SwitcherEffect::Kind::quit, std::move(*item));
}

// If no cell has the key, the selection keeps its index.
void SwitcherState::selectKey(const std::string& key) {
    const auto cells = items();
    for (std::size_t index = 0; index < cells.size(); ++index) {
        if (cells[index].key() == key) {
            selection = static_cast<int>(index);
            return;
        }
    }
}

// New windows go to the end of their display's list, so strip indexes hold. In search and map they
// can push back the cells of later displays, which is why the selection is restored by key.
void SwitcherState::addMinimized(const std::vector<SwitcherWindow>& windows) {
    std::set<std::uint32_t> known;
    for (const auto& shown : displays) {
        for (const auto& window : shown.windows) known.insert(window.id);
    }
    const auto remembered = selected();
    for (const auto& window : windows) {
        // Inserting while testing also drops a window given twice in the same call.
        if (!known.insert(window.id).second) continue;
        if (const auto index = displayOverlappingMost(displays, window.bounds)) {
            displays[*index].windows.push_back(window);
        }
    }
    if (remembered) selectKey(remembered->key());
}

void SwitcherState::updateTitles(const std::map<std::uint32_t, std::string>& titles) {
    for (auto& shown : displays) {
        for (auto& window : shown.windows) {
            const auto title = titles.find(window.id);
            // An empty title never replaces a known one.
            if (title != titles.end() && !title->second.empty()) window.title = title->second;
        }
    }
}

// Keeps the index where it is if it still fits, so in the strip the card after a removed selected
// one takes its place. Removing the last of 4 while it is selected moves the selection from 3 to
// 2.
void SwitcherState::clampSelection() {
    const auto count = static_cast<int>(items().size());
    selection = count == 0 ? 0 : std::clamp(selection, 0, count - 1);
}

void SwitcherState::remove(const std::set<std::uint32_t>& windows) {
    for (auto& shown : displays) {
        std::erase_if(shown.windows, [&](const SwitcherWindow& window) { return windows.contains(window.id); });
    }
    // Has to follow the erasing, since the limit is the new length of the list.
    clampSelection();
}

void SwitcherState::remove(std::int32_t pid) {
    for (auto& shown : displays) {
        std::erase_if(shown.windows, [&](const SwitcherWindow& window) { return window.pid == pid; });
    }
    clampSelection();
}

// Positions count from the top left corner of the grid and are keyed by item index. No items give
// an empty result.
SwitcherCenters SwitcherState::stripCenters() const {
    SwitcherCenters centers;
    const auto count = static_cast<int>(items().size());
    if (count == 0) return centers;
    const auto grid = SwitcherStripGeometry::layout(count, maxInnerWidth);
    const int columns = std::max(grid.columns, 1);
    // The pitch is the distance between the centres of neighbouring cards. With 5 items in 3
    // columns the last row lacks one card, so its two centres shift right by half a pitch.
    const double pitch = grid.cardWidth + SwitcherStripGeometry::gap;
    const double rowPitch = grid.thumbHeight + SwitcherStripGeometry::rowExtra;
    for (int index = 0; index < count; ++index) {
        const int row = index / columns;
        const int inRow = std::min(count - row * columns, columns);
        // A short last row stands centred under the full ones.
        const int missing = columns - inRow;
        centers[index] = {grid.cardWidth / 2 + pitch * (index - row * columns) + pitch * missing / 2,
                          grid.thumbHeight / 2 + rowPitch * row};
    }
    return centers;
}

std::optional<zavorovu::Rect> SwitcherState::bounds(const std::vector<zavorovu::Rect>& rects) {
    if (rects.empty()) return std::nullopt;
    // Starts from the first rectangle rather than from zero, which would wrongly pull the origin
    // into the union.
    double minX = rects.front().minX(), minY = rects.front().minY();
    double maxX = rects.front().maxX(), maxY = rects.front().maxY();
    for (const auto& rect : rects) {
        minX = std::min(minX, rect.minX());
        minY = std::min(minY, rect.minY());
        maxX = std::max(maxX, rect.maxX());
        maxY = std::max(maxY, rect.maxY());
    }
    return zavorovu::Rect{minX, minY, maxX - minX, maxY - minY};
}

// An unknown display gives an empty string.
std::string SwitcherState::shortName(const std::string& id) const {
    const auto* found = display(id);
    return found ? found->shortName : std::string();
}

int SwitcherState::windowCount() const {
    int count = 0;
    for (const auto& shown : displays) count += static_cast<int>(shown.windows.size());
    return count;
}

}  // namespace veskadock
