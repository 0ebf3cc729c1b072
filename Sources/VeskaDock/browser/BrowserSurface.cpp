/*
 * Clears a widget to transparent, then paints a rounded plate in its palette's colours with a thin
 * border.
 */
#include "VeskaDock/browser/BrowserSurface.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace veskadock {

void paintBrowserSurface(QWidget& widget, double borderAlpha) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels; blending transparent over them would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(widget.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath outline;
    // Half a unit inwards keeps the 1-wide border inside: at width 100 it covers 0 to 100.
    outline.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, widget.palette().color(QPalette::Window));
    QColor border = widget.palette().color(QPalette::WindowText);
    border.setAlphaF(borderAlpha);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
}

}  // namespace veskadock
