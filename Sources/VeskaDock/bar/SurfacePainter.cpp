/*
 * Draws a Dock plate with its fill, ambient effect, hairline and rim, either straight onto a
 * painter or through pictures kept between passes. paintSurface is the one place that decides the
 * look; SurfaceCache calls it on an image and afterwards only copies that image. A cached band
 * goes down one of two paths: short or edge-lit plates are kept whole, long plain ones as two ends
 * and a repeated middle slice. Cached geometry is rounded to whole device pixels, so the pieces
 * meet without a gap or an overlap.
 */
#include "VeskaDock/bar/SurfacePainter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QRegion>

#include "Platform/ImagePainting.h"

#include "VeskaDock/view/SquirclePath.h"

namespace veskadock {

// An inset outline gets a radius smaller by the same inset, which keeps its corners concentric
// with the plate's: radius 12 inset by 0.25 gives 11.75. An inset larger than the radius gives
// square corners instead of a negative radius.
QPainterPath platePath(const DockGlassShape& shape, const ViewRect& bounds) {
    const ViewRect plate = shape.plate(bounds);
    const double radius = std::max(shape.resolvedRadius(plate) - shape.insetAmount, 0.0);
    return squirclePath(toQt(shape.outline(bounds)), radius);
}

// Flattens the curve to a polygon on whole pixels and lets QRegion cut it into rectangles that do
// not overlap. An empty outline gives an empty list.
std::vector<platform::WindowRegionRect> blurRegion(const QPainterPath& outline, QPoint origin) {
    std::vector<platform::WindowRegionRect> region;
    const QRegion covered = QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill).translated(origin);
    for (const QRect& r : covered) region.push_back({r.x(), r.y(), r.width(), r.height()});
    return region;
}

void paintAmbient(QPainter& painter, const AmbientEffect::Frame& frame, const SurfaceColours& colours, QPointF origin) {
    const QColor base = frame.colour == AmbientEffect::Colour::accent ? colours.accent : colours.primary;
    painter.save();
    painter.translate(origin);
    if (!frame.beams.empty()) {
        QColor colour = base;
        colour.setAlphaF(static_cast<float>(frame.beamOpacity));
        // One pen serves all beams, so the first beam's width counts for the whole frame; front()
        // relies on the check for an empty list above.
        painter.setPen(QPen(colour, frame.beams.front().width, Qt::SolidLine, Qt::FlatCap));
        for (const auto& beam : frame.beams) painter.drawLine(QPointF(beam.x1, beam.y1), QPointF(beam.x2, beam.y2));
    }
    painter.setPen(Qt::NoPen);
    for (const auto& dot : frame.dots) {
        QColor colour = base;
        // QColor takes alpha only from 0 to 1, so a dot's opacity is clamped before it is set.
        colour.setAlphaF(static_cast<float>(std::clamp(dot.opacity, 0.0, 1.0)));
        painter.setBrush(colour);
        painter.drawEllipse(toQt(dot.bounds));
    }
    painter.restore();
}

void paintSurface(QPainter& painter, const SurfacePaint& paint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath plate = platePath(paint.shape, paint.bounds);

    QColor fill = paint.colours.window;
    if (paint.material.fill == DockSurface::Fill::translucent)
        fill.setAlphaF(static_cast<float>(DockSurface::translucentAlpha(paint.dark)));
    painter.fillPath(plate, fill);

    // The frame is computed for the plate's size alone, with its origin at the plate's corner, and
    // is then moved there. The inner save and restore confine the clip to the effect; otherwise
    // the hairline and rim below would be cut at the outline too.
    if (paint.effect) {
        const ViewRect area = paint.shape.plate(paint.bounds);
        painter.save();
        painter.setClipPath(plate);
        paintAmbient(painter, AmbientEffect::frame(*paint.effect, {area.w, area.h}, paint.seconds), paint.colours,
                     {area.x, area.y});
        painter.restore();
    }

    if (paint.hairline) paint.hairline->paint(painter);
    if (paint.rim) {
        paint.rim->paint(painter);
    } else if (paint.borderWidth > 0) {
        // Inside the outline, so the rim never spills past the plate.
        QColor rim(Qt::white);
        rim.setAlphaF(static_cast<float>(DockSurface::rimOpacity(paint.dark)));
        // A stroke lies half on each side of its path, so the path moves in by half the width: a
        // border of 0.5 runs at 0.25 and covers 0 to 0.5 inside the edge.
        const QPainterPath inner = platePath(paint.shape.inset(paint.borderWidth / 2), paint.bounds);
        painter.strokePath(inner, QPen(rim, paint.borderWidth));
    }
    painter.restore();
}

void SurfaceCache::render(Piece& piece, const SurfacePaint& paint, const QRect& device, double scale) {
    ++renders_;
    // The rectangle is in device pixels, at least one each way so that the image is never null.
    // With the pixel ratio set, the canvas works in points, hence the shift by the corner divided
    // by the scale.
    piece.image =
        QImage(std::max(1, device.width()), std::max(1, device.height()), QImage::Format_ARGB32_Premultiplied);
    piece.image.setDevicePixelRatio(scale);
    piece.image.fill(Qt::transparent);
    SurfacePaint plain = paint;
    // The effect changes with time while the cache key holds no time, so it must not get into a
    // kept picture.
    plain.effect.reset();
    platform::paintKept(piece.image, [&](QPainter& canvas) {
        canvas.translate(-QPointF(device.topLeft()) / scale);
        paintSurface(canvas, plain);
    });
}

