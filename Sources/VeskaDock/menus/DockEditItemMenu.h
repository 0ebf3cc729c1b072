#pragma once

#include "VeskaDock/menus/DockMenu.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

class DockStore;

// The menu of an item while its Dock is edited in the open (not by a drag of its own):
// set the item up, remove it, or end editing. It belongs to the session open as it is
// built; chosen after that session has ended, its rows change nothing. Main thread.
namespace dockEditItemMenu {

// Whether the item's menu is this one now: an explicit session on the Dock, which still
// holds the item.
bool shows(const DockStore& store, const zavorovu::Uuid& dock, const zavorovu::Uuid& item);

// The three rows, bound to the session open now; none when `shows` is false.
DockMenuPtr make(DockStore& store, const zavorovu::Uuid& dock, const zavorovu::Uuid& item);

}  // namespace dockEditItemMenu

}  // namespace veskadock
