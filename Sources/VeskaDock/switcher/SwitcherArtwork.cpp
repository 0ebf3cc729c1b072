/*
 * Finds an icon for a process and derives a tint from it, keeping both in maps by process id. A
 * tint request goes through icon(), so it fills the icon cache as well; the average colour is
 * cached as sampled and clamped for the dark or light palette at each request. prune() is what
 * removes entries from the two maps.
 */
#include "VeskaDock/switcher/SwitcherArtwork.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veskadock {

SwitcherArtwork::SwitcherArtwork(platform::Workspace& workspace, const platform::IconProvider& icons)
    : workspace_(workspace), iconProvider_(icons) {}

// Each source is tried only while the image is still null: the application's own icon, by theme
// name before file, then the generic theme icon, then the drawn fallback. A theme name that fails
// to render does not lead back to the file.
QImage SwitcherArtwork::load(std::int32_t pid) const {
    QImage image;
    if (const auto application = workspace_.runningApplication(pid)) {
        if (const auto path = application->bundlePath()) {
            const auto source = iconProvider_.sourceForFile(*path);
            if (!source.themeName.empty()) {
                image = iconProvider_.renderThemed(source.themeName, iconPixels);
            } else if (!source.file.empty()) {
                image = iconProvider_.decodeFile(source.file, iconPixels, platform::ImageLimits{});
            }
        }
    }
    if (image.isNull()) image = iconProvider_.renderThemed(genericApplicationIcon, iconPixels);
    if (image.isNull()) image = iconProvider_.renderFallback(platform::FallbackPicture::application, iconPixels);
    return image;
}

QImage SwitcherArtwork::icon(std::int32_t pid) {
    if (const auto cached = icons_.find(pid); cached != icons_.end()) return cached->second;
    // Whatever load() gave is kept, a fallback picture too, so an icon is not looked up again
    // until prune() drops the process.
    return icons_.emplace(pid, load(pid)).first->second;
}

QColor SwitcherArtwork::tint(std::int32_t pid, bool dark) {
    auto average = tints_.find(pid);
    if (average == tints_.end()) average = tints_.emplace(pid, vividAverage(icon(pid))).first;
    return clamp(average->second, dark);
}

// Systems reuse process ids: an entry left behind would give a later process with the same id the
// old icon and tint.
void SwitcherArtwork::prune(const std::set<std::int32_t>& keeping) {
    std::erase_if(icons_, [&](const auto& entry) { return !keeping.contains(entry.first); });
    std::erase_if(tints_, [&](const auto& entry) { return !keeping.contains(entry.first); });
}

QColor SwitcherArtwork::vividAverage(const QImage& image) {
    constexpr int side = 16;
    QImage sample(side, side, QImage::Format_ARGB32_Premultiplied);
    if (sample.isNull()) return systemGray();
    sample.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&sample);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, side, side), image);
    }
    double total = 0, red = 0, green = 0, blue = 0;
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sample.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            const QRgb pixel = line[x];
            const double alpha = qAlpha(pixel) / 255.0;
            // Skipping faint pixels also keeps the divisions below away from a zero alpha.
            if (!(alpha > 0.5)) continue;
            // The samples are premultiplied.
            const double r = qRed(pixel) / 255.0 / alpha;
            const double g = qGreen(pixel) / 255.0 / alpha;
            const double b = qBlue(pixel) / 255.0 / alpha;
            const double chroma = std::max({r, g, b}) - std::min({r, g, b});
            // A pure red pixel has chroma 1 and weighs 4.15, a grey one 0.15, so one red counts as
            // much as about 28 greys. The constant keeps the total above zero for an icon that is
            // grey throughout.
            const double weight = 4 * chroma * chroma + 0.15;
            total += weight;
            red += r * weight;
            green += g * weight;
            blue += b * weight;
        }
    }
    // Reached with zero when no pixel passed the alpha test, as with a null image, whose sample
    // stays transparent.
    if (!(total > 0)) return systemGray();
    const auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(red / total)), static_cast<float>(unit(green / total)),
                            static_cast<float>(unit(blue / total)), 1.0f);
}

QColor SwitcherArtwork::clamp(const QColor& colour, bool dark) {
    if (!colour.isValid()) return systemGray();
    const QColor rgb = colour.toRgb();
    float hue = 0, saturation = 0, brightness = 0, alpha = 0;
    rgb.getHsvF(&hue, &saturation, &brightness, &alpha);
    // Near grey the hue says little, and raising its saturation would show a colour the icon
    // hardly has.
    if (saturation < 0.14f) {
        const float white = dark ? 0.72f : 0.5f;
        return QColor::fromRgbF(white, white, white, 1.0f);
    }
    saturation = std::max(saturation, 0.35f);
    // A colour of saturation 0.2 and brightness 1.0 becomes 0.35 and 0.95 in the dark palette,
    // 0.35 and 0.82 in the light one.
    brightness = dark ? std::clamp(brightness, 0.62f, 0.95f) : std::clamp(brightness, 0.45f, 0.82f);
    // Qt reports a hue of -1 for colours without one, which fromHsvF would reject.
    return QColor::fromHsvF(std::max(hue, 0.0f), saturation, brightness, 1.0f);
}

}  // namespace veskadock
