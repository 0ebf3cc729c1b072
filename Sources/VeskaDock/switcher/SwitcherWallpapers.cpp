/*
 * Loads desktop pictures as thumbnails on a background queue and keeps them by display id. `load`
 * marks a display as loading and queues `read` with a copy of the known failures, so the work
 * never touches the object's own maps. The handler that receives the outcome updates the kept
 * pictures, the failures and the loading set.
 */
#include "VeskaDock/switcher/SwitcherWallpapers.h"

#include <QImageReader>

namespace veskadock {

SwitcherWallpapers::SwitcherWallpapers(platform::DesktopPictures& pictures, platform::SerialQueue& queue)
    : pictures_(pictures), queue_(queue) {}

const QImage* SwitcherWallpapers::image(const std::string& display) const {
    const auto found = images_.find(display);
    return found == images_.end() ? nullptr : &found->second;
}

SwitcherWallpapers::Outcome SwitcherWallpapers::read(platform::DesktopPictures& pictures,
                                                     const SwitcherDisplay& display, const Failures& failures) {
    const auto source = pictures.source(display.name);
    if (!source) return {};
    if (source->kind == platform::DesktopPictureSource::Kind::rootPicture) {
        return {pictures.rootPicture(display.desk, maximumPixels), std::nullopt};
    }
    const auto modified = source->modified;
    // The modification time must match as well, so a file changed since its failure is tried
    // again.
    if (const auto failed = failures.find(source->path); failed != failures.end() && failed->second == modified) {
        return {};
    }
    QImageReader reader(QString::fromStdString(source->path));
    // Upright, as the file's orientation says.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An invalid size means the reader could not tell it before decoding; the picture is then read
    // at full size.
    if (size.isValid() && std::max(size.width(), size.height()) > maximumPixels) {
        // Keeps the aspect ratio: 3600 by 2400 becomes 900 by 600. The bound is square, so a later
        // quarter turn by the auto transform still fits it.
        reader.setScaledSize(size.scaled(maximumPixels, maximumPixels, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    // Only a failed decode is reported as a failure; a missing source or an empty root picture is
    // tried again at the next `load`.
    if (image.isNull()) return {QImage(), std::pair{source->path, modified}};
    return {std::move(image), std::nullopt};
}

void SwitcherWallpapers::load(const std::vector<SwitcherDisplay>& displays, std::function<void()> onLoad) {
    for (const auto& display : displays) {
        if (images_.contains(display.id) || loading_.contains(display.id)) continue;
        loading_.insert(display.id);
        // Expires with the object, so an outcome that arrives later is dropped before `this` is
        // used.
        std::weak_ptr<int> life = life_;
        auto* pictures = &pictures_;
        queue_.async([pictures, display, failures = failures_] { return read(*pictures, display, failures); },
                     [this, life, id = display.id, onLoad](Outcome outcome) {
                         if (life.expired()) return;
                         // Erased before the outcome is judged; otherwise a display whose read
                         // gave nothing could never be requested again.
                         loading_.erase(id);
                         if (outcome.failed) failures_[outcome.failed->first] = outcome.failed->second;
                         if (outcome.image.isNull()) return;
                         images_[id] = std::move(outcome.image);
                         if (onLoad) onLoad();
                     });
    }
}

}  // namespace veskadock
