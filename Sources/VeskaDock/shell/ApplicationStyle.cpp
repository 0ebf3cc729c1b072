/*
 * Answers requests for the two tool-bar extension icons with chevrons painted in the widget's
 * button text colour, and leaves other icons to the wrapped style.
 */
#include "VeskaDock/shell/ApplicationStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace veskadock {

QPixmap ApplicationStyle::extensionArrow(int side, bool vertical, const QColor& colour) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps a point (x, y) to (side - y, x), so the right-pointing shape below comes out pointing
    // down: the first tip, at (0.46, 0.5) of the side, lands at (0.5, 0.46).
    if (vertical) {
        painter.translate(side, 0);
        painter.rotate(90);
    }
    const double s = side;
    QPainterPath chevrons;
    for (const double x : {0.22, 0.52}) {
        chevrons.moveTo(s * x, s * 0.25);
        chevrons.lineTo(s * (x + 0.24), s * 0.5);
        chevrons.lineTo(s * x, s * 0.75);
    }
    // The pen grows with the picture, 1.6 wide at side 16 and 3.2 at 32, with a floor of 1 for
    // sides under 10.
    painter.setPen(QPen(colour, std::max(1.0, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevrons);
    painter.end();
    return pixmap;
}

QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    const QColor colour = (widget ? widget->palette() : standardPalette()).color(QPalette::ButtonText);
    QIcon arrows;
    for (const int side : {16, 32})
        arrows.addPixmap(extensionArrow(side, icon == SP_ToolBarVerticalExtensionButton, colour));
    return arrows;
}

}  // namespace veskadock
