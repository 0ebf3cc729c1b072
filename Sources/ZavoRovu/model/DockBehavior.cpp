/*
 * Maps the display mode onto autoHide and reserveSpace and back; a mode set here reads back the
 * same, and the level is written but never read.
 */
#include "ZavoRovu/model/DockBehavior.h"

namespace zavorovu {

DockDisplayMode DockBehavior::displayMode() const {
    if (autoHide) return DockDisplayMode::automatic;
    return reserveSpace ? DockDisplayMode::persistent : DockDisplayMode::floating;
}

void DockBehavior::setDisplayMode(DockDisplayMode mode) {
    autoHide = mode == DockDisplayMode::automatic;
    reserveSpace = mode == DockDisplayMode::persistent;
    set(mode == DockDisplayMode::persistent ? DockLevel::dock : DockLevel::floating);
}

}  // namespace zavorovu
