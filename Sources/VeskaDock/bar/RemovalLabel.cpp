/*
 * Shows a short text on a rounded plate near the pointer, in a separate window that takes neither
 * input nor focus. show places the window for a point and hides it for none; the size comes from
 * the measured text, and the screen-space frame is converted to Qt's coordinates just before use.
 */
#include "VeskaDock/bar/RemovalLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "Platform/QtCoordinates.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

class RemovalLabel::View final : public QWidget {
public:
    View() {
        // Past the window manager and the pointer: it must never take the drop below it.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
        QFont font = this->font();
        font.setPointSizeF(13);
        font.setWeight(QFont::DemiBold);
        setFont(font);
        text = QString::fromStdString(zavorovu::L("Remove"));
    }

    // Leaves 12 pixels at each side and 5 above and below the centred text: one measuring 60 by 16
    // gives a label of 84 by 26.
    QSize measured() const {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text) + 24, metrics.height() + 10};
    }

    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        painter.fillPath(plate, QColor(30, 30, 30, 215));
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
};

RemovalLabel::RemovalLabel(platform::Displays& displays) : displays_(displays) {}

// Defined here, where View is a complete type, as deleting view_ requires.
RemovalLabel::~RemovalLabel() = default;

// Centred on the pointer horizontally: with x at 100 and a width of 84, the left edge is at 58.
zavorovu::Rect RemovalLabel::frame(zavorovu::Point pointer, double width, double height) {
    return {pointer.x - width / 2, pointer.y + rise, width, height};
}

void RemovalLabel::show(std::optional<zavorovu::Point> pointer) {
    if (!pointer) {
        if (view_) view_->hide();
        return;
    }
    // Made on first use and kept for later drags.
    if (!view_) view_ = std::make_unique<View>();
    const QSize size = view_->measured();
    const QRect rect =
        platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame(*pointer, size.width(), size.height()));
    // Placed before it is shown, so the label does not flash at its former position.
    if (view_->geometry() != rect) view_->setGeometry(rect);
    if (!view_->isVisible()) view_->show();
}

bool RemovalLabel::shown() const { return view_ && view_->isVisible(); }

}  // namespace veskadock
