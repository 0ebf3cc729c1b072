#pragma once

#include <QImage>
#include <QPoint>

#include "VeskaDock/bar/DockDirectDrag.h"

class QWidget;

namespace veskadock {

// The system drag of an icon dragged off a Dock's bar.
struct ItemDragRequest {
    QWidget* source = nullptr;  // the bar the drag starts from
    DockDirectDrag::Start start;
    QImage image;  // the icon as presented; none: the platform's default
    QPoint hotSpot;
};

// Runs a Qt drag that moves the item (the edit-item type and the internal drag text)
// until it ends; whether the source bar, another target or nothing took it.
DockDirectDrag::Outcome runItemDrag(const ItemDragRequest& request);

}  // namespace veskadock
