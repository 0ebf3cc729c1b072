#pragma once

#include <optional>

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "VeskaDock/bar/AmbientEffect.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/bar/DockGlassRim.h"
#include "VeskaDock/bar/ViewGeometry.h"

class QPainter;

namespace veskadock {

// The colours a surface is drawn with in one appearance.
struct SurfaceColours {
    QColor window;   // the plate: the window background colour
    QColor primary;  // text and the rising dots
    QColor accent;   // rays and sparks

    static SurfaceColours forAppearance(bool dark, const QColor& accent);
};

inline QRectF toQt(const ViewRect& r) { return {r.x, r.y, r.w, r.h}; }

// One surface: the plate of `shape` inside `bounds`, filled as `material` says, with its
// rim and, when given, the ambient effect clipped to the plate.
struct SurfacePaint {
    ViewRect bounds;
    DockGlassShape shape;
    DockSurface::Material material;
    bool dark = false;
    double borderWidth = 0.5;
    SurfaceColours colours;
    std::optional<AmbientEffect::Kind> effect;
    double seconds = 0;  // the ambient effect's time
    // The tone's hairline, and the glass rim in place of the border; configured by the bar.
    DockHairlineDepth* hairline = nullptr;
    DockGlassRim* rim = nullptr;
};

// The plate's outline as drawn: the shape's outline with continuous corners.
QPainterPath platePath(const DockGlassShape& shape, const ViewRect& bounds);

void paintSurface(QPainter& painter, const SurfacePaint& paint);

// The ambient effect alone, on a canvas at `origin`.
void paintAmbient(QPainter& painter, const AmbientEffect::Frame& frame, const SurfaceColours& colours, QPointF origin);

}  // namespace veskadock
