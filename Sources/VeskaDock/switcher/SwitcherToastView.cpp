/*
 * Draws the toast and hosts it in a window that bypasses the window manager. One painting function
 * serves the live window, the measuring pass for the window's mask and the offscreen render, so
 * all share one layout. It returns the rectangles it drew: the window tests clicks against those
 * of its last paint, and show() cuts the mask from the capsule. An animation drives `shown` from 0
 * to 1, and each step repaints the window.
 */
#include "VeskaDock/switcher/SwitcherToastView.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

QFont font(double size, QFont::Weight weight) {
    QFont made = QGuiApplication::font();
    // Pixel sizes are whole numbers, so adding a half rounds to the nearest: 12.5 becomes 13.
    made.setPixelSize(static_cast<int>(size + 0.5));
    made.setWeight(weight);
    return made;
}

// Both rectangles are in the coordinates of the painted area; `undo` stays empty without a button,
// so no click can fall in it.
struct ToastDrawing {
    QRectF capsule;
    QRectF undo;
};

// The capsule centred in `bounds`, `shown` 0 to 1 through its fade and rise.
ToastDrawing paintToast(QPainter& p, const QRectF& bounds, const QString& message, bool undo, bool dark,
                        bool compositing, double shown) {
    const SwitcherPalette palette{dark};
    const QFont messageFont = font(13, QFont::DemiBold);
    const QFont undoFont = font(12, QFont::DemiBold);
    const QFontMetricsF metrics(messageFont);
    const QString undoText = QString::fromStdString(zavorovu::L("Undo"));
    const double undoWidth = undo ? QFontMetricsF(undoFont).horizontalAdvance(undoText) + 24 : 0;
    // Everything but the message: left margin 12, badge 18 and gap 10, then either a right margin
    // of 14 or the button with its gap and margin. Without undo that is 54, which leaves the
    // message 406 of the 460 pt.
    const double fixed = 12 + 18 + 10 + (undo ? 10 + undoWidth + 7 : 14);
    const double room = std::min(SwitcherToastWindow::maximumWidth, bounds.width()) - fixed;
    const QString shownText = SwitcherLayout::elideMiddle(message, metrics, room);
    const double width = fixed + metrics.horizontalAdvance(shownText);
    // At least 40, so the 26 pt button fits with 7 above and below; a taller font makes the
    // capsule grow.
    const double height = 7 + std::max(26.0, metrics.height()) + 7;
    // The capsule starts 8 pt low and reaches its place as `shown` reaches 1.
    const double drop = (1 - shown) * SwitcherToastWindow::rise;
    const QRectF capsule(bounds.center().x() - width / 2, bounds.center().y() - height / 2 + drop, width, height);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(shown);
    QPainterPath shape;
    shape.addRoundedRect(capsule, height / 2, height / 2);
    if (compositing) {
        // Four translucent shapes, the widest first, pile up towards the capsule and so imitate a
        // blur. In dark mode each has an alpha of 0.04, about 0.15 where all four overlap. The
        // widest reaches 26 pt below the capsule, which the window must have room for.
        for (int ring = 4; ring >= 1; --ring) {
            QPainterPath shadow;
            const double grow = ring * 4;
            shadow.addRoundedRect(capsule.adjusted(-grow, -grow + 10, grow, grow + 10), height / 2 + grow,
                                  height / 2 + grow);
            p.fillPath(shadow, QColor::fromRgbF(0, 0, 0, static_cast<float>((dark ? 0.4 : 0.18) / 10)));
        }
    }
    QColor tint = palette.panelTint();
    // Without a compositor there is nothing to blend with, so the tint has to be opaque.
    if (!compositing) tint.setAlphaF(1);
    p.fillPath(shape, tint);
    p.setPen(QPen(palette.innerBorder(), 1));
    p.drawPath(shape);
    // The highlight fades out over the top fifth of the height, 8 pt on a capsule of 40.
    QLinearGradient rim(capsule.topLeft(), capsule.bottomLeft());
    rim.setColorAt(0, palette.topHighlight());
    rim.setColorAt(0.2, Qt::transparent);
    p.setPen(QPen(QBrush(rim), 1));
    p.drawPath(shape);
    // The check mark.
    const QRectF badge(capsule.left() + 12, capsule.center().y() - 9, 18, 18);
    QColor accent = SwitcherPalette::accent();
    accent.setAlphaF(0.2f);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(badge);
    p.setPen(QPen(palette.accentInk(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = badge.center();
    p.drawPolyline(QPolygonF({c + QPointF(-3.5, 0.2), c + QPointF(-1, 2.8), c + QPointF(3.8, -2.6)}));
    p.setFont(messageFont);
    p.setPen(palette.primaryText());
    // The extra point keeps rounding from clipping the last letter. It also moves the button,
    // whose right margin becomes 6 instead of 7.
    const QRectF textArea(badge.right() + 10, capsule.top(), metrics.horizontalAdvance(shownText) + 1, height);
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, shownText);
    ToastDrawing drawn{capsule, {}};
    if (undo) {
        drawn.undo = QRectF(textArea.right() + 10, capsule.center().y() - 13, undoWidth, 26);
        p.setPen(QPen(palette.controlBorder(), 0.5));
        p.setBrush(palette.controlFill());
        p.drawRoundedRect(drawn.undo, 13, 13);
        p.setFont(undoFont);
        p.setPen(palette.primaryText());
        p.drawText(drawn.undo, Qt::AlignCenter, undoText);
    }
    // Restores the caller's painter, which was dimmed for the fade.
    p.setOpacity(1);
    return drawn;
}

}  // namespace

class SwitcherToastWindow::Window final : public QWidget {
public:
    // The window manager neither places, stacks nor focuses this window, so show() sets its exact
    // position and raises it itself.
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Switcher message"));
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(static_cast<int>(fade * 1000));
        animation.setEasingCurve(QEasingCurve::OutQuad);
        QObject::connect(&animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shown = value.toDouble();
            QWidget::update();
        });
    }

    QString message;
    std::function<void()> action;
    bool dark = true;
    bool compositing = true;
    double shown = 1;
    ToastDrawing drawn;
    QVariantAnimation animation;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode replaces the pixels with transparent ones; painting transparency over them
        // in the normal mode would change nothing.
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawn = paintToast(painter, QRectF(rect()), message, static_cast<bool>(action), dark, compositing, shown);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // The rectangle comes from the last paint, so the button can be hit where it is seen, even
        // while the capsule rises.
        if (action && drawn.undo.contains(event->position())) {
            // Running the action may lead to another show(), which replaces `action`; the copy
            // keeps the running function alive.
            const std::function<void()> run = action;
            run();
        }
    }
};

