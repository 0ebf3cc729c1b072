#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include "VeskaDock/bar/DockDirectDrag.h"
#include "ZavoRovu/model/DockItem.h"

class QDrag;
class QWidget;

namespace veskadock {

// The cursor of a running icon drag: Qt's own, or the removal cursor while the icon is
// armed in the removal zone. Arming comes while the pointer rests, and Qt changes its
// drag cursor only at the pointer's next move, so the removal cursor is shown at once.
class ItemDragCursor {
public:
    // The drag it applies to, while it runs; none: it remembers what to show.
    void attach(QDrag* drag);
    void setRemoving(bool removing);
    bool removing() const { return removing_; }

    // A pointer with a small disc and bar beside it: let go here and the icon goes.
    static const QPixmap& removalPixmap();

private:
    void apply();

    QPointer<QDrag> drag_;
    bool removing_ = false;
};

// The system drag of an icon dragged off a Dock's bar.
struct ItemDragRequest {
    QWidget* source = nullptr;  // the bar the drag starts from
    DockDirectDrag::Start start;
    QImage image;  // the icon as presented; none: the platform's default
    QPoint hotSpot;
    // The drag's cursor, as the removal wants it; none: Qt's own all along.
    std::shared_ptr<ItemDragCursor> cursor;
    // Told where the button went up (Qt's global coordinates), before the drag returns;
    // none: not told.
    std::function<void(const QPointF& global)> letGo;
};

// Runs a Qt drag that moves the item (the edit-item type) until it ends; whether the
// source bar, another target or nothing took it. Only a move is offered and nothing
// another program reads: a file manager would copy or move the user's file. Let go over
// another program, the drag ends as one that nothing took.
DockDirectDrag::Outcome runItemDrag(const ItemDragRequest& request);

}  // namespace veskadock
