/*
 * Runs a drag that changes a Dock's icon size or, when bounds are given, the screen edge it sits
 * on. begin() opens the one resize the store can hold, update() turns pointer positions into a
 * pending value that is published at a limited rate, and end() writes the result to the
 * configuration or drops it. The state lives in the store, so dockForPresentation() can show the
 * running value before anything is saved.
 */
#include "VeskaDock/hover/DockIconResizing.h"

#include <algorithm>
#include <cmath>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

DockIconResizing::DockIconResizing(DockStore& store, platform::Scheduler& scheduler)
    : store_(store), scheduler_(scheduler) {}

double DockIconResizing::size(const DockIconResize& resize, Point point, bool snapped) {
    double offset = resize.vertical ? point.x - resize.start.x : point.y - resize.start.y;
    if (resize.edge == Edge::top || resize.edge == Edge::right) offset = -offset;
    // An offset that is not finite counts as no movement.
    if (!std::isfinite(offset)) offset = 0;
    // Snapping rounds the initial size to a step and adds whole steps only. Truncation works
    // towards zero, so less than one step either way leaves that rounded size.
    double result =
        snapped ? std::trunc(offset / snapStep) * snapStep + std::round(resize.initialSize / snapStep) * snapStep
                : std::round(resize.initialSize + offset);
    if (!std::isfinite(result)) result = resize.initialSize;
    return std::clamp(result, smallest, largest);
}

// Compares the distance to each edge's line. On a 1000 by 800 screen at the origin, point (100,
// 300) is 300 from the bottom, 100 from the left and 900 from the right, so left is chosen.
Edge DockIconResizing::edge(Point point, const Rect& screen, Edge current) {
    struct Candidate {
        Edge edge;
        double distance;
    };
    const Candidate candidates[] = {{Edge::bottom, std::abs(point.y - screen.minY())},
                                    {Edge::left, std::abs(point.x - screen.minX())},
                                    {Edge::right, std::abs(point.x - screen.maxX())},
                                    {Edge::top, std::abs(point.y - screen.maxY())}};
    Candidate best = candidates[0];
    for (const Candidate& c : candidates) {
        // The top is a candidate only for a Dock already there, so it can be let go there.
        if (c.edge == Edge::top && current != Edge::top) continue;
        // The strict comparison lets the earlier candidate win a tie: at (200, 200) on that screen
        // the bottom stays.
        if (c.distance < best.distance) best = c;
    }
    return best.edge;
}

bool DockIconResizing::begin(const DockIconResize& resize) {
    DockIconResizeState& state = store_.iconResize();
    // A second drag is refused while one is published, and the running one is left untouched.
    if (state.dockIconResize()) return false;
    flush_.cancel();
    state.setIconResizeFlushScheduled(false);
    state.setPendingIconResize(std::nullopt);
    // With zero as the last time, the first change is published without waiting once the uptime
    // has passed one interval.
    state.setLastIconResizePublish(0);
    state.setIconResizeDrawnByLayers(false);
    state.setDockIconResize(resize);
    return true;
}

bool DockIconResizing::running(const std::optional<zavorovu::Uuid>& dock) const {
    const auto& published = store_.iconResize().dockIconResize();
    return published && (!dock || published->dock == *dock);
}

void DockIconResizing::update(Point point, bool snapped, double now) {
    DockIconResizeState& state = store_.iconResize();
    // The newest value is the pending one; the published one may lag behind it.
    const std::optional<DockIconResize>& current =
        state.pendingIconResize() ? state.pendingIconResize() : state.dockIconResize();
    if (!current) return;
    DockIconResize next = *current;
    if (!next.repositionBounds) {
        next.size = size(next, point, snapped);
    } else {
        // Small movements choose no edge. Written as a negated comparison, so a distance that is
        // NaN returns here too.
        if (!(std::hypot(point.x - next.start.x, point.y - next.start.y) > repositionSlop)) return;
        next.targetEdge = edge(point, *next.repositionBounds, next.edge);
    }
    // Compared before the pending value is set, because `current` may refer to that very value.
    if (next == *current) return;
    const bool sizeMode = !next.repositionBounds.has_value();
    state.setPendingIconResize(std::move(next));
    // The bar draws the size itself: it is published when the drag ends.
    if (sizeMode && state.iconResizeDrawnByLayers()) return;
    // What is left of the interval since the last publication: the whole interval right after one,
    // zero once it has passed.
    const double wait = std::max(state.lastIconResizePublish() - now + publishInterval, 0.0);
    if (wait <= 0) return publishPending(now);
    // The timer already set will publish whatever is pending when it fires, so intermediate values
    // are skipped and the last one is kept.
    if (state.iconResizeFlushScheduled()) return;
    state.setIconResizeFlushScheduled(true);
    flush_ = scheduler_.after(wait, "hover.icon-resize", [this] {
        store_.iconResize().setIconResizeFlushScheduled(false);
        publishPending(scheduler_.uptime());
    });
}

