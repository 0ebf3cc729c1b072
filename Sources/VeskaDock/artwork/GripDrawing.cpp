/*
 * Places and paints the six dots of a grip, and implements a push button whose texts and action
 * can be replaced at any time. The dots are computed afresh from the bounds on each paint.
 */
#include "VeskaDock/artwork/GripDrawing.h"

namespace veskadock {

std::vector<QPointF> GripDrawing::dotCentres(const QRectF& bounds, bool vertical) {
    // Around a centre of (10, 10) a vertical grip has its dots at x 5, 10 and 15 and y 7.5 and
    // 12.5; otherwise the two axes are swapped.
    const QPointF c = bounds.center();
    std::vector<QPointF> centres;
    for (int i = -1; i <= 1; ++i) {
        if (vertical) {
            centres.emplace_back(c.x() + 5 * i, c.y() - 2.5);
            centres.emplace_back(c.x() + 5 * i, c.y() + 2.5);
        } else {
            centres.emplace_back(c.x() - 2.5, c.y() + 5 * i);
            centres.emplace_back(c.x() + 2.5, c.y() + 5 * i);
        }
    }
    return centres;
}

void GripDrawing::paint(QPainter& painter, const QRectF& bounds, bool vertical, bool native, QColor windowBackground,
                        QColor label) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Both colours are copies, and setAlphaF replaces whatever opacity the caller's colour had.
    windowBackground.setAlphaF(0.8f);
    QColor fill = native ? label : QColor(255, 255, 255);
    fill.setAlphaF(native ? 0.8f : 0.85f);
    const double r = dotDiameter / 2;
    for (const QPointF& centre : dotCentres(bounds, vertical)) {
        const QRectF oval(centre.x() - r, centre.y() - r, dotDiameter, dotDiameter);
        // The outline goes first: its stroke straddles the oval's edge, and the fill then covers
        // the inner half.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(windowBackground, 1));
        painter.drawEllipse(oval);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(oval);
    }
    painter.restore();
}

ActionButton::ActionButton(const QString& title, const QString& identifier, const QString& label,
                           std::function<void()> action, QWidget* parent)
    : QPushButton(parent) {
    configure(title, identifier, label, std::move(action));
    // Connected once, here. The handler reads action_ at the click, so configure can swap the
    // action without a second connection, which would run it twice.
    connect(this, &QPushButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ActionButton::configure(const QString& title, const QString& identifier, const QString& label,
                             std::function<void()> action) {
    setText(title);
    setObjectName(identifier);
    setAccessibleName(label);
    action_ = std::move(action);
    // The new text can change the size hint, so the layout is told to ask again.
    updateGeometry();
}

QSize ActionButton::sizeHint() const { return QPushButton::sizeHint().expandedTo(QSize(minimumWidth, minimumHeight)); }

}  // namespace veskadock
