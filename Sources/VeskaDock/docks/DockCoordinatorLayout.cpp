/*
 * Works out where each Dock panel stands and hands the frame to its animator. A full layout takes
 * the stored placement, sizes the bar, shifts it beside Docks on the same edge and picks a resting
 * frame: expanded, collapsed, a sliver or slid off the edge. That frame stays in the panel state,
 * so the lighter hover commit only enlarges it by the icon magnification, and gives up if the
 * placement has changed since. A notch whose placement changes while visible is hidden, laid out
 * and expanded again in timed steps instead.
 */
#include "VeskaDock/docks/DockCoordinator.h"

#include <algorithm>

#include "Platform/WindowLevels.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/rules/CollapseLayout.h"
#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/DockEdgeRow.h"
#include "ZavoRovu/rules/DockGeometry.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::DesktopPresentation;
using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Placement;
using zavorovu::Rect;
namespace DockGeometry = zavorovu::DockGeometry;

namespace {

// A placement stored for this display wins over the Dock's general one; both pass through
// presentedPlacement, so callers compare like with like.
Placement storedPlacement(const DockConfig& dock, const std::string& displayID) {
    auto found = dock.screenPlacements.find(displayID);
    return dock.presentedPlacement(found != dock.screenPlacements.end() ? found->second : dock.placement);
}

bool isVertical(const DockConfig& dock, Edge edge) {
    return dock.style.vertical || edge == Edge::left || edge == Edge::right;
}

}  // namespace

// ---- Window presentation -------------------------------------------------------------

void DockCoordinator::updateWindowPresentation(Entry& entry, const DockConfig& dock,
                                               const DesktopPresentation& desktop) {
    const zavorovu::DockBehavior& behavior = dock.behavior;
    const bool revealed = entry.state->fullscreenRevealed;
    // The first matching case wins. A Dock revealed over a fullscreen application must stand above
    // everything else here, so it is tested before Mission Control and before the configured
    // level.
    std::int32_t level = platform::windowLevels::floating;
    if (revealed)
        level = revealedOverFullscreenLevel;
    else if (desktop.missionControl)
        level = platform::windowLevels::dock;
    else if (!behavior.autoHide && behavior.reserveSpace)
        level = platform::windowLevels::dock;
    else if (behavior.level == "desktop")
        level = platform::windowLevels::desktopIcon + 1;
    PanelWindow& window = entry.panel->window();
    if (window.level() != level) window.setLevel(level);
    std::uint32_t flags = panelBehavior::stationary | panelBehavior::ignoresCycle;
    if (behavior.allSpaces) flags |= panelBehavior::canJoinAllSpaces;
    // Exactly one of the two fullscreen flags is set. Mission Control and a fullscreen reveal both
    // override hideFullscreen, as the panel could not appear there with fullScreenNone.
    flags |= (!desktop.missionControl && behavior.hideFullscreen && !revealed) ? panelBehavior::fullScreenNone
                                                                               : panelBehavior::fullScreenAuxiliary;
    if (window.behavior() != flags) window.setBehavior(flags);
}

std::optional<std::string> DockCoordinator::hiddenDockOrientation(const AppConfig& config,
                                                                  const std::vector<DisplayInfo>& displays) {
    auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.primary; });
    if (primary == displays.end()) return std::nullopt;
    // A disabled Dock is not on screen, so it cannot stand for the system Dock's edge.
    const DockConfig* chosen = nullptr;
    // First pass: an enabled Dock assigned to the primary display alone is preferred, even when a
    // Dock shown everywhere comes earlier in the configuration.
    for (const DockConfig& dock : config.docks)
        if (dock.enabled && dock.displayIDs.size() == 1 && dock.displayIDs.front() == primary->id) {
            chosen = &dock;
            break;
        }
    if (!chosen)
        for (const DockConfig& dock : config.docks) {
            // An empty display list and the entry "*" both mean every display.
            const bool everywhere = dock.displayIDs.empty() || std::find(dock.displayIDs.begin(), dock.displayIDs.end(),
                                                                         "*") != dock.displayIDs.end();
            if (dock.enabled && everywhere) {
                chosen = &dock;
                break;
            }
        }
    if (!chosen) return std::nullopt;
    // Only these three edges have a name to return; a chosen Dock at the top or floating gives
    // none, and no further Dock is tried.
    switch (storedPlacement(*chosen, primary->id).edge) {
        case Edge::bottom: return "bottom";
        case Edge::left: return "left";
        case Edge::right: return "right";
        default: return std::nullopt;
    }
}

