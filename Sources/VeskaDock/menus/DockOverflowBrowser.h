#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMetaObject>
#include <QWidget>

#include "Platform/Cancellable.h"
#include "Platform/Modifiers.h"
#include "VeskaDock/artwork/CellPainter.h"
#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/browser/DockPopoverLease.h"
#include "VeskaDock/hover/DockNameCoordinator.h"
#include "VeskaDock/strip/DockRenderedItem.h"
#include "VeskaDock/view/ViewGeometry.h"

namespace platform {
class Appearance;
class Displays;
class PointerInput;
struct PointerEvent;
class Scheduler;
}  // namespace platform

namespace veskadock {

class DockBarContent;
class IconCache;

// The grid of a Dock's items that do not fit along its bar, in a popover over the bar's
// overflow control: each entry drawn as a full cell with its name below it, clicked as
// on the bar. It holds a popover lease on its Dock, and closes when the lease fails (the
// Dock hides, slides out, is edited or moved), on a click elsewhere and on Escape.
class DockOverflowBrowser final : public QWidget {
public:
    struct Services {
        platform::Scheduler& scheduler;
        platform::Appearance& appearance;
        const platform::Displays& displays;
        // Clicks elsewhere; none: only the lease closes it.
        platform::PointerInput* pointer = nullptr;
        IconCache* icons = nullptr;
        // Shown at all (not in a headless run).
        bool shows = true;
        // Where the entries' name labels show, the grid's own; without a label window, none.
        DockNameCoordinator::Environment names{};
    };

    // Layout, in points.
    static constexpr double width = 400;
    static constexpr double padding = 16;
    static constexpr double spacing = 12;
    static constexpr double cellSide = 104;
    static constexpr double columnMinimum = 112;
    static constexpr double rowSpacing = 16;
    static constexpr double maximumGridHeight = 340;
    static constexpr double nameHeight = 30;
    static constexpr double titleHeight = 20;
    // Where the grid starts, from the popover's top.
    static constexpr double gridTop = padding + titleHeight + spacing;

    DockOverflowBrowser(Services services, DockBarContent& bar, std::function<void()> closed);
    ~DockOverflowBrowser() override;

    // The entries the grid shows: those past the bar's fit, without spacers and dividers.
    static std::vector<DockRenderedItem> overflowEntries(const std::vector<DockRenderedItem>& entries,
                                                         std::size_t visibleCount);
    // How an icon is drawn in its 104-point cell: scaled down when larger, never up.
    static double layoutScale(double iconSize, double itemLength);
    // Columns of the grid, and the frame of an entry in the grid (y downward from its top).
    static int columns();
    static ViewRect entryFrame(std::size_t index);
    static double gridHeight(std::size_t count);
    // From one row of the grid to the next: what one notch of the wheel scrolls.
    static double rowPitch();
    // The scroll indicator's thumb beside a grid of that height scrolled so far, in the
    // grid's visible part (y downward from its top); none when the grid does not scroll.
    static std::optional<ViewRect> scrollThumb(double gridHeight, double scroll);
    // Where a running entry's dot sits: below its cell, above its name.
    static constexpr double dotGap = 3;

    const std::vector<DockRenderedItem>& entries() const { return entries_; }
    bool holdsLease() const { return lease_.holds(); }
    // Whether it is open: its lease holds and it was not closed.
    bool open() const { return open_; }
    // Looks at its Dock again; closes when it may no longer be open.
    void check();
    void close(const char* why);
    // Its bar closes it (or goes): it lets go of the bar and the lease at once, hidden.
    void detach();
    // The entry under a point of the popover, and the drop zone of an entry: that item's
    // in the bar, so a drop on it does what it does there.
    std::optional<std::size_t> entryAt(QPointF local) const;
    std::optional<ItemDrop> entryDrop(std::size_t index) const;
    // A file drag over the entry would go into it (a folder, the Trash): it is darkened.
    bool dropsHere(std::size_t index) const;
    // Where an entry's menu points, on screen: the middle of its cell's side away from
    // the Dock, as shown now.
    std::optional<zavorovu::Point> entryMenuPoint(std::size_t index) const;
    // The icon of an entry on screen, as drawn now, which its name label points at.
    std::optional<zavorovu::Rect> entryIconFrame(std::size_t index) const;
    // The grid's name labels: the hovered entry's shows, and all go with the popover.
    const DockNameCoordinator& names() const { return names_; }
    // Where an item of the Dock dragged (from the bar or the grid) and let go at a screen
    // point lands, when that is on one of the entries: before that entry's item. None
    // elsewhere, and once closed: the drop is not here.
    std::optional<std::optional<zavorovu::Uuid>> dropPlace(zavorovu::Point point) const;
    // The entry being dragged out, while its drag runs.
    const std::optional<std::string>& draggedEntry() const { return dragged_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void place();
    // A press or release outside the popover.
    void outside(const platform::PointerEvent& event, const char* why);
    // The drag moved over the popover: the entry it is over hears it.
    void dragOver(QDragMoveEvent& event);
    // The drag leaves the entry it was over, and its highlight goes.
    void leaveDropEntry();
    double contentTop() const;
    // The entry under the pointer shows its name; none: the shown one goes.
    void hoverEntry(std::optional<std::size_t> index);
    // The face an entry's icon is drawn with (its size as drawn); none for a gone Dock.
    std::optional<FaceInputs> face(std::size_t index) const;
    // The entry pressed is dragged off: it runs as its icon's drag on the bar does.
    void dragPressed(std::size_t index, platform::ModifierFlags modifiers);

    Services services_;
    DockBarContent* bar_;
    std::function<void()> closed_;
    DockPopoverLease lease_;
    std::vector<DockRenderedItem> entries_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<platform::ScopedCancellable> monitors_;
    platform::ScopedCancellable pendingCheck_;
    // What the drag over the popover carries, and the entry it is over, by its zone.
    std::optional<DockDropInfo> drag_;
    std::optional<std::size_t> dropEntry_;
    std::optional<ItemDrop> dropZone_;
    bool pressedOutside_ = false;
    // The press in progress opened an entry's menu.
    bool menuPressed_ = false;
    // The entry a left press in progress began on, and where: moved far enough, it is dragged.
    std::optional<std::size_t> pressedEntry_;
    QPointF pressedAt_;
    // The press in progress dragged its entry: its release clicks nothing.
    bool pressDragged_ = false;
    std::optional<std::string> dragged_;
    double scroll_ = 0;
    bool open_ = false;
    DockNameCoordinator names_;
    std::optional<std::string> named_;
};

}  // namespace veskadock
