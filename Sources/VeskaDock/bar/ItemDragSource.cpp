#include "VeskaDock/bar/ItemDragSource.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "VeskaDock/bar/DockDropEvents.h"

namespace veskadock {

const QPixmap& ItemDragCursor::removalPixmap() {
    static const QPixmap pixmap = [] {
        QPixmap drawn(32, 32);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        // The arrow, its tip on the hot spot.
        QPainterPath arrow;
        arrow.moveTo(1, 1);
        arrow.lineTo(1, 17);
        arrow.lineTo(5, 13);
        arrow.lineTo(8, 20);
        arrow.lineTo(11, 19);
        arrow.lineTo(8, 12);
        arrow.lineTo(13, 12);
        arrow.closeSubpath();
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::black);
        painter.drawPath(arrow);
        // The disc with its bar below and right of the tip.
        const QRectF disc(15, 15, 15, 15);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(90, 90, 90));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(disc.left() + 4, disc.center().y()), QPointF(disc.right() - 4, disc.center().y()));
        return drawn;
    }();
    return pixmap;
}

void ItemDragCursor::attach(QDrag* drag) {
    drag_ = drag;
    apply();
}

void ItemDragCursor::setRemoving(bool removing) {
    if (removing_ == removing) return;
    removing_ = removing;
    apply();
}

void ItemDragCursor::apply() {
    if (!drag_) return;
    const QPixmap& pixmap = removalPixmap();
    // Nothing takes a drop in the zone: Qt shows the cursor of a refused drop there.
    drag_->setDragCursor(removing_ ? pixmap : QPixmap(), Qt::IgnoreAction);
    // The drag's cursor is the application's override while it runs.
    const QCursor* shown = QGuiApplication::overrideCursor();
    if (!shown) return;
    if (removing_)
        QGuiApplication::changeOverrideCursor(QCursor(pixmap, 1, 1));
    else if (shown->shape() == Qt::BitmapCursor && shown->pixmap().cacheKey() == pixmap.cacheKey())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ForbiddenCursor));
}

namespace {

// Where the drag's button goes up. Qt's drag takes the release for itself in a filter it
// puts first as it starts; this one is put before it once the drag's loop runs.
class ReleaseWatch final : public QObject {
public:
    std::optional<QPointF> released;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) released = mouse->globalPosition();
        }
        return false;
    }
};

}  // namespace

DockDirectDrag::Outcome runItemDrag(const ItemDragRequest& request) {
    if (!request.source) return DockDirectDrag::Outcome::cancelled;
    const QPointer<QWidget> source(request.source);
    auto* drag = new QDrag(request.source);
    drag->setMimeData(itemDragMimeData(request.start.internal, request.start.edit));
    if (!request.image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(request.image));
        drag->setHotSpot(request.hotSpot);
    }
    if (request.cursor) request.cursor->attach(drag);
    ReleaseWatch watch;
    QMetaObject::invokeMethod(
        &watch, [&watch] { QCoreApplication::instance()->installEventFilter(&watch); }, Qt::QueuedConnection);
    // Runs its own event loop until the drop or the cancel.
    const Qt::DropAction action = drag->exec(Qt::MoveAction, Qt::MoveAction);
    QCoreApplication::instance()->removeEventFilter(&watch);
    if (request.cursor) request.cursor->attach(nullptr);
    if (watch.released && request.letGo) request.letGo(*watch.released);
    // Qt frees the drag itself: on X11 only once the receiver has read what it carries,
    // which another application does after the drop.
    const QPointer<QObject> target(drag->target());
    if (action == Qt::IgnoreAction) return DockDirectDrag::Outcome::cancelled;
    auto* widget = qobject_cast<QWidget*>(target.data());
    if (source && widget && (widget == source || source->isAncestorOf(widget)))
        return DockDirectDrag::Outcome::droppedOnItsDock;
    return DockDirectDrag::Outcome::droppedElsewhere;
}

}  // namespace veskadock
