/*
 * Serves pictures from a map keyed by display name and from one root image, noting each read on
 * the way. One mutex guards all of this, and the getters return copies.
 */
#include "Platform/sim/SimDesktopPictures.h"

#include <cmath>

namespace platform::sim {

std::optional<DesktopPictureSource> SimDesktopPictures::source(const std::string& displayName) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so reads that find nothing count too.
    ++sourceReads_;
    const auto found = sources_.find(displayName);
    if (found == sources_.end()) return std::nullopt;
    auto source = found->second;
    // A file's time is read as the desktop would read it.
    if (source.kind == DesktopPictureSource::Kind::file) source.modified = fileModificationTime(source.path);
    return source;
}

QImage SimDesktopPictures::rootPicture(const zavorovu::Rect& area, int maximumPixels) {
    QImage root;
    {
        std::lock_guard lock(mutex_);
        rootReads_.push_back(area);
        // Copying a QImage shares its pixels, so cropping and scaling can go on without the lock.
        root = root_;
    }
    if (root.isNull()) return {};
    const QRect part(static_cast<int>(std::lround(area.x)), static_cast<int>(std::lround(area.y)),
                     static_cast<int>(std::lround(area.w)), static_cast<int>(std::lround(area.h)));
    QImage cropped = root.copy(part.intersected(root.rect()));
    if (cropped.isNull()) return {};
    // Only larger pictures are scaled, never smaller ones up: an 800 by 600 crop with a limit of
    // 400 becomes 400 by 300.
    if (std::max(cropped.width(), cropped.height()) <= maximumPixels) return cropped;
    return cropped.scaled(maximumPixels, maximumPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void SimDesktopPictures::setSource(const std::string& displayName, std::optional<DesktopPictureSource> source) {
    std::lock_guard lock(mutex_);
    if (source)
        sources_[displayName] = *source;
    else
        sources_.erase(displayName);
}

void SimDesktopPictures::setRootPicture(QImage picture) {
    std::lock_guard lock(mutex_);
    root_ = std::move(picture);
}

int SimDesktopPictures::sourceReads() const {
    std::lock_guard lock(mutex_);
    return sourceReads_;
}

std::vector<zavorovu::Rect> SimDesktopPictures::rootReads() const {
    std::lock_guard lock(mutex_);
    return rootReads_;
}

}  // namespace platform::sim
