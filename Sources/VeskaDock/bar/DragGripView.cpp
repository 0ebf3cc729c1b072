#include "VeskaDock/bar/DragGripView.h"

#include <cmath>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "Platform/Coordinates.h"
#include "VeskaDock/artwork/GripDrawing.h"
#include "VeskaDock/bar/DockBarRules.h"

namespace veskadock {

namespace {

// Qt's global coordinates with the primary display's top-left corner as origin are
// window-server space.
QPointF primaryOrigin() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QPointF(primary->geometry().topLeft()) : QPointF();
}

platform::CoordinateFlip flip() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double height = primary ? primary->geometry().height() : 0;
    return platform::CoordinateFlip::forPrimaryFrame({0, 0, 0, height});
}

}  // namespace

zavorovu::Rect screenFrameOf(const QWidget& window) {
    const QRect g = window.geometry();
    const QPointF o = primaryOrigin();
    return flip().screenRect({g.x() - o.x(), g.y() - o.y(), double(g.width()), double(g.height())});
}

void setScreenFrame(QWidget& window, const zavorovu::Rect& frame) {
    const zavorovu::Rect ws = flip().windowServerRect(frame);
    const QPointF o = primaryOrigin();
    window.setGeometry(QRect(int(std::lround(ws.x + o.x())), int(std::lround(ws.y + o.y())), int(std::lround(ws.w)),
                             int(std::lround(ws.h))));
}

zavorovu::Point screenPointOf(const QPointF& global) {
    const QPointF o = primaryOrigin();
    return flip().screenPoint({global.x() - o.x(), global.y() - o.y()});
}

class DragGripView::WindowHandle final : public GripWindow {
public:
    explicit WindowHandle(QWidget* window) : window_(window) {}
    zavorovu::Rect frame() const override { return window_ ? screenFrameOf(*window_) : zavorovu::Rect{}; }
    void setFrame(const zavorovu::Rect& frame) override {
        if (window_) setScreenFrame(*window_, frame);
    }
    QWidget* window() const { return window_; }

private:
    QPointer<QWidget> window_;
};

DragGripView::DragGripView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString::fromStdString(DockBarRules::gripHelp(false)));
    updateEnvironment();
}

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

void DragGripView::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void DragGripView::setPositionLocked(bool locked) {
    setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    setToolTip(QString::fromStdString(DockBarRules::gripHelp(locked)));
}

std::shared_ptr<GripWindow> DragGripView::handleFor(QWidget* window) {
    if (!window) return nullptr;
    for (auto* cached : {&ownHandle_, &targetHandle_}) {
        if (*cached && static_cast<WindowHandle&>(**cached).window() == window) return *cached;
    }
    return std::make_shared<WindowHandle>(window);
}

void DragGripView::updateEnvironment() {
    DragGripSession::Environment e;
    e.ownWindow = [this]() -> std::shared_ptr<GripWindow> {
        QWidget* own = window();
        if (!own) return nullptr;
        if (!ownHandle_ || static_cast<WindowHandle&>(*ownHandle_).window() != own) ownHandle_ = handleFor(own);
        return ownHandle_;
    };
    if (target_) {
        e.target = [this]() -> std::shared_ptr<GripWindow> {
            QWidget* target = target_();
            if (!target) return nullptr;
            if (!targetHandle_ || static_cast<WindowHandle&>(*targetHandle_).window() != target)
                targetHandle_ = handleFor(target);
            return targetHandle_;
        };
    }
    if (owner_) e.owner = owner_;
    e.displayReview = displayReview_;
    session_.setEnvironment(std::move(e));
}

std::vector<QPointF> DragGripView::dotCentres() const {
    std::vector<QPointF> centres;
    const QPointF middle(width() / 2.0, height() / 2.0);
    for (int line = 0; line < 2; ++line) {
        for (int i = -1; i <= 1; ++i) {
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
    session_.mouseDown(screenPointOf(event->globalPosition()));
    event->accept();
}

void DragGripView::mouseMoveEvent(QMouseEvent* event) {
    session_.mouseDragged(screenPointOf(event->globalPosition()));
    event->accept();
}

void DragGripView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    session_.mouseUp(window() ? std::optional(screenPointOf(event->globalPosition())) : std::nullopt);
    event->accept();
}

bool DragGripView::event(QEvent* event) {
    // Leaving the window ends a drag the way the last event would.
    if (event->type() == QEvent::ParentAboutToChange) session_.removedFromWindow();
    return QWidget::event(event);
}

}  // namespace veskadock