// ---- Layout ----------------------------------------------------------------------------

DockCoordinator::BarSize DockCoordinator::expandedSize(const DockConfig& dock, const DisplayInfo& info,
                                                       const Placement& placement) const {
    const bool vertical = isVertical(dock, placement.edge);
    Placement bounded = placement;
    // A notch is measured against the whole visible frame, so its offset and paddings are cleared
    // in a copy; the caller's placement stays as it was.
    if (dock.style.notch) {
        bounded.offset = 0;
        bounded.topPadding = bounded.rightPadding = bounded.bottomPadding = bounded.leftPadding = 0;
    }
    const Rect bounds = DockGeometry::paddedBounds(bounded, info.visibleFrame);
    const bool handle = zavorovu::DockHandleGeometry::showsPermanentHandle(dock, placement);
    bool collapse = dock.behavior.collapse;
    // A notch that is not always shown and opens on click is fitted as a collapsing Dock even when
    // collapse itself is off.
    if (dock.style.notch && !collapse)
        collapse = dock.behavior.notchIdle != "show" && dock.behavior.expandUsing == "click";
    const double available = vertical ? bounds.h : bounds.w;
    // The fit may shrink the style to get the items into the available length, so the sizes below
    // are read from fit.style and not from dock.style.
    const zavorovu::DockContentFit fit =
        zavorovu::DockContentFit::layout(parts_.shownItems ? parts_.shownItems(dock, info) : dock.items, dock.style,
                                         vertical, handle, collapse, available - fitMargin, dock.behavior.collapseText);
    // The bar is never thinner than its icons with padding on both sides plus one point: with
    // icons of 48 and padding 6 that is 61, which beats a configured thickness of 56.
    const double cross = std::max(fit.style.thickness, fit.style.iconSize + 2 * fit.style.padding + 1);
    // A full-width bar ignores its content and takes the available length less the margin, such as
    // 1400 of 1440.
    const double along = dock.style.fullWidth ? available - fitMargin : fit.barLength;
    return vertical ? BarSize{cross, along} : BarSize{along, cross};
}

