/*
 * Shows one level of a bubble menu as a window of its own: a rounded body with an optional tail,
 * its rows painted from the level and offered to assistive technologies. The level supplies
 * geometry, rows and highlight, while keys, presses and the pointer's leaving go back to the menu,
 * which is held weakly and asked whether it is open before each use. show() comes before
 * takeKeyboard(), since the keyboard is sought only for a visible panel. Closing is final: it ends
 * any pending retry, gives the keyboard back and hides the window.
 */
#include "VeskaDock/menus/QtBubbleMenuPanel.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/Modifiers.h"
#include "Platform/QtCoordinates.h"
#include "Platform/Scheduler.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/artwork/SystemColors.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/bar/SurfacePainter.h"
#include "VeskaDock/view/SurfaceColours.h"

namespace veskadock {

namespace {

namespace g = bubbleGeometry;

// Keys without a case become `other`; their characters still reach the menu through the text of
// the key press.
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
// Ten attempts have nine waits between them, so a refusal is reported after 9 × 0.05 = 0.45 of
// waiting.
constexpr double grabRetryDelay = 0.05;

// One item row as assistive technologies read it: its title, its mark as the value, its
// state when laid out, whether it is highlighted now, and a press that chooses it.
class BubbleMenuRowElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The row and its frame are copies from the last layout, so they stay readable after the
    // level's rows change; only the highlight is read live. `row` is the index in the level,
    // separators counted, as pressRow() needs it.
    BubbleMenuRowElement(QtBubbleMenuPanel& panel, std::size_t row, const BubbleMenuRow& shown, QRect frame)
        : panel_(&panel), row_(row), shown_(shown), frame_(frame) {}

    // An assistive client may keep the element longer than the panel lives; the QPointer turns
    // null then, and the other methods that reach for the panel test it too.
    bool isValid() const override { return !panel_.isNull(); }
    // A row has no QObject of its own, so Qt cannot find its element through one: the panel
    // registers it and later deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return panel_ ? QAccessible::queryAccessibleInterface(panel_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QString::fromStdString(shown_.title);
        if (t == QAccessible::Value) return QString::fromStdString(shown_.mark);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return frame_; }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.disabled = !shown_.enabled;
        state.focusable = shown_.enabled;
        state.selectable = shown_.enabled;
        const bool lit = panel_ && panel_->level().highlighted() == row_;
        state.selected = lit;
        state.focused = lit;
        // A mark of whatever kind makes the row checkable, but only the check mark counts as
        // checked: a row with a diamond is checkable and unchecked.
        state.checkable = !shown_.mark.empty();
        state.checked = shown_.mark == menuMarks::check;
        state.hasPopup = shown_.hasSubmenu;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the pointer travels as void*: the action interface is the
        // second base, and its address need not be that of the element.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && panel_) panel_->pressRow(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QtBubbleMenuPanel> panel_;
    std::size_t row_;
    BubbleMenuRow shown_;
    QRect frame_;
};

// The panel as a menu whose children are its item rows.
class BubbleMenuPanelElement final : public QAccessibleWidget {
public:
    explicit BubbleMenuPanelElement(QtBubbleMenuPanel* panel) : QAccessibleWidget(panel, QAccessible::PopupMenu) {}

