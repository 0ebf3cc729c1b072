/*
 * Implements the setters: the full flag goes through publish with its change signal, while the
 * other two values are simply assigned, the task by move.
 */
#include "VeskaDock/store/DockTrashState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

DockTrashState::DockTrashState(QObject* parent) : QObject(parent) {}

void DockTrashState::setTrashFull(bool value) { publish(*this, trashFull_, value, &DockTrashState::trashFullChanged); }

void DockTrashState::setTrashArtworkReadable(std::optional<bool> value) { trashArtworkReadable_ = value; }

void DockTrashState::setTrashArtworkTask(platform::ScopedCancellable task) { trashArtworkTask_ = std::move(task); }

}  // namespace veskadock
