#include "VeskaDock/menus/QtBubbleMenuPanel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/Modifiers.h"
#include "Platform/QtCoordinates.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/artwork/SystemColors.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/view/SurfaceColours.h"

namespace veskadock {

namespace {

namespace g = bubbleGeometry;

MenuKey menuKey(int key) {
    switch (key) {
        case Qt::Key_Return: return MenuKey::returnKey;
        case Qt::Key_Enter: return MenuKey::enter;
        case Qt::Key_Space: return MenuKey::space;
        case Qt::Key_Escape: return MenuKey::escape;
        case Qt::Key_Left: return MenuKey::left;
        case Qt::Key_Right: return MenuKey::right;
        case Qt::Key_Down: return MenuKey::down;
        case Qt::Key_Up: return MenuKey::up;
        default: return MenuKey::other;
    }
}

// How often a refused keyboard grab is tried again, and how soon: another client may hold
// the keyboard for a moment (a window manager finishing a click).
constexpr int grabAttempts = 10;
constexpr double grabRetryDelay = 0.05;

}  // namespace

QtBubbleMenuPanel::QtBubbleMenuPanel(DockBubbleMenu& menu, BubbleMenuLevel& level, platform::Appearance& appearance,
                                     platform::Scheduler& scheduler, const platform::Displays& displays)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      menu_(menu.weak_from_this()),
      level_(level),
      appearance_(appearance),
      scheduler_(scheduler),
      displays_(displays) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("menu"));
    setObjectName(QStringLiteral("BubbleMenuPanel"));
    if (appearance_.current().compositing) setAttribute(Qt::WA_TranslucentBackground);
}

QtBubbleMenuPanel::~QtBubbleMenuPanel() { close(); }

QFont QtBubbleMenuPanel::titleFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    return font;
}

double QtBubbleMenuPanel::measure(const std::string& title) {
    return QFontMetricsF(titleFont()).horizontalAdvance(QString::fromStdString(title));
}

QPainterPath QtBubbleMenuPanel::shape(const BubbleMenuLevel& level) {
    const ViewRect list = level.listFrame();
    const QRectF body = QRectF(list.x, list.y, list.w, list.h).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, g::cornerRadius, g::cornerRadius);
    const double apex = g::tailLength - 0.25;
    QPainterPath tail;
    switch (level.tail) {
        case BubbleTail::bottom:
        case BubbleTail::top: {
            const double c = g::tailCentre(level.tailOffset, body.width()) + body.left();
            const bool bottom = level.tail == BubbleTail::bottom;
            const double base = bottom ? body.bottom() : body.top();
            const double tip = bottom ? base + apex : base - apex;
            const double inside = bottom ? base - 1 : base + 1;
            const double mean = (base + tip) / 2;
            tail.moveTo(c - g::tailHalfBase, inside);
            tail.quadTo(c - 3.15, mean, c, tip);
            tail.quadTo(c + 3.15, mean, c + g::tailHalfBase, inside);
            break;
        }
        case BubbleTail::left:
        case BubbleTail::right: {
            // The offset runs up from the bottom edge; the view's y runs down.
            const double c = level.frame.h - g::tailCentre(level.tailOffset, body.height());
            const bool left = level.tail == BubbleTail::left;
            const double base = left ? body.left() : body.right();
            const double tip = left ? base - apex : base + apex;
            const double inside = left ? base + 1 : base - 1;
            const double mean = (base + tip) / 2;
            tail.moveTo(inside, c - g::tailHalfBase);
            tail.quadTo(mean, c - 3.15, tip, c);
            tail.quadTo(mean, c + 3.15, inside, c + g::tailHalfBase);
            break;
        }
        case BubbleTail::none: return path;
    }
    tail.closeSubpath();
    return path.united(tail);
}

void QtBubbleMenuPanel::show() {
    if (closed_) return;
    const zavorovu::Rect& frame = level_.frame;
    setGeometry(platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame));
    if (!appearance_.current().compositing)
        setMask(QRegion(shape(level_).toFillPolygon().toPolygon(), Qt::WindingFill));
    else
        clearMask();
    if (!isVisible()) QWidget::show();
    raise();
    update();
}

void QtBubbleMenuPanel::takeKeyboard() {
    if (closed_) return;
    holdKeyboard(grabAttempts);
}

