#pragma once

#include <optional>
#include <string>

#include <Qt>

#include "VeskaDock/bar/DockDropTarget.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// Qt's drag and drop for the drop zones of a Dock: what a drag carries ("text/uri-list",
// "text/plain" and the edit-item type), and the events of a widget handed to its zone.
namespace veskadock {

DockDropInfo dropInfo(const QMimeData& mime, zavorovu::DragOrigin origin);

// The drag data of an item dragged inside the application: the edit-item type alone
// when there is an edit payload, so that no other program finds a file or a text in it;
// the internal drag text otherwise.
QMimeData* itemDragMimeData(const zavorovu::InternalDragPayload& payload,
                            const std::optional<DockEditDragPayload>& edit = std::nullopt);

// A Dock item's own drag: its addresses stand for the item moved, not files to pin.
bool carriesDockItem(const QMimeData& mime);

Qt::DropAction dropAction(DropProposal proposal);

// The keyboard's modifiers as the model names them, read from the keyboard now.
platform::ModifierFlags queriedModifiers();

// What a drag carries at one of its events, keeping the files it carried before.
DockDropInfo dragInfo(const QMimeData& mime, zavorovu::DragOrigin origin, const std::optional<DockDropInfo>& earlier);

// No drop at this event's position, and the drag still heard. An enter stays taken with no
// action: Qt tells a widget that refuses the enter nothing more of that drag, though a
// later position may be one it takes.
void refuseHere(QDropEvent& event);

// A widget's drag events, handed to its zone; `drag` is what the drag carried so far.
void dragEntered(const ItemDrop& zone, QDragEnterEvent& event, std::optional<DockDropInfo>& drag);
void dragMoved(const ItemDrop& zone, QDragMoveEvent& event, std::optional<DockDropInfo>& drag);
void dragLeft(const ItemDrop& zone);
void dropped(const ItemDrop& zone, QDropEvent& event, const std::optional<DockDropInfo>& drag);

}  // namespace veskadock
