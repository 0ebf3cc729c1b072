#include "VeskaDock/strip/StripVisuals.h"

#include <algorithm>

#include <QPainter>

#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock::StripVisuals {

using zavorovu::ItemKind;

bool kindShowsDot(ItemKind kind) { return kind == ItemKind::app || kind == ItemKind::finder; }

double indicatorOffset(const zavorovu::DockStyle& style) {
    return style.padding + 2.5 - std::max(0.5 * (style.padding + 0.5 + 0.1 * style.iconSize), 3.0);
}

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
        default: return true;
    }
}

double renderDensity(double windowScale, std::optional<double> screenScale, double magnificationScale) {
    const double window = windowScale > 0 ? windowScale : 1;
    const double screen = screenScale ? *screenScale : std::max(window, 1.0);
    const double magnification = magnificationScale < 1 ? 1 : std::min(magnificationScale, 4.0);
    return std::max(window, screen) * magnification;
}

double faceInset(double iconSize) { return std::max(0.35 * iconSize, 12.0); }

FaceDecision decide(const VisualKey& key, const std::optional<VisualKey>& stored, bool hasImage, bool resizing,
                    bool glowAttention) {
    if (glowAttention) return FaceDecision::clear;
    if (stored && *stored == key) return FaceDecision::keep;
    if (resizing && stored && hasImage && key.sameFace(*stored)) return FaceDecision::keep;
    return FaceDecision::render;
}

bool applyFace(StripCell& cell, QImage image, const VisualKey& key, double inset) {
    if (image.isNull()) return false;
    cell.setVisual(std::make_shared<const QImage>(std::move(image)), key, inset);
    return true;
}

const QImage* faceImage(const StripCell& cell) { return static_cast<const QImage*>(cell.visualImage.get()); }

QImage scrim(const QImage& face) {
    QImage result = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), QColor(0, 0, 0, int(Scrim::alpha * 255 + 0.5)));
    return result;
}

}  // namespace veskadock::StripVisuals
