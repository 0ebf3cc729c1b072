/*
 * Picks fixed plate and text colours for dark or light and passes the accent through.
 */
#include "VeskaDock/view/SurfaceColours.h"

namespace veskadock {

SurfaceColours SurfaceColours::forAppearance(bool dark, const QColor& accent) {
    if (dark) return {QColor(0x2b, 0x2b, 0x2e), QColor(Qt::white), accent};
    return {QColor(0xec, 0xec, 0xee), QColor(Qt::black), accent};
}

}  // namespace veskadock
