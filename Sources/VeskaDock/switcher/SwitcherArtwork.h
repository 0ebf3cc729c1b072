#pragma once

#include <cstdint>
#include <map>
#include <set>

#include <QColor>
#include <QImage>

#include "Platform/IconProvider.h"
#include "Platform/Workspace.h"

namespace veskadock {

// The application icons of the switcher's cards and the colour each icon card is tinted
// with, cached per process for the life of the application. Main thread.
class SwitcherArtwork final {
public:
    static constexpr int iconPixels = 64;
    // The theme's picture of an application that has none of its own.
    static constexpr const char* genericApplicationIcon = "application-x-executable";

    SwitcherArtwork(platform::Workspace& workspace, const platform::IconProvider& icons);
    SwitcherArtwork(const SwitcherArtwork&) = delete;
    SwitcherArtwork& operator=(const SwitcherArtwork&) = delete;

    // The process's icon, else the generic application icon; cached.
    QImage icon(std::int32_t pid);
    // The icon's characteristic colour, sampled once per process and brought into the
    // palette's range on every call.
    QColor tint(std::int32_t pid, bool dark);
    // Drops the entries of every other process.
    void prune(const std::set<std::int32_t>& keeping);

    std::size_t cachedIcons() const { return icons_.size(); }
    std::size_t cachedTints() const { return tints_.size(); }

    // The average colour of the image at 16 x 16, each pixel more than half opaque
    // weighing 4 x chroma² + 0.15, so vivid pixels win over grey ones; grey without any.
    static QColor vividAverage(const QImage& image);
    // A grey for colours of little saturation; else at least 0.35 saturation and a
    // brightness the palette reads well.
    static QColor clamp(const QColor& colour, bool dark);
    static QColor systemGray() { return QColor(142, 142, 147); }

private:
    QImage load(std::int32_t pid) const;

    platform::Workspace& workspace_;
    const platform::IconProvider& iconProvider_;
    std::map<std::int32_t, QImage> icons_;
    std::map<std::int32_t, QColor> tints_;
};

}  // namespace veskadock
