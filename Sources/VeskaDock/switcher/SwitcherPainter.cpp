/*
 * Paints the whole panel for one frame and reports where its parts ended up, and holds the palette
 * and the store of kept pictures it draws with. SwitcherPainter::paint fills the scrim, works out
 * the panel's frame and runs paintPanel, either straight onto the target or into an image that is
 * then scaled. The parts record their places at rest, and paint moves those rectangles by the same
 * pop and bump as the picture. Pictures drawn through SwitcherLayers are rendered when their key
 * is new and copied after that; the sweep closing a paint drops those that were not used.
 */
#include "VeskaDock/switcher/SwitcherPanelView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>
#include <QRegion>
#include <QWidget>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherBlur.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherPainting.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using namespace switcherpaint;

QColor SwitcherPalette::primaryText() const { return dark ? white(0.95) : rgb(29, 29, 31); }
QColor SwitcherPalette::secondaryText() const { return dark ? white(0.7) : black(0.6); }
QColor SwitcherPalette::faintText() const { return dark ? white(0.48) : black(0.4); }
QColor SwitcherPalette::controlFill() const { return dark ? white(0.13) : black(0.06); }
QColor SwitcherPalette::controlBorder() const { return dark ? white(0.22) : black(0.14); }
QColor SwitcherPalette::panelTint() const { return dark ? rgb(22, 24, 32, 0.72) : rgb(247, 248, 251, 0.8); }
QColor SwitcherPalette::innerBorder() const { return dark ? white(0.2) : black(0.1); }
QColor SwitcherPalette::topHighlight() const { return dark ? white(0.3) : white(0.95); }
QColor SwitcherPalette::scrim() const { return black(dark ? 0.38 : 0.14); }
QColor SwitcherPalette::accentInk() const {
    return dark ? mix(accent(), Qt::white, 0.35) : mix(accent(), Qt::black, 0.18);
}
// Read from the application's palette on every call, so a changed highlight colour shows at the
// next paint. It is made opaque because the places that use it set their own alpha.
QColor SwitcherPalette::accent() {
    QColor colour = QGuiApplication::palette().color(QPalette::Highlight);
    if (!colour.isValid()) colour = QColor(10, 132, 255);
    colour.setAlphaF(1);
    return colour;
}