double DockCoordinator::edgeRowShift(const std::string& key, const DockConfig& dock, const DisplayInfo& info,
                                     const Placement& placement, const Rect& expanded) {
    if (placement.edge == Edge::floating || dock.style.notch) return 0;
    const bool alongY = placement.edge == Edge::left || placement.edge == Edge::right;
    std::vector<std::string> ids;
    std::optional<std::string> primary;
    for (const DisplayInfo& each : environment_.displays.displays()) {
        ids.push_back(each.id);
        if (each.primary && !primary) primary = each.id;
    }
    // keys and spans run in parallel: the span at an index belongs to the key at the same index,
    // and so do the shifts computed from them.
    std::vector<std::string> keys;
    std::vector<zavorovu::DockEdgeRow::Span> spans;
    std::size_t own = 0;
    // Every Dock the configuration puts on this display, in its order, whether or not its
    // panel exists yet: the row does not change with the order the panels are made in.
    for (const DockConfig& other : environment_.store.config().docks) {
        const std::string otherKey = entryKey(other.id, info.id);
        // This Dock enters the row with the frame the caller passed, which may include a drop gap;
        // the others are measured from their configuration.
        Rect frame = expanded;
        if (otherKey != key) {
            if (!other.enabled || other.style.notch) continue;
            const std::vector<std::string> shown = DockGeometry::resolvedDisplays(other, ids, primary);
            if (std::find(shown.begin(), shown.end(), info.id) == shown.end()) continue;
            const Placement at = storedPlacement(other, info.id);
            if (at.edge != placement.edge) continue;
            const BarSize size = expandedSize(other, info, at);
            frame = DockGeometry::frame(at, info.visibleFrame, size.width, size.height);
        } else {
            own = spans.size();
        }
        keys.push_back(otherKey);
        spans.push_back(alongY ? zavorovu::DockEdgeRow::Span{frame.y, frame.h}
                               : zavorovu::DockEdgeRow::Span{frame.x, frame.w});
    }
    // Alone on its edge the Dock needs no shift, and the old one is erased so that a later hover
    // pass does not apply it.
    if (spans.size() < 2) {
        edgeRowShifts_.erase(key);
        return 0;
    }
    const Rect bounds = DockGeometry::paddedBounds(placement, info.visibleFrame);
    const std::vector<double> shifts = zavorovu::DockEdgeRow::shifts(spans, alongY ? bounds.minY() : bounds.minX(),
                                                                     alongY ? bounds.maxY() : bounds.maxX());
    // A neighbour whose place in the row changed is laid out again.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == own || !entry(keys[i])) continue;
        // A neighbour without a recorded shift counts as 0. Only a differing shift triggers a
        // layout, and that layout is posted because running it here would re-enter this method
        // through layout while the row is still being worked out.
        const auto known = edgeRowShifts_.find(keys[i]);
        if ((known == edgeRowShifts_.end() ? 0.0 : known->second) == shifts[i]) continue;
        post("docks.edgeRow", [neighbour = keys[i]](DockCoordinator& c) { c.layout(neighbour, false, true); });
    }
    edgeRowShifts_[key] = shifts[own];
    return shifts[own];
}