    // Children are item rows only, so a child's index is not its row's index: item, separator,
    // item gives children 0 and 1 for rows 0 and 2.
    int childCount() const override { return static_cast<int>(panel()->rowElements().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& elements = panel()->rowElements();
        // The negative test comes first, since a negative index cast to size_t would turn into a
        // huge number.
        if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return nullptr;
        return QAccessible::accessibleInterface(elements[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& elements = panel()->rowElements();
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (QAccessible::accessibleInterface(elements[i]) == child) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Both the point and the rows' frames are in screen coordinates, so nothing is converted;
        // a point on a separator or the tail finds no row.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* row = child(i); row && row->rect().contains(x, y)) return row;
        return nullptr;
    }

private:
    QtBubbleMenuPanel* panel() const { return static_cast<QtBubbleMenuPanel*>(widget()); }
};

// Qt asks this for other objects as well; null leaves them to its remaining factories.
QAccessibleInterface* bubbleMenuElements(const QString&, QObject* object) {
    if (auto* panel = dynamic_cast<QtBubbleMenuPanel*>(object)) return new BubbleMenuPanelElement(panel);
    return nullptr;
}

}  // namespace

// The window refuses focus so that opening a menu does not take activation from the application in
// use; keys come through a grab instead. The menu must already be owned by a shared_ptr, or the
// weak pointer stays empty and the panel's events go nowhere.
QtBubbleMenuPanel::QtBubbleMenuPanel(DockBubbleMenu& menu, BubbleMenuLevel& level, platform::Appearance& appearance,
                                     platform::Scheduler& scheduler, const platform::Displays& displays)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      menu_(menu.weak_from_this()),
      level_(level),
      appearance_(appearance),
      scheduler_(scheduler),
      displays_(displays) {
    // Before anything that announces a change: Qt makes and keeps the element it then asks for.
    static const bool installed = [] {
        QAccessible::installFactory(bubbleMenuElements);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("menu"));
    setObjectName(QStringLiteral("BubbleMenuPanel"));
    // This has to be set before show() creates the native window, whose pixel format depends on
    // it. Without compositing show() cuts the shape with a mask instead.
    if (appearance_.current().compositing) setAttribute(Qt::WA_TranslucentBackground);
}

QtBubbleMenuPanel::~QtBubbleMenuPanel() {
    // Cancels the keyboard retry, whose callback holds a bare `this`. After an earlier close()
    // this does nothing.
    close();
    dropAccessibility();
}

void QtBubbleMenuPanel::dropAccessibility() {
    // The list is emptied before the first deletion, so a query arriving meanwhile finds no
    // children rather than ids already gone.
    for (const QAccessible::Id id : std::exchange(elements_, {})) QAccessible::deleteAccessibleInterface(id);
}

// Elements are made anew each time because they hold copies of their row and frame. The panel's
// geometry must already be set, as the frames are counted from its top left corner.
void QtBubbleMenuPanel::updateAccessibility() {
    dropAccessibility();
    const auto& rows = level_.rows();
    const ViewRect list = level_.listFrame();
    const QPoint origin = geometry().topLeft();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Separators get no element, but `i` still counts them, so it remains the index press()
        // expects.
        if (rows[i].kind != BubbleMenuRow::Kind::item) continue;
        const ViewRect r = g::rowRect(rows, i, list.w);
        // Panel origin, list offset and row offset add up to screen coordinates. Rounding goes
        // outward to cover the whole row: x 10.5 with width 20 becomes 10 to 31.
        const QRect frame = QRectF(origin.x() + list.x + r.x, origin.y() + list.y + r.y, r.w, r.h).toAlignedRect();
        // Registering hands the element to Qt, which frees it when dropAccessibility() deletes its
        // id.
        elements_.push_back(
            QAccessible::registerAccessibleInterface(new BubbleMenuRowElement(*this, i, rows[i], frame)));
    }
}

// The press is posted, not run within the call: a menu that laid itself out again in answer would
// delete the element whose doAction() is still running. By the time it runs the panel may be gone
// or the menu closed, so both are tested, and the depth is taken along by value.
void QtBubbleMenuPanel::pressRow(std::size_t row) {
    scheduler_.post("bubble-menu.accessibility-press", [self = QPointer(this), row, depth = level_.depth()] {
        if (!self) return;
        if (const auto menu = self->menu_.lock(); menu && menu->isOpen()) menu->press(depth, row);
    });
}

// Measuring and painting share this font; were they to differ, rows sized by measure() would cut
// their titles short or leave a gap.
QFont QtBubbleMenuPanel::titleFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    return font;
}

