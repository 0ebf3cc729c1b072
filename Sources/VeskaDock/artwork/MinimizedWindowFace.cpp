/*
 * Paints the face of a minimized window: a soft shadow, the window's picture or a drawn outline of
 * a window in its place, a thin edge, and the application's icon as a badge. Layout and outline
 * turn sizes into measurements without touching a painter, and paint places them around the cell's
 * centre. The order of painting matters, because the clip to the face must cover the content but
 * neither the shadow nor the badge.
 */
#include "VeskaDock/artwork/MinimizedWindowFace.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>

#include "VeskaDock/view/SquirclePath.h"

namespace veskadock::MinimizedWindowFace {

namespace {

QColor grey(double white, double alpha = 1) { return QColor::fromRgbF(white, white, white, alpha); }

void paintOutline(QPainter& painter, const QRectF& rect, bool dark) {
    const Outline parts = outline(rect.width(), rect.height());
    painter.fillRect(rect, grey(dark ? 0.22 : 0.97));
    painter.fillRect(QRectF(rect.x(), rect.y(), rect.width(), parts.bar), grey(dark ? 0.31 : 0.87));
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(dark ? 0.56 : 0.66));
    const double centreY = rect.y() + parts.bar / 2;
    for (int dot = 0; dot < 3; ++dot) {
        const double x = rect.x() + parts.leading + dot * (parts.dot + parts.dotSpacing);
        painter.drawEllipse(QRectF(x, centreY - parts.dot / 2, parts.dot, parts.dot));
    }
    // Stroked inside its edge.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.42) : QColor::fromRgbF(0, 0, 0, 0.24), 1));
    painter.drawPath(squirclePath(inner, std::max(parts.radius - 0.5, 0.0)));
}

// The picture filling `rect` with its own proportions kept: what overhangs is cut off.
void paintFilled(QPainter& painter, const QRectF& rect, const QImage& image) {
    // Scales until both sides are covered: a 100 by 50 picture in a 40 by 40 face becomes 80 by
    // 40, with 20 overhanging left and right. The cutting is done by the caller's clip.
    const QSizeF source = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - source.width() / 2, rect.center().y() - source.height() / 2, source.width(),
                        source.height());
    painter.drawImage(target, image);
}

}  // namespace

Layout layout(double iconSize, std::optional<QSize> picture, const zavorovu::Rect& bounds) {
    Layout result;
    const double s = iconSize;
    // A picture with no area counts as none, and the window's bounds give the proportion instead.
    // The height is raised to at least 1 to avoid dividing by zero.
    const double aspect = picture && picture->width() > 0 && picture->height() > 0
                              ? double(picture->width()) / picture->height()
                              : bounds.w / std::max(bounds.h, 1.0);
    const double box = s * 0.8;
    result.box = box;
    // Tested first, since an infinite ratio would otherwise pass for a very wide window. Unusable
    // ratios get a square face.
    if (!std::isfinite(aspect) || aspect <= 0) {
        result.width = result.height = box;
    } else if (aspect <= 0.4) {
        // Ratios are held between 0.4 and 2.5 so that extreme windows stay visible. With icon size
        // 100 the box is 80: a ratio of 1.6 gives 80 by 50, a ratio of 4 gives 80 by 32, and 0.25
        // gives 32 by 80.
        result.width = box * 0.4;
        result.height = box;
    } else if (aspect > 2.5) {
        result.width = box;
        result.height = box / 2.5;
    } else if (aspect >= 1) {
        result.width = box;
        result.height = box / aspect;
    } else {
        result.width = box * aspect;
        result.height = box;
    }
    result.radius = std::max(result.width * 0.025, 1.0);
    result.badgeSide = box / 3 / 0.82;
    result.badgeOverhang = result.badgeSide * 0.09;
    result.shadowBlur = s * 0.04;
    result.shadowOffset = s * 0.015;
    return result;
}

Outline outline(double width, double height) {
    Outline result;
    // The minimum of 3 takes over for heights below 18.75; the dots and their leading space follow
    // from the bar, so they keep their proportion to it.
    result.bar = std::max(height * 0.16, 3.0);
    result.dot = result.bar * 0.38;
    result.dotSpacing = std::max(result.dot * 0.6, 1.0);
    result.leading = result.bar * 0.45;
    result.radius = std::max(width * 0.025, 1.0);
    return result;
}

void paint(QPainter& painter, const QRectF& cell, double iconSize, const QImage* picture, const QImage* appIcon,
           const zavorovu::Rect& bounds, bool dark) {
    const bool hasPicture = picture && !picture->isNull();
    const Layout parts = layout(iconSize, hasPicture ? std::optional<QSize>(picture->size()) : std::nullopt, bounds);
    const QPointF centre = cell.center();
    const QRectF face(centre.x() - parts.width / 2, centre.y() - parts.height / 2, parts.width, parts.height);
    const QPainterPath shape = squirclePath(face, parts.radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A soft shadow: the shape in fading rings below it, black at 0.32 in all.
    painter.setPen(Qt::NoPen);
    const int rings = std::max(2, int(std::ceil(parts.shadowBlur)));
    // The rings go from largest to smallest and overlap, so the shadow is darkest near the face.
    // Icon size 100 gives a blur of 4 and four rings, grown by 4, 3, 2 and 1, each at alpha 0.08.
    for (int ring = rings; ring >= 1; --ring) {
        const double grow = parts.shadowBlur * ring / rings;
        const QRectF shadow = face.translated(0, parts.shadowOffset).adjusted(-grow, -grow, grow, grow);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.32 / rings));
        painter.drawPath(squirclePath(shadow, parts.radius + grow));
    }
    // Set after the shadow, which reaches beyond the face and would be cut away.
    painter.setClipPath(shape);
    if (hasPicture)
        paintFilled(painter, face, *picture);
    else
        paintOutline(painter, face, dark);
    // The badge may lie outside the face, so the clip must be off before it is drawn.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.16) : QColor::fromRgbF(0, 0, 0, 0.12), 0.5));
    painter.drawPath(squirclePath(face.adjusted(0.25, 0.25, -0.25, -0.25), std::max(parts.radius - 0.25, 0.0)));
    if (appIcon && !appIcon->isNull()) {
        // The badge hangs on the corner of the square box, not of the face, so it keeps its place
        // whatever the window's shape. With icon size 100 it is about 32.5 wide and reaches about
        // 2.9 beyond the box.
        const double right = centre.x() + parts.box / 2 + parts.badgeOverhang;
        const double bottom = centre.y() + parts.box / 2 + parts.badgeOverhang;
        painter.drawImage(QRectF(right - parts.badgeSide, bottom - parts.badgeSide, parts.badgeSide, parts.badgeSide),
                          *appIcon);
    }
    painter.restore();
}

}  // namespace veskadock::MinimizedWindowFace
