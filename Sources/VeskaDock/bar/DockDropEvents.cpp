#include "VeskaDock/bar/DockDropEvents.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace veskadock {

namespace {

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
    if (mime.hasUrls()) {
        const QList<QUrl> urls = mime.urls();
        info.hasFiles = !urls.isEmpty();
        info.fileCount = static_cast<std::size_t>(urls.size());
        // Past the limit the drop is refused whole, so nothing is read. File names are the
        // bytes Qt decoded by the locale, encoded back.
        if (info.fileCount <= ItemDrop::maximumFiles)
            for (const QUrl& url : urls)
                if (url.isLocalFile()) info.files.push_back(url.toLocalFile().toLocal8Bit().toStdString());
        if (info.files.size() != info.fileCount) info.files.clear();
    }
    if (mime.hasFormat(editItemType)) info.editItem = mime.data(editItemType).toStdString();
    if (mime.hasText()) info.text = mime.text().toStdString();
    return info;
}

QMimeData* itemDragMimeData(const zavorovu::InternalDragPayload& payload,
                            const std::optional<DockEditDragPayload>& edit) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(payload.text()));
    if (edit) mime->setData(editItemType, QByteArray::fromStdString(edit->text()));
    return mime;
}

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

void dragEntered(const ItemDrop& zone, QDragEnterEvent& event) {
    const DockDropInfo info = dropInfo(*event.mimeData(), originOf(event));
    zone.dropEntered(info);
    // Every drag is heard while it moves over the Dock; its proposal says what a drop does.
    event.acceptProposedAction();
    const Qt::DropAction action = dropAction(zone.dropUpdated(info));
    if (action == Qt::IgnoreAction) return;
    event.setDropAction(action);
    event.accept();
}

void dragMoved(const ItemDrop& zone, QDragMoveEvent& event) {
    const DockDropInfo info = dropInfo(*event.mimeData(), originOf(event));
    const Qt::DropAction action = dropAction(zone.dropUpdated(info));
    if (action == Qt::IgnoreAction) {
        // Still heard: only the modifiers may change what it would do.
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}

void dragLeft(const ItemDrop& zone) { zone.dropExited({}); }

void dropped(const ItemDrop& zone, QDropEvent& event) {
    const DockDropInfo info = dropInfo(*event.mimeData(), originOf(event));
    // The zone reads the modifiers again: XDND sends no new position when only they change.
    const Qt::DropAction action = dropAction(zone.dropUpdated(info));
    if (!zone.performDrop(info)) {
        event.ignore();
        return;
    }
    event.setDropAction(action == Qt::IgnoreAction ? Qt::MoveAction : action);
    event.accept();
}

}  // namespace veskadock
