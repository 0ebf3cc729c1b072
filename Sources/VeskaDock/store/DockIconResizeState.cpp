/*
 * Carries an icon-size drag between its producers and viewers; the timing and merging of updates
 * are left to the callers, since the setters here store what they are given.
 */
#include "VeskaDock/store/DockIconResizeState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

DockIconResizeState::DockIconResizeState(QObject* parent) : QObject(parent) {}

void DockIconResizeState::setDockIconResize(std::optional<DockIconResize> value) {
    publish(*this, dockIconResize_, std::move(value), &DockIconResizeState::dockIconResizeChanged);
}

// Sends no signal, so viewers keep drawing the last published drag until a caller passes the
// update to setDockIconResize.
void DockIconResizeState::setPendingIconResize(std::optional<DockIconResize> value) {
    pendingIconResize_ = std::move(value);
}

void DockIconResizeState::setIconResizeFlushScheduled(bool value) { iconResizeFlushScheduled_ = value; }

void DockIconResizeState::setIconResizeDrawnByLayers(bool value) { iconResizeDrawnByLayers_ = value; }

void DockIconResizeState::setLastIconResizePublish(double value) { lastIconResizePublish_ = value; }

}  // namespace veskadock
