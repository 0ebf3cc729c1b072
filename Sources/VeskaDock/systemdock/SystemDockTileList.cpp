/*
 * Finds the system Dock's tile list one level below the process's application element, then
 * measures the first tile inside it. Nothing is kept between calls, so a result describes the Dock
 * only at the moment it was asked.
 */
#include "VeskaDock/systemdock/SystemDockTileList.h"

#include <string>
#include <vector>

namespace veskadock::SystemDockTileList {

namespace ax = platform::ax;

std::optional<ax::Element> list(platform::Accessibility& accessibility, std::int32_t pid) {
    const auto children = attribute<std::vector<ax::Element>>(accessibility, accessibility.applicationElement(pid),
                                                              ax::attribute::children, applicationTimeout);
    if (!children) return std::nullopt;
    // With each read held to its time-out, the cap limits this search to 0.04 + 12 × 0.02 = 0.28
    // s.
    for (std::size_t index = 0; index < children->size() && index < searchedChildren; ++index) {
        const ax::Element& child = (*children)[index];
        // An unreadable role compares unequal, so that child is passed over and the search goes
        // on.
        if (attribute<std::string>(accessibility, child, ax::attribute::role, childTimeout) == ax::role::list)
            return child;
    }
    return std::nullopt;
}

std::optional<zavorovu::Rect> firstAppFrame(platform::Accessibility& accessibility, std::int32_t pid) {
    const auto found = list(accessibility, pid);
    if (!found) return std::nullopt;
    const auto tiles =
        attribute<std::vector<ax::Element>>(accessibility, *found, ax::attribute::children, childTimeout);
    if (!tiles || tiles->empty()) return std::nullopt;
    const ax::Element& first = tiles->front();
    const auto position = attribute<ax::Point>(accessibility, first, ax::attribute::position, childTimeout);
    const auto size = attribute<ax::Size>(accessibility, first, ax::attribute::size, childTimeout);
    // Written as !(x > 0), so a NaN side is refused along with zero and negative ones.
    if (!position || !size || !(size->width > 0) || !(size->height > 0)) return std::nullopt;
    return zavorovu::Rect{position->x, position->y, size->width, size->height};
}

}  // namespace veskadock::SystemDockTileList
