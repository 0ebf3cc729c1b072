#include "VeskaDock/bar/ItemDragSource.h"

#include <QDrag>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "VeskaDock/bar/DockDropEvents.h"

namespace veskadock {

DockDirectDrag::Outcome runItemDrag(const ItemDragRequest& request) {
    if (!request.source) return DockDirectDrag::Outcome::cancelled;
    const QPointer<QWidget> source(request.source);
    // No file addresses: a Dock would take them as files to pin, not as the item moved.
    auto* drag = new QDrag(request.source);
    drag->setMimeData(itemDragMimeData(request.start.internal, request.start.edit));
    if (!request.image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(request.image));
        drag->setHotSpot(request.hotSpot);
    }
    // Runs its own event loop until the drop or the cancel.
    const Qt::DropAction action = drag->exec(Qt::MoveAction, Qt::MoveAction);
    const QPointer<QObject> target(drag->target());
    drag->deleteLater();
    if (action == Qt::IgnoreAction) return DockDirectDrag::Outcome::cancelled;
    auto* widget = qobject_cast<QWidget*>(target.data());
    if (source && widget && (widget == source || source->isAncestorOf(widget)))
        return DockDirectDrag::Outcome::droppedOnItsDock;
    return DockDirectDrag::Outcome::droppedElsewhere;
}

}  // namespace veskadock
