/*
 * Supplies the rules and images behind a strip's faces and running dots. decide settles whether a
 * cell needs a new face; applyFace crops a rendered image into a FaceImage and hands it to the
 * cell with its key and inset, and faceImage gets it back for draw or whole. The code keeps no
 * state between calls: what lasts sits in the cell, and the stored key is what a later decide
 * compares against.
 */
#include "VeskaDock/strip/StripVisuals.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock::StripVisuals {

using zavorovu::ItemKind;

bool kindShowsDot(ItemKind kind) { return kind == ItemKind::app || kind == ItemKind::finder; }

// The subtracted term grows with padding and icon size but never falls below 3: padding 8 and icon
// size 50 give 10.5 - 6.75 = 3.75, while padding 2 and icon size 16 give 4.5 - 3 = 1.5.
double indicatorOffset(const zavorovu::DockStyle& style) {
    return style.padding + 2.5 - std::max(0.5 * (style.padding + 0.5 + 0.1 * style.iconSize), 3.0);
}

// The dot starts 2 inside the icon's edge-side border and moves outward by `offset`: a bottom
// border at 100 and an offset of 3.75 put its y at 101.75.
QPointF dotCentre(const QRectF& icon, ViewEdge edge, double offset) {
    switch (edge) {
        case ViewEdge::bottom: return {icon.center().x(), icon.bottom() - 2 + offset};
        case ViewEdge::top: return {icon.center().x(), icon.top() + 2 - offset};
        case ViewEdge::leading: return {icon.left() + 2 - offset, icon.center().y()};
        case ViewEdge::trailing: return {icon.right() - 2 + offset, icon.center().y()};
    }
    return icon.center();
}

QColor dotColor(bool dark) { return dark ? QColor(255, 255, 255) : QColor::fromRgbF(0, 0, 0, 0.8f); }

bool dotShown(const zavorovu::DockItem& item, bool indicatorsOn, bool presented) {
    if (!indicatorsOn || !kindShowsDot(item.kind)) return false;
    const auto hide = item.options.find(std::string(zavorovu::ItemOptionKeys::hideRunningIndicator));
    if (hide != item.options.end() && hide->second == "true") return false;
    return presented;
}

bool kindHasFace(ItemKind kind) {
    switch (kind) {
        case ItemKind::runningApps:
        case ItemKind::spaceApps:
        case ItemKind::unknown: return false;
        // A kind added later gets a face unless it is listed above.
        default: return true;
    }
}

double renderDensity(double windowScale, std::optional<double> screenScale, double magnificationScale) {
    const double window = windowScale > 0 ? windowScale : 1;
    // An unknown screen scale counts as at least 1. Window scale 2, no screen scale and
    // magnification 1.5 give 3; magnification is held within 1 to 4, which bounds the image's
    // size.
    const double screen = screenScale ? *screenScale : std::max(window, 1.0);
    const double magnification = magnificationScale < 1 ? 1 : std::min(magnificationScale, 4.0);
    return std::max(window, screen) * magnification;
}

double faceInset(double iconSize) { return std::max(0.35 * iconSize, 12.0); }

FaceDecision decide(const VisualKey& key, const std::optional<VisualKey>& stored, bool hasImage, bool resizing,
                    bool glowAttention) {
    // Comes before the key comparison, so that even an unchanged face gives way while the glow
    // runs.
    if (glowAttention) return FaceDecision::clear;
    if (stored && *stored == key) return FaceDecision::keep;
    if (resizing && stored && hasImage && key.sameFace(*stored)) return FaceDecision::keep;
    return FaceDecision::render;
}

namespace {

// The pixels of a face image that are not fully transparent, grown by a clear border wide
// enough that resampling at the border reads only transparent pixels, as it would
// without the crop.
QRect contentBounds(const QImage& image) {
    // The scan below reads 32-bit pixels, so a face in any other format is kept uncropped.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) return image.rect();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return {};
    // Visible pixels in columns 10 to 19 and rows 5 to 8 of a 64 by 64 image give columns 8 to 21
    // and rows 3 to 10. At the image's own border the margin is cut short.
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-2, -2, 2, 2).intersected(image.rect());
}

}  // namespace

FaceImage::FaceImage(const QImage& whole)
    : size_(whole.size()),
      ratio_(whole.devicePixelRatio()),
      format_(whole.format()),
      dotsX_(whole.dotsPerMeterX()),
      dotsY_(whole.dotsPerMeterY()) {
    const QRect content = contentBounds(whole);
    if (content.isEmpty()) return;
    offset_ = content.topLeft();
    pixels_ = content == whole.rect() ? whole : whole.copy(content);
    pixels_.setDevicePixelRatio(ratio_);
}

QImage FaceImage::whole() const {
    if (!pixels_.isNull() && pixels_.size() == size_) return pixels_;
    QImage image(size_, format_);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(dotsX_);
    image.setDotsPerMeterY(dotsY_);
    image.setDevicePixelRatio(ratio_);
    // Only a cropped or fully clear face gets here, and contentBounds crops just the 32-bit
    // format, so a pixel is a whole number of bytes and each kept row can be copied as one block.
    const int depth = image.depth() / 8;
    for (int y = 0; y < pixels_.height(); ++y)
        std::memcpy(image.scanLine(offset_.y() + y) + offset_.x() * depth, pixels_.constScanLine(y),
                    std::size_t(pixels_.width()) * std::size_t(depth));
    return image;
}

void FaceImage::draw(QPainter& painter, const QRectF& rect) const {
    if (pixels_.isNull() || size_.isEmpty()) return;
    // Device pixels to units of `rect`: a face 64 wide drawn into 32 gives 0.5, so a part kept
    // from column 8 starts 4 into `rect`.
    const double sx = rect.width() / size_.width(), sy = rect.height() / size_.height();
    const QRectF target(rect.x() + offset_.x() * sx, rect.y() + offset_.y() * sy, pixels_.width() * sx,
                        pixels_.height() * sy);
    painter.drawImage(target, pixels_, QRectF(pixels_.rect()));
}

bool applyFace(StripCell& cell, QImage image, const VisualKey& key, double inset) {
    if (image.isNull()) return false;
    cell.setVisual(std::make_shared<const FaceImage>(image), key, inset);
    return true;
}

// The cast is unchecked: whatever is stored as a cell's visualImage must be a FaceImage, as
// applyFace stores it.
const FaceImage* faceImage(const StripCell& cell) { return static_cast<const FaceImage*>(cell.visualImage.get()); }

QImage scrim(const QImage& face) {
    QImage result = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn replaces the colour and multiplies the two alphas, so clear pixels stay clear and
    // soft edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), QColor(0, 0, 0, int(Scrim::alpha * 255 + 0.5)));
    return result;
}

}  // namespace veskadock::StripVisuals
