/*
 * Shows a switcher flight as a borderless Qt window that paints either a picture or a pale
 * highlight inside rounded corners. `create` builds it unseen; ordering it front, flying or fading
 * shows it. Flying and fading share one animation slot, so starting either ends the other where it
 * stands. Rectangles arrive in window-server space and are converted before they reach the widget.
 */
#include "VeskaDock/switcher/SwitcherFlightWindows.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include "Platform/Displays.h"

namespace veskadock {

namespace {

constexpr double cornerRadius = 12;
constexpr double highlightOpacity = 0.18;

class FlightWidget final : public QWidget {
public:
    explicit FlightWidget(std::optional<QImage> image)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                               Qt::WindowTransparentForInput),
          image_(std::move(image)) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Switcher flight"));
    }

    // Multiplied into whatever is painted, so a change needs an `update` to show. Halfway to
    // clear, the highlight is drawn at 0.18 × 0.5 = 0.09.
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source mode writes the clear pixels over the old ones; blended normally, a transparent
        // fill would change nothing. This runs before the clip is set so that the corners are
        // cleared too.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(opacity);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.setClipPath(clip);
        if (image_)
            painter.drawImage(QRectF(rect()), *image_);
        else
            painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, highlightOpacity));
    }

private:
    std::optional<QImage> image_;
};

class FlightWindow final : public SwitcherFlight {
public:
    FlightWindow(const platform::Displays& displays, const zavorovu::Rect& frame, std::optional<QImage> image)
        : displays_(displays), widget_(std::make_unique<FlightWidget>(std::move(image))) {
        widget_->setGeometry(root(frame));
    }
    ~FlightWindow() override {
        if (animation_) animation_->stop();
        widget_->hide();
    }

    void orderFront() override {
        widget_->show();
        widget_->raise();
    }

    void fly(const zavorovu::Rect& from, const zavorovu::Rect& to, double duration, SwitcherTiming timing) override {
        widget_->setGeometry(root(from));
        orderFront();
        animate(duration, timing == SwitcherTiming::easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad,
                [this, start = root(from), end = root(to)](double t) {
                    // Each step mixes the fixed start and end rectangles, not the current
                    // geometry, so rounding does not build up: from 100 to 201 at t = 0.5 gives
                    // 151.
                    const auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
                    widget_->setGeometry(mix(start.x(), end.x()), mix(start.y(), end.y()),
                                         mix(start.width(), end.width()), mix(start.height(), end.height()));
                });
    }

    void fade(double duration) override {
        orderFront();
        animate(duration, QEasingCurve::OutQuad, [this](double t) {
            widget_->opacity = 1 - t;
            widget_->update();
        });
    }

private:
    // Uses the frame as given when the displays report no global coordinates. Fractions are cut,
    // not rounded.
    QRect root(const zavorovu::Rect& frame) const {
        zavorovu::Rect placed = frame;
        if (const auto global = displays_.globalCoordinates()) placed = global->offset().rootRect(frame);
        return QRect(static_cast<int>(placed.x), static_cast<int>(placed.y), static_cast<int>(placed.w),
                     static_cast<int>(placed.h));
    }

    // Runs `step` with an eased value from 0 to 1; `duration` is in seconds, so 0.25 becomes 250
    // ms. The widget is the connection's context, so the callback is dropped once the widget is
    // gone.
    template <class Step>
    void animate(double duration, QEasingCurve::Type curve, Step step) {
        if (animation_) animation_->stop();
        animation_ = std::make_unique<QVariantAnimation>();
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(static_cast<int>(duration * 1000));
        animation_->setEasingCurve(curve);
        QObject::connect(animation_.get(), &QVariantAnimation::valueChanged, widget_.get(),
                         [step](const QVariant& value) { step(value.toDouble()); });
        animation_->start();
    }

    const platform::Displays& displays_;
    // Declared before the animation and so destroyed after it: `step` holds pointers that lead to
    // this widget.
    std::unique_ptr<FlightWidget> widget_;
    std::unique_ptr<QVariantAnimation> animation_;
};

}  // namespace

std::unique_ptr<SwitcherFlight> SwitcherFlightWindows::create(const zavorovu::Rect& frame,
                                                              std::optional<QImage> image) {
    return std::make_unique<FlightWindow>(displays_, frame, std::move(image));
}

}  // namespace veskadock
