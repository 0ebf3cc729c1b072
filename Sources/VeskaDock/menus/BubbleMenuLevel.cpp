/*
 * Holds the rows, highlight, typed prefix and placement of one open menu level, and turns screen
 * points into rows and back. Rows must be set before the level is placed, since its size comes
 * from them. The highlight is an index into the current rows, so replacing the rows checks it
 * again. `highlight` reports whether anything changed, which lets the caller skip needless
 * repaints.
 */
#include "VeskaDock/menus/BubbleMenuLevel.h"

#include "VeskaDock/menus/MenuTypeSelection.h"

namespace veskadock {

using zavorovu::Point;
using zavorovu::Rect;

void BubbleMenuLevel::setRows(std::vector<BubbleMenuRow> rows, bool keepHighlight) {
    const auto kept = keepHighlight ? highlighted_ : std::nullopt;
    rows_ = std::move(rows);
    // The highlight is kept by position, not by title: a different enabled row that lands on the
    // same index inherits it.
    highlighted_ = kept && *kept < rows_.size() && rows_[*kept].enabled ? kept : std::nullopt;
}

bool BubbleMenuLevel::highlight(std::optional<std::size_t> row) {
    if (row && (*row >= rows_.size() || !rows_[*row].enabled)) row.reset();
    if (row == highlighted_) return false;
    highlighted_ = row;
    return true;
}

std::optional<std::size_t> BubbleMenuLevel::moved(int step) const {
    std::vector<std::size_t> enabled;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].enabled) enabled.push_back(i);
    if (enabled.empty()) return std::nullopt;
    if (highlighted_) {
        for (std::size_t j = 0; j < enabled.size(); ++j) {
            if (enabled[j] != *highlighted_) continue;
            const auto count = static_cast<long>(enabled.size());
            // With rows 0, 2 and 3 enabled, one step down from row 3 gives (2 + 1) % 3 = 0, which
            // is row 0. Adding the count keeps a step up from row 0 from going negative: it gives
            // position 2, row 3.
            return enabled[static_cast<std::size_t>(((static_cast<long>(j) + step) % count + count) % count)];
        }
    }
    return step <= 0 ? enabled.back() : enabled.front();
}

bool BubbleMenuLevel::search(const std::string& characters, double timestamp) {
    if (!menuTypeSelection::selects(characters)) return false;
    const std::string continuing = timestamp - lastInput_ < menuTypeSelection::continuation ? prefix_ : std::string();
    std::vector<std::optional<std::string>> titles;
    // Rows that cannot be chosen keep an empty slot, so the index found is also the row's index.
    for (const BubbleMenuRow& row : rows_)
        titles.push_back(row.kind == BubbleMenuRow::Kind::item && row.enabled ? std::optional(row.title)
                                                                              : std::nullopt);
    auto found = menuTypeSelection::match(characters, continuing, titles, highlighted_);
    prefix_ = std::move(found.prefix);
    lastInput_ = timestamp;
    if (!found.index) return false;
    highlight(found.index);
    return true;
}

bool BubbleMenuLevel::contains(Point p) const {
    return p.x >= frame.minX() && p.x < frame.maxX() && p.y >= frame.minY() && p.y < frame.maxY();
}

std::optional<std::size_t> BubbleMenuLevel::rowAt(Point screen) const {
    const ViewRect list = listFrame();
    // The panel's view has its origin at the top-left corner.
    const double x = screen.x - frame.minX() - list.x, y = frame.maxY() - screen.y - list.y;
    return bubbleGeometry::rowAt(rows_, list.w, x, y);
}

Rect BubbleMenuLevel::rowScreenFrame(std::size_t row) const {
    const ViewRect list = listFrame();
    const ViewRect r = bubbleGeometry::rowRect(rows_, row, list.w);
    return {frame.minX() + list.x + r.x, frame.maxY() - list.y - r.y - r.h, r.w, r.h};
}

void BubbleMenuLevel::place(const bubbleGeometry::Measure& measure) {
    bubbleGeometry::wrap(rows_, measure);
    const ViewSize body = bubbleGeometry::bodySize(rows_, measure);
    if (!tip || tail == BubbleTail::none) {
        // With no tip the top-left corner stays put and growth goes right and down: from a top of
        // 500, a height of 100 puts the bottom at 400.
        frame = {frame.minX(), frame.maxY() - body.h, body.w, body.h};
        return;
    }
    const auto placed = bubbleGeometry::withTail(body, tail, *tip, visibleArea);
    frame = placed.frame;
    tailOffset = placed.tailOffset;
}

void BubbleMenuLevel::placeBeside(const bubbleGeometry::Measure& measure, const Rect& rowFrame, const Rect& parent,
                                  const Rect& area) {
    // Without a tail or a tip, a later `place` keeps the corner chosen here instead of looking for
    // an icon.
    tail = BubbleTail::none;
    tip.reset();
    visibleArea = area;
    bubbleGeometry::wrap(rows_, measure);
    frame = bubbleGeometry::beside(bubbleGeometry::bodySize(rows_, measure), rowFrame, parent, area);
}

}  // namespace veskadock