SwitcherToastWindow::SwitcherToastWindow(const platform::Displays& displays, platform::Appearance& appearance)
    : displays_(displays), appearance_(appearance), window_(std::make_unique<Window>()) {}

// Defined here because the unique_ptr can delete Window only where its type is complete.
SwitcherToastWindow::~SwitcherToastWindow() = default;

void SwitcherToastWindow::show(const std::string& message, std::function<void()> undo, const zavorovu::Rect& frame) {
    const platform::AppearanceState appearance = appearance_.current();
    window_->message = QString::fromStdString(message);
    window_->action = std::move(undo);
    window_->dark = appearance.dark;
    window_->compositing = appearance.compositing;
    zavorovu::Rect placed = frame;
    // Moves the frame into root window coordinates when the displays provide the offset; otherwise
    // it is used as given.
    if (const auto global = displays_.globalCoordinates()) placed = global->offset().rootRect(frame);
    window_->setGeometry(static_cast<int>(placed.x), static_cast<int>(placed.y), static_cast<int>(placed.w),
                         static_cast<int>(placed.h));
    // Without a compositor nothing may show around the capsule.
    if (!appearance.compositing) {
        // Painted once at rest into a throwaway image, just to learn the capsule's rectangle. The
        // geometry must be set by now, as the image takes the window's size.
        QImage probe(window_->size(), QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        QPainter painter(&probe);
        const ToastDrawing drawn = paintToast(painter, QRectF(probe.rect()), window_->message,
                                              static_cast<bool>(window_->action), appearance.dark, false, 1);
        painter.end();
        const QRect capsule = drawn.capsule.toAlignedRect();
        const int h = capsule.height();
        // Two circles and the stretch between their centres. QRect::right() is the last pixel
        // inside, hence the +1: a capsule 200 wide and 40 high, starting at 100, ends at 299, and
        // its right circle covers 260 to 299.
        window_->setMask(QRegion(QRect(capsule.left(), capsule.top(), h, h), QRegion::Ellipse)
                             .united(QRegion(QRect(capsule.right() - h + 1, capsule.top(), h, h), QRegion::Ellipse))
                             .united(QRegion(capsule.adjusted(h / 2, 0, -h / 2, 0))));
    } else {
        window_->clearMask();
    }
    // Set before the window appears, so the first paint of a new toast does not flash at full
    // opacity.
    window_->shown = 0;
    // start() does nothing on a running animation, so a toast that replaces another mid-fade needs
    // the stop first.
    window_->animation.stop();
    // Forces the native window into being; before that windowHandle() may be null, and the role
    // should be set before the window is mapped.
    window_->winId();
    if (QWindow* window = window_->windowHandle())
        platform::x11::setWindowRole(*window, platform::x11::WindowRole::notification);
    window_->show();
    window_->raise();
    window_->animation.start();
}

// Takes the window away at once, without a fade; its message and action stay until the next
// show().
void SwitcherToastWindow::hide() { window_->hide(); }

// Needs no window: it paints the resting toast with its shadow, as under a compositor. The fill
// matters because a new QImage starts with undefined pixels.
QImage SwitcherToastWindow::render(const std::string& message, bool undo, bool dark, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintToast(painter, QRectF(image.rect()), QString::fromStdString(message), undo, dark, true, 1);
    return image;
}

}  // namespace veskadock
