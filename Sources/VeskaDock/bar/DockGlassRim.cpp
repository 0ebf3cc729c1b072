/*
 * Renders the rim and the hairline of a Dock's plate into cached images and paints those.
 * `configure` and `exclude` compare their input with the last one and mark the image dirty only
 * when it differs; `image` redraws a dirty image, and `paint` places it at the current frame. Both
 * classes stroke a squircle outline one device pixel wide and share the fading brush and its
 * stops. After a `configure` that changes the rim's size, `exclude` must be called again, because
 * the cut-out path is built from the frame it finds.
 */
#include "VeskaDock/bar/DockGlassRim.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>

#include "Platform/ImagePainting.h"
#include "VeskaDock/view/SquirclePath.h"

namespace veskadock {

namespace {

QColor white(double alpha) {
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QColor black(double alpha) {
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// One device pixel in view units: 0.5 at scale 2. Scales below 1 count as 1.
double pixelFor(double scale) { return 1 / std::max(scale, 1.0); }

// A brush that lets `colour` through only in the middle band of [0, height], with the
// fades' six stops (alphas 0, 0, 1, 1, 0, 0).
QBrush fadeBrush(const QColor& colour, double height, const std::array<double, 6>& stops) {
    // The tiny minimum keeps the gradient's start and end apart at zero height.
    QLinearGradient gradient(0, 0, 0, std::max(height, 1e-6));
    const std::array<double, 6> alphas{0, 0, 1, 1, 0, 0};
    for (std::size_t i = 0; i < stops.size(); ++i) {
        QColor c = colour;
        // Multiplies the mask into the colour's own alpha, so a stroke at 0.05 peaks at 0.05 in
        // the middle band.
        c.setAlphaF(static_cast<float>(colour.alphaF() * alphas[i]));
        gradient.setColorAt(std::clamp(stops[i], 0.0, 1.0), c);
    }
    return QBrush(gradient);
}

QImage blank(double w, double h, double scale) {
    // Rounds up so that no fraction is cut off: 50.3 units at scale 2 take 101 pixels. At least
    // one pixel keeps the image from being null.
    const int pw = std::max(1, int(std::ceil(w * scale)));
    const int ph = std::max(1, int(std::ceil(h * scale)));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// Rectangles that only touch do not overlap, and an empty one overlaps nothing.
bool overlaps(const ViewRect& a, const ViewRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom() && a.w > 0 && a.h > 0 &&
           b.w > 0 && b.h > 0;
}

}  // namespace

std::array<double, 6> DockGlassRim::shadeStops(double height) {
    const double h = height;
    const double H = h <= 1 ? 1 : h;
    // At height 60 the fade starts at 10 / 60 and is full from 22 / 60, mirrored at the other end.
    // Below height 44 the second stop stays at 0.5.
    const double s1 = h <= 1 ? 0.5 / H : std::min(h / 2, 10.0) / H;
    const double s2 = std::min(H / 2, 22.0) / H;
    return {0, s1, s2, 1 - s2, 1 - s1, 1};
}

void DockGlassRim::configure(const ViewRect& plate, double radius, double scale, bool dark, bool directional,
                             double shade) {
    const double px = pixelFor(scale);
    // A stroke is centred on its path, so half a pixel on each side keeps its outer edge on the
    // plate's edge.
    frame_ = {plate.x + px / 2, plate.y + px / 2, plate.w - px, plate.h - px};
    radius_ = radius;

    // The remembered values start empty, so the first call always sets the colours.
    if (darkAppearance_ != dark || directional_ != directional || shadeAlpha_ != shade) {
        darkAppearance_ = dark;
        directional_ = directional;
        shadeAlpha_ = shade;
        ++colourings_;
        // Only a dark, directional rim shows all four strokes, with the bright one limited to the
        // edges. Otherwise the bright stroke runs round the whole outline alone.
        const bool lit = dark && directional;
        bright_.colour = white(dark ? (directional ? 0.44 : 0.55) : 0.48);
        bright_.mask = lit ? RimStroke::Mask::edgeBands : RimStroke::Mask::none;
        glow_ = {white(0.22), !lit, RimStroke::Mask::edgeBands, true};
        shade_ = {black(shade), !lit, RimStroke::Mask::fade, false};
        glint_ = {white(0.05), !lit, RimStroke::Mask::fade, true};
        dirty_ = true;
    }

    // The position is left out on purpose: a plate that only moves reuses the image, and `paint`
    // reads the new frame.
    const Drawn drawn{frame_.w, frame_.h, radius, px};
    if (drawn_ == drawn) return;
    drawn_ = drawn;
    pixel_ = px;
    scale_ = std::max(scale, 1.0);
    ++layouts_;
    dirty_ = true;
}

QPainterPath DockGlassRim::outline(bool inset) const {
    const double w = frame_.w, h = frame_.h;
    if (!inset) {
        const double c = std::max(std::min({w / 2, radius_, h / 2}), 0.0);
        return squirclePath(QRectF(0, 0, w, h), c);
    }
    const double iw = w - 2 * pixel_, ih = h - 2 * pixel_;
    // The radius gives up the same pixel as the sides, and stops at zero when it was smaller than
    // that.
    const double c = std::max(std::min({iw / 2, radius_ - pixel_, ih / 2}), 0.0);
    return squirclePath(QRectF(pixel_, pixel_, iw, ih), c);
}

QPainterPath DockGlassRim::edgeBands() const {
    const double w = frame_.w, h = frame_.h;
    // With height 60 and radius 18 the bands cover -2 to 18 and 42 to 62. The 2 extra units leave
    // room for the strokes' outer half.
    const double e = std::min(h / 2, std::max(radius_, 1.0));
    QPainterPath bands;
    bands.addRect(QRectF(-2, -2, w + 4, e + 2));
    bands.addRect(QRectF(-2, h - e, w + 4, e + 2));
    return bands;
}

void DockGlassRim::exclude(const std::optional<ViewRect>& icon) {
    const ViewRect bounds{0, 0, frame_.w, frame_.h};
    if (icon && overlaps(*icon, bounds)) {
        // The bounds count too, since the path's outer rectangle is built from them.
        if (lastIcon_ == icon && maskBounds_ == bounds) return;
        lastIcon_ = icon;
        maskBounds_ = bounds;
        const double corner = 0.225 * std::min(icon->w, icon->h);
        QPainterPath path;
        // Under the odd-even rule a point inside both rectangles is outside the path, so clipping
        // to it leaves the hole behind the icon.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(bounds.x - 2, bounds.y - 2, bounds.w + 4, bounds.h + 4));
        path.addRoundedRect(QRectF(icon->x - 1, icon->y - 1, icon->w + 2, icon->h + 2), corner, corner);
        exclusion_ = path;
        ++cutOuts_;
        dirty_ = true;
        return;
    }
    if (!lastIcon_) return;
    lastIcon_.reset();
    exclusion_ = {};
    dirty_ = true;
}

void DockGlassRim::detach() { exclude(std::nullopt); }

const QImage& DockGlassRim::image() {
    if (!dirty_) return image_;
    dirty_ = false;
    ++renders_;
    image_ = blank(frame_.w + 2 * margin, frame_.h + 2 * margin, scale_);
    if (frame_.w <= 0 || frame_.h <= 0) return image_;
    QImage canvas = platform::paintingView(image_);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(margin, margin);
    if (lastIcon_) painter.setClipPath(exclusion_);
    const QPainterPath bands = edgeBands();
    const auto stops = shadeStops(frame_.h);
    for (const RimStroke* stroke : {&bright_, &glow_, &shade_, &glint_}) {
        if (stroke->hidden) continue;
        painter.save();
        QPen pen(stroke->colour, pixel_);
        // Intersecting keeps the icon's hole; without a cut-out there is no earlier clip to keep.
        // The restore below drops the band clip before the next stroke.
        if (stroke->mask == RimStroke::Mask::edgeBands)
            painter.setClipPath(bands, lastIcon_ ? Qt::IntersectClip : Qt::ReplaceClip);
        if (stroke->mask == RimStroke::Mask::fade) pen.setBrush(fadeBrush(stroke->colour, frame_.h, stops));
        painter.strokePath(outline(stroke->inset), pen);
        painter.restore();
    }
    return image_;
}

void DockGlassRim::paint(QPainter& painter) {
    const QImage& picture = image();
    painter.drawImage(QRectF(frame_.x - margin, frame_.y - margin, frame_.w + 2 * margin, frame_.h + 2 * margin),
                      picture);
}

// ---- The hairline ------------------------------------------------------------------------

void DockHairlineDepth::configure(const ViewRect& plate, double radius, double scale, bool visible) {
    // Hiding leaves the cache alone, so showing the same plate again needs no redraw.
    hidden_ = !visible;
    if (!visible) return;
    const double px = pixelFor(scale);
    // Unlike the rim, this compares the position as well, so a moved plate is drawn anew.
    const Drawn drawn{plate, radius, px};
    if (drawn_ == drawn) return;
    drawn_ = drawn;
    plate_ = plate;
    radius_ = radius;
    pixel_ = px;
    scale_ = std::max(scale, 1.0);
    ++layouts_;
    dirty_ = true;
}

QPainterPath DockHairlineDepth::line() const {
    const QRectF inner(pixel_ / 2, pixel_ / 2, plate_.w - pixel_, plate_.h - pixel_);
    const double c = std::max(std::min({inner.width() / 2, radius_, inner.height() / 2}), 0.0);
    return squirclePath(inner, c);
}

const QImage& DockHairlineDepth::image() {
    if (!dirty_) return image_;
    dirty_ = false;
    ++renders_;
    image_ = blank(plate_.w, plate_.h, scale_);
    if (plate_.w <= 0 || plate_.h <= 0) return image_;
    QImage canvas = platform::paintingView(image_);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor veil = black(darkening);
    QPen pen(veil, pixel_);
    pen.setBrush(fadeBrush(veil, plate_.h, DockGlassRim::shadeStops(plate_.h - pixel_)));
    painter.strokePath(line(), pen);
    return image_;
}

void DockHairlineDepth::paint(QPainter& painter) {
    if (hidden_) return;
    const QImage& picture = image();
    painter.drawImage(QRectF(plate_.x, plate_.y, plate_.w, plate_.h), picture);
}

}  // namespace veskadock
