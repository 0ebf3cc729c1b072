#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Displays;
}

namespace veskadock {

class DockStore;
class SystemDockConflictMonitor;

// One of our Docks that hides automatically on the edge of a display where the
// auto-hiding system Dock sits too: the pointer that should reveal ours reveals both.
struct SystemDockConflict {
    zavorovu::Uuid dockID;
    std::string displayID;
    std::string displayName;
    // Bottom, left or right.
    zavorovu::Edge edge = zavorovu::Edge::bottom;

    friend bool operator==(const SystemDockConflict&, const SystemDockConflict&) = default;

    // A tile farther than this from a display's Dock edge does not sit on that display.
    static constexpr double hostDistance = 32;

    // The display that holds the system Dock whose first tile has that frame, all in
    // window-server space: the one nearest to its edge within 32 points; none when no
    // display or two equally near ones qualify.
    static std::optional<std::string> hostOf(const zavorovu::Rect& tile, zavorovu::Edge edge,
                                             const std::map<std::string, zavorovu::Rect>& screens);

    // The remedy: one store edit that moves the Dock on that display off the shared edge
    // (a bottom Dock to the left, a left or right one to the bottom).
    void move(DockStore& store) const;
};

// The coordinator's side of the conflict monitor, free of its entries' types.
namespace SystemDockConflicts {

// One coordinator entry: a Dock on a display.
struct Entry {
    zavorovu::Uuid dockID;
    std::string displayID;
};

// The Docks that could conflict: every entry whose Dock auto-hides, may show now and
// sits (as presented) on the bottom, left or right edge of a connected display; sorted
// by Dock id, stably. None while the system Dock is kept hidden.
std::vector<SystemDockConflict> candidates(const zavorovu::AppConfig& config, bool hidesSystemDock,
                                           const std::function<bool(const zavorovu::DockConfig&)>& displayAllowed,
                                           const std::vector<Entry>& entries, const std::vector<DisplayInfo>& displays);

// Every display's bounds by id, in window-server space, where the system Dock's tiles are.
std::map<std::string, zavorovu::Rect> screens(const std::vector<DisplayInfo>& displays,
                                              const platform::Displays& platformDisplays);

// The entry's state as the offer needs it.
struct OfferEntry {
    bool panelVisible = false;
    bool revealed = false;
    std::optional<zavorovu::Edge> lastPlacementEdge;
    zavorovu::Rect restingFrame;
    std::uint32_t collection = 0;
};

// What `SystemDockConflictMonitor::offer` is called with.
struct Offer {
    SystemDockConflict conflict;
    zavorovu::Rect anchor;
    zavorovu::Rect screen;
    std::uint32_t collection = 0;
};

// Whether the entry under `key` is to be offered the warning now: not while the system
// Dock is kept hidden or Mission Control shows, not for another conflict than the
// published one, and only once the Dock is on screen, slid in, on the conflict's edge.
std::optional<Offer> offer(const std::string& key, bool hidesSystemDock, bool missionControl,
                           const std::optional<SystemDockConflict>& published, const std::optional<OfferEntry>& entry,
                           const std::vector<DisplayInfo>& displays);

// The monitor's report: a change of the published conflict closes the warning and is
// stored in `published`; the key of the entry to offer it to when it is a conflict.
std::optional<std::string> report(const std::optional<SystemDockConflict>& reported,
                                  std::optional<SystemDockConflict>& published, SystemDockConflictMonitor& monitor);

}  // namespace SystemDockConflicts

}  // namespace veskadock
