/*
 * Answers icon requests from the sources and colours the test has set, falling back to a generic
 * theme name and to grey.
 */
#include "Platform/sim/SimIcons.h"

namespace platform::sim {

IconSource SimIcons::sourceForFile(const std::string& path) const {
    if (auto found = sources_.find(path); found != sources_.end()) return found->second;
    return {{}, "text-x-generic"};
}

IconSource SimIcons::trash(bool full) const { return {{}, full ? "user-trash-full" : "user-trash"}; }

QImage SimIcons::renderThemed(const std::string& name, int pixels) const {
    // Counted before the size check, so a request for 0 pixels adds one and returns a null image.
    // The counter is mutable because rendering is const.
    ++themedRenders_;
    if (pixels <= 0) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    const auto found = colors_.find(name);
    image.fill(found != colors_.end() ? found->second : QColor(128, 128, 128));
    return image;
}

QImage SimIcons::decodeFile(const std::string& path, int pixels, const ImageLimits& limits) const {
    ++fileDecodes_;
    return decodeImageFile(path, pixels, limits);
}

}  // namespace platform::sim
