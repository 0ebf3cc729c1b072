/*
 * Turns Qt mouse events on a small widget into screen-space points for session_, which runs the
 * drag, and paints the grip. setTarget, setOwner and setDisplayReview store their value and then
 * hand the session a whole new environment, so it sees the latest settings. Coordinates are worked
 * out afresh through coordinates() at each event and each window access. A press, its moves and
 * its release reach the session in that order; hiding, reparenting or destroying the grip ends the
 * drag without a release.
 */
#include "VeskaDock/bar/DragGripView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "Platform/QtCoordinates.h"
#include "VeskaDock/artwork/GripDrawing.h"
#include "VeskaDock/bar/DockBarRules.h"

namespace veskadock {

namespace {

// A widget's window frame in screen space, and back.
zavorovu::Rect screenFrameOf(const platform::GlobalCoordinates& coordinates, const QWidget& window) {
    return platform::screenRectOf(coordinates, window.geometry());
}

void setScreenFrame(const platform::GlobalCoordinates& coordinates, QWidget& window, const zavorovu::Rect& frame) {
    window.setGeometry(platform::qtGlobalRect(coordinates, frame));
}

}  // namespace

// Lets the session move a QWidget through screen-space frames. The QPointer turns null when the
// widget is destroyed, so a handle held longer than its window reports an empty frame and ignores
// setFrame. grip_ is a plain reference: frame() and setFrame() may run only while the grip lives.
class DragGripView::WindowHandle final : public GripWindow {
public:
    WindowHandle(const DragGripView& grip, QWidget* window) : grip_(grip), window_(window) {}
    zavorovu::Rect frame() const override {
        return window_ ? screenFrameOf(grip_.coordinates(), *window_) : zavorovu::Rect{};
    }
    void setFrame(const zavorovu::Rect& frame) override {
        if (window_) setScreenFrame(grip_.coordinates(), *window_, frame);
    }
    QWidget* window() const { return window_; }

private:
    const DragGripView& grip_;
    QPointer<QWidget> window_;
};

DragGripView::DragGripView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString::fromStdString(DockBarRules::gripHelp(false)));
    updateEnvironment();
}

// Done in the destructor's body, while ownHandle_ and the other members that the session's
// closures reach through this still exist.
DragGripView::~DragGripView() { session_.removedFromWindow(); }

void DragGripView::configure(DragGripSession::Callbacks callbacks, bool vertical, bool native, bool handleAtEnd) {
    vertical_ = vertical;
    native_ = native;
    session_.configure(std::move(callbacks), vertical, native, handleAtEnd);
    update();
}

void DragGripView::setTarget(TargetProvider target) {
    target_ = std::move(target);
    updateEnvironment();
}

void DragGripView::setOwner(std::function<std::optional<GripOwnerState>()> owner) {
    owner_ = std::move(owner);
    updateEnvironment();
}

void DragGripView::setDisplayReview(bool displayReview) {
    displayReview_ = displayReview;
    updateEnvironment();
}

// The pointer is not owned and must stay valid until it is replaced. No refresh is needed, as
// coordinates() reads it at each use.
void DragGripView::setDisplays(const platform::Displays* displays) { displays_ = displays; }

platform::GlobalCoordinates DragGripView::coordinates() const {
    if (displays_) return platform::globalCoordinatesOf(*displays_);
    // Alone, the grip has only Qt's own idea of the primary display.
    const QScreen* primary = QGuiApplication::primaryScreen();
    // With no screen at all the null rect gives a flip height of 0 and an offset of (0, 0).
    const QRect frame = primary ? primary->geometry() : QRect();
    return platform::GlobalCoordinates(platform::CoordinateFlip(frame.height()),
                                       platform::RootOffset({double(frame.x()), double(frame.y())}));
}

void DragGripView::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void DragGripView::setPositionLocked(bool locked) {
    setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    setToolTip(QString::fromStdString(DockBarRules::gripHelp(locked)));
}

// Returns the cached handle when it already wraps this window, otherwise a new one that is not
// cached here. The cast holds because ownHandle_ is filled only with what this method returns.
std::shared_ptr<GripWindow> DragGripView::handleFor(QWidget* window) {
    if (!window) return nullptr;
    if (ownHandle_ && static_cast<WindowHandle&>(*ownHandle_).window() == window) return ownHandle_;
    return std::make_shared<WindowHandle>(*this, window);
}

void DragGripView::updateEnvironment() {
    DragGripSession::Environment e;
    e.ownWindow = [this]() -> std::shared_ptr<GripWindow> {
        QWidget* own = window();
        if (!own) return nullptr;
        // Checked at each call, since reparenting can change window(). A caller still holding the
        // former handle keeps it alive through its shared pointer.
        if (!ownHandle_ || static_cast<WindowHandle&>(*ownHandle_).window() != own) ownHandle_ = handleFor(own);
        return ownHandle_;
    };
    // Copied only when set, so an empty function leaves the environment's own default in place.
    if (target_) e.target = target_;
    if (owner_) e.owner = owner_;
    e.displayReview = displayReview_;
    session_.setEnvironment(std::move(e));
}

std::vector<QPointF> DragGripView::dotCentres() const {
    std::vector<QPointF> centres;
    const QPointF middle(width() / 2.0, height() / 2.0);
    for (int line = 0; line < 2; ++line) {
        for (int i = -1; i <= 1; ++i) {
            // The offsets are -2.5 and 2.5 across, and -5, 0 and 5 along. In a 20 by 30 view that
            // is not vertical, the middle is (10, 15), so the dots lie at x 7.5 and 12.5 and at y
            // 10, 15 and 20.
            const double across = (line - 0.5) * dotPitch;
            const double along = i * dotPitch;
            // Two columns of three on a row; two rows of three on a column.
            centres.push_back(vertical_ ? middle + QPointF(along, across) : middle + QPointF(across, along));
        }
    }
    return centres;
}

void DragGripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window background and label colours of the appearance the grip is set to.
    const QColor background = dark_ ? QColor(30, 30, 30) : QColor(236, 236, 236);
    const QColor label = dark_ ? QColor(255, 255, 255) : QColor(0, 0, 0);
    GripDrawing::paint(painter, QRectF(rect()), vertical_, native_, background, label);
}

void DragGripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press that crossed the grip's hiding on its way: the window system gives the rest
    // of it to whatever lies beneath, so its release never comes here.
    if (hidden_) return event->ignore();
    session_.mouseDown(platform::screenPointOf(coordinates(), event->globalPosition()));
    event->accept();
}

// Mouse tracking is not switched on here, so Qt sends moves only while a button is held and plain
// hovering does not reach the session.
void DragGripView::mouseMoveEvent(QMouseEvent* event) {
    session_.mouseDragged(platform::screenPointOf(coordinates(), event->globalPosition()));
    event->accept();
}

void DragGripView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    session_.mouseUp(window() ? std::optional(platform::screenPointOf(coordinates(), event->globalPosition()))
                              : std::nullopt);
    event->accept();
}

// ParentAboutToChange comes before the new parent is set, so the session ends its drag while
// window() is still the one being dragged.
bool DragGripView::event(QEvent* event) {
    // Leaving the window ends a drag the way the last event would; so does hiding it, as
    // the release then goes to whatever lies beneath.
    if (event->type() == QEvent::ParentAboutToChange || event->type() == QEvent::Hide) session_.removedFromWindow();
    if (event->type() == QEvent::Hide || event->type() == QEvent::Show) hidden_ = event->type() == QEvent::Hide;
    return QWidget::event(event);
}

}  // namespace veskadock
