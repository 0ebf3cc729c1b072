/*
 * Animates one image by the clock: play() records a start square and the scheduler's uptime, and
 * step() derives the current frame from the time elapsed, so a late tick skips ahead instead of
 * lengthening the run. That frame is kept in shown_, which also tells whether a run is playing,
 * and goes to a window made at the first play and reused afterwards. The repeating timer and the
 * end timer both lead to stop(), which hides the window.
 */
#include "VeskaDock/bar/RemovalShrink.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "Platform/QtCoordinates.h"
#include "Platform/Scheduler.h"

namespace veskadock {

class RemovalShrink::View final : public QWidget {
public:
    View() {
        // Past the window manager and the pointer, like the label before it.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    }

    QImage image;
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Source replaces the old pixels with transparent ones; under SourceOver the previous
        // frame would show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        if (image.isNull()) return;
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        // Scaled to fit, its proportions kept.
        QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        // Centres the fitted image: one of 100 x 50 in a 64-point window is drawn 64 x 32,
        // starting 16 down.
        const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, image);
    }
};

RemovalShrink::Frame RemovalShrink::at(const zavorovu::Rect& start, double elapsed) {
    // Clamped, so a late time gives the final frame. At 0.1 s a 64-point square has moved in by 64
    // * 0.32 * 0.5 = 10.24 on each side, leaving 43.52 points at opacity 0.5.
    const double progress = std::clamp(elapsed / seconds, 0.0, 1.0);
    const double dx = start.w * inset * progress, dy = start.h * inset * progress;
    return {{start.x + dx, start.y + dy, start.w - 2 * dx, start.h - 2 * dy}, 1 - progress};
}

RemovalShrink::RemovalShrink(platform::Scheduler& scheduler, platform::Displays& displays)
    : scheduler_(scheduler), displays_(displays) {}

RemovalShrink::~RemovalShrink() = default;

void RemovalShrink::play(const QImage& image, zavorovu::Point centre, double size) {
    // Returns before anything changes, so a run in progress goes on.
    if (size <= 0) return;
    if (!view_) view_ = std::make_unique<View>();
    view_->image = image;
    start_ = {centre.x - size / 2, centre.y - size / 2, size, size};
    began_ = scheduler_.uptime();
    ticks_ = scheduler_.every(1.0 / 60, "bar.removal-shrink", [this] { step(); });
    // Gone on time, whichever frame comes last.
    end_ = scheduler_.after(seconds, "bar.removal-shrink.end", [this] { stop(); });
    step();
}

void RemovalShrink::stop() {
    ticks_ = {};
    end_ = {};
    shown_.reset();
    if (view_) view_->hide();
}

void RemovalShrink::step() {
    const double elapsed = scheduler_.uptime() - began_;
    if (elapsed >= seconds) return stop();
    shown_ = at(start_, elapsed);
    const QRect rect = platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), shown_->rect);
    view_->opacity = shown_->opacity;
    if (view_->geometry() != rect) view_->setGeometry(rect);
    if (!view_->isVisible()) view_->show();
    // Repaints even when the whole-pixel rectangle is unchanged, since the opacity has still
    // moved.
    view_->update();
}

bool RemovalShrink::playing() const { return shown_.has_value(); }

std::optional<RemovalShrink::Frame> RemovalShrink::shown() const { return shown_; }

}  // namespace veskadock
