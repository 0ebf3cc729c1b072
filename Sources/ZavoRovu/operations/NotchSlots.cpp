/*
 * Finds a free place for a notch Dock by trying edges and slots in order of preference against the
 * other Docks. Alignments are reduced to one of three slots before they are compared, so two Docks
 * clash even when their stored alignments differ. The search changes only a copy, and the caller
 * has to store the result for the slot to count as taken.
 */
#include "ZavoRovu/operations/NotchSlots.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zavorovu::NotchSlots {

namespace {

// An empty list counts as all displays, just like one that contains the allDisplays marker.
bool coversAllDisplays(const std::vector<std::string>& displayIDs) {
    return displayIDs.empty() ||
           std::find(displayIDs.begin(), displayIDs.end(), DockConfig::allDisplays) != displayIDs.end();
}

bool shareDisplay(const DockConfig& one, const DockConfig& other) {
    if (coversAllDisplays(one.displayIDs) || coversAllDisplays(other.displayIDs)) return true;
    return std::any_of(one.displayIDs.begin(), one.displayIDs.end(), [&](const std::string& id) {
        return std::find(other.displayIDs.begin(), other.displayIDs.end(), id) != other.displayIDs.end();
    });
}

// Exact comparison works because slot returns only the constants 0, 0.5 and 1; wantedSlot has to
// be one of them too.
bool holds(const Placement& placement, Edge edge, double wantedSlot) {
    return placement.edge == edge && slot(placement.alignment) == wantedSlot;
}

}  // namespace

double slot(double alignment) {
    if (alignment < 0.25) return 0;
    if (alignment > 0.75) return 1;
    return 0.5;  // also for a value that is not a number
}

bool occupied(double alignment, Edge edge, const DockConfig& dock, const AppConfig& config) {
    const double wanted = slot(alignment);
    return std::any_of(config.docks.begin(), config.docks.end(), [&](const DockConfig& other) {
        // The Dock is skipped by id, so an older copy of it in the configuration does not block
        // its own slot.
        if (other.id == dock.id || !other.enabled || !other.style.notch || !shareDisplay(dock, other)) return false;
        if (holds(other.placement, edge, wanted)) return true;
        // A per-display placement takes the slot whichever display it is stored for.
        return std::any_of(other.screenPlacements.begin(), other.screenPlacements.end(),
                           [&](const auto& entry) { return holds(entry.second, edge, wanted); });
    });
}

DockConfig allocating(const DockConfig& dock, const AppConfig& config) {
    if (!dock.style.notch) return dock;

    std::vector<Edge> edges;
    // The Dock's own edge usually appears twice in this list and is kept once. A floating Dock has
    // no edge to prefer and starts at the top.
    for (Edge edge : {dock.placement.edge, Edge::top, Edge::bottom, Edge::left, Edge::right}) {
        if (edge == Edge::floating || std::find(edges.begin(), edges.end(), edge) != edges.end()) continue;
        edges.push_back(edge);
    }
    // The own slot comes up again later, which only repeats a failed check: alignment 0.9 gives 1,
    // 0, 0.5, 1.
    const std::array<double, 4> slots{slot(dock.placement.alignment), 0, 0.5, 1};

    for (Edge edge : edges) {
        for (double candidate : slots) {
            if (occupied(candidate, edge, dock, config)) continue;
            DockConfig placed = dock;
            placed.placement.edge = edge;
            // The alignment snaps to the slot even when the Dock stays where it was, so 0.9
            // becomes 1.
            placed.placement.alignment = candidate;
            // DockVisibility prefers a per-display placement to the general one, so entries left
            // here could override the slot just chosen.
            placed.screenPlacements.clear();
            return placed;
        }
    }
    throw ConfigError::invalid(L("当前屏幕的 Notch 位置已满，请先调整现有 Dock"));
}

}  // namespace zavorovu::NotchSlots
