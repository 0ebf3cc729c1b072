#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/menus/BubbleMenuGeometry.h"
#include "VeskaDock/menus/DockMenu.h"

namespace veskadock {

// One level of an open bubble menu: the rows of its menu, where its panel stands, the
// highlighted row and what was typed. The panel that draws it reads it. Main thread.
class BubbleMenuLevel {
public:
    BubbleMenuLevel(int depth, DockMenuPtr menu) : depth_(depth), menu_(std::move(menu)) {}

    int depth() const { return depth_; }
    const DockMenuPtr& menu() const { return menu_; }
    const std::vector<BubbleMenuRow>& rows() const { return rows_; }
    const std::optional<std::size_t>& highlighted() const { return highlighted_; }

    // Keeps the highlighted row when asked and it is still there and enabled.
    void setRows(std::vector<BubbleMenuRow> rows, bool keepHighlight);
    // Highlights an enabled row, or nothing; whether the highlight changed.
    bool highlight(std::optional<std::size_t> row);
    // The next enabled row by `step` from the highlight, wrapping; none when none is.
    std::optional<std::size_t> moved(int step) const;
    // Type-select with characters typed at a time stamp (seconds); whether it highlighted.
    bool search(const std::string& characters, double timestamp);
    void resetTyping() {
        prefix_.clear();
        lastInput_ = 0;
    }
    const std::string& typedPrefix() const { return prefix_; }

    // Placement, in screen space.
    BubbleTail tail = BubbleTail::none;
    double tailOffset = 0;
    std::optional<zavorovu::Point> tip;
    zavorovu::Rect visibleArea{};
    zavorovu::Rect frame{};

    // The list's frame in the panel, and a screen point in the list's coordinates.
    ViewRect listFrame() const { return bubbleGeometry::listFrame({frame.w, frame.h}, tail); }
    std::optional<std::size_t> rowAt(zavorovu::Point screen) const;
    bool contains(zavorovu::Point screen) const;
    // A row's frame in screen space.
    zavorovu::Rect rowScreenFrame(std::size_t row) const;

    // Sizes and places a level-0 panel at its tip, or keeps the top-left corner.
    void place(const bubbleGeometry::Measure& measure);
    // Places a submenu beside its parent's row.
    void placeBeside(const bubbleGeometry::Measure& measure, const zavorovu::Rect& rowFrame,
                     const zavorovu::Rect& parent, const zavorovu::Rect& area);

private:
    int depth_;
    DockMenuPtr menu_;
    std::vector<BubbleMenuRow> rows_;
    std::optional<std::size_t> highlighted_;
    std::string prefix_;
    double lastInput_ = 0;
};

}  // namespace veskadock