void QtBubbleMenuPanel::holdKeyboard(int attempts) {
    if (closed_ || !isVisible()) return;
    QWindow* window = windowHandle();
    grabbed_ = window && window->setKeyboardGrabEnabled(true);
    if (grabbed_) {
        grabKeyboard();
        return;
    }
    // Without the keyboard the menu still closes on any click outside it.
    if (attempts > 1)
        retry_ =
            scheduler_.after(grabRetryDelay, "bubble-menu.keyboard", [this, attempts] { holdKeyboard(attempts - 1); });
}

void QtBubbleMenuPanel::close() {
    if (closed_) return;
    closed_ = true;
    retry_.cancel();
    if (grabbed_) releaseKeyboard();
    grabbed_ = false;
    hide();
}

void QtBubbleMenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState look = appearance_.current();
    const SurfaceColours colours = SurfaceColours::forAppearance(look.dark, SystemColors::accent());
    QColor fill = colours.window;
    if (look.compositing && !look.reduceTransparency) fill.setAlphaF(DockSurface::translucentAlpha(look.dark));
    const QPainterPath outline = shape(level_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(outline, fill);
    QColor border = look.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    border.setAlphaF(look.dark ? 0.16 : 0.12);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(outline);

    const ViewRect list = level_.listFrame();
    painter.translate(list.x, list.y);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    QColor separator = colours.primary;
    separator.setAlphaF(0.15);
    QColor disabled = colours.primary;
    disabled.setAlphaF(0.3);
    const auto& rows = level_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BubbleMenuRow& row = rows[i];
        const ViewRect r = g::rowRect(rows, i, list.w);
        if (row.kind == BubbleMenuRow::Kind::separator) {
            painter.fillRect(QRectF(r.x + 9, r.y + r.h / 2 - 0.5, r.w - 18, 1), separator);
            continue;
        }
        const bool lit = level_.highlighted() == i && row.enabled;
        QColor text = row.enabled ? colours.primary : disabled;
        if (lit) {
            QPainterPath pill;
            pill.addRoundedRect(QRectF(r.x, r.y, r.w, r.h), 6, 6);
            painter.fillPath(pill, colours.accent);
            text = QColor(Qt::white);
        }
        painter.setPen(text);
        painter.setFont(font);
        const double trailing = row.hasSubmenu ? 30 : 14;
        const QString title =
            metrics.elidedText(QString::fromStdString(row.title), Qt::ElideMiddle, r.w - 21 - trailing);
        painter.drawText(QRectF(r.x + 21, r.y, r.w - 21 - trailing, r.h), Qt::AlignVCenter | Qt::AlignLeft, title);
        if (!row.mark.empty()) {
            QFont markFont = font;
            markFont.setPixelSize(row.mark == menuMarks::diamond ? 9 : 12);
            painter.setFont(markFont);
            painter.drawText(QRectF(r.x + 13 - 8, r.y, 16, r.h), Qt::AlignCenter, QString::fromStdString(row.mark));
        }
        if (row.hasSubmenu) {
            QColor chevron = lit ? QColor(Qt::white) : colours.primary;
            if (!lit) chevron.setAlphaF(0.75);
            const double x = r.x + r.w - 12, y = r.y + r.h / 2;
            QPainterPath mark;
            mark.moveTo(x - 4, y - 5);
            mark.lineTo(x, y);
            mark.lineTo(x - 4, y + 5);
            painter.setPen(QPen(chevron, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(mark);
        }
    }
}

void QtBubbleMenuPanel::keyPressEvent(QKeyEvent* event) {
    const auto menu = menu_.lock();
    if (!menu || !menu->isOpen()) return;
    if (event->key() == Qt::Key_Alt) {
        menu->setOption(true);
        return;
    }
    MenuKeyPress press;
    press.key = menuKey(event->key());
    press.text = event->text().toStdString();
    press.modifiers = platform::modifierFlags(event->modifiers());
    press.timestamp = static_cast<double>(event->timestamp()) / 1000;
    menu->key(press);
}

void QtBubbleMenuPanel::keyReleaseEvent(QKeyEvent* event) {
    const auto menu = menu_.lock();
    if (menu && menu->isOpen() && event->key() == Qt::Key_Alt) menu->setOption(false);
}

void QtBubbleMenuPanel::leaveEvent(QEvent*) {
    if (const auto menu = menu_.lock(); menu && menu->isOpen()) menu->pointerLeft(level_.depth());
}

}  // namespace veskadock
