#include "VeskaDock/hover/DockNameLabel.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/QtCoordinates.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/bar/SurfacePainter.h"
#include "VeskaDock/docks/QtPanelWindow.h"

namespace veskadock {

using zavorovu::Edge;

namespace {

QFont nameFont() {
    QFont font;
    font.setPointSizeF(14);
    return font;
}

QFont detailFont() {
    QFont font;
    font.setPointSizeF(12);
    return font;
}

// The bubble and its tip in frame-local coordinates with y growing upward.
QPainterPath outline(const DockNameBubble& label) {
    const auto& b = label.body;
    QPainterPath body;
    double radius = std::min(b.w, b.h) / 2;
    if (!label.detail.empty()) radius = std::min(radius, 12.0);
    body.addRoundedRect(QRectF(b.x, b.y, b.w, b.h), radius, radius);
    if (!label.tipEdge || *label.tipEdge == Edge::floating || b.w <= 0 || b.h <= 0) return body;
    const Edge edge = *label.tipEdge;
    const bool alongY = edge == Edge::left || edge == Edge::right;
    // The tip runs along y from the frame's bottom; the body's extent and middle in that direction.
    const double p = label.tip;
    const double extent = alongY ? b.h : b.w;
    const double middle = alongY ? b.y + b.h / 2 : b.x + b.w / 2;
    double k = std::abs(p - middle) + 7 - std::max(extent / 2 - radius, 0.0);
    double d = 0.5;
    if (k > 0) {
        k = std::min(k, radius);
        d = radius - std::sqrt(std::max(radius * radius - k * k, 0.0)) + 0.5;
    }
    // Along the tip's direction (a) and across it (c), with `out` pointing away from the body.
    double e = 0, out = 0;
    switch (edge) {
        case Edge::bottom: e = b.minY(), out = -1; break;
        case Edge::top: e = b.maxY(), out = 1; break;
        case Edge::left: e = b.minX(), out = -1; break;
        case Edge::right: e = b.maxX(), out = 1; break;
        case Edge::floating: break;
    }
    const auto at = [&](double a, double c) { return alongY ? QPointF(c, a) : QPointF(a, c); };
    QPainterPath tip;
    tip.moveTo(at(p - 7, e - out * d));
    tip.quadTo(at(p - 3.2, e), at(p - 1.3, e + out * 4.9));
    tip.quadTo(at(p, e + out * 6.4), at(p + 1.3, e + out * 4.9));
    tip.quadTo(at(p + 3.2, e), at(p + 7, e - out * d));
    tip.closeSubpath();
    QPainterPath shape = body.united(tip);
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

}  // namespace

class DockNameLabel::View final : public QWidget {
public:
    View() {
        // Never the window manager's, never focused, never in the pointer's way.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    }

    // The bubble at `local` in the window (y up from its bottom-left corner).
    void present(const DockNameBubble& next, const zavorovu::Rect& local, bool composited, bool blurred) {
        if (composited && !testAttribute(Qt::WA_TranslucentBackground)) setAttribute(Qt::WA_TranslucentBackground);
        const bool changed = !(label == next) || local_ != local || composited_ != composited || blurred_ != blurred;
        const QRect before = bubbleBounds();
        composited_ = composited;
        blurred_ = blurred;
        if (!(label == next)) shape_ = flipped(outline(next), next.frame.h);
        label = next;
        local_ = local;
        if (windowTitle() != QString::fromStdString(label.name)) setWindowTitle(QString::fromStdString(label.name));
        if (!changed) return;
        reshape();
        // Only where the bubble was and is: the rest of the window stays clear.
        update(before.united(bubbleBounds()));
    }

    // The window's size changed under the bubble.
    void resized() {
        reshape();
        update();
    }

    // The bubble's outline in the window, as drawn.
    QPainterPath drawnOutline() const { return shape_.translated(offset()); }

    DockNameBubble label;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (composited_) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.translate(offset());
        const QPainterPath& shape = shape_;
        QColor fill(34, 34, 38);
        if (composited_) fill.setAlphaF(static_cast<float>(DockSurface::legibleAlpha(228 / 255.0, blurred_)));
        painter.fillPath(shape, fill);
        painter.setPen(QPen(QColor(255, 255, 255, 51), 1));
        painter.drawPath(shape);
        // The body in bubble coordinates (y down).
        const auto& b = label.body;
        const QRectF body(b.x, label.frame.h - b.maxY(), b.w, b.h);
        painter.setPen(QColor(245, 245, 245));
        const QFontMetricsF nameMetrics(nameFont());
        const double lh = std::min(body.height(), nameMetrics.height());
        const double lw = std::max(body.width() - 28, 0.0);
        const QString name = nameMetrics.elidedText(QString::fromStdString(label.name), Qt::ElideRight, lw);
        painter.setFont(nameFont());
        if (label.detail.empty()) {
            painter.drawText(QRectF(body.x() + 14, std::round(body.center().y() - lh / 2), lw, lh),
                             Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, name);
            return;
        }
        const QRectF nameRect(body.x() + 14, body.y() + 7, lw, lh);
        painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter.setFont(detailFont());
        const double detailTop = nameRect.bottom() + 3;
        painter.drawText(QRectF(body.x() + 14, detailTop, lw, std::max(body.bottom() - 7 - detailTop, 0.0)),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(label.detail));
    }

private:
    // The bubble's top-left corner in the widget.
    QPointF offset() const { return QPointF(local_.x, height() - local_.maxY()); }

