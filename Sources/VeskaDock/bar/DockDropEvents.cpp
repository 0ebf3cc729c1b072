#include "VeskaDock/bar/DockDropEvents.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

#include "ZavoRovu/foundation/FileUrl.h"

namespace veskadock {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");

const QString editItemType =
    QString::fromUtf8(DockEditDragPayload::type.data(), static_cast<qsizetype>(DockEditDragPayload::type.size()));

zavorovu::DragOrigin originOf(const QDropEvent& event) {
    // Qt names a source only for a drag this process started.
    return event.source() ? zavorovu::DragOrigin::thisProcess : zavorovu::DragOrigin::elsewhere;
}

}  // namespace

DockDropInfo dropInfo(const QMimeData& mime, zavorovu::DragOrigin origin) {
    DockDropInfo info;
    info.origin = origin;
    if (mime.hasUrls() && !carriesDockItem(mime)) {
        // The list's own bytes: a name decoded into text would come back as other bytes.
        const QByteArray list = mime.data(uriListType);
        const auto addresses =
            zavorovu::uriListEntries(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
        info.hasFiles = !addresses.empty();
        info.fileCount = addresses.size();
        // Past the limit the drop is refused whole, so nothing is read.
        if (info.fileCount <= ItemDrop::maximumFiles)
            for (const std::string_view address : addresses)
                if (auto path = zavorovu::localFilePath(address)) info.files.push_back(std::move(*path));
        if (info.files.size() != info.fileCount) info.files.clear();
    }
    if (mime.hasFormat(editItemType)) info.editItem = mime.data(editItemType).toStdString();
    if (mime.hasText()) info.text = mime.text().toStdString();
    return info;
}

QMimeData* itemDragMimeData(const zavorovu::InternalDragPayload& payload,
                            const std::optional<DockEditDragPayload>& edit) {
    auto* mime = new QMimeData;
    if (edit)
        mime->setData(editItemType, QByteArray::fromStdString(edit->text()));
    else
        mime->setText(QString::fromStdString(payload.text()));
    return mime;
}

bool carriesDockItem(const QMimeData& mime) { return mime.hasFormat(editItemType); }

Qt::DropAction dropAction(DropProposal proposal) {
    switch (proposal) {
        case DropProposal::forbidden: return Qt::IgnoreAction;
        case DropProposal::copy: return Qt::CopyAction;
        case DropProposal::move: return Qt::MoveAction;
    }
    return Qt::IgnoreAction;
}

platform::ModifierFlags queriedModifiers() {
    return platform::modifierFlags(QGuiApplication::queryKeyboardModifiers());
}

DockDropInfo dragInfo(const QMimeData& mime, zavorovu::DragOrigin origin, const std::optional<DockDropInfo>& earlier) {
    DockDropInfo info = dropInfo(mime, origin);
    // A source may refuse a later request for the addresses it handed over before.
    if (earlier && earlier->hasFiles && !info.hasFiles) {
        info.hasFiles = true;
        info.fileCount = earlier->fileCount;
        info.files = earlier->files;
    }
    return info;
}

namespace {

// Every position is answered on its own: over another icon a drop does something else.
QRect onlyHere(const QDropEvent& event) { return QRect(event.position().toPoint(), QSize(1, 1)); }

void answer(QDragMoveEvent& event, DropProposal proposal) {
    const Qt::DropAction action = dropAction(proposal);
    // Still heard: a move, or only the modifiers, may change what it would do.
    if (action == Qt::IgnoreAction) return refuseHere(event);
    event.setDropAction(action);
    event.accept(onlyHere(event));
}

}  // namespace

void refuseHere(QDropEvent& event) {
    auto* move = dynamic_cast<QDragMoveEvent*>(&event);
    if (!move) return event.ignore();
    if (event.type() == QEvent::DragEnter) {
        // The move Qt sends with every enter answers for this position.
        event.setDropAction(Qt::IgnoreAction);
        event.accept();
        return;
    }
    move->ignore(onlyHere(event));
}

void dragEntered(const ItemDrop& zone, QDragEnterEvent& event, std::optional<DockDropInfo>& drag) {
    drag = dragInfo(*event.mimeData(), originOf(event), std::nullopt);
    zone.dropEntered(*drag);
    // Taken, so that the drag's moves come here; each answer says what a drop would do.
    event.acceptProposedAction();
    answer(event, zone.dropUpdated(*drag));
}

void dragMoved(const ItemDrop& zone, QDragMoveEvent& event, std::optional<DockDropInfo>& drag) {
    drag = dragInfo(*event.mimeData(), originOf(event), drag);
    answer(event, zone.dropUpdated(*drag));
}

void dragLeft(const ItemDrop& zone) { zone.dropExited({}); }

void dropped(const ItemDrop& zone, QDropEvent& event, const std::optional<DockDropInfo>& drag) {
    const DockDropInfo info = dragInfo(*event.mimeData(), originOf(event), drag);
    // The zone reads the modifiers again: XDND sends no new position when only they change.
    const Qt::DropAction action = dropAction(zone.dropUpdated(info));
    if (!zone.performDrop(info)) {
        // Not taken, and no action done: a source that reads the answer keeps its files.
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    Qt::DropAction done = action == Qt::IgnoreAction ? Qt::MoveAction : action;
    // Dropped files are moved by the Dock itself, once the drop has returned: their source
    // is never told to delete them.
    if (info.hasFiles && done == Qt::MoveAction)
        done = event.possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
    event.setDropAction(done);
    event.accept();
}

}  // namespace veskadock
