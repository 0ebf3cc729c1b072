/*
 * Draws a row of window pictures with titles on a rounded plate and reports clicks on them. The
 * first show() creates a single widget, which later calls move, refill, hide and show again. Each
 * show() sets the widget's geometry and hands it previews, layout and current appearance before
 * making it visible. That refill clears the hover and press state, so setHovered() has to follow
 * show(). Clicks are resolved inside the widget and leave through the `open` callback, while the
 * hover highlight comes in from outside.
 */
#include "VeskaDock/hover/WindowPreviewPanel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/QtCoordinates.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/bar/DockGlass.h"

namespace veskadock {

namespace {

// Shared by the painting and by titleLine(), so the height reserved for a title matches the font
// it is drawn in.
QFont titleFont() {
    QFont font;
    font.setPointSizeF(11);
    return font;
}

QRectF qt(const zavorovu::Rect& r) { return QRectF(r.x, r.y, r.w, r.h); }

}  // namespace

// The widget itself. It keeps copies of the previews and the layout, so a repaint at any time
// needs nothing from the caller.
class WindowPreviewPanel::View final : public QWidget {
public:
    View() {
        // Not the window manager's and never focused, yet it takes the clicks on its pictures.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
        // Without tracking, move events arrive only while a button is held, and the cursor would
        // not change over a tile.
        setMouseTracking(true);
        setWindowTitle(QStringLiteral("Window previews"));
    }

    void present(const std::vector<WindowPreview>& next, const WindowPreviewStrip::Layout& nextLayout,
                 const platform::AppearanceState& appearance) {
        // Has to be set before the native window exists, because the window's alpha channel is
        // chosen at creation; show() therefore calls present() before winId(). Once set it stays
        // set.
        if (appearance.compositing && !testAttribute(Qt::WA_TranslucentBackground))
            setAttribute(Qt::WA_TranslucentBackground);
        composited_ = appearance.compositing;
        blurred_ = appearance.blurBehind;
        dark_ = appearance.dark;
        previews = next;
        layout = nextLayout;
        // A press begun on the old contents is dropped, so its release opens nothing after a
        // refill.
        hovered.reset();
        pressed.reset();
        if (composited_) {
            // Removes the cut left by an earlier call made without a compositor.
            clearMask();
        } else {
            // Without a compositor the window is cut to the plate.
            QPainterPath plate;
            plate.addRoundedRect(QRectF(0, 0, layout.width, layout.height), WindowPreviewStrip::plateRadius,
                                 WindowPreviewStrip::plateRadius);
            setMask(QRegion(plate.toFillPolygon().toPolygon()));
        }
        update();
    }

