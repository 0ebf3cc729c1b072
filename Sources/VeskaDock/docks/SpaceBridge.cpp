#include "VeskaDock/docks/SpaceBridge.h"

#include <algorithm>
#include <set>

namespace veskadock {

std::vector<std::uint64_t> SpaceBridge::desktopSpaces(const std::vector<platform::DisplaySpaces>& displays) {
    std::vector<std::uint64_t> ids;
    for (const platform::DisplaySpaces& display : displays)
        for (const platform::Space& space : display.spaces)
            // Displays that share their Spaces may each list them.
            if (space.type == platform::Space::desktopType && std::find(ids.begin(), ids.end(), space.id) == ids.end())
                ids.push_back(space.id);
    return ids;
}

SpaceBridge::OrderedPresentation SpaceBridge::decodePresentation(const std::vector<platform::DisplaySpaces>& displays) {
    OrderedPresentation presentation;
    for (const platform::DisplaySpaces& display : displays) {
        if (!display.current) continue;
        CurrentSpace current{display.current->id, display.current->type};
        if (!current.type) {
            const auto listed = std::find_if(display.spaces.begin(), display.spaces.end(),
                                             [&](const platform::Space& space) { return space.id == current.id; });
            if (listed != display.spaces.end()) current.type = listed->type;
        }
        const auto earlier = std::find_if(presentation.begin(), presentation.end(),
                                          [&](const auto& entry) { return entry.first == display.display; });
        if (earlier != presentation.end())
            earlier->second = current;
        else
            presentation.emplace_back(display.display, current);
    }
    return presentation;
}

std::vector<std::uint64_t> SpaceBridge::list() const {
    const auto displays = spaces_.managedDisplaySpaces();
    return displays ? desktopSpaces(*displays) : std::vector<std::uint64_t>{};
}

SpaceBridge::OrderedPresentation SpaceBridge::orderedPresentation() const {
    const auto displays = spaces_.managedDisplaySpaces();
    return displays ? decodePresentation(*displays) : OrderedPresentation{};
}

std::map<std::string, SpaceBridge::CurrentSpace> SpaceBridge::currentPresentation() const {
    const OrderedPresentation ordered = orderedPresentation();
    return {ordered.begin(), ordered.end()};
}

std::optional<bool> SpaceBridge::isOnCurrentSpace(std::uint32_t window, const platform::Screen* screen) const {
    if (backgroundTest_) return std::nullopt;
    const auto windowSpaces = spaces_.spacesForWindows({window});
    if (!windowSpaces) return std::nullopt;

    const OrderedPresentation presentation = orderedPresentation();
    const CurrentSpace* current = nullptr;
    if (screen && screen->uuid) {
        const std::string display = screen->uuid->text();
        for (const auto& [identifier, space] : presentation)
            if (identifier == display) current = &space;
    }
    // Otherwise the first display the platform lists, usually the primary one.
    if (!current && !presentation.empty()) current = &presentation.front().second;
    if (!current) return std::nullopt;
    return std::find(windowSpaces->begin(), windowSpaces->end(), current->id) != windowSpaces->end();
}

bool SpaceBridge::pin(std::uint32_t window, std::uint64_t space) const {
    if (window < 1) return false;
    const std::vector<std::uint64_t> desktops = list();
    if (std::find(desktops.begin(), desktops.end(), space) == desktops.end()) return false;

    if (!spaces_.addWindowsToSpaces({window}, {space})) return false;
    const auto joined = spaces_.spacesForWindows({window});
    if (!joined || std::find(joined->begin(), joined->end(), space) == joined->end()) return false;

    std::vector<std::uint64_t> others;
    for (const std::uint64_t id : *joined)
        if (id != space) others.push_back(id);
    if (!others.empty()) spaces_.removeWindowsFromSpaces({window}, others);

    const auto after = spaces_.spacesForWindows({window});
    if (!after) return false;
    return std::set<std::uint64_t>(after->begin(), after->end()) == std::set<std::uint64_t>{space};
}

}  // namespace veskadock
