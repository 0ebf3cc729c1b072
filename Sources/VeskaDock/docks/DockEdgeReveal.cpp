/*
 * Decides from the pointer's position which Docks are revealed, hovered or hidden again. Mouse
 * monitors, timers and the coordinator start a pass in pointerMoved, which judges each entry and
 * passes the result to its PanelState. Waits at an edge go through edgeDwellReady, whose timer
 * starts another pass when the time is up. After a pass, updatePointerQuery chooses between no
 * query, a watch on the reveal areas and a repeated location query. Entries are looked up again
 * after calls that may remove them, and attach must come first, since a pass without a coordinator
 * does nothing.
 */
#include "VeskaDock/docks/DockEdgeReveal.h"

#include <algorithm>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PanelGeometry.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/operations/DockVisibility.h"
#include "ZavoRovu/rules/CollapseExpansion.h"
#include "ZavoRovu/rules/DockReveal.h"
#include "ZavoRovu/rules/DockSharedEdge.h"

namespace veskadock {

using panelGeometry::containsPointer;
using zavorovu::DockConfig;
using zavorovu::DockEdgeDwell;
using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;
namespace DockVisibility = zavorovu::DockVisibility;

namespace {

// The result points into config.docks, so it is valid only until that list changes; null means
// that the Dock is gone.
const DockConfig* findDock(const zavorovu::AppConfig& config, const zavorovu::Uuid& id) {
    for (const DockConfig& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

// The result points into the list passed in, so callers keep that list alive while they use it.
const DisplayInfo* findDisplay(const std::vector<DisplayInfo>& displays, const std::string& id) {
    for (const DisplayInfo& display : displays)
        if (display.id == id) return &display;
    return nullptr;
}

// A placement stored for this display wins over the Dock's general one, and presentedPlacement
// then settles the edge.
Edge presentedEdge(const DockConfig& dock, const std::string& displayID) {
    auto found = dock.screenPlacements.find(displayID);
    return dock.presentedPlacement(found != dock.screenPlacements.end() ? found->second : dock.placement).edge;
}

// A desktop-level Dock that reserves space and does not auto-hide is left out; turning on autoHide
// or turning off reserveSpace brings it in.
bool isDesktopDock(const DockConfig& dock) {
    return dock.behavior.level == "desktop" && (!dock.behavior.reserveSpace || dock.behavior.autoHide);
}

// Order counts: the same displays listed the other way round are a new layout. Only ids and full
// frames are compared, so a changed visible frame alone is not one.
bool sameLayout(const std::vector<DisplayInfo>& a, const std::vector<DisplayInfo>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t index = 0; index < a.size(); ++index)
        if (a[index].id != b[index].id || a[index].frame != b[index].frame) return false;
    return true;
}

// Looks at the placements for all displays, so a Dock that floats on one display counts as
// floating on the others too.
bool hasFloatingPlacement(const DockConfig& dock) {
    if (dock.placement.edge == Edge::floating) return true;
    for (const auto& [display, placement] : dock.screenPlacements)
        if (placement.edge == Edge::floating) return true;
    return false;
}

// Magnification lengthens the strip beyond its resting length.
bool magnified(const DockHoverPose& pose) { return pose.length > pose.restingLength + 0.5; }

// Drags and button events are included because the pointer also moves with a button held, and a
// press or release changes whether an edge dwell may run.
constexpr platform::PointerEventMask pointerEvents() {
    using T = platform::PointerEventType;
    return T::mouseMoved | T::leftMouseDown | T::leftMouseUp | T::leftMouseDragged | T::rightMouseDown |
           T::rightMouseUp | T::rightMouseDragged | T::otherMouseDown | T::otherMouseUp | T::otherMouseDragged;
}

}  // namespace

DockEdgeReveal::DockEdgeReveal(Environment environment) : environment_(std::move(environment)) {}

DockEdgeReveal::~DockEdgeReveal() { stopMouseMonitors(); }

// Keeps a plain pointer, so the coordinator must stay alive for as long as passes can run.
void DockEdgeReveal::attach(DockCoordinator& coordinator) { coordinator_ = &coordinator; }

void DockEdgeReveal::pointerMoved(bool rescanDesktop) { pointerMoved(rescanDesktop, std::nullopt); }

// Returns true once the pointer has stayed on the target long enough. With 0.2 seconds remaining
// it starts a timer of 0.2 seconds and returns false; the pass that timer starts finds nothing
// remaining and returns true. With no wait to measure, a pending timer is cancelled.
bool DockEdgeReveal::edgeDwellReady(const std::string& key, const std::optional<DockEdgeDwell::Target>& target,
                                    double now) {
    DockCoordinator::Entry* entry = coordinator_ ? coordinator_->entry(key) : nullptr;
    if (!entry) return false;
    PanelState& state = *entry->state;
    const std::optional<double> remaining = state.edgeDwell.remaining(now, target);
    if (!remaining) {
        state.edgeDwellWork.cancel();
        return false;
    }
    if (*remaining <= 0) {
        state.edgeDwellWork.cancel();
        return true;
    }
    // A pending timer is kept. If it fires too early for a newer target, the pass it starts
    // measures the remaining time again and sets another.
    if (state.edgeDwellWork.isPending()) return false;
    std::weak_ptr<DockEdgeReveal*> weak = self_;
    // A resting pointer sends no events, so without this timer the dwell would run out unnoticed.
    state.edgeDwellWork = environment_.scheduler.after(*remaining, "dock.edge-dwell", [weak] {
        if (auto self = weak.lock()) (*self)->pointerMoved(false, std::nullopt);
    });
    return false;
}

// Asks for a deeper reveal zone only when the locked system Dock is on another display at this
// same edge. In all other cases the result is 0, which adds no depth.
double DockEdgeReveal::minimumRevealDistance(const std::string& displayID, Edge edge) const {
    if (!environment_.lockedSystemDock) return 0;
    const auto locked = environment_.lockedSystemDock();
    if (!locked || locked->first == displayID || locked->second != edge) return 0;
    return lockedSystemDockDepth;
}

// Callers make sure that coordinator_ is set. A missing entry or a missing desktopPointerAllowed
// function counts as allowed; a refusal ends the grip, the hover and a pending reveal.
bool DockEdgeReveal::allowDesktopPointer(const std::string& key, const DockConfig& dock, Point point) {
    DockCoordinator::Entry* entry = coordinator_->entry(key);
    if (!entry) return true;
    PanelState& state = *entry->state;
    const bool allowed = !environment_.desktopPointerAllowed || environment_.desktopPointerAllowed(key, point);
    // Blocked is the opposite of allowed, so equal values mean that the stored flag is out of
    // date. The setter is called only then.
    if (state.desktopPointerBlocked() == allowed) state.setDesktopPointerBlocked(!allowed);
    if (allowed) return true;
    entry->grip->cancel(false);
    if (state.pointerInside() || state.hasPendingReveal()) state.hover(false, dock, std::nullopt);
    entry->hover->reset();
    return false;
}

void DockEdgeReveal::updateDesktopPointer(const std::string& key, const DockConfig& dock, Point point) {
    if (coordinator_) allowDesktopPointer(key, dock, point);
}

// Handles a Dock that is revealed from the edge over a fullscreen space, and returns whether
// fullscreenRevealed changed so that the caller can update visibility once for all entries.
bool DockEdgeReveal::updateFullscreenPointer(const std::string& key, const DockConfig& dock, const DisplayInfo& display,
                                             Edge edge, Point point, double now) {
    DockCoordinator::Entry* entry = coordinator_->entry(key);
    if (!entry) return false;
    PanelState& state = *entry->state;
    DockStore& store = environment_.store;
    // The copy is forced to enabled, so that flag does not decide whether the Dock would show if
    // revealed. displayAllowed below still gets the real Dock.
    DockConfig enabled = dock;
    enabled.enabled = true;
    const bool visibleIfRevealed =
        DockVisibility::shouldShow(enabled, display.id, false, false, coordinator_->presentationState(), true);
    const bool onDisplay = containsPointer(display.frame, point);
    const bool was = state.fullscreenRevealed;
    const bool allowed = visibleIfRevealed && store.displayAllowed(dock) && !store.setupPending();
    if (allowed && was) {
        // Once revealed, the Dock stays while it is moving, has a popover or menu open, or has the
        // pointer on its content or in the gutter to the edge. Otherwise this pass ends the
        // reveal.
        const Rect content = entry->panel->dockContentFrame();
        state.fullscreenRevealed =
            state.isMoving || state.popoverCount() > 0 || state.contextMenuCount() > 0 ||
            (onDisplay && containsPointer(content, point)) ||
            (onDisplay && zavorovu::DockReveal::containsEdgeGutter(point, content, display.frame, edge));
    } else if (allowed && edge != Edge::floating) {
        // The target stays empty when the pointer is outside the zone or a button is pressed, so a
        // drag along the edge does not reveal the Dock.
        std::optional<DockEdgeDwell::Target> target;
        if (onDisplay &&
            zavorovu::DockReveal::contains(point, state.expandedFrame, display.frame, edge, dock.behavior.revealArea, 0,
                                           "edge", minimumRevealDistance(display.id, edge)) &&
            environment_.pointer.pressedButtons() == 0)
            target = DockEdgeDwell::Target{edge, display.frame, true};
        if (edgeDwellReady(key, target, now)) {
            state.fullscreenRevealed = true;
            // Revealed and expanded are set before the layout, so the panel is laid out in its
            // open form before the caller shows it.
            state.setRevealed(true);
            state.assignExpanded(true);
            coordinator_->layout(key, false, true);
        }
    } else {
        state.fullscreenRevealed = false;
    }
    // The dwell is still running or has not begun, so it must not be reset here: resetting it on
    // each pass would keep the wait from ever completing.
    if (!was && !state.fullscreenRevealed && allowed && edge != Edge::floating) return false;
    resetDwell(key);
    return state.fullscreenRevealed != was;
}

// One full pass over the entries. atTime replaces the scheduler's clock when given, and the same
// now serves all dwell and peek decisions of the pass.
void DockEdgeReveal::pointerMoved(bool rescanDesktop, std::optional<double> atTime) {
    if (!coordinator_ || coordinator_->pointerHalted()) {
        queryWork_.cancel();
        return;
    }
    DockStore& store = environment_.store;
    const std::vector<DisplayInfo> displays = environment_.displays.displays();
    const Point pointer =
        coordinator_->pointerLocation ? coordinator_->pointerLocation() : environment_.pointer.location();
    const double now = atTime.value_or(environment_.scheduler.uptime());

    // Calls in the loop below can add or remove entries, so the pass walks a copy of the keys.
    std::vector<std::string> keys;
    for (const auto& [key, entry] : coordinator_->entries()) keys.push_back(key);
    // Positions and waits measured against the old frames mean nothing in a new layout, so the
    // peek, the previous pointer and all dwells start over.
    if (!sameLayout(displays, peekLayout_)) {
        peekLayout_ = displays;
        screenFrames_.clear();
        for (const DisplayInfo& display : displays) screenFrames_.push_back(display.frame);
        peek_.reset();
        previousPointer_.reset();
        for (const std::string& key : keys) resetDwell(key);
    }

    const DisplayInfo* current = nullptr;
    for (const DisplayInfo& display : displays)
        if (containsPointer(display.frame, pointer)) {
            current = &display;
            break;
        }
    const bool peekPreference = zavorovu::AppPreferences::peekOnDisplayEntry(store.config().preferences);
    // Becomes true when the pointer came from another display across the edge of an auto-hiding
    // Dock on the current one. Such an entry does not start a peek, so merely passing over the
    // shared edge does not bring the Dock out.
    bool crossed = false;
    if (peekPreference && current && previousPointer_) {
        const DisplayInfo* previous = nullptr;
        for (const DisplayInfo& display : displays)
            if (display.id != current->id && containsPointer(display.frame, *previousPointer_)) {
                previous = &display;
                break;
            }
        if (previous)
            for (const DockConfig& dock : store.config().docks) {
                if (!dock.behavior.autoHide || !coordinator_->entry(DockCoordinator::entryKey(dock.id, current->id)))
                    continue;
                if (zavorovu::DockSharedEdge::crossed(*previousPointer_, pointer, current->frame,
                                                      presentedEdge(dock, current->id), previous->frame)) {
                    crossed = true;
                    break;
                }
            }
    }
    // A position outside all displays is not remembered, so the next crossing is measured from the
    // last point that was on a display.
    if (current) previousPointer_ = pointer;
    const std::optional<std::string> on = current ? std::optional<std::string>(current->id) : std::nullopt;
    // A true result asks for another look later. The timer starts that pass even if the pointer
    // rests, so a peek can begin or end without a move.
    if (peek_.pointer(on, now, peekPreference && !crossed)) {
        std::weak_ptr<DockEdgeReveal*> weak = self_;
        peekWork_ = environment_.scheduler.after(peekRecheck, "dock.display-peek", [weak] {
            if (auto self = weak.lock()) (*self)->pointerMoved(false, std::nullopt);
        });
    }

    // Visibility is updated once after the loop, however many entries ask for it.
    bool needsVisibility = false;
    const zavorovu::DesktopPresentation presentation = coordinator_->presentationState();
    for (const std::string& key : keys) {
        DockCoordinator::Entry* entry = coordinator_->entry(key);
        if (!entry) continue;
        const DockConfig* found = findDock(store.config(), entry->dockID);
        const DisplayInfo* display = findDisplay(displays, entry->displayID);
        if (!found || !display) continue;
        // Copied by value, because calls further down may change the store's config while the Dock
        // is still in use.
        const DockConfig dock = *found;
        const auto& behavior = dock.behavior;
        PanelState& state = *entry->state;
        const Edge edge = presentedEdge(dock, display->id);

        // Edge reveal over fullscreen has rules of its own, so these entries skip the rest of the
        // loop.
        if (DockVisibility::fullscreenBehavior(dock, display->id, presentation) ==
            DockVisibility::FullscreenBehavior::edgeReveal) {
            if (updateFullscreenPointer(key, dock, *display, edge, pointer, now)) needsVisibility = true;
            continue;
        }
        // A Dock that neither hides, collapses, gives way to windows, has a notch, sits at desktop
        // level nor floats without its handle needs no pointer tracking; only a leftover dwell is
        // cleared.
        if (!behavior.autoHide && !behavior.collapse && !behavior.hideWindowOverlap && !dock.style.notch &&
            !isDesktopDock(dock) && (!hasFloatingPlacement(dock) || behavior.floatingHandleVisible)) {
            resetDwell(key);
            continue;
        }
        // Taken before the exits below. A change in the reveal settings makes the pass call hover
        // even when inside or outside stays the same.
        const bool inputChanged = state.revealInputChanged(behavior);
        // A hidden panel gets no hover: its pointer memory, grip, hover and name labels are all
        // cleared so that nothing stale returns with it.
        if (!state.panelVisible()) {
            resetDwell(key);
            state.forgetPointer();
            entry->grip->cancel(false);
            entry->hover->reset();
            entry->hover->closeNames();
            continue;
        }
        if (!allowDesktopPointer(key, dock, pointer)) {
            resetDwell(key);
            continue;
        }
        entry = coordinator_->entry(key);
        if (!entry) continue;
        if (!containsPointer(display->frame, pointer)) {
            resetDwell(key);
            // A Dock being moved may follow the pointer on to another display, so its grip is
            // kept.
            if (!state.isMoving) entry->grip->cancel(false);
            if (state.pointerInside() || inputChanged) state.hover(false, dock, std::nullopt);
            if (isDesktopDock(dock)) {
                entry->hover->reset();
                entry->hover->refreshPointer();
            }
            continue;
        }

        const bool notch = dock.style.notch;
        // Hidden covers an auto-hiding Dock that is not revealed, and a notch with the idle mode
        // "hidden" that is not expanded. The content of a hidden Dock cannot hold the pointer.
        const bool hidden =
            (behavior.autoHide && !state.revealed()) || (notch && behavior.notchIdle == "hidden" && !state.expanded());
        // A notch is tested by its resting frame until it is revealed, and also while it is not
        // expanded unless its idle mode is "show". Other Docks use the expanded frame.
        const bool useResting = notch && (!state.revealed() || (behavior.notchIdle != "show" && !state.expanded()));
        const Rect testFrame = useResting ? state.restingFrame : state.expandedFrame;
        const bool collapsible = behavior.collapse || notch;

        const bool shared = zavorovu::DockSharedEdge::contains(pointer, display->frame, edge, screenFrames_);
        // The larger demand wins. On a shared edge with no locked system Dock the depth is
        // sharedEdgeDepth, and on an unshared edge with none it is 0.
        const double depth = std::max(shared ? sharedEdgeDepth : 0.0, minimumRevealDistance(display->id, edge));
        // Shared edges, notches and the "edge" mode reach to the display's true border; the rest
        // stop at the visible frame.
        const Rect zoneScreen =
            (shared || notch || behavior.revealMode == "edge") ? display->frame : display->visibleFrame;
        const bool zone = zavorovu::DockReveal::contains(pointer, testFrame, zoneScreen, edge, behavior.revealArea,
                                                         behavior.floatingRevealDistance, behavior.revealMode, depth);
        const Rect content = entry->panel->dockContentFrame();
        // A revealed collapsible Dock counts its control, or its expanded surface, and the
        // extra hover area around it, as the behaviour says.
        const DockPanelContent* shown = entry->panel->content();
        const bool inside =
            !hidden && (collapsible && state.revealed()
                            ? zavorovu::CollapseExpansion::contains(
                                  pointer, content, shown ? shown->collapseControlScreenFrame() : std::nullopt,
                                  behavior, state.expanded(), state.expandedFrame)
                            : containsPointer(content, pointer));
        // The pointer on a floating Dock's offered grip is on the Dock.
        const bool onGrip = coordinator_->updateHoverGrip(*entry, pointer);
        entry = coordinator_->entry(key);
        if (!entry) continue;
        // On a shared edge the gutter is measured from the expanded frame to the whole display,
        // matching the zone above.
        const Rect surface = shared ? state.expandedFrame : content;
        const bool gutter = !notch && !hidden && state.revealed() &&
                            zavorovu::DockReveal::containsEdgeGutter(
                                pointer, surface, shared ? display->frame : display->visibleFrame, edge);

        // A notch that is revealed but not expanded can still open further, so it does not count
        // as fully revealed.
        const bool fullyRevealed = state.revealed() && (!notch || state.expanded());
        std::optional<DockEdgeDwell::Target> target;
        bool needsDwell = false;
        if (!fullyRevealed && zone && shared) {
            // With a button pressed the target stays empty while needsDwell is still set, so a
            // drag across to the next display does not reveal the Dock.
            if (environment_.pointer.pressedButtons() == 0) target = DockEdgeDwell::Target{edge, display->frame, false};
            needsDwell = true;
        }
        // Called without a target too, so that a pointer that has left the zone also ends its
        // dwell timer.
        const bool ready = edgeDwellReady(key, target, now);
        entry = coordinator_->entry(key);
        if (!entry) continue;

        bool wanted = inside || gutter || onGrip || (!hidden && entry->hover && entry->hover->previewsHold(pointer));
        // A peek opens auto-hiding Docks without a collapsible form, but not while the pointer is
        // at a shared edge that demands a dwell.
        if (behavior.autoHide && !collapsible && !needsDwell && peek_.isPeeking(display->id, now)) wanted = true;
        // In the zone of a tucked-away Dock, an unshared edge gives true at once, while a shared
        // edge gives false until ready is true. A fully revealed Dock ignores the zone: only
        // wanted keeps it open.
        const bool newInside = (wanted || fullyRevealed) ? wanted : (zone && (ready || !needsDwell));
        // A completed dwell passes a delay of 0, so the reveal does not wait a second time.
        if (inputChanged || newInside != state.pointerInside())
            state.hover(newInside, dock, ready ? std::optional<double>(0) : std::nullopt);
        // A window that came or went over a desktop-level Dock changes what the pointer
        // is over without a move: its hover and name labels judge the pointer again.
        if (rescanDesktop && isDesktopDock(dock))
            if (DockCoordinator::Entry* still = coordinator_->entry(key); still && still->hover)
                still->hover->refreshPointer();
    }
    if (needsVisibility) coordinator_->visibility();
    updatePointerQuery();
}

// Tracking is the strongest need, so the first entry that has it ends the search. Waiting is only
// noted, because a later entry may still need tracking.
DockEdgeReveal::PointerNeed DockEdgeReveal::pointerNeed() const {
    if (!coordinator_ || !monitors_ || coordinator_->pointerHalted()) return PointerNeed::none;
    const zavorovu::DesktopPresentation presentation = coordinator_->presentationState();
    PointerNeed need = PointerNeed::none;
    for (const auto& [key, entry] : coordinator_->entries()) {
        const DockConfig* dock = findDock(environment_.store.config(), entry.dockID);
        if (!dock || !entry.state) continue;
        const PanelState& state = *entry.state;
        // Something follows the pointer: its leave must be seen soon.
        if (state.pointerInside() || state.hasPendingReveal() || state.edgeDwellWork.isPending() ||
            state.fullscreenRevealed || (entry.hover && magnified(entry.hover->pose())))
            return PointerNeed::tracking;
        // A revealed auto-hiding Dock has to notice the pointer leaving; a tucked-away one only
        // has to notice it coming.
        const bool autoHiding = state.panelVisible() && dock->behavior.autoHide;
        if (autoHiding && state.revealed()) return PointerNeed::tracking;
        // Tucked away off the screen, nothing of the Dock is there to hear the pointer come.
        if (autoHiding || DockVisibility::fullscreenBehavior(*dock, entry.displayID, presentation) ==
                              DockVisibility::FullscreenBehavior::edgeReveal)
            need = PointerNeed::waiting;
    }
    return need;
}

// Collects the zones where an arriving pointer could reveal a hidden Dock, using the same zone
// settings as the pass so that the watch and the decision agree.
std::vector<Rect> DockEdgeReveal::arrivalAreas() const {
    std::vector<Rect> areas;
    if (!coordinator_) return areas;
    const std::vector<DisplayInfo> displays = environment_.displays.displays();
    const zavorovu::DesktopPresentation presentation = coordinator_->presentationState();
    for (const auto& [key, entry] : coordinator_->entries()) {
        const DockConfig* dock = findDock(environment_.store.config(), entry.dockID);
        const DisplayInfo* display = findDisplay(displays, entry.displayID);
        if (!dock || !display || !entry.state) continue;
        const PanelState& state = *entry.state;
        const auto& behavior = dock->behavior;
        const Edge edge = presentedEdge(*dock, display->id);
        // Takes at least the shared depth without testing whether the edge is shared. An area that
        // is too deep only causes an extra pass, while one that is too shallow would miss the
        // pointer.
        const double depth = std::max(sharedEdgeDepth, minimumRevealDistance(display->id, edge));
        if (DockVisibility::fullscreenBehavior(*dock, display->id, presentation) ==
            DockVisibility::FullscreenBehavior::edgeReveal) {
            if (edge != Edge::floating)
                areas.push_back(zavorovu::DockReveal::zone(state.expandedFrame, display->frame, edge,
                                                           behavior.revealArea, 0, "edge", depth));
            continue;
        }
        if (!state.panelVisible() || !behavior.autoHide || state.revealed()) continue;
        // The pass tests the zone against the whole display or its visible part, and the
        // resting frame of a notch: watched, each of them.
        for (const Rect& frame : {state.expandedFrame, state.restingFrame})
            for (const Rect& screen : {display->frame, display->visibleFrame}) {
                const Rect zone = zavorovu::DockReveal::zone(frame, screen, edge, behavior.revealArea,
                                                             behavior.floatingRevealDistance, behavior.revealMode,
                                                             depth);
                // Empty zones and repeats are dropped. When the visible frame equals the whole
                // frame, the four combinations shrink to two at most.
                if (zone.w > 0 && zone.h > 0 && std::find(areas.begin(), areas.end(), zone) == areas.end())
                    areas.push_back(zone);
            }
    }
    return areas;
}

// Moves between three modes: nothing, a watch on the arrival areas while waiting, and a repeated
// query while tracking. The watch and the query are never left running together.
void DockEdgeReveal::updatePointerQuery() {
    const PointerNeed need = pointerNeed();
    if (need == PointerNeed::none) queryWork_.cancel();
    if (need != PointerNeed::waiting) {
        arrivalWatch_.cancel();
        watchedAreas_.clear();
    }
    if (need == PointerNeed::none) return;
    if (need == PointerNeed::waiting) {
        std::vector<Rect> areas = arrivalAreas();
        const Point pointer =
            coordinator_->pointerLocation ? coordinator_->pointerLocation() : environment_.pointer.location();
        // All four borders count as inside, so a pointer resting on the outermost line of an area
        // is taken as under it.
        const bool underPointer = std::any_of(areas.begin(), areas.end(), [&](const Rect& area) {
            return pointer.x >= area.minX() && pointer.x <= area.maxX() && pointer.y >= area.minY() &&
                   pointer.y <= area.maxY();
        });
        if (!underPointer) {
            queryWork_.cancel();
            // An unchanged watch is left in place; only new areas or an ended watch lead to a new
            // one.
            if (arrivalWatch_.isPending() && areas == watchedAreas_) return;
            // Copied before the areas are moved into the watch, since the next call compares
            // against this list.
            watchedAreas_ = areas;
            arrivalWatch_ = environment_.pointer.watchArrivals(std::move(areas));
            return;
        }
        // The pointer stays in a zone that did not reveal (a button held, a covered
        // desktop Dock): a watch there would take its clicks, so it is queried instead.
        arrivalWatch_.cancel();
        watchedAreas_.clear();
    }
    const double interval = trackingQueryInterval;
    // A running query with the same interval is kept, so frequent passes do not keep pushing back
    // its next tick.
    if (queryWork_.isPending() && queryInterval_ == interval) return;
    queryInterval_ = interval;
    std::weak_ptr<DockEdgeReveal*> weak = self_;
    queryWork_ = environment_.scheduler.every(interval, "dock.pointer-query", [weak] {
        if (auto self = weak.lock()) (*self)->queryPointer();
    });
}

void DockEdgeReveal::queryPointer() {
    // The need is judged first, since it may cancel this timer or swap it for a watch; the
    // location is then asked for only if the query is still running.
    updatePointerQuery();
    // A move it finds comes back through the monitors as a pass.
    if (queryWork_.isPending()) environment_.pointer.queryLocation();
}

// Monitors are kept while the presentation config has an enabled Dock, and a repeated call adds no
// second pair. A background test runs without them unless it is a display review.
void DockEdgeReveal::updateMouseMonitor() {
    if (environment_.backgroundTest && !environment_.displayReview) {
        stopMouseMonitors();
        return;
    }
    bool anyEnabled = false;
    for (const DockConfig& dock : environment_.store.presentationConfig().docks)
        if (dock.enabled) anyEnabled = true;
    if (!anyEnabled) {
        stopMouseMonitors();
        return;
    }
    if (monitors_) return;
    std::weak_ptr<DockEdgeReveal*> weak = self_;
    global_ = environment_.pointer.addGlobalMonitor(pointerEvents(), [weak](const platform::PointerEvent&) {
        if (auto self = weak.lock()) (*self)->pointerMoved(false, std::nullopt);
    });
    // Hears the events of the application's own windows and passes each one on, so that the
    // windows still receive it.
    local_ = environment_.pointer.addLocalMonitor(pointerEvents(), [weak](const platform::PointerEvent&) {
        auto self = weak.lock();
        if (!self) return platform::LocalEventDisposition::passOn;
        (*self)->pointerMoved(false, std::nullopt);
        // The Dock's window hears the event after this monitor, and may magnify then.
        (*self)->pointerNeedChanged();
        return platform::LocalEventDisposition::passOn;
    });
    // Set before the query update, because pointerNeed answers none while monitors_ is false.
    monitors_ = true;
    updatePointerQuery();
}

// Many calls before the posted job runs lead to a single check. The flag is cleared before that
// check, so a call made during it can post the next one.
void DockEdgeReveal::pointerNeedChanged() {
    if (needCheckPosted_ || !monitors_) return;
    needCheckPosted_ = true;
    std::weak_ptr<DockEdgeReveal*> weak = self_;
    environment_.scheduler.post("dock.pointer-need", [weak] {
        if (auto later = weak.lock()) {
            (*later)->needCheckPosted_ = false;
            (*later)->updatePointerQuery();
        }
    });
}

// Forgets timers, peek, last position and dwells but leaves the mouse monitors in place, so the
// next pass starts without old pointer state.
void DockEdgeReveal::suspend() {
    queryWork_.cancel();
    arrivalWatch_.cancel();
    watchedAreas_.clear();
    peek_.reset();
    peekWork_.cancel();
    previousPointer_.reset();
    if (!coordinator_) return;
    std::vector<std::string> keys;
    for (const auto& [key, entry] : coordinator_->entries()) keys.push_back(key);
    for (const std::string& key : keys) resetDwell(key);
}

void DockEdgeReveal::stopMouseMonitors() {
    global_.cancel();
    local_.cancel();
    queryWork_.cancel();
    arrivalWatch_.cancel();
    watchedAreas_.clear();
    // Lets a later updateMouseMonitor add the monitors again.
    monitors_ = false;
}

}  // namespace veskadock
