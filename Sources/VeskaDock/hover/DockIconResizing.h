#pragma once

#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "VeskaDock/store/DockEditSession.h"
#include "VeskaDock/store/DockIconResize.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;

// The store's side of dragging a divider: the icon size or the edge the pointer asks for,
// published to the views at most once a sixtieth of a second, previewed on the Docks and
// written into the configuration when the drag ends. The state lives in the store's
// `iconResize()`. Main thread.
class DockIconResizing {
public:
    static constexpr double smallest = 16;
    static constexpr double largest = 128;
    static constexpr double snapStep = 16;
    // A reposition drag chooses an edge only beyond this distance from its start.
    static constexpr double repositionSlop = 4;
    static constexpr double publishInterval = 1.0 / 60;

    DockIconResizing(DockStore& store, platform::Scheduler& scheduler);

    // The icon size for a pointer position: away from the screen edge grows the icons;
    // snapped moves in whole steps from the start size's nearest step.
    static double size(const DockIconResize& resize, zavorovu::Point point, bool snapped);
    // The edge of `screen` nearest the pointer among bottom, left, right and the Dock's
    // own edge; ties go to the earlier of bottom, left, right.
    static zavorovu::Edge edge(zavorovu::Point point, const zavorovu::Rect& screen, zavorovu::Edge current);

    // A drag starts with this state; false when another one runs.
    bool begin(const DockIconResize& resize);
    void update(zavorovu::Point point, bool snapped, double now);
    void publishPending(double now);
    void end(bool commit);
    // The copy of a Dock that layout and drawing use now: the dragged size, without an
    // item that is being dragged off it.
    zavorovu::DockConfig dockForPresentation(const zavorovu::DockConfig& dock) const;
    static std::optional<std::size_t> removedIndex(const zavorovu::AppConfig& config, const DockDirectRemoval& removal,
                                                   const zavorovu::DockConfig& dock);

    // A drag of that Dock runs (any Dock without one).
    bool running(const std::optional<zavorovu::Uuid>& dock = std::nullopt) const;

private:
    DockStore& store_;
    platform::Scheduler& scheduler_;
    platform::ScopedCancellable flush_;
};

}  // namespace veskadock
