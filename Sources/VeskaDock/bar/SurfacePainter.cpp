#include "VeskaDock/bar/SurfacePainter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "VeskaDock/bar/SquirclePath.h"

namespace veskadock {

SurfaceColours SurfaceColours::forAppearance(bool dark, const QColor& accent) {
    if (dark) return {QColor(0x2b, 0x2b, 0x2e), QColor(Qt::white), accent};
    return {QColor(0xec, 0xec, 0xee), QColor(Qt::black), accent};
}

QPainterPath platePath(const DockGlassShape& shape, const ViewRect& bounds) {
    const ViewRect plate = shape.plate(bounds);
    const double radius = std::max(shape.resolvedRadius(plate) - shape.insetAmount, 0.0);
    return squirclePath(toQt(shape.outline(bounds)), radius);
}

void paintAmbient(QPainter& painter, const AmbientEffect::Frame& frame, const SurfaceColours& colours, QPointF origin) {
    const QColor base = frame.colour == AmbientEffect::Colour::accent ? colours.accent : colours.primary;
    painter.save();
    painter.translate(origin);
    if (!frame.beams.empty()) {
        QColor colour = base;
        colour.setAlphaF(static_cast<float>(frame.beamOpacity));
        painter.setPen(QPen(colour, frame.beams.front().width, Qt::SolidLine, Qt::FlatCap));
        for (const auto& beam : frame.beams) painter.drawLine(QPointF(beam.x1, beam.y1), QPointF(beam.x2, beam.y2));
    }
    painter.setPen(Qt::NoPen);
    for (const auto& dot : frame.dots) {
        QColor colour = base;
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
        const QPainterPath inner = platePath(paint.shape.inset(paint.borderWidth / 2), paint.bounds);
        painter.strokePath(inner, QPen(rim, paint.borderWidth));
    }
    painter.restore();
}

void SurfaceCache::paint(QPainter& painter, const SurfacePaint& paint, double scale) {
    scale = std::max(scale, 1.0);
    Key key{paint.bounds,
            paint.shape,
            paint.material.fill,
            paint.dark,
            paint.borderWidth,
            paint.colours.window.rgba(),
            paint.hairline && !paint.hairline->hidden() ? paint.hairline->image().cacheKey() : 0,
            paint.rim ? paint.rim->image().cacheKey() : 0,
            scale};
    if (key_ != key) {
        key_ = key;
        ++renders_;
        // Room for the rim's margin and the edge's antialiasing; the image starts on a whole
        // device pixel, so that the plate keeps its place within the pixel.
        const ViewRect p = paint.shape.plate(paint.bounds);
        const double room = DockGlassRim::margin + 1;
        const QPointF corner(std::floor((p.x - room) * scale), std::floor((p.y - room) * scale));
        const QPointF end(std::ceil((p.right() + room) * scale), std::ceil((p.bottom() + room) * scale));
        origin_ = corner / scale;
        image_ = QImage(std::max(1, int(end.x() - corner.x())), std::max(1, int(end.y() - corner.y())),
                        QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(scale);
        image_.fill(Qt::transparent);
        QPainter canvas(&image_);
        canvas.translate(-origin_);
        SurfacePaint plain = paint;
        plain.effect.reset();
        paintSurface(canvas, plain);
    }
    painter.drawImage(origin_, image_);
}

}  // namespace veskadock
