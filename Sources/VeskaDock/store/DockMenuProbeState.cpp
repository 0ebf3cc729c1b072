/*
 * Keeps one callback for the item menu code; an empty one switches it off.
 */
#include "VeskaDock/store/DockMenuProbeState.h"

namespace veskadock {

DockMenuProbeState::DockMenuProbeState(QObject* parent) : QObject(parent) {}

void DockMenuProbeState::setContextMenuOpenProbe(Probe probe) { contextMenuOpenProbe_ = std::move(probe); }

}  // namespace veskadock
