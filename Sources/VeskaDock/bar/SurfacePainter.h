#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRectF>

#include "Platform/Appearance.h"
#include "VeskaDock/bar/AmbientEffect.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/bar/DockGlassRim.h"
#include "VeskaDock/view/SurfaceColours.h"
#include "VeskaDock/view/ViewGeometry.h"

class QPainter;

namespace veskadock {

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

// The rectangles of a window that an outline covers, in the window's pixels at `origin`,
// as a blur-behind request names them.
std::vector<platform::WindowRegionRect> blurRegion(const QPainterPath& outline, QPoint origin = {});

void paintSurface(QPainter& painter, const SurfacePaint& paint);

// A surface without an ambient effect, rendered once for its place and look and then
// copied: a pass that repaints part of the bar blends only that part of the plate, and
// none redraws its outline. A long band is kept as its two ends and one slice of its
// middle, which is the same all along, so that a plate whose ends move renders only the
// end that moved to a new place within the pixel. The picture is the one paintSurface
// draws. Main thread.
class SurfaceCache {
public:
    // Paints `paint` (which has no effect) at `scale` device pixels per point.
    void paint(QPainter& painter, const SurfacePaint& paint, double scale);
    // Pictures rendered so far.
    int renders() const { return renders_; }

private:
    // What the picture of a band looks like, apart from where its ends are.
    struct Look {
        DockGlassShape shape;
        double across, thickness;  // where the band lies across its length, and how thick
        DockSurface::Fill fill;
        bool dark;
        double borderWidth;
        QRgb window;
        qint64 hairline, rim;  // the pictures of the edge light, when shown
        double scale;
        friend bool operator==(const Look&, const Look&) = default;
    };
    // One kept picture: what it shows and where it goes, in device pixels.
    struct Piece {
        std::optional<Look> look;
        ViewRect bounds;    // the whole plate's bounds, for a picture of the whole plate
        double phase = -1;  // of the end it shows, within its device pixel
        int width = 0;      // device pixels along the band that a slice of the middle holds
        QImage image;
    };
    void render(Piece& piece, const SurfacePaint& paint, const QRect& device, double scale);
    void paintWhole(QPainter& painter, const SurfacePaint& paint, const Look& look, double scale);

    Piece whole_, start_, end_, middle_;
    int renders_ = 0;
};

// The ambient effect alone, on a canvas at `origin`.
void paintAmbient(QPainter& painter, const AmbientEffect::Frame& frame, const SurfaceColours& colours, QPointF origin);

}  // namespace veskadock
