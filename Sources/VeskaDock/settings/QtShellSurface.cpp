#include "VeskaDock/settings/QtShellSurface.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QWindow>

#include "Platform/QtCoordinates.h"
#include "Platform/linux/QtFrameExtentsWatch.h"

namespace veskadock {

using zavorovu::Rect;

namespace {

// Tells when the window manager may have framed the window.
class FrameWatch final : public QObject {
public:
    FrameWatch(std::function<void()> framed, std::function<void()> state, std::function<void()> resized)
        : framed_(std::move(framed)), state_(std::move(state)), resized_(std::move(resized)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
                resized_();
                framed_();
                break;
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::WindowActivate: framed_(); break;
            case QEvent::WindowStateChange: state_(); break;
            default: break;
        }
        return false;
    }

private:
    std::function<void()> framed_;
    std::function<void()> state_;
    std::function<void()> resized_;
};

}  // namespace

QtShellSurface::QtShellSurface(QWidget& window, const platform::Displays& screens, Displays displays, Inner inner)
    : window_(&window),
      screens_(screens),
      displays_(std::move(displays)),
      inner_(std::move(inner)),
      watch_(std::make_unique<FrameWatch>([this] { settle(); }, [this] { stateChanged(); }, [this] { resized(); })),
      extents_(std::make_unique<platform::x11::FrameExtentsWatch>(
          [this]() -> std::uintptr_t { return window_ ? window_->internalWinId() : 0; },
          [this] { extentsChanged(); })) {
    window.installEventFilter(watch_.get());
}

QtShellSurface::~QtShellSurface() {
    if (window_) window_->removeEventFilter(watch_.get());
}

QMargins QtShellSurface::margins() const {
    if (!window_ || !window_->isVisible()) return {};
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    // Qt brings the widget's frame up to date only when the window moves or changes size,
    // and a window manager that frames the window where it stands (mutter) does neither
    // until the user drags the frame. The platform window reads the decoration from the
    // window server again after every configure notification.
    const QWindow* handle = window_->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool QtShellSurface::framedNow() const { return !margins().isNull(); }

ShellSizing::Chrome QtShellSurface::decoration() const {
    // Until the window manager frames a shown window, Qt reports no decoration at all.
    const QMargins around = margins();
    if (around.isNull()) return known_;
    known_ = {double(around.top()), double(around.bottom()), double(around.left()), double(around.right())};
    return known_;
}

void QtShellSurface::stateChanged() {
    if (!window_ || !window_->isMaximized()) return;
    // A maximize request (the title bar's button or a double click, _NET_WM_STATE) is the
    // zoom: the window takes the layout's frame for it instead of the whole screen.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
    if (zoomAsked) zoomAsked();
}

void QtShellSurface::resized() {
    if (!window_ || given_.empty() || window_->isMaximized()) return;
    const QSize now = window_->size();
    // A size one of our recent frames gave, answered late or not, is no drag of the user's.
    // Qt applies each frame at once, so the window's own size says nothing of what the
    // window manager has answered yet.
    if (std::find(given_.begin(), given_.end(), now) != given_.end()) return;
    given_.assign(1, now);
    // The frame asked for before the window was framed gives way to the user's.
    asked_.reset();
    sizedByUser_ = true;
    if (resizedByUser) resizedByUser();
}

void QtShellSurface::extentsChanged() {
    // A move or a resize brings the widget's frame, and its own notice, with it.
    if (!window_ || !window_->isVisible() || window_->frameGeometry() != window_->geometry()) return;
    settle();
    if (decorationNamed) decorationNamed();
}

void QtShellSurface::settle() {
    if (!asked_ || !framedNow()) return;
    const Rect asked = *asked_;
    asked_.reset();
    if (decoration() != askedWith_) setFrame(asked);
}

ShellSizing::Chrome QtShellSurface::chrome() const {
    ShellSizing::Chrome chrome = decoration();
    if (inner_) {
        const ShellSizing::Chrome more = inner_();
        chrome.top += more.top;
        chrome.bottom += more.bottom;
        chrome.left += more.left;
        chrome.right += more.right;
    }
    return chrome;
}

Rect QtShellSurface::frame() const {
    if (!window_) return {};
    const ShellSizing::Chrome around = decoration();
    const QRect inner = window_->geometry();
    const Rect global{inner.x() - around.left, inner.y() - around.top, inner.width() + around.left + around.right,
                      inner.height() + around.top + around.bottom};
    return platform::globalCoordinatesOf(screens_).screenRect(global);
}

void QtShellSurface::setFrame(const Rect& frame) {
    if (!window_) return;
    const ShellSizing::Chrome around = decoration();
    const Rect global = platform::globalCoordinatesOf(screens_).globalRect(frame);
    const int width = int(std::lround(global.w - around.left - around.right));
    const int height = int(std::lround(global.h - around.top - around.bottom));
    // The range of the last fit would hold a new frame back.
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Qt takes the client area; the window manager puts its decoration around it. The
    // size the window has till then is ours too: the window manager's answer to it (the
    // one it frames the window with) may come after this frame was set.
    give(window_->size());
    give({width, height});
    sizedByUser_ = false;
    window_->setGeometry(int(std::lround(global.x + around.left)), int(std::lround(global.y + around.top)), width,
                         height);
    // Kept until the window is framed, when the decoration read here may prove wrong.
    if (framedNow()) {
        asked_.reset();
    } else {
        asked_ = frame;
        askedWith_ = around;
    }
}

bool QtShellSurface::decorationChanged() {
    const ShellSizing::Chrome now = decoration();
    if (now == seen_) return false;
    seen_ = now;
    return true;
}

bool QtShellSurface::visible() const { return window_ && window_->isVisible(); }

std::optional<std::string> QtShellSurface::display() const {
    if (!window_ || !displays_) return std::nullopt;
    const Rect frame = this->frame();
    const std::vector<DisplayInfo> displays = displays_();
    const DisplayInfo* best = nullptr;
    double most = 0;
    for (const DisplayInfo& display : displays) {
        const double w = std::min(frame.maxX(), display.frame.maxX()) - std::max(frame.minX(), display.frame.minX());
        const double h = std::min(frame.maxY(), display.frame.maxY()) - std::max(frame.minY(), display.frame.minY());
        if (w > 0 && h > 0 && w * h > most) {
            most = w * h;
            best = &display;
        }
    }
    if (best) return best->id;
    return std::nullopt;
}

void QtShellSurface::setContentRange(Size least, Size most) {
    if (!window_ || !inner_) return;
    const ShellSizing::Chrome more = inner_();
    const auto client = [&more](Size content) {
        return QSize(int(std::ceil(content.width + more.left + more.right)),
                     int(std::ceil(content.height + more.top + more.bottom)));
    };
    const QSize low = client(least);
    const QSize high = client(most);
    // Qt brings the window into the range at once: that size is ours, no drag of the user's.
    give(window_->size().expandedTo(low).boundedTo(high.expandedTo(low)));
    window_->setMinimumSize(low);
    window_->setMaximumSize(high);
}

void QtShellSurface::give(const QSize& size) {
    // Each frame of a fit starts from the size the one before gave.
    if (!given_.empty() && given_.back() == size) return;
    given_.push_back(size);
    if (given_.size() > recentFrames) given_.pop_front();
}

}  // namespace veskadock