void SurfaceCache::paintWhole(QPainter& painter, const SurfacePaint& paint, const Look& look, double scale) {
    const ViewRect p = paint.shape.plate(paint.bounds);
    const double room = DockGlassRim::margin + 1;
    // Rounded outwards to whole pixels. This QRect constructor takes an inclusive bottom right
    // corner, hence the -1.
    const QRect device(
        QPoint(int(std::floor((p.x - room) * scale)), int(std::floor((p.y - room) * scale))),
        QPoint(int(std::ceil((p.right() + room) * scale)) - 1, int(std::ceil((p.bottom() + room) * scale)) - 1));
    // Look leaves out where the ends lie, so a whole plate must compare its bounds as well.
    if (whole_.look != look || whole_.bounds != paint.bounds) {
        whole_.look = look;
        whole_.bounds = paint.bounds;
        render(whole_, paint, device, scale);
    }
    painter.drawImage(QPointF(device.topLeft()) / scale, whole_.image);
}

void SurfaceCache::paint(QPainter& painter, const SurfacePaint& paint, double scale) {
    scale = std::max(scale, 1.0);
    const ViewRect p = paint.shape.plate(paint.bounds);
    const bool vertical = paint.shape.vertical;
    // Everything that changes the pixels must be in this key, or an outdated picture is copied. A
    // hidden hairline counts as 0, the same as none, and so does not force the whole-plate path.
    const Look look{paint.shape,
                    vertical ? p.x : p.y,
                    vertical ? p.w : p.h,
                    paint.material.fill,
                    paint.dark,
                    paint.borderWidth,
                    paint.colours.window.rgba(),
                    paint.hairline && !paint.hairline->hidden() ? paint.hairline->image().cacheKey() : 0,
                    paint.rim ? paint.rim->image().cacheKey() : 0,
                    scale};
    // The corner's eased curve reaches 1.53 radii along the side; the rim's margin and the
    // antialiasing go past it. The edge light is not the same along the band.
    const double reach = 1.53 * paint.shape.resolvedRadius(p) + DockGlassRim::margin + 2;
    const double start = vertical ? p.y : p.x, length = vertical ? p.h : p.w;
    // With a reach of 20 points, a band under 44 is kept whole; from 44 on, at least 4 points
    // remain between the ends.
    if (look.hairline || look.rim || length < 2 * reach + 4) return paintWhole(painter, paint, look, scale);

    // Device pixels along the band: each end's picture, and the middle between them.
    const double room = DockGlassRim::margin + 1;
    const int acrossLow = int(std::floor((look.across - room) * scale));
    const int acrossHigh = int(std::ceil((look.across + look.thickness + room) * scale));
    auto span = [&](int low, int high) {
        return vertical ? QRect(acrossLow, low, acrossHigh - acrossLow, high - low)
                        : QRect(low, acrossLow, high - low, acrossHigh - acrossLow);
    };
    // Renders an end again only when its look or its fraction of a device pixel changes. At scale
    // 2 an end at 100.25 falls on 200.5, phase 0.5; moved to 103.25 it falls on 206.5, the same
    // phase, and the picture is reused. The initial phase of -1 matches no position.
    auto place = [&](Piece& piece, double end, double before, double after) {
        const double at = end * scale;
        const int pixel = int(std::floor(at));
        const int low = int(std::floor((end - before) * scale)), high = int(std::ceil((end + after) * scale));
        if (piece.look != look || piece.phase != at - pixel) {
            piece.look = look;
            piece.phase = at - pixel;
            render(piece, paint, span(low, high), scale);
        }
        const QPoint corner = span(low, high).topLeft();
        painter.drawImage(QPointF(corner) / scale, piece.image);
        return std::pair{low, high};
    };
    const int startHigh = place(start_, start, room, reach).second;
    const int endLow = place(end_, start + length, reach, room).first;
    // The middle fills the pixels from startHigh up to, not including, endLow. Pieces must not
    // overlap, because a translucent plate would be blended twice there.
    if (endLow <= startHigh) return;
    // A slice of the middle, the same at every pixel along it, laid end to end over the
    // middle: copies, with no resampling.
    const int slice = std::min(128, endLow - startHigh);
    // A kept slice that is wider than needed still serves, since only its first pixels are copied.
    if (middle_.look != look || middle_.width < slice) {
        middle_.look = look;
        middle_.width = slice;
        render(middle_, paint, span(startHigh, startHigh + slice), scale);
    }
    // A gap of 300 pixels is laid as 128, 128 and 44; the last copy takes just part of the slice.
    // The source rectangle is in the image's own pixels, not in points.
    for (int at = startHigh; at < endLow; at += slice) {
        const int count = std::min(slice, endLow - at);
        const QRect piece = span(at, at + count);
        const QRectF source =
            vertical ? QRectF(0, 0, middle_.image.width(), count) : QRectF(0, 0, count, middle_.image.height());
        painter.drawImage(QPointF(piece.topLeft()) / scale, middle_.image, source);
    }
}

}  // namespace veskadock