    // The pixels the bubble touches, its outline's stroke included.
    QRect bubbleBounds() const { return drawnOutline().boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2); }

    void reshape() {
        if (composited_) return clearMask();
        // Without a compositor the window is cut to the bubble itself.
        const QPainterPath shape = drawnOutline();
        setMask(QRegion(shape.toFillPolygon().toPolygon(), Qt::WindingFill));
    }

    static QPainterPath flipped(const QPainterPath& path, double height) {
        QTransform flip;
        flip.translate(0, height);
        flip.scale(1, -1);
        return flip.map(path);
    }

    // The label's outline, y down in the bubble; made once for each label, not for each
    // move, paint and blur request.
    QPainterPath shape_;
    bool composited_ = false;
    bool blurred_ = false;
    zavorovu::Rect local_{};
};

DockNameLabel::DockNameLabel(platform::Displays& displays, platform::Appearance& appearance)
    : displays_(displays), appearance_(appearance), view_(std::make_unique<View>()) {}

DockNameLabel::~DockNameLabel() = default;

DockNameMeasure::Text DockNameLabel::text() {
    DockNameMeasure::Text text;
    text.nameSize = [](const std::string& name) {
        const QFontMetricsF metrics(nameFont());
        return DockNameMeasure::Size{metrics.horizontalAdvance(QString::fromStdString(name)), metrics.height()};
    };
    text.detailWidth = [](const std::string& detail) {
        return QFontMetricsF(detailFont()).horizontalAdvance(QString::fromStdString(detail));
    };
    text.detailHeight = [](const std::string& detail, double width) {
        const QFontMetricsF metrics(detailFont());
        return metrics
            .boundingRect(QRectF(0, 0, std::max(width, 1.0), 10000), Qt::TextWordWrap, QString::fromStdString(detail))
            .height();
    };
    text.detailLine = [] {
        const QFontMetricsF detail(detailFont());
        return std::ceil(detail.ascent() + detail.descent() + detail.leading());
    };
    return text;
}

std::uint32_t DockNameLabel::nativeWindow() const {
    return view_->testAttribute(Qt::WA_WState_Created) ? static_cast<std::uint32_t>(view_->winId()) : 0;
}

void DockNameLabel::setFrame(const zavorovu::Rect& frame) {
    frame_ = frame;
    const QRect rect = platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame);
    if (view_->geometry() == rect) return;
    const bool resized = view_->size() != rect.size();
    view_->setGeometry(rect);
    if (resized) view_->resized();
}

void DockNameLabel::setAlpha(double alpha) {
    alpha_ = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
    if (composited_) {
        view_->setWindowOpacity(alpha_);
        platform::x11::sendPendingRequests();
    }
    updateMapping();
}

void DockNameLabel::orderFront() {
    composited_ = appearance_.current().compositing;
    orderedIn_ = true;
    updateMapping();
    if (view_->isVisible()) view_->raise();
}

void DockNameLabel::orderOut() {
    orderedIn_ = false;
    updateMapping();
}

void DockNameLabel::updateMapping() {
    // Without a compositor every opacity above zero shows opaque, and none shows nothing.
    const bool wanted = orderedIn_ && (composited_ || alpha_ > 0);
    if (view_->isVisible() == wanted) return;
    if (!wanted) return view_->hide();
    view_->setWindowOpacity(composited_ ? alpha_ : 1.0);
    view_->winId();
    if (QWindow* window = view_->windowHandle())
        platform::x11::setWindowRole(*window, platform::x11::WindowRole::tooltip);
    view_->show();
    view_->raise();
    requestBlur();
    // Showing names the window's own transient owner; ours replaces it.
    writeParent();
}

void DockNameLabel::requestBlur() {
    // Where the window manager blurs, the name reads over the blur of what lies behind.
    if (appearance_.current().blurBehind && view_->testAttribute(Qt::WA_WState_Created))
        appearance_.setBlurBehind(view_->winId(), blurRegion(view_->drawnOutline()));
}

void DockNameLabel::setBubble(const DockNameBubble& bubble, const zavorovu::Rect& local) {
    const platform::AppearanceState look = appearance_.current();
    view_->present(bubble, local, look.compositing, look.blurBehind);
    requestBlur();
    // The window manager may have raised a window over it since it showed.
    if (view_->isVisible()) view_->raise();
}

void DockNameLabel::setParent(const PanelWindow* parent) {
    parent_ = parent;
    const auto* panel = dynamic_cast<const QtPanelWindow*>(parent);
    parentWindow_ = panel ? panel->nativeWindow() : 0;
    if (view_->isVisible()) writeParent();
}

void DockNameLabel::writeParent() {
    if (QWindow* window = view_->windowHandle()) platform::x11::setTransientFor(*window, parentWindow_);
}

}  // namespace veskadock