// Shows `paint` through a picture kept under `key`. Place, size, scale and render hints are added
// to the key here; whatever else changes the look has to be in the caller's `key`, or an outdated
// picture is shown.
void SwitcherLayers::draw(QPainter& painter, const std::string& key, const QRectF& area, double opacity,
                          const std::function<void(QPainter&)>& paint) {
    const QTransform transform = painter.worldTransform();
    // Pictures are kept for painters that are at most translated. Under a scale, as for a closing
    // card that shrinks, the part is painted directly.
    if (transform.type() > QTransform::TxTranslate || area.isEmpty()) {
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        paint(painter);
        painter.restore();
        return;
    }
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QRectF placed = transform.mapRect(area);
    // The picture starts on a whole device pixel; what is left of the position goes into
    // the key, so its edges blend as they would drawn in place.
    const double x = std::floor(placed.x() * scale) / scale;
    const double y = std::floor(placed.y() * scale) / scale;
    // At scale 2 a left edge at 10.3 starts its picture at floor(20.6) / 2 = 10, and the remaining
    // 0.3 goes into the key. A part moved by whole device pixels therefore finds its picture
    // again, while one moved by a fraction gets a new one.
    KeyWriter full{key};
    full << (placed.x() - x) << (placed.y() - y) << placed.width() << placed.height() << scale
         << std::to_string(static_cast<int>(painter.renderHints()));
    auto found = layers_.find(full.key);
    // Only at full opacity: a see-through part painted stroke by stroke would show its overlaps,
    // which a finished picture blended as a whole does not. `deferred_` notes that a picture was
    // wanted but not kept.
    if (found == layers_.end() && inPlace_ && !building_ && opacity >= 1) {
        // Drawn over what lies under it, as the kept picture would be.
        deferred_ = true;
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    if (found == layers_.end()) {
        ++misses_;
        // Rounded up from the whole-pixel start, so that a last pixel covered only in part still
        // fits.
        QImage image(static_cast<int>(std::ceil((placed.right() - x) * scale)),
                     static_cast<int>(std::ceil((placed.bottom() - y) * scale)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter layer(&image);
        layer.setRenderHints(painter.renderHints());
        // The painter's own transform first, then the shift to the picture's corner, so `paint`
        // uses the same coordinates as it would in place.
        layer.setWorldTransform(transform * QTransform::fromTranslate(-x, -y));
        paint(layer);
        layer.end();
        found = layers_.emplace(std::move(full.key), Layer{std::move(image)}).first;
    }
    // Marks the picture as needed, so that the next sweep keeps it.
    found->second.used = true;
    if (building_) return;
    painter.save();
    // `x` and `y` already include the painter's translation, which would otherwise count twice.
    // The opacity is applied here and not in the picture, so a fade can reuse one picture for all
    // its steps.
    painter.setWorldTransform(QTransform());
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(x, y), found->second.image);
    painter.restore();
}

// Runs an ordinary painting only for the pictures it leaves in the store. For them to be found
// later, `paint` has to use the same render hints and places as the real painting, as these are
// part of the key.
void SwitcherLayers::build(const std::function<void(QPainter&)>& paint, double devicePixelRatio) {
    // Whatever is drawn beside the kept pictures lands on a single pixel.
    QImage nowhere(1, 1, QImage::Format_ARGB32_Premultiplied);
    nowhere.setDevicePixelRatio(devicePixelRatio);
    building_ = true;
    {
        QPainter painter(&nowhere);
        paint(painter);
    }
    building_ = false;
    deferred_ = false;
}

std::size_t SwitcherLayers::bytes() const {
    std::size_t total = 0;
    for (const auto& [key, layer] : layers_) total += static_cast<std::size_t>(layer.image.sizeInBytes());
    return total;
}

// A picture survives if it was used since the last sweep, and must be used again before the next
// one. While a selection springs, its changing share gives the card new keys, and the pictures of
// earlier steps go here.
void SwitcherLayers::sweep() {
    std::erase_if(layers_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [key, layer] : layers_) layer.used = false;
}

QRectF SwitcherPainter::panelFrame(const SwitcherState& state, const QRectF& bounds, bool contentsNote,
                                   const std::string& trigger) {
    const double ideal = std::max({layout::minimumPanelWidth, bodyWidth(state) + 2 * layout::panelPaddingSide,
                                   headerWidth(state) + 2 * layout::panelPaddingSide});
    // The height is passed as a function of the width because the footer's entries are arranged by
    // the width they get, so a narrower panel can need more lines.
    return rect(layout::place({bounds.x(), bounds.y(), bounds.width(), bounds.height()}, ideal, [&](double width) {
        return layout::panelPaddingTop + layout::headerHeight + layout::headerGap + bodyHeight(state) +
               footerHeight(state, contentsNote, trigger, width - 2 * layout::panelPaddingSide) +
               layout::panelPaddingBottom;
    }));
}

namespace {

// The panel's glass, header, body and footer at rest, in `painter`'s coordinates.
void paintPanel(Painting& painting, const QRectF& panel, bool compositing, int firstRow, SwitcherPanelHits& hits) {
    const SwitcherViewModel& model = painting.model;
    const SwitcherState& state = painting.state;
    QPainter& p = painting.p;
    painting.glass(panel, compositing);
    const QRectF inner = panel.adjusted(layout::panelPaddingSide, layout::panelPaddingTop, -layout::panelPaddingSide,
                                        -layout::panelPaddingBottom);
    painting.header(QRectF(inner.left() + 4, inner.top(), inner.width() - 8, layout::headerHeight), hits);
    const QRectF body(inner.left(), inner.top() + layout::headerHeight + layout::headerGap, inner.width(),
                      bodyHeight(state));
    p.save();
    // Applies to the body alone; the glass, the header and the footer keep their full opacity
    // during a cross-fade.
    p.setOpacity(p.opacity() * model.swapOpacity);
    if (state.mode == SwitcherMode::map) {
        painting.mapBody(body, hits);
    } else {
        if (model.leaving && model.leavingOpacity > 0 && model.leaving->mode != SwitcherMode::map) {
            // The strip of the display left behind, on its way out.
            Painting leaving(p, model, *model.leaving, painting.artwork, painting.layers);
            // The strip on its way out records its cards here, so that they don't mix with those
            // of the strip shown now.
            SwitcherPanelHits ignored;
            p.save();
            // Set before the shift, so the clip stays on the body while the strip slides through
            // it.
            p.setClipRect(body.adjusted(-8, -8, 8, 8));
            p.translate(0, model.leavingShift);
            p.setOpacity(p.opacity() * model.leavingOpacity);
            leaving.stripBody(body, 0, ignored);
            p.restore();
        }
        p.save();
        p.translate(0, model.stripShift);
        p.setOpacity(p.opacity() * model.stripOpacity);
        painting.stripBody(body, firstRow, hits);
        p.restore();
        // stripBody records its cards without the painter's shift, so it is added afterwards: a
        // card at 100 with a shift of 22 is reported at 122.
        if (model.stripShift != 0)
            for (auto& [index, frame] : hits.cards) frame.translate(0, model.stripShift);
    }
    p.restore();
    painting.footer(QRectF(inner.left(), body.bottom(), inner.width(), inner.bottom() - body.bottom()), hits);
}

}  // namespace

// The rectangles returned are in the coordinates of `bounds`, with pop and bump included.
SwitcherPanelHits SwitcherPainter::paint(QPainter& painter, const QRectF& bounds) const {
    SwitcherPanelHits hits;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (compositing) {
        // The scrim replaces what the target held, alpha included. Blended over it instead, a
        // translucent scrim would grow darker with repeated paints.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QColor scrim = SwitcherPalette{model.dark}.scrim();
        scrim.setAlphaF(scrim.alphaF() * static_cast<float>(std::clamp(model.scrim, 0.0, 1.0)));
        painter.fillRect(bounds, scrim);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Without a state the scrim is all there is, and the hits stay empty. The sweep is skipped
    // too, so the kept pictures outlast such a paint.
    if (!model.state) return hits;
    const SwitcherState& state = *model.state;
    const QRectF panel = compositing ? panelFrame(state, bounds, model.contentsNote, model.triggerKey) : bounds;
    SwitcherLayers scratch;
    // Without a lasting store the pictures serve this one paint.
    SwitcherLayers& kept = layers ? *layers : scratch;
    // Without a compositor the window is the panel: it neither pops nor bumps.
    const double scale = compositing ? model.popScale : 1;
    const double bump = compositing ? model.bumpOffset : 0;
    // Read from the last call back: to the panel's centre, scaled, then returned with the bump.
    // With the centre at 500 and a scale of 0.985, a left edge at 200 goes to 500 - 300 * 0.985 =
    // 204.5.
    const QTransform motion = QTransform::fromTranslate(panel.center().x(), panel.center().y() + bump)
                                  .scale(scale, scale)
                                  .translate(-panel.center().x(), -panel.center().y());
    if (scale == 1) {
        painter.save();
        painter.translate(0, bump);
        Painting painting(painter, model, state, artwork, kept);
        paintPanel(painting, panel, compositing, firstRow, hits);
        painter.restore();
    } else {
        // Drawn at full size first, so that the kept pictures serve the pop too, then scaled.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        // On whole device pixels, so that the kept pictures land where they would in place.
        const QRectF shadow = panel.adjusted(-44, -14, 44, 74);
        const QPointF origin(std::floor(shadow.left() * ratio) / ratio, std::floor(shadow.top() * ratio) / ratio);
        const QRectF area(origin, shadow.bottomRight());
        // The size is rounded to the nearest pixel, so one more is added on each axis to hold a
        // cut-off fraction.
        QImage image((area.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter full(&image);
            full.setRenderHints(painter.renderHints());
            full.translate(-area.topLeft());
            Painting painting(full, model, state, artwork, kept);
            paintPanel(painting, panel, compositing, firstRow, hits);
        }
        painter.save();
        // Combined with the painter's transform, not put in its place. The bump is part of
        // `motion`, so the image itself is drawn at rest.
        painter.setTransform(motion, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area.topLeft(), image);
        painter.restore();
    }
    // Both branches recorded places at rest, so the motion is applied to them once, here. A
    // further kind of rectangle in the hits would need its own line below.
    hits.panel = motion.mapRect(panel);
    for (auto& [index, frame] : hits.cards) frame = motion.mapRect(frame);
    if (hits.contentsNote) hits.contentsNote = motion.mapRect(*hits.contentsNote);
    for (auto& [display, frame] : hits.targets) frame = motion.mapRect(frame);
    for (auto& [display, frame] : hits.tiles) frame = motion.mapRect(frame);
    if (hits.search) hits.search = motion.mapRect(*hits.search);
    for (auto& [name, frame] : hits.hints) frame = motion.mapRect(frame);
    for (auto& [name, frame] : hits.footerKeys) frame = motion.mapRect(frame);
    // After the last drawing, as a picture not yet drawn in this paint would count as unused.
    if (layers) layers->sweep();
    return hits;
}

}  // namespace veskadock
