#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockBehavior.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"
#include "ZavoRovu/model/Placement.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

// One Dock: its identity and name, the displays it is shown on, where it sits, how it
// looks and behaves, and its items.
struct DockConfig {
    Uuid id;
    std::string name;
    bool enabled = true;
    // Display UUID texts; "*" means all displays; empty means the primary display.
    std::vector<std::string> displayIDs;
    // "primary" shows the Dock on the primary display when none of its displays is
    // connected; any other text hides it.
    std::string missingDisplay = "hide";
    Placement placement;
    std::map<std::string, Placement> screenPlacements;  // keyed by display id text
    DockStyle style;
    DockBehavior behavior;
    std::vector<DockItem> items;

    static constexpr std::size_t maximumItems = 256;
    static constexpr std::size_t maximumScreenPlacements = 128;
    static constexpr std::size_t maximumItemFiles = 4096;
    static constexpr std::size_t maximumItemOptions = 4096;
    static constexpr std::size_t collapseSymbolCharacters = 80;
    static constexpr std::size_t collapseTextCharacters = 5;
    // The smallest gap between an edge Dock and its screen edge, in points.
    static constexpr double nativeScreenInset = 6;
    static constexpr std::string_view allDisplays = "*";

    // The localized name of a new Dock.
    static std::string defaultName();

    // A record of defaults only, with the nil id; used by decoders.
    DockConfig() = default;
    // A new Dock with a new id.
    explicit DockConfig(std::string name, UuidGenerator& uuids);

    // Removes every "*" from displayIDs and, when `mirrored`, puts one at the front.
    void setMirrored(bool mirrored);

    // With a display id, changes that display's placement (made from the main one when
    // it has none); without one, changes the main placement and every existing entry.
    template <typename Change>
    void updatePlacement(const std::optional<std::string>& displayID, Change&& change);

    // The repaired copy, or the first ConfigError of the checks.
    DockConfig normalized() const;

    // Sets the behaviour's display mode; a persistent Dock also has its floating
    // placements attached to their nearest edge.
    void setDisplayMode(DockDisplayMode mode);

    // The alignment of the notch slot (start, middle or end) nearest to `alignment`;
    // a value that is not a number takes the middle.
    static double notchSlotAlignment(double alignment);

    // The placement to present for one of this Dock's stored placements.
    Placement presentedPlacement(const Placement& stored) const;

    friend bool operator==(const DockConfig&, const DockConfig&) = default;
};

template <typename Change>
void DockConfig::updatePlacement(const std::optional<std::string>& displayID, Change&& change) {
    if (displayID) {
        auto found = screenPlacements.find(*displayID);
        Placement changed = found != screenPlacements.end() ? found->second : placement;
        change(changed);
        screenPlacements.insert_or_assign(*displayID, changed);
        return;
    }
    change(placement);
    for (auto& entry : screenPlacements) change(entry.second);
}

}  // namespace zavorovu