double QtBubbleMenuPanel::measure(const std::string& title) {
    return QFontMetricsF(titleFont()).horizontalAdvance(QString::fromStdString(title));
}

// The outline of body and tail in the panel's own coordinates, used alike for the mask, the blur
// region and the painting, so that the three agree.
QPainterPath QtBubbleMenuPanel::shape(const BubbleMenuLevel& level) {
    const ViewRect list = level.listFrame();
    // The border is drawn 0.5 wide, centred on this outline; the inset of 0.25 keeps its outer
    // half within the list's frame.
    const QRectF body = QRectF(list.x, list.y, list.w, list.h).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, g::cornerRadius, g::cornerRadius);
    // Counted from the inset body, the tip ends 0.5 short of the full tail length beyond the
    // list's edge: 0.25 from the inset and 0.25 taken off here, which leaves room for the border.
    const double apex = g::tailLength - 0.25;
    QPainterPath tail;
    switch (level.tail) {
        case BubbleTail::bottom:
        case BubbleTail::top: {
            const double c = g::tailCentre(level.tailOffset, body.width()) + body.left();
            const bool bottom = level.tail == BubbleTail::bottom;
            const double base = bottom ? body.bottom() : body.top();
            const double tip = bottom ? base + apex : base - apex;
            // The tail starts 1 inside the body, so the two overlap and unite without a seam.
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
    // Uniting drops the edges inside the overlap; two separate subpaths would have the border
    // drawn across the root of the tail.
    return path.united(tail);
}

// Serves both the first showing and a later change of rows or frame: geometry, shape and elements
// are renewed each time, while the native window is set up only if the panel is not yet visible.
void QtBubbleMenuPanel::show() {
    if (closed_) return;
    const zavorovu::Rect& frame = level_.frame;
    setGeometry(platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame));
    // Without compositing there are no see-through pixels, so the window itself is cut to the
    // outline, in whole pixels. With it a mask left from before is removed, as it would clip the
    // smooth edge.
    if (!appearance_.current().compositing)
        setMask(QRegion(shape(level_).toFillPolygon().toPolygon(), Qt::WindingFill));
    else
        clearMask();
    // Has to follow setGeometry(), from which the rows' screen frames are counted.
    updateAccessibility();
    if (!isVisible()) {
        // Asking for the id creates the native window, without which windowHandle() is null; the
        // role is thus set before the window manager first sees the window.
        winId();
        if (QWindow* window = windowHandle())
            platform::x11::setWindowRole(*window, platform::x11::WindowRole::popupMenu);
        QWidget::show();
    }
    // Where the window manager blurs, the rows read over the blur of what lies behind.
    if (appearance_.current().blurBehind) appearance_.setBlurBehind(winId(), blurRegion(shape(level_)));
    raise();
    // Rows or highlight may have changed with the frame unchanged, in which case Qt would not
    // repaint by itself.
    update();
}

void QtBubbleMenuPanel::takeKeyboard() {
    if (closed_) return;
    holdKeyboard(grabAttempts);
}

// `attempts` counts this one, so the call with 1 is the last before the menu is told of the
// refusal. A hidden or closed panel gives up silently.
void QtBubbleMenuPanel::holdKeyboard(int attempts) {
    if (closed_ || !isVisible()) return;
    QWindow* window = windowHandle();
    grabbed_ = window && window->setKeyboardGrabEnabled(true);
    if (grabbed_) {
        // The window's grab brings keys typed while other applications' windows are active; the
        // widget's grab then directs them to this panel, whichever widget has the focus.
        grabKeyboard();
        return;
    }
    if (attempts > 1) {
        // The callback holds a bare `this`, so close() must cancel `retry_` before the panel is
        // destroyed.
        retry_ =
            scheduler_.after(grabRetryDelay, "bubble-menu.keyboard", [this, attempts] { holdKeyboard(attempts - 1); });
        return;
    }
    // Without the keyboard the menu still closes on any click outside it, and on Escape
    // where that can be heard.
    if (const auto menu = menu_.lock(); menu && menu->isOpen()) menu->keyboardRefused();
}

