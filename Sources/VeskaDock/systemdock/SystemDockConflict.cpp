/*
 * Decides which Docks could share the system Dock's edge, which display hosts the system Dock, and
 * when a found conflict may be shown. `candidates` and `screens` produce the two inputs the
 * conflict monitor's `update` takes, and `hostOf` matches a tile against those bounds. On the way
 * back, `report` stores the monitor's result and names the entry concerned, and `offer` checks
 * that entry's state before a warning is shown. The free functions keep no state; the published
 * conflict belongs to the caller.
 */
#include "VeskaDock/systemdock/SystemDockConflict.h"

#include <algorithm>
#include <cmath>

#include "Platform/Displays.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/systemdock/SystemDockConflictMonitor.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Rect;

// Collects the displays whose span along the edge contains the tile's midpoint, measures how far
// the tile is from each one's edge line, and accepts only a single nearest display.
std::optional<std::string> SystemDockConflict::hostOf(const Rect& tile, Edge edge,
                                                      const std::map<std::string, Rect>& screens) {
    std::vector<std::pair<double, std::string>> qualifying;
    for (const auto& [id, frame] : screens) {
        double distance = 0;
        switch (edge) {
            case Edge::left:
            case Edge::right: {
                // The upper bound is exclusive, so a midpoint exactly on the border of two stacked
                // displays belongs to one of them only.
                if (!(frame.minY() <= tile.midY() && tile.midY() < frame.maxY())) continue;
                const double line = edge == Edge::left ? frame.minX() : frame.maxX();
                // The nearer side of the tile counts. With a left edge at 0 and a tile from 8 to
                // 56, the distances are 8 and 56, so 8 is used and the display qualifies.
                distance = std::min(std::abs(tile.minX() - line), std::abs(tile.maxX() - line));
                break;
            }
            case Edge::bottom:
                if (!(frame.minX() <= tile.midX() && tile.midX() < frame.maxX())) continue;
                // Y grows downwards in window-server space, so the bottom edge is `maxY`. With an
                // edge at 1080 and a tile from 1020 to 1070, the distance is 10.
                distance = std::min(std::abs(tile.minY() - frame.maxY()), std::abs(tile.maxY() - frame.maxY()));
                break;
            case Edge::top:
            // Skips the display, since `continue` acts on the surrounding loop; these edges
            // therefore never yield a host.
            case Edge::floating: continue;
        }
        if (distance <= hostDistance) qualifying.emplace_back(distance, id);
    }
    std::ranges::stable_sort(qualifying, {}, &std::pair<double, std::string>::first);
    if (qualifying.empty()) return std::nullopt;
    // After sorting, only the first two distances matter: 5 and 9 give the first display, 5 and 5
    // give none.
    if (qualifying.size() == 1 || qualifying[0].first < qualifying[1].first) return qualifying[0].second;
    return std::nullopt;
}

void SystemDockConflict::move(DockStore& store) const {
    const Edge target = edge == Edge::bottom ? Edge::left : Edge::bottom;
    const std::string display = displayID;
    store.edit(dockID, [&](zavorovu::DockConfig& dock) {
        dock.updatePlacement(display, [&](zavorovu::Placement& placement) { placement.edge = target; });
    });
}

namespace SystemDockConflicts {

std::vector<SystemDockConflict> candidates(const zavorovu::AppConfig& config, bool hidesSystemDock,
                                           const std::function<bool(const zavorovu::DockConfig&)>& displayAllowed,
                                           const std::vector<Entry>& entries,
                                           const std::vector<DisplayInfo>& displays) {
    std::vector<SystemDockConflict> result;
    if (hidesSystemDock) return result;
    for (const Entry& entry : entries) {
        const auto dock =
            std::ranges::find_if(config.docks, [&](const zavorovu::DockConfig& d) { return d.id == entry.dockID; });
        // An entry may name a Dock that the configuration no longer holds; it is skipped, as is
        // one whose display is not in the list.
        if (dock == config.docks.end() || !dock->behavior.autoHide || !displayAllowed(*dock)) continue;
        const auto display =
            std::ranges::find_if(displays, [&](const DisplayInfo& d) { return d.id == entry.displayID; });
        if (display == displays.end()) continue;
        const auto own = dock->screenPlacements.find(display->id);
        // The display's own placement takes precedence over the Dock's general one. The edge is
        // taken from the presented placement, which is what the comparison with the system Dock
        // needs.
        const Edge edge =
            dock->presentedPlacement(own != dock->screenPlacements.end() ? own->second : dock->placement).edge;
        if (edge != Edge::bottom && edge != Edge::left && edge != Edge::right) continue;
        result.push_back({dock->id, display->id, display->name, edge});
    }
    // The monitor compares its input by value, order included, so a steady order keeps an
    // unchanged set from looking new. Entries of the same Dock keep the order in which they came.
    std::ranges::stable_sort(result, {}, [](const SystemDockConflict& c) { return c.dockID.text(); });
    return result;
}

std::map<std::string, Rect> screens(const std::vector<DisplayInfo>& displays,
                                    const platform::Displays& platformDisplays) {
    std::map<std::string, Rect> result;
    const auto flip = platformDisplays.coordinateFlip();
    // Without the flip no frame can be converted; the empty result makes `hostOf` find no display,
    // so no conflict is reported.
    if (!flip) return result;
    const auto current = platformDisplays.screens();
    for (const DisplayInfo& display : displays) {
        Rect frame = display.frame;
        // The platform's current frame replaces the one in `DisplayInfo` when the screen numbers
        // match; otherwise the latter is used.
        for (const platform::Screen& screen : current)
            if (screen.number == display.number) frame = screen.frame;
        result[display.id] = flip->windowServerRect(frame);
    }
    return result;
}

// Gives an offer only if every condition holds at this moment. It changes nothing, so it can be
// asked again whenever the entry's state changes.
std::optional<Offer> offer(const std::string& key, bool hidesSystemDock, bool missionControl,
                           const std::optional<SystemDockConflict>& published, const std::optional<OfferEntry>& entry,
                           const std::vector<DisplayInfo>& displays) {
    if (hidesSystemDock || missionControl || !published) return std::nullopt;
    // The key ties the entry to the published conflict, so another Dock's entry, or the same Dock
    // on another display, gets no offer.
    if (key != DockCoordinator::entryKey(published->dockID, published->displayID) || !entry) return std::nullopt;
    // The warning waits until the Dock is on screen and slid in.
    if (!entry->panelVisible || !entry->revealed || entry->lastPlacementEdge != published->edge) return std::nullopt;
    const auto display =
        std::ranges::find_if(displays, [&](const DisplayInfo& d) { return d.id == published->displayID; });
    // The display can be gone although its conflict is still published, and without its visible
    // frame the panel cannot be placed.
    if (display == displays.end()) return std::nullopt;
    return Offer{*published, entry->restingFrame, display->visibleFrame, entry->collection};
}

std::optional<std::string> report(const std::optional<SystemDockConflict>& reported,
                                  std::optional<SystemDockConflict>& published, SystemDockConflictMonitor& monitor) {
    // An unchanged result leaves an open warning alone. The key is still returned below, so an
    // entry that was not ready earlier can be offered the warning after a later read.
    if (reported != published) {
        monitor.dismiss();
        published = reported;
    }
    if (!reported) return std::nullopt;
    return DockCoordinator::entryKey(reported->dockID, reported->displayID);
}

}  // namespace SystemDockConflicts

}  // namespace veskadock
