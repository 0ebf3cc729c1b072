/*
 * Works out the size and place of the notification badge from the icon's side, then paints it, and
 * paints the divider line. BadgeGeometry::make supplies the measures, badgeRect adds the label's
 * measured width, and drawBadge paints inside that rectangle, so both need the same arguments to
 * agree. Nothing is kept between calls.
 */
#include "VeskaDock/artwork/BadgeView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainterPath>

#include "VeskaDock/artwork/SystemColors.h"

namespace veskadock {

double halfPoint(double value) { return std::round(2 * value) / 2; }

// A 48 point icon gives height 19 (from 19.2) and font size 11.5 (from 11.4). A side that is not
// finite counts as 48; for tiny icons the floors of 10 and 7 decide.
BadgeGeometry BadgeGeometry::make(double iconSize, double edgeAllowance, double maximumScale) {
    const double s = std::isfinite(iconSize) ? std::max(iconSize, 1.0) : 48;
    BadgeGeometry geometry;
    geometry.height = std::max(halfPoint(0.4 * s), 10.0);
    geometry.fontSize = std::max(halfPoint(0.6 * geometry.height), 7.0);
    geometry.maximumWidth = s;
    const double allowance = std::isfinite(edgeAllowance) ? std::max(edgeAllowance, 0.0) : 0;
    const double scale = std::isfinite(maximumScale) ? std::max(maximumScale, 1.0) : 1;
    // Rounded down, so that the offset times the scale stays within the allowance: 5 at scale 2
    // gives 2.5, below the 4 that a 48 point icon permits.
    geometry.offset = std::min(std::floor(2 * allowance / scale) / 2, halfPoint(0.085 * s));
    return geometry;
}

double BadgeGeometry::width(double textWidth) const {
    // The height wins over both other terms: at height 19 a text 7 wide asks for 17 and gets 19, a
    // circle.
    return std::max(height, std::min(std::ceil(textWidth + height / 2), maximumWidth));
}

QFont BadgeGeometry::font() const {
    QFont font;
    font.setPointSizeF(fontSize);
    font.setWeight(QFont::Normal);
    return font;
}

QRectF badgeRect(const QRectF& icon, const QString& label, double iconSize, double edgeAllowance, double maximumScale) {
    const auto geometry = BadgeGeometry::make(iconSize, edgeAllowance, maximumScale);
    const double width = geometry.width(QFontMetricsF(geometry.font()).horizontalAdvance(label));
    // The capsule's centre sits on the icon's top-trailing corner region, inside it.
    return QRectF(icon.right() - width + geometry.offset, icon.top() - geometry.offset, width, geometry.height);
}

void drawBadge(QPainter& painter, const QRectF& icon, const QString& label, double iconSize, double edgeAllowance,
               double maximumScale) {
    const auto geometry = BadgeGeometry::make(iconSize, edgeAllowance, maximumScale);
    const QRectF capsule = badgeRect(icon, label, iconSize, edgeAllowance, maximumScale);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColors::red());
    painter.drawRoundedRect(capsule, geometry.height / 2, geometry.height / 2);
    QFont font = geometry.font();
    // The label exceeds this room when the width was capped at the icon's. With a room of 38.5, a
    // label 42 wide shrinks the font to about 92%; one 60 wide stops at 85% and is elided below.
    const double room = capsule.width() - geometry.height / 2;
    const double natural = QFontMetricsF(font).horizontalAdvance(label);
    if (natural > room && natural > 0)
        font.setPointSizeF(std::max(font.pointSizeF() * room / natural, font.pointSizeF() * 0.85));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The two quarter-height insets add up to the half height taken off for the room, so shrinking
    // and eliding aim at the same width.
    const QRectF textBox = capsule.adjusted(geometry.height / 4, 0, -geometry.height / 4, 0);
    const QString shown = QFontMetricsF(font).elidedText(label, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

QColor DividerLook::color(bool dark) {
    QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(dark ? 0.45f : 0.25f);
    return color;
}

QRectF DividerLook::line(const QRectF& cell, bool vertical, double size) {
    const QSizeF extent = vertical ? QSizeF(size, 1) : QSizeF(1, size);
    return QRectF(cell.center().x() - extent.width() / 2, cell.center().y() - extent.height() / 2, extent.width(),
                  extent.height());
}

void drawDivider(QPainter& painter, const QRectF& cell, bool vertical, double size, bool dark) {
    painter.fillRect(DividerLook::line(cell, vertical, size), DividerLook::color(dark));
}

}  // namespace veskadock
