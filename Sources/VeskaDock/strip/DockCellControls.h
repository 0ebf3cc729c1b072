#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "VeskaDock/strip/DockStripInput.h"
#include "VeskaDock/strip/StripCell.h"

// The few pieces of a Dock cell that take the pointer themselves and so are child
// widgets: while the Dock is edited, the surface an item is dragged by and its removal
// button; while a folder's stack is open, the anchor its pop-over points at. Everything
// else of a cell the strip paints. Main thread.
namespace veskadock {

struct CellControlsShown {
    bool editSurface = false;  // with the removal button
    bool popoverAnchor = false;

    friend bool operator==(const CellControlsShown&, const CellControlsShown&) = default;
};

// The edit pieces belong to an explicit session of this Dock and to items the Dock
// itself holds (not generated entries); the anchor to an open stack.
CellControlsShown cellControls(const DockRenderedItem& entry, const DockStripInput& input,
                               const std::optional<StripEditSession>& session, bool stackShown);

// The "minus in a filled circle" that removes an item while its Dock is edited.
class CellRemovalButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 28;
    static constexpr double symbolSize = 20;

    explicit CellRemovalButton(QWidget* parent = nullptr);
    void setDark(bool dark);
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_ = false;
};

// The area an item is dragged by while its Dock is edited: a press that moves past the
// drag distance begins a drag of the item, its release ends it. It draws nothing.
class CellDragSurface final : public QWidget {
    Q_OBJECT

public:
    explicit CellDragSurface(QWidget* parent = nullptr);
    bool dragging() const { return dragging_; }

signals:
    void began();
    void ended();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> pressed_;
    bool dragging_ = false;
};

class DockCellControls {
public:
    struct Hooks {
        // At the press: the session; removal does nothing without one.
        std::function<std::optional<StripEditSession>()> editSession;
        std::function<void(const zavorovu::Uuid& item, const zavorovu::Uuid& dock)> remove;
        // The Dock's drag of one entry began or ended: the hover resets and names go.
        std::function<void(const std::string& entryID)> dragBegan;
        std::function<void(const std::string& entryID)> dragEnded;
        // Explicit editing began: every name label goes.
        std::function<void()> dismissNames;
    };

    // Controls become children of `container`, which must take the pointer.
    DockCellControls(QWidget* container, Hooks hooks);
    ~DockCellControls();
    DockCellControls(const DockCellControls&) = delete;
    DockCellControls& operator=(const DockCellControls&) = delete;

    // Places each cell's controls; `origin` is the strip's top-left in the container.
    void sync(const std::vector<StripCellPtr>& cells, const DockStripInput& input,
              const std::optional<StripEditSession>& session, QPointF origin, bool dark);
    // The cell whose stack pop-over is open; explicit editing closes it.
    void setStackShown(const std::optional<std::string>& entryID);
    const std::optional<std::string>& stackShown() const { return stackShown_; }
    const std::optional<std::string>& dragging() const { return dragging_; }

    CellRemovalButton* removalButton(const std::string& entryID) const;
    CellDragSurface* dragSurface(const std::string& entryID) const;
    QWidget* popoverAnchor(const std::string& entryID) const;

private:
    struct Pieces {
        QPointer<CellDragSurface> surface;
        QPointer<CellRemovalButton> removal;
        QPointer<QWidget> anchor;
    };
    void began(const std::string& entryID);
    void ended(const std::string& entryID);

    QPointer<QWidget> container_;
    Hooks hooks_;
    std::map<std::string, Pieces> pieces_;
    std::optional<std::string> stackShown_;
    std::optional<std::string> dragging_;
    bool explicitEditing_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