void DockCoordinator::layout(const std::string& key, bool hoverUpdate, bool animatePlacement) {
    if (halted()) return;
    // The Dock's frames may move, and the zones watched for the pointer with them.
    parts_.pointer->pointerNeedChanged();
    Entry* current = entry(key);
    if (!current) return;
    PanelState& state = *current->state;
    DockPanel& panel = *current->panel;
    // While a grip drag or a notch replacement is under way, something else owns the frame; a
    // layout now would pull the panel away from it.
    if (panel.displayPresentationSuppressed() || state.isMoving || state.repositioning) return;
    const std::optional<DockConfig> found = presentedDock(current->dockID);
    const DisplayInfo* info = display(current->displayID);
    if (!found || !info) return;
    const DockConfig& dock = *found;
    const zavorovu::DockBehavior& behavior = dock.behavior;
    const bool notch = dock.style.notch;

    // Two ways to be hidden: an auto-hiding Dock that is not revealed, or a notch that hides when
    // idle and is not expanded.
    const bool hidden =
        (behavior.autoHide && !state.revealed()) || (notch && behavior.notchIdle == "hidden" && !state.expanded());
    const Placement placement = storedPlacement(dock, info->id);
    const Edge edge = placement.edge;
    // Only an auto-hiding Dock on a real edge slides off the display; a hidden floating Dock or
    // notch shrinks to a sliver instead.
    const bool slides = behavior.autoHide && edge != Edge::floating && !notch;
    const bool collapsed = state.isCollapsed(dock, slides);
    const std::optional<Placement> previous = state.lastPlacement;
    // Stored before the replacement check, so the layout that the replacement runs later finds no
    // change and does not start another one.
    state.lastPlacement = placement;
    if (notch && previous && *previous != placement && state.panelVisible() && !reduceMotion() &&
        !environment_.backgroundTest) {
        startNotchReplacement(key);
        return;
    }
    const bool vertical = isVertical(dock, edge);
    BarSize size = expandedSize(dock, *info, placement);
    // A drag's gap widens the bar as the item dropped there will, so that no end icon is cut.
    if (state.dropGap > 0 && !dock.style.fullWidth) (vertical ? size.height : size.width) += state.dropGap;
    Rect screen = info->visibleFrame;
    // A centred notch at the top may reach into the strip beside the camera housing. Its area then
    // runs up to the display's real top: with a visible frame from 40 to 862 on a display ending
    // at 900, the height becomes 860 instead of 822.
    if (notch && edge == Edge::top && placement.alignment == 0.5) {
        const auto described = environment_.displays.screen(info->id);
        if (described && described->topSafeAreaInset > 0) screen.h = info->frame.maxY() - info->visibleFrame.minY();
    }
    Rect expanded = DockGeometry::frame(placement, screen, size.width, size.height);
    // Docks on one edge of one display stand side by side.
    double rowShift = 0;
    // A hover pass reuses the last shift. Recomputing the row for each pointer move would measure
    // every neighbour and could post layouts for them.
    if (hoverUpdate) {
        const auto known = edgeRowShifts_.find(key);
        if (known != edgeRowShifts_.end()) rowShift = known->second;
    } else {
        rowShift = edgeRowShift(key, dock, *info, placement, expanded);
    }
    // Moves a frame along its edge only: y on the left and right edges, x otherwise. The distance
    // from the edge is kept.
    const auto shifted = [&](Rect frame) {
        (edge == Edge::left || edge == Edge::right ? frame.y : frame.x) += rowShift;
        return frame;
    };
    expanded = shifted(expanded);
    state.expandedFrame = expanded;
    // A notch has its own idle size further down, so only an ordinary Dock gets the collapsed bar
    // here.
    const Rect bar = collapsed && !notch
                         ? zavorovu::CollapseLayout::frame(expanded, vertical, behavior.collapseAnchor, collapsedLength)
                         : expanded;
    std::optional<DockEdgeSlide> slide;
    if (edge != Edge::floating) {
        DockEdgeSlide made;
        made.edge = edge;
        made.screen = info->frame;
        // The slide is told of the other displays' frames, because beyond this edge there may be
        // another display instead of empty space.
        for (const DisplayInfo& other : environment_.displays.displays())
            if (other.id != info->id) made.neighbors.push_back(other.frame);
        made.restingFrame = bar;
        slide = made;
    }
    Rect resting{};
    bool onScreen = true;
    if (hidden && slides) {
        // slide is set here, since slides excludes the floating edge.
        resting = slide->hiddenFrame(bar);
        onScreen = false;
    } else if (hidden) {
        // The sliver lies flush with its edge: the gap and that edge's padding go to zero while
        // the other paddings stay. It measures 90 by 2, turned upright for a vertical bar.
        Placement sliver = placement;
        sliver.gap = 0;
        switch (edge) {
            case Edge::bottom: sliver.bottomPadding = 0; break;
            case Edge::top: sliver.topPadding = 0; break;
            case Edge::left: sliver.leftPadding = 0; break;
            case Edge::right: sliver.rightPadding = 0; break;
            case Edge::floating: break;
        }
        resting = shifted(vertical ? DockGeometry::frame(sliver, screen, sliverThickness, sliverLength)
                                   : DockGeometry::frame(sliver, screen, sliverLength, sliverThickness));
    } else {
        resting = expanded;
    }
    bool skipClamp = false;
    if (collapsed && !hidden) {
        if (notch) {
            resting = vertical ? DockGeometry::frame(placement, screen, behavior.notchHeight, behavior.notchWidth)
                               : DockGeometry::frame(placement, screen, behavior.notchWidth, behavior.notchHeight);
        } else {
            resting = bar;
            // The collapsed bar is already anchored inside the shifted expanded frame and must not
            // be moved again.
            skipClamp = true;
        }
    }
    // Off-centre notches keep 16 points from both sides of the area. With an area from 0 to 1440
    // and a width of 200, an x of 1300 becomes 1224. The right limit is applied last, so it wins
    // if both cannot hold.
    if (!skipClamp && notch && edge == Edge::top && placement.alignment != 0.5) {
        resting.x = std::max(resting.x, screen.minX() + notchSideMargin);
        resting.x = std::min(resting.x, screen.maxX() - resting.w - notchSideMargin);
    }
    // commitHoverFrame starts from this frame, which already holds the row shift, and so never
    // computes the shift itself.
    state.restingFrame = resting;
    Rect frame = resting;
    const bool grows = !hidden && !collapsed;
    if (grows) {
        // Only growth beyond the resting pose enlarges the panel: a pose length of 640 against a
        // resting 600 adds 40 along the bar. A full-width bar cannot get longer, so it grows only
        // across, by the icon's gain in size.
        const DockHoverPose pose = current->hover->pose();
        const bool full = dock.style.fullWidth;
        frame = zavorovu::DockMagnification::frame(resting, full ? 0 : std::max(0.0, pose.length - pose.restingLength),
                                                   full ? 0 : pose.offset,
                                                   std::max(0.0, pose.crossSize - pose.iconSize), vertical, edge,
                                                   DockGeometry::paddedBounds(placement, info->visibleFrame));
    } else {
        // A hidden or collapsed Dock shows no magnified icons. The pose is reset so that the next
        // reveal starts at rest, and the flag lasts until a full pass lays the bar out expanded.
        state.indicatorsNeedRevealRefresh = true;
        current->hover->reset();
    }
    if (state.reduceMotion() != reduceMotion()) state.setReduceMotion(reduceMotion());
    if (!hoverUpdate) {
        // True only for the sliver: a Dock slid off the edge is hidden too, but it is not on
        // screen.
        state.automaticSurfaceClipped = onScreen && hidden;
        if (grows && state.indicatorsNeedRevealRefresh) state.indicatorsNeedRevealRefresh = false;
    }
    bool envelope = false;
    // During an icon-size drag the panel keeps a roomier envelope. The resized Dock gets one, and
    // so do the other Docks unless their items are configured separately. Hidden or collapsed
    // Docks never do.
    if (const auto& resize = environment_.store.iconResize().dockIconResize()) {
        if (resize->dock == dock.id)
            envelope = !hidden && !collapsed;
        else
            envelope = !hidden && !collapsed && environment_.store.config().itemsMode != zavorovu::ItemsMode::separate;
    }
    panel.resizeEnvelope = envelope;
    PanelAnimator& animator = *current->animation;
    if (!hoverUpdate) {
        if (envelope) {
            // While resizing, the frame is set directly through the hover path, so the panel
            // follows the drag without a placement animation.
            animator.setHoverFrame(frame, edge, true);
        } else if (!panel.hoverEnvelope() || animator.targetFrame() != frame || panel.contentEdge != edge) {
            // Skipped only when the panel holds a hover envelope and already aims at this frame on
            // this edge; setting it again would disturb the envelope for nothing.
            animator.setFrame(frame, edge, animatePlacement && !reduceMotion(), placementDuration, slide, !onScreen);
        }
        updateHoverGrip(*current, std::nullopt);
        syncRuntimeVisibility();
        parts_.reservation->schedule();
        parts_.systemDock->offerConflict(key);
    } else {
        // A hover pass stops at the frame and the grip. Runtime visibility, the space reservation
        // and the system Dock check depend on the resting layout and are left to full passes.
        animator.setHoverFrame(frame, edge, envelope);
        updateHoverGrip(*current, std::nullopt);
    }
}

