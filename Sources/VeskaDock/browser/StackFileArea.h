#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "VeskaDock/browser/BrowserDropProposal.h"
#include "ZavoRovu/model/DockItem.h"

class QDropEvent;

namespace veskadock {

class StackBrowserView;

namespace stackbrowser {

// An option of the browser's item, none where the item does not set it.
std::optional<std::string> option(const zavorovu::DockItem& item, const char* key);
// Whether the item's option is set to true.
bool on(const zavorovu::DockItem& item, const char* key);

}  // namespace stackbrowser

// The entries as a fan, a grid or a list, each with its icon and name; a click selects,
// a double click or Return opens, the arrow keys move the selection.
class StackFileArea final : public QWidget {
public:
    explicit StackFileArea(StackBrowserView& browser);

    std::optional<std::size_t> entryAt(QPointF at) const;

    QRectF frame(std::size_t index) const;

    // Where an entry's icon and name are drawn in its cell.
    std::pair<QRectF, QRectF> parts(const QRectF& cell, std::size_t index) const;

    void reset();

protected:
    void paintEvent(QPaintEvent*) override;

    void mousePressEvent(QMouseEvent* event) override;

    void mouseReleaseEvent(QMouseEvent* event) override;

    // Past the drag distance from a press on an entry, the selection (or that entry, when
    // it is not selected) leaves as files: copied where it lands outside the application.
    void mouseMoveEvent(QMouseEvent* event) override;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent* event) override;

    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void wheelEvent(QWheelEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::string> dropped(const QDropEvent& event) const;

    // Where a drop at a point goes: on the entry under it, else before the first entry
    // that comes after it in the order shown.
    std::pair<long, bool> dropPosition(QPointF at) const;

    std::optional<BrowserDropProposal> proposalAt(const QDropEvent& event) const;

    void dragOver(QDragMoveEvent& event);

    // Selects the one entry and scrolls it into view.
    void select(std::size_t index);

    // The first selected entry in the order shown.
    std::optional<std::size_t> first() const;
    int columns() const;
    double iconSize() const;
    // Option "compact": list rows 30 points high instead of 42.
    bool compact() const;
    double contentHeight() const;

    StackBrowserView& browser_;
    double scroll_ = 0;
    // The entry a left press landed on, until a drag starts or the button goes up.
    std::optional<std::size_t> pressIndex_;
    QPointF pressAt_;
    bool narrowOnRelease_ = false;
    // The folder entry a drag over the entries would drop into.
    std::optional<std::size_t> dropEntry_;
    // The addresses the drag over the entries carries, as last read.
    mutable std::vector<std::string> dragURLs_;
};

}  // namespace veskadock
