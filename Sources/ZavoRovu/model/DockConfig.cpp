/*
 * Edits where a Dock is shown and derives the placement to present from a stored one. Changes of
 * mirroring and display mode are written into the record, while presentedPlacement works on a
 * copy, so the stored gap, paddings and edge survive a notch style.
 */
#include "ZavoRovu/model/DockConfig.h"

#include "ZavoRovu/localization/Localization.h"

#include <algorithm>
#include <cmath>

namespace zavorovu {

std::string DockConfig::defaultName() { return L("Dock"); }

DockConfig::DockConfig(std::string name, UuidGenerator& uuids) : id(uuids.next()), name(std::move(name)) {}

void DockConfig::setMirrored(bool mirrored) {
    std::erase(displayIDs, allDisplays);
    if (mirrored) displayIDs.insert(displayIDs.begin(), std::string(allDisplays));
}

void DockConfig::setDisplayMode(DockDisplayMode mode) {
    behavior.setDisplayMode(mode);
    // Other modes leave the placements as they are, so going back from persistent does not restore
    // a floating edge.
    if (mode != DockDisplayMode::persistent) return;
    placement.attachToNearestEdge();
    for (auto& entry : screenPlacements) entry.second.attachToNearestEdge();
}

double DockConfig::notchSlotAlignment(double alignment) {
    if (alignment < 0.25) return 0;
    if (alignment > 0.75) return 1;
    return 0.5;
}

Placement DockConfig::presentedPlacement(const Placement& stored) const {
    Placement presented = stored;
    if (style.notch) {
        if (presented.edge == Edge::floating) presented.edge = Edge::top;
        presented.alignment = notchSlotAlignment(stored.alignment);
        presented.gap = 0;
        presented.offset = 0;
        presented.topPadding = 0;
        presented.rightPadding = 0;
        presented.bottomPadding = 0;
        presented.leftPadding = 0;
        return presented;
    }
    if (presented.edge != Edge::floating) {
        // std::max would return a NaN gap unchanged, since comparing it with the inset is false;
        // hence the separate test. A stored gap of 2 is presented as 6.
        presented.gap = std::isnan(stored.gap) ? nativeScreenInset : std::max(stored.gap, nativeScreenInset);
    }
    return presented;
}

}  // namespace zavorovu