// Moves a visible notch to its new placement in steps: it is hidden now, laid out at the new place
// after 0.2 seconds, and expanded again at 0.4 seconds if it was expanded before. The key must
// name an existing entry; layout has just looked it up.
void DockCoordinator::startNotchReplacement(const std::string& key) {
    Entry* current = entry(key);
    PanelState& state = *current->state;
    const bool wasExpanded = state.expanded();
    const PanelState::Token epoch = state.presentationEpoch();
    const PanelState* identity = &state;
    // Holds off layout and commitHoverFrame until the first timed step clears it, so the panel
    // does not jump to the new place while still fading.
    state.repositioning = true;
    state.cancelPopoverInteractions();
    state.assignExpanded(false);
    current->animation->setVisible(false, true, false);
    Weak weak = self_;
    // The entry may be closed, or closed and created anew under the same key, before a step runs.
    // The state's address and epoch must both match; the address is only compared, never followed.
    // Sleep and shutdown also cancel the step.
    auto valid = [weak, key, identity, epoch]() -> Entry* {
        auto self = weak.lock();
        if (!self || (*self)->wakeRecovery_.isSleeping() || (*self)->wakeRecovery_.isStopped()) return nullptr;
        Entry* found = (*self)->entry(key);
        if (!found || found->state.get() != identity || found->state->presentationEpoch() != epoch) return nullptr;
        return found;
    };
    notchWork_.push_back(environment_.scheduler.after(notchReplacementStep, "docks.notch hide", [weak, key, valid] {
        Entry* found = valid();
        if (!found) return;
        // Must come before the layout call, which returns early while the flag is set.
        found->state->repositioning = false;
        (*weak.lock())->layout(key, false, true);
        (*weak.lock())->visibility();
    }));
    notchWork_.push_back(
        environment_.scheduler.after(2 * notchReplacementStep, "docks.notch expand", [valid, wasExpanded] {
            Entry* found = valid();
            if (found && wasExpanded) found->state->setExpanded(true);
        }));
    // Drops the handles of steps that have finished, so the list does not grow with each
    // replacement. The two just added are still pending and stay.
    std::erase_if(notchWork_, [](const platform::ScopedCancellable& work) { return !work.isPending(); });
}

