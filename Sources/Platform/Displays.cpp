/*
 * Derives the primary display and the coordinate conversions from the front of screens(), and
 * names change flags for logs. The derivations chain: globalCoordinates() calls coordinateFlip(),
 * which calls primaryScreen(), so an empty screen list makes each of them return nothing.
 */
#include "Platform/Displays.h"

#include <utility>

namespace platform {

std::string describe(DisplayChanges changes) {
    static constexpr std::pair<DisplayChange, const char*> names[] = {
        {DisplayChange::beginConfiguration, "beginConfiguration"},
        {DisplayChange::moved, "moved"},
        {DisplayChange::setMain, "setMain"},
        {DisplayChange::setMode, "setMode"},
        {DisplayChange::added, "added"},
        {DisplayChange::removed, "removed"},
        {DisplayChange::mirror, "mirror"},
        {DisplayChange::unmirror, "unmirror"},
        {DisplayChange::desktopShapeChanged, "desktopShapeChanged"},
    };
    return describeFlags(changes, names);
}

std::optional<Screen> Displays::primaryScreen() const {
    auto all = screens();
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

std::optional<CoordinateFlip> Displays::coordinateFlip() const {
    const auto primary = primaryScreen();
    if (!primary) return std::nullopt;
    return CoordinateFlip::forPrimaryFrame(primary->frame);
}

std::optional<GlobalCoordinates> Displays::globalCoordinates() const {
    const auto flip = coordinateFlip();
    if (!flip) return std::nullopt;
    // A default RootOffset shifts by zero: with a primary frame whose maximum y is 900, screen
    // point (10, 880) becomes (10, 20).
    return GlobalCoordinates(*flip, RootOffset());
}

}  // namespace platform
