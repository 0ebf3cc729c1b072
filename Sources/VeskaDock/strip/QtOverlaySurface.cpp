/*
 * Shows one face image in a frameless Qt window that takes neither focus nor pointer. Frames
 * arrive in screen space and are converted to Qt's global coordinates; the picture is stretched
 * over whatever size the window then has, so a changed picture or size asks for a repaint while a
 * plain move does not.
 */
#include "VeskaDock/strip/QtOverlaySurface.h"

#include <QImage>
#include <QPainter>

#include "Platform/QtCoordinates.h"
#include "VeskaDock/strip/StripVisuals.h"

namespace veskadock {

class QtOverlaySurface::View final : public QWidget {
public:
    View() {
        // Past the window manager: a managed window gets a frame that takes the pointer
        // from the Dock below, and may be placed and resized after us, frame by frame.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    }

    // Untyped here, but paintEvent() casts it to a StripVisuals::FaceImage, so it must hold
    // nothing else. Null paints nothing.
    std::shared_ptr<const void> image;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto* picture = static_cast<const StripVisuals::FaceImage*>(image.get());
        if (!picture) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        picture->draw(painter, QRectF(rect()));
    }
};

QtOverlaySurface::QtOverlaySurface(platform::Displays& displays, const zavorovu::Rect& frame)
    : displays_(displays), widget_(std::make_unique<View>()) {
    setFrame(frame);
}

QtOverlaySurface::~QtOverlaySurface() = default;

OverlaySurfaceFactory QtOverlaySurface::factory(platform::Displays& displays) {
    // The displays are held by reference and must outlive the factory and its surfaces.
    return [&displays](const zavorovu::Rect& frame) -> std::unique_ptr<OverlaySurface> {
        return std::make_unique<QtOverlaySurface>(displays, frame);
    };
}

void QtOverlaySurface::setImage(std::shared_ptr<const void> image, double) {
    // Compares the pointer, not the pixels: an image altered in place would not be repainted. The
    // scale is unused, as painting fills the widget.
    if (widget_->image == image) return;
    widget_->image = std::move(image);
    widget_->update();
}

void QtOverlaySurface::setFrame(const zavorovu::Rect& frame) {
    const QRect rect = platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame);
    if (widget_->geometry() == rect) return;
    const bool resized = widget_->size() != rect.size();
    widget_->setGeometry(rect);
    // The window keeps its old picture when it changes size: draw the face at the new one.
    if (resized) widget_->update();
}

QWidget* QtOverlaySurface::widget() const { return widget_.get(); }

bool QtOverlaySurface::visible() const { return widget_->isVisible(); }

void QtOverlaySurface::orderFront() { widget_->show(); }

void QtOverlaySurface::orderAboveDock() {
    // Only raises a window already showing; orderFront() is what shows it.
    if (widget_->isVisible()) widget_->raise();
}

void QtOverlaySurface::orderOut() { widget_->hide(); }

}  // namespace veskadock