void QtBubbleMenuPanel::close() {
    if (closed_) return;
    // Set before the rest, so that show() and holdKeyboard() already refuse if something below
    // leads back to them.
    closed_ = true;
    retry_.cancel();
    // Released only if the grab succeeded, as another client may be holding the keyboard
    // otherwise.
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
    // The fill is see-through only where the desktop composites and the user has not asked for
    // less transparency; otherwise the window colour stays as it is.
    if (look.compositing && !look.reduceTransparency)
        fill.setAlphaF(DockSurface::legibleAlpha(DockSurface::translucentAlpha(look.dark), look.blurBehind));
    const QPainterPath outline = shape(level_);
    // Source mode replaces pixels, alpha included; painting transparent in the usual mode would
    // change nothing and leave the previous picture around the outline. The usual mode returns
    // before the fill so that edges and text blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(outline, fill);
    QColor border = look.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    border.setAlphaF(look.dark ? 0.16 : 0.12);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(outline);

    const ViewRect list = level_.listFrame();
    // Row rectangles are relative to the list, the outline above to the panel, so the shift comes
    // only once the outline is drawn.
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
        // A disabled row is not painted as lit even when the level names it as highlighted.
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
        // The title starts 21 in, after the mark. In a row 200 wide it gets 200 - 21 - 14 = 165,
        // or 149 where a submenu's chevron needs the room.
        const QRectF room(r.x + 21, r.y, r.w - 21 - trailing, r.h);
        if (row.lines > 1) {
            // A notice too long for one line wraps whole.
            painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                             QString::fromStdString(row.title));
        } else {
            // Cutting in the middle keeps both ends of a long title, such as the extension of a
            // file name.
            painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft,
                             metrics.elidedText(QString::fromStdString(row.title), Qt::ElideMiddle, room.width()));
        }
        if (!row.mark.empty()) {
            QFont markFont = font;
            markFont.setPixelSize(row.mark == menuMarks::diamond ? 9 : 12);
            painter.setFont(markFont);
            // The box is 16 wide and centred on 13, so it runs from 5 to 21 and ends where the
            // title begins; marks of either size share that centre.
            painter.drawText(QRectF(r.x + 13 - 8, r.y, 16, r.h), Qt::AlignCenter, QString::fromStdString(row.mark));
        }
        if (row.hasSubmenu) {
            QColor chevron = lit ? QColor(Qt::white) : colours.primary;
            if (!lit) chevron.setAlphaF(0.75);
            // The point of the chevron, 12 from the row's right edge; its arms reach back 4 more,
            // within the 30 kept free of the title.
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
    // Alt by itself is a state of the menu, on until its release, and is not passed on as a key
    // press.
    if (event->key() == Qt::Key_Alt) {
        menu->setOption(true);
        return;
    }
    MenuKeyPress press;
    press.key = menuKey(event->key());
    press.text = event->text().toStdString();
    press.modifiers = platform::modifierFlags(event->modifiers());
    // Qt counts milliseconds and the menu seconds, the unit of the type selection's pause: 1500
    // becomes 1.5. Dividing as a double keeps the fraction.
    press.timestamp = static_cast<double>(event->timestamp()) / 1000;
    menu->key(press);
}

void QtBubbleMenuPanel::keyReleaseEvent(QKeyEvent* event) {
    const auto menu = menu_.lock();
    if (menu && menu->isOpen() && event->key() == Qt::Key_Alt) menu->setOption(false);
}

void QtBubbleMenuPanel::leaveEvent(QEvent*) {
    // The depth tells the menu which of its open levels the pointer has left.
    if (const auto menu = menu_.lock(); menu && menu->isOpen()) menu->pointerLeft(level_.depth());
}

}  // namespace veskadock
