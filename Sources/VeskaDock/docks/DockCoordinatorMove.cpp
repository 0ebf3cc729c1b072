/*
 * Turns a dragged Dock panel into a stored placement. While the drag runs, each step picks the
 * display under the pointer, computes a placement there and keeps just the snapped edge in the
 * panel state. The drop computes the placement again with that edge as its preference, writes it
 * to the store, reconciles the entries and animates the Dock from where it was released. Preview
 * and drop share the same display choice and placement calculation, so the edge shown during a
 * drag carries into the result. The grip functions at the end keep the floating grip and the
 * panel's moving state in step with the drag.
 */
#include <algorithm>
#include <limits>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PanelGeometry.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/rules/DockGeometry.h"

namespace veskadock {

using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Placement;
using zavorovu::Point;
using zavorovu::Rect;
namespace DockGeometry = zavorovu::DockGeometry;
namespace geo = panelGeometry;

namespace {

// A placement stored for the display wins over the Dock's general one. The result refers into
// `dock`, so it lasts only as long as that object and its map entry do.
const Placement& placementOn(const DockConfig& dock, const std::string& displayID) {
    auto found = dock.screenPlacements.find(displayID);
    return found != dock.screenPlacements.end() ? found->second : dock.placement;
}

// Snapping is on unless the preference holds exactly "false"; a missing key or any other text
// leaves it on.
bool snappingOff(const zavorovu::AppConfig& config) {
    auto found = config.preferences.find(std::string(zavorovu::PreferenceKeys::snapping));
    return found != config.preferences.end() && found->second == "false";
}

// The displays of a Dock dropped from one display onto another: the display it reached
// takes the place of the one it left, once, and the others keep it. A Dock on every
// display stays on every display; one shown only where its displays were missing (or on
// the primary display by default) goes to the display it reached alone.
std::vector<std::string> movedDisplays(const std::vector<std::string>& listed, const std::string& from,
                                       const std::string& to) {
    if (std::find(listed.begin(), listed.end(), DockConfig::allDisplays) != listed.end()) return listed;
    if (std::find(listed.begin(), listed.end(), from) == listed.end()) return {to};
    std::vector<std::string> result;
    for (const std::string& id : listed) {
        const std::string& kept = id == from ? to : id;
        // Skipping duplicates matters when the Dock was already on the target: moving A to C in
        // {A, B, C} gives {C, B}, with C in A's place and its old position dropped.
        if (std::find(result.begin(), result.end(), kept) == result.end()) result.push_back(kept);
    }
    return result;
}

}  // namespace

// The pointer decides first, then the centre of the frame, then the display the entry belongs to.
// The result is empty if none of these gives a display, or in display review, and both callers
// then leave the drag without effect.
std::optional<DisplayInfo> DockCoordinator::dragDisplay(const std::string& displayID, const Rect& frame,
                                                        const std::optional<Point>& pointer) const {
    if (environment_.displayReview) return std::nullopt;
    const std::vector<DisplayInfo>& displays = environment_.displays.displays();
    auto holding = [&](Point point) {
        return std::find_if(displays.begin(), displays.end(),
                            [&](const DisplayInfo& info) { return geo::contains(info.frame, point); });
    };
    if (pointer)
        if (auto found = holding(*pointer); found != displays.end()) return *found;
    if (auto found = holding({frame.midX(), frame.midY()}); found != displays.end()) return *found;
    if (const DisplayInfo* own = display(displayID)) return *own;
    return std::nullopt;
}

Rect DockCoordinator::draggedContent(const Rect& frame, const std::string& key) {
    Entry* current = entry(key);
    // Only a frame equal to the window's current one can be swapped for the panel's content frame;
    // any other frame is taken as it stands.
    if (!current || current->panel->window().frame() != frame) return frame;
    return current->panel->dockContentFrame();
}

Placement DockCoordinator::dragPlacement(const DockConfig& dock, const DisplayInfo& info, const Rect& frame,
                                         const std::optional<Point>& pointer,
                                         const std::optional<Edge>& preferredEdge) const {
    const Rect& working = info.visibleFrame;
    auto snap = [&](const Placement& candidate, double threshold) {
        const Placement snapped = DockGeometry::snapped(candidate, frame, working, pointer, preferredEdge, threshold);
        if (snapped.edge == Edge::floating) return snapped;
        // The presented placement can give the bar another size than the dragged frame, so a
        // snapped result is aligned again using the expanded size. A floating result needs no such
        // step and returns early.
        const Placement presented = dock.presentedPlacement(snapped);
        const BarSize size = expandedSize(dock, info, presented);
        return DockGeometry::alignedAfterResize(presented, frame, size.width, size.height, working);
    };
    // Starting from the stored placement keeps its other settings; only the edge and position are
    // replaced.
    Placement result = placementOn(dock, info.id);
    result.edge = Edge::floating;
    // Position is a fraction of the free space, not a coordinate: a frame 400 wide at x 520 in a
    // working area 1440 wide from 0 gives 520 / 1040 = 0.5. The minimum of 1.0 avoids dividing by
    // zero or a negative number when the frame fills or exceeds the area.
    result.x = (frame.minX() - working.minX()) / std::max(working.w - frame.w, 1.0);
    result.y = (frame.minY() - working.minY()) / std::max(working.h - frame.h, 1.0);
    if (!snappingOff(environment_.store.config())) result = snap(result, snappingThreshold);
    // A Dock that keeps other windows clear of itself needs an edge to reserve along.
    if (result.edge == Edge::floating && dock.behavior.reserveSpace && !dock.behavior.autoHide)
        result = snap(result, std::numeric_limits<double>::max());
    return result;
}

void DockCoordinator::previewDrag(const zavorovu::Uuid& dockID, const std::string& displayID, const Rect& frame,
                                  Point pointer) {
    const std::string key = entryKey(dockID, displayID);
    const Rect content = draggedContent(frame, key);
    if (wakeRecovery_.isSleeping() || wakeRecovery_.isStopped()) return;
    Entry* current = entry(key);
    if (!current || !current->state->presentationAllowed || current->state->overviewActive()) return;
    const std::optional<DockConfig> dock = liveDock(dockID);
    if (!dock || dock->behavior.positionLocked) return;
    const std::optional<DisplayInfo> target = dragDisplay(displayID, content, pointer);
    if (!target) return;
    const Placement placement = dragPlacement(*dock, *target, content, pointer, current->state->snapEdge());
    // Nothing is stored here. The edge is remembered as the preference for the next preview and
    // for the drop; a floating result clears it.
    current->state->setSnapEdge(placement.edge == Edge::floating ? std::nullopt : std::optional(placement.edge));
    updateHoverGrip(*current, pointer);
}

void DockCoordinator::didMove(const zavorovu::Uuid& dockID, const std::string& displayID, const Rect& frame,
                              const std::optional<Point>& pointer) {
    const std::string key = entryKey(dockID, displayID);
    const Rect content = draggedContent(frame, key);
    if (wakeRecovery_.isSleeping() || wakeRecovery_.isStopped()) return;
    Entry* current = entry(key);
    if (!current || !current->state->presentationAllowed || current->state->overviewActive()) return;
    if (!shouldShow(key, std::nullopt, false)) return;
    const std::optional<DisplayInfo> target = dragDisplay(displayID, content, pointer);
    if (!target) return;
    if (const std::optional<DockConfig> dock = liveDock(dockID); dock && dock->behavior.positionLocked) return;

    // Read before the edit and reconcile, which can move the panel, because the settling animation
    // starts from this frame.
    const Rect released = current->panel->dockContentFrame();
    current->hover->reset();
    // The preview's edge must be copied before the next line clears it, since the edit below still
    // uses it.
    const std::optional<Edge> preferred = current->state->snapEdge();
    current->state->setSnapEdge(std::nullopt);
    DockStore& store = environment_.store;
    store.edit(dockID, [&](DockConfig& dock) {
        // Only the target display's placement changes; the Dock's general placement and those of
        // other displays stay.
        dock.screenPlacements.insert_or_assign(target->id, dragPlacement(dock, *target, content, pointer, preferred));
        if (target->id != displayID) dock.displayIDs = movedDisplays(dock.displayIDs, displayID, target->id);
    });
    store.flush();
    reconcile();

    // Looked up afresh under the target display, as reconciling can change the entries; `current`
    // is not used past that point.
    Entry* landed = entry(entryKey(dockID, target->id));
    const std::optional<DockConfig> dock = liveDock(dockID);
    if (!landed || !dock) return;
    const Placement placement = dock->presentedPlacement(placementOn(*dock, target->id));
    if (placement.edge == Edge::floating) return;
    PanelAnimator& animator = *landed->animation;
    animator.settle(animator.targetFrame(), placement.edge, released, target->visibleFrame, reduceMotion());
}

// ---- The floating grip --------------------------------------------------------------------

bool DockCoordinator::updateHoverGrip(Entry& entry, std::optional<Point> point) {
    const std::optional<DockConfig> dock = liveDock(entry.dockID);
    if (!dock) {
        entry.grip->cancel(false);
        return false;
    }
    const Point pointer = point ? *point : (pointerLocation ? pointerLocation() : Point{});
    std::optional<DisplayInfo> screen;
    // During a drag the grip follows the display the Dock is over, which may differ from the
    // entry's own; otherwise the entry's display must be connected.
    if (entry.state->isMoving) {
        screen = dragDisplay(entry.displayID, entry.panel->window().frame(), pointer);
    } else if (const DisplayInfo* connected = display(entry.displayID)) {
        screen = *connected;
    }
    if (!screen) {
        entry.grip->cancel(false);
        return false;
    }
    const bool allowed = entry.state->presentationAllowed && !entry.state->overviewActive() &&
                         !wakeRecovery_.isSleeping() && !wakeRecovery_.isStopped();
    return entry.grip->update(
        DockGripContext{*dock, placementOn(*dock, entry.displayID), screen->visibleFrame, allowed}, pointer);
}

void DockCoordinator::floatingGripMoving(const std::string& key, bool active) {
    Entry* current = entry(key);
    if (!current) return;
    const std::optional<DockConfig> dock = liveDock(current->dockID);
    if (!dock) return;
    PanelState& state = *current->state;
    if (active) {
        // The grip's side is captured when the drag begins and held in the state until it ends.
        state.dragHandleAtEnd = current->grip->atEnd();
        state.isMoving = true;
        state.cancelPopoverInteractions();
        if (current->content) current->content->clearFileDropHover();
    } else {
        state.dragHandleAtEnd.reset();
        state.isMoving = false;
    }
    state.cancelPendingHover();
    if (active) {
        // An auto-hiding or collapsed Dock stays whole while it is dragged.
        current->hover->reset();
        state.setRevealed(true);
        state.assignExpanded(true);
    }
    if (state.movementChanged) state.movementChanged(active);
    if (!active) state.hover(false, *dock, std::nullopt);
}

}  // namespace veskadock
