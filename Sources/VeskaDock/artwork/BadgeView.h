#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace veskadock {

// The red capsule with an application's notification text over the icon's top-trailing
// corner. Lengths in points.
struct BadgeGeometry {
    double height = 0;
    double fontSize = 0;
    double maximumWidth = 0;  // the icon's width
    double offset = 0;        // outward, right and up

    static BadgeGeometry make(double iconSize, double edgeAllowance, double maximumScale);
    // The capsule's width for a text `textWidth` wide at `fontSize`.
    double width(double textWidth) const;
    QFont font() const;
};

// Rounds to the nearest half point, halves away from zero.
double halfPoint(double value);

// Draws the badge for an icon occupying `icon` (top-left origin, y down).
void drawBadge(QPainter& painter, const QRectF& icon, const QString& label, double iconSize, double edgeAllowance,
               double maximumScale);
// The capsule's rectangle as drawn, for tests and hit-free overlays.
QRectF badgeRect(const QRectF& icon, const QString& label, double iconSize, double edgeAllowance, double maximumScale);

// The thin line of a divider item across the Dock.
struct DividerLook {
    static QColor color(bool dark);
    // Centred in `cell`: size × 1 on a vertical Dock, 1 × size on a horizontal one.
    static QRectF line(const QRectF& cell, bool vertical, double size);
};
void drawDivider(QPainter& painter, const QRectF& cell, bool vertical, double size, bool dark);

}  // namespace veskadock