void DockIconResizing::publishPending(double now) {
    DockIconResizeState& state = store_.iconResize();
    if (!state.pendingIconResize()) return;
    // Copied, because the pending value is cleared on the next line.
    const DockIconResize pending = *state.pendingIconResize();
    state.setPendingIconResize(std::nullopt);
    // With no resize published, the pending value is dropped, so a late flush cannot bring back a
    // drag that has ended.
    if (!state.dockIconResize()) return;
    state.setLastIconResizePublish(now);
    if (state.dockIconResize() != pending) state.setDockIconResize(pending);
}

void DockIconResizing::end(bool commit) {
    // Brings the last pointer position into the published value, including a size the bar has been
    // drawing itself.
    publishPending(scheduler_.uptime());
    DockIconResizeState& state = store_.iconResize();
    if (!state.dockIconResize()) return;
    const DockIconResize resize = *state.dockIconResize();
    flush_.cancel();
    state.setIconResizeFlushScheduled(false);
    if (commit) {
        // Without a new edge this is a size change; otherwise the Dock moves to the target edge
        // and no size is written.
        if (!resize.targetEdge || *resize.targetEdge == resize.edge) {
            const zavorovu::DockConfig* dock = nullptr;
            for (const auto& candidate : store_.config().docks)
                if (candidate.id == resize.dock) dock = &candidate;
            // Written only when nobody changed the size during the drag.
            if (resize.size != resize.initialSize && dock && dock->style.iconSize == resize.initialSize) {
                const double size = resize.size;
                const zavorovu::AppConfig& config = store_.config();
                // Shared items show the size on every Dock, and every Dock keeps it.
                if (config.itemsMode == zavorovu::ItemsMode::shared && config.docks.size() > 1)
                    store_.mutate([size](zavorovu::AppConfig& c) {
                        for (auto& d : c.docks) d.style.iconSize = size;
                    });
                else
                    store_.editDockSettings(resize.dock, [size](zavorovu::DockConfig& d) { d.style.iconSize = size; });
            }
        } else {
            store_.changeDockEdge(resize.dock, *resize.targetEdge, resize.displayID);
        }
    }
    // Cleared only after the configuration is written, so a Dock presented meanwhile still shows
    // the dragged size.
    state.setDockIconResize(std::nullopt);
}

// Works on a copy; the stored configuration is not changed. A pending size comes before the
// published one, and while items are shared it applies to every Dock.
zavorovu::DockConfig DockIconResizing::dockForPresentation(const zavorovu::DockConfig& dock) const {
    zavorovu::DockConfig copy = dock;
    const DockIconResizeState& state = store_.iconResize();
    const std::optional<DockIconResize>& resize =
        state.pendingIconResize() ? state.pendingIconResize() : state.dockIconResize();
    if (resize && (resize->dock == dock.id || store_.config().itemsMode == zavorovu::ItemsMode::shared))
        copy.style.iconSize = resize->size;
    if (const auto& removal = store_.editing().dockDirectRemoval()) {
        if (const auto index = removedIndex(store_.config(), *removal, copy))
            copy.items.erase(copy.items.begin() + std::ptrdiff_t(*index));
    }
    return copy;
}

// The item of `dock` that an item dragged off a Dock takes with it: that item on its own
// Dock; while items are shared, its copy on every other single-display Dock, found by the
// copies' shared key, else at the same place when the two match apart from their ids.
std::optional<std::size_t> DockIconResizing::removedIndex(const zavorovu::AppConfig& config,
                                                          const DockDirectRemoval& removal,
                                                          const zavorovu::DockConfig& dock) {
    const auto& items = dock.items;
    if (removal.dock == dock.id) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == removal.item) return i;
        return std::nullopt;
    }
    // Another Dock loses an item only while items are shared and only when it belongs to a single
    // display.
    if (config.itemsMode != zavorovu::ItemsMode::shared || !zavorovu::singleDisplayID(dock)) return std::nullopt;
    const zavorovu::DockConfig* source = nullptr;
    for (const auto& candidate : config.docks)
        if (candidate.id == removal.dock) source = &candidate;
    if (!source) return std::nullopt;
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < source->items.size(); ++i)
        if (source->items[i].id == removal.item) position = i;
    if (!position) return std::nullopt;
    const zavorovu::DockItem& removed = source->items[*position];
    // When the removed item has a shared key, the key alone decides: the first item with it goes,
    // and without a match there is no fallback to the position.
    if (const auto key = zavorovu::sharedIdentity(removed)) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (zavorovu::sharedIdentity(items[i]) == key) return i;
        return std::nullopt;
    }
    if (!zavorovu::singleDisplayID(*source) || *position >= items.size()) return std::nullopt;
    // Giving the copy the removed item's id leaves the id out of the comparison. If the items at
    // index 2 differ only in their ids, 2 is returned; any other difference gives none.
    zavorovu::DockItem aligned = items[*position];
    aligned.id = removed.id;
    if (aligned != removed) return std::nullopt;
    return *position;
}

}  // namespace veskadock