// The light path for pointer movement: it enlarges the resting frame of the last layout by the
// current hover pose, without measuring the bar or its neighbours. Each check below leaves the
// panel untouched when that frame cannot be used.
void DockCoordinator::commitHoverFrame(const std::string& key) {
    if (wakeRecovery_.isSleeping() || wakeRecovery_.isStopped()) return;
    Entry* current = entry(key);
    if (!current) return;
    PanelState& state = *current->state;
    if (!state.panelVisible() || !state.presentationAllowed || state.isMoving || state.repositioning) return;
    const std::optional<DockConfig> found = presentedDock(current->dockID);
    const DisplayInfo* info = display(current->displayID);
    if (!found || !info) return;
    const DockConfig& dock = *found;
    const Rect& resting = state.restingFrame;
    // An empty resting frame means there is nothing to enlarge, as before the first layout.
    if (resting.w <= 0 || resting.h <= 0) return;
    // In these three states the resting frame is a sliver, a slid-out bar or a collapsed bar, and
    // magnification applies to the expanded bar only.
    if (dock.behavior.autoHide && !state.revealed()) return;
    if (dock.behavior.collapse && !state.expanded()) return;
    if (dock.style.notch && dock.behavior.notchIdle != "show" && !state.expanded()) return;
    const Placement placement = storedPlacement(dock, info->id);
    // The resting frame belongs to the placement of the last layout. If the stored placement has
    // changed, growing the old frame would put the panel in the wrong place, so this waits for the
    // next layout.
    if (state.lastPlacement != placement) return;
    const DockHoverPose pose = current->hover->pose();
    const bool full = dock.style.fullWidth;
    const Rect frame = zavorovu::DockMagnification::frame(
        resting, full ? 0 : std::max(0.0, pose.length - pose.restingLength), full ? 0 : pose.offset,
        std::max(0.0, pose.crossSize - pose.iconSize), isVertical(dock, placement.edge), placement.edge,
        DockGeometry::paddedBounds(placement, info->visibleFrame));
    // The envelope stays while the hover asks for it or an icon-size drag set it in the last
    // layout.
    current->animation->setHoverFrame(frame, placement.edge,
                                      current->hover->retainsEnvelope() || current->panel->resizeEnvelope);
    updateHoverGrip(*current, std::nullopt);
}

zavorovu::DesktopPresentation DockCoordinator::presentationState() const { return parts_.presentation->state(); }

}  // namespace veskadock
