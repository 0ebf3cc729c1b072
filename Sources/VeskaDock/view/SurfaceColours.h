#pragma once

#include <QColor>

namespace veskadock {

// The colours a surface is drawn with in one appearance.
struct SurfaceColours {
    QColor window;   // the plate: the window background colour
    QColor primary;  // text and the rising dots
    QColor accent;   // rays and sparks

    static SurfaceColours forAppearance(bool dark, const QColor& accent);
};

}  // namespace veskadock