    std::vector<WindowPreview> previews;
    WindowPreviewStrip::Layout layout;
    std::optional<std::uint32_t> hovered;
    std::optional<std::uint32_t> pressed;
    std::function<void(std::uint32_t)> open;

protected:
    // The first match wins, so a point on an edge shared by two tiles belongs to the earlier one.
    std::optional<std::uint32_t> tileAt(QPointF at) const {
        for (const auto& tile : layout.tiles)
            if (qt(tile.frame).contains(at)) return tile.id;
        return std::nullopt;
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressed = tileAt(event->position());
        update();
    }
    // A click counts only if press and release hit the same tile; dragging off cancels it.
    // `released` is tested first because two empty values compare equal. The press is cleared
    // before `open` runs, so the callback finds no leftover state.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const auto released = tileAt(event->position());
        const auto was = std::exchange(pressed, std::nullopt);
        update();
        if (released && released == was && open) open(*released);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        setCursor(tileAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (composited_) {
            // Source mode replaces the old pixels; painting transparent with SourceOver would
            // leave them, and the translucent plate would build up over repaints.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const QColor primary = dark_ ? QColor(255, 255, 255) : QColor(0, 0, 0);
        // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
        // widget.
        const QRectF plateRect(0.5, 0.5, layout.width - 1, layout.height - 1);
        QPainterPath plate;
        plate.addRoundedRect(plateRect, WindowPreviewStrip::plateRadius, WindowPreviewStrip::plateRadius);
        QColor fill = dark_ ? QColor(40, 40, 44) : QColor(236, 236, 238);
        // Only a composited window can blend with what lies behind it, so otherwise the fill stays
        // opaque.
        if (composited_) fill.setAlphaF(static_cast<float>(DockSurface::legibleAlpha(235 / 255.0, blurred_)));
        painter.fillPath(plate, fill);
        QColor edge = primary;
        edge.setAlphaF(0.12);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(plate);

        const QFont font = titleFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        // Tiles and previews are paired by position, while clicks and highlights use the tile's
        // id, so both lists must be in the same order. The shorter one ends the loop.
        for (std::size_t i = 0; i < layout.tiles.size() && i < previews.size(); ++i) {
            const auto& tile = layout.tiles[i];
            const WindowPreview& preview = previews[i];
            const bool isPressed = pressed == tile.id;
            const bool highlighted = hovered == tile.id;
            // Pressed outranks hovered; the outline below depends on hover alone.
            const double fill = isPressed ? (dark_ ? 0.24 : 0.14) : highlighted ? (dark_ ? 0.15 : 0.08) : 0;
            QPainterPath highlight;
            highlight.addRoundedRect(qt(tile.frame).adjusted(0.5, 0.5, -0.5, -0.5), WindowPreviewStrip::highlightRadius,
                                     WindowPreviewStrip::highlightRadius);
            if (fill > 0) {
                QColor base = primary;
                base.setAlphaF(fill);
                painter.fillPath(highlight, base);
            }
            if (highlighted) {
                QColor outline = primary;
                outline.setAlphaF(0.16);
                painter.setPen(QPen(outline, 1));
                painter.drawPath(highlight);
            }
            // The picture fitted into its box, keeping its aspect.
            const QRectF box = qt(tile.picture);
            QSizeF fitted(preview.width, preview.height);
            // The negated tests also catch NaN; such a picture fills the whole box.
            if (!(fitted.width() > 0) || !(fitted.height() > 0)) fitted = box.size();
            // Scales up as well as down: a 100 x 100 picture in a 236 x 118 box becomes 118 x 118,
            // with 59 free on the left and right.
            fitted.scale(box.size(), Qt::KeepAspectRatio);
            const QRectF shown(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                               fitted.width(), fitted.height());
            QPainterPath clip;
            clip.addRoundedRect(shown, WindowPreviewStrip::pictureRadius, WindowPreviewStrip::pictureRadius);
            QPainterPath shadow;
            shadow.addRoundedRect(shown.translated(0, 1), WindowPreviewStrip::pictureRadius,
                                  WindowPreviewStrip::pictureRadius);
            painter.fillPath(shadow, QColor(0, 0, 0, 56));
            // Confines the rounded clip to this picture; the title below it would otherwise be cut
            // away.
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(shown, preview.image);
            painter.restore();
            const QRectF line = qt(tile.title);
            // Eliding in the middle keeps both the start and the end of a long title.
            const QString title = preview.title.empty() ? QStringLiteral(" ")
                                                        : metrics.elidedText(QString::fromStdString(preview.title),
                                                                             Qt::ElideMiddle, line.width());
            painter.setPen(primary);
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, title);
        }
    }

private:
    bool composited_ = false;
    bool blurred_ = false;
    bool dark_ = false;
};

WindowPreviewPanel::WindowPreviewPanel(platform::Displays& displays, platform::Appearance& appearance)
    : displays_(displays), appearance_(appearance) {}

// Defined here, where View is a complete type, as the unique_ptr needs to delete it.
WindowPreviewPanel::~WindowPreviewPanel() = default;

// Rounded up so that a fractional font height is not cut: 13.2 gives 14.
double WindowPreviewPanel::titleLine() { return std::ceil(QFontMetricsF(titleFont()).height()); }

void WindowPreviewPanel::show(const std::vector<WindowPreview>& previews, const WindowPreviewStrip::Layout& layout,
                              const zavorovu::Rect& frame) {
    if (!view_) {
        view_ = std::make_unique<View>();
        // Looks up the panel's `open` at click time, so it may be set or replaced after the widget
        // is made.
        view_->open = [this](std::uint32_t id) {
            if (open) open(id);
        };
    }
    const QRect rect = platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame);
    if (view_->geometry() != rect) view_->setGeometry(rect);
    view_->present(previews, layout, appearance_.current());
    if (!view_->isVisible()) {
        // Forces the native window into being, since windowHandle() is null before that, so the
        // role is in place when the window first appears.
        view_->winId();
        if (QWindow* window = view_->windowHandle())
            platform::x11::setWindowRole(*window, platform::x11::WindowRole::tooltip);
        view_->show();
    }
    // Repeated on every show, as no window manager keeps this window above the others.
    view_->raise();
}

void WindowPreviewPanel::setHovered(std::optional<std::uint32_t> id) {
    // Before the first show() the id is dropped, not remembered; an unchanged id costs no repaint.
    if (!view_ || view_->hovered == id) return;
    view_->hovered = id;
    view_->update();
}

void WindowPreviewPanel::hide() {
    if (view_ && view_->isVisible()) view_->hide();
}

bool WindowPreviewPanel::shown() const { return view_ && view_->isVisible(); }

}  // namespace veskadock
