/*
 * Turns a Dock's configuration, its placement on one display and the panel's state into the
 * decisions the bar follows: what fills the panel, which controls stand beside the strip, and
 * where plate, strip and controls lie. The functions keep no state of their own, so the caller
 * carries results from one to the next: the placement gives the axis, both give the fit, and the
 * fit feeds chrome and then layout. Layout has to get the same fit and axis that sized its list of
 * controls. applyMoving differs from the rest, as it changes its caller's state and runs hooks in
 * a fixed order.
 */
#include "VeskaDock/bar/DockBarRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "VeskaDock/bar/DockGlass.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/rules/DockGeometry.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"
#include "ZavoRovu/rules/DockStyleMeasures.h"

namespace veskadock::DockBarRules {

using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Placement;

Placement effectivePlacement(const DockConfig& dock, std::string_view displayID) {
    const auto found = dock.screenPlacements.find(std::string(displayID));
    return found != dock.screenPlacements.end() ? found->second : dock.placement;
}

bool isVertical(const DockConfig& dock, const Placement& placement) {
    // The style's own flag can make a column of a Dock at the top, at the bottom or floating; the
    // left and right edges force one whatever the flag says.
    return dock.style.vertical || placement.edge == Edge::left || placement.edge == Edge::right;
}

ViewEdge contentEdge(Edge edge, bool vertical) {
    switch (edge) {
        case Edge::left: return ViewEdge::leading;
        case Edge::right: return ViewEdge::trailing;
        case Edge::top: return vertical ? ViewEdge::leading : ViewEdge::top;
        case Edge::bottom:
        case Edge::floating: break;
    }
    // Bottom and floating meet here: a row rests on the bottom, while a column has to hug a side
    // and takes the leading one.
    return vertical ? ViewEdge::leading : ViewEdge::bottom;
}

Alignment fullWidthAlignment(double a, bool vertical) {
    if (vertical) return a < 0.25 ? Alignment::bottom : a > 0.75 ? Alignment::top : Alignment::center;
    return a < 0.25 ? Alignment::leading : a > 0.75 ? Alignment::trailing : Alignment::center;
}

double fullAlignmentFraction(double a) { return a < 0.25 ? 0 : a > 0.75 ? 1 : 0.5; }

CrossMeasures crossMeasures(const zavorovu::DockStyle& fitted, bool vertical) {
    CrossMeasures m;
    m.content = zavorovu::DockStyleMeasures::crossSize(fitted);
    m.controlInset = zavorovu::DockStyleMeasures::iconStripCrossInset(fitted, vertical);
    // The inset stands on both sides of the icon: an icon size of 48 with an inset of 6 makes a
    // control 60 thick.
    m.control = fitted.iconSize + 2 * m.controlInset;
    return m;
}

double fitLimit(const DockConfig& dock, const Placement& placementIn, bool vertical,
                const std::optional<Screen>& screen, SystemDockReservation::State systemDock) {
    if (!screen) return 800;
    const Placement placement = dock.style.notch ? placementIn.withoutPinnedAdjustments() : placementIn;
    const zavorovu::Rect usable = SystemDockReservation::usable(screen->visibleFrame, screen->frame, systemDock);
    const zavorovu::Rect padded = zavorovu::DockGeometry::paddedBounds(placement, usable);
    // The limit runs along the bar, so a column takes the height and a row the width: a padded
    // area 1440 wide leaves a row 1400.
    return (vertical ? padded.h : padded.w) - 40;
}

// A notch Dock gets the control even with collapse off, provided it does not idle shown and
// expands by click. Both fit and chrome ask here, which keeps the fitted length and the placed
// controls in agreement.
bool countsCollapseControl(const DockConfig& dock) {
    using zavorovu::ExpandUsing;
    using zavorovu::NotchIdle;
    const auto& b = dock.behavior;
    return b.collapse || (dock.style.notch && b.setting<NotchIdle>() != NotchIdle::show &&
                          b.setting<ExpandUsing>() == ExpandUsing::click);
}

bool permanentHandleEnd(const DockConfig& dock, const Placement& placement, bool vertical,
                        const HandleSideInputs& inputs) {
    // The side kept since the drag began wins over all else, so the handle does not change ends
    // under the pointer while the frame moves.
    if (inputs.isMoving && inputs.dragHandleAtEnd) return *inputs.dragHandleAtEnd;
    // An edge or notch Dock takes its configured side. What remains is a floating Dock, whose side
    // depends on where it rests on the screen.
    if (placement.edge != Edge::floating || dock.style.notch)
        return dock.behavior.setting<zavorovu::HandlePosition>() == zavorovu::HandlePosition::end;
    const zavorovu::Rect& bar = inputs.restingFrame;
    // With the screen unknown, a margin of 1000 on each side of the bar stands in for it. The bar
    // then lies in the middle of that area: 400 by 60 gives 2400 by 2060.
    const zavorovu::Rect screen =
        inputs.usableScreen.value_or(zavorovu::Rect{bar.x - 1000, bar.y - 1000, bar.w + 2000, bar.h + 2000});
    return zavorovu::DockHandleGeometry::preferredEnd(dock.behavior.floatingHandleSide, bar, screen, vertical);
}

zavorovu::DockContentFit fit(const DockConfig& dock, const Placement& placement,
                             const std::vector<zavorovu::DockItem>& items, bool vertical, bool handle,
                             const std::optional<Screen>& screen, SystemDockReservation::State systemDock) {
    return zavorovu::DockContentFit::layout(items, dock.style, vertical, handle, countsCollapseControl(dock),
                                            fitLimit(dock, placement, vertical, screen, systemDock),
                                            dock.behavior.collapseText);
}

ContentDecision decideContent(const DockConfig& dock, const Placement& placement, const ContentInputs& in) {
    using zavorovu::NotchIdle;
    const bool autoHide = dock.behavior.autoHide;
    const bool notch = dock.style.notch;
    // An auto-hiding edge Dock without a notch keeps its surface while tucked away; a floating one
    // or a notch does not.
    const bool retains = autoHide && placement.edge != Edge::floating && !notch;
    // An unset callback counts as not collapsed; calling an empty std::function would throw.
    const bool collapsed = in.collapsed ? in.collapsed(autoHide && retains) : false;
    // Two separate causes conceal the Dock: auto-hide while not revealed, and a notch that idles
    // hidden while not expanded. The second works without auto-hide.
    const bool concealed = (autoHide && !in.revealed) ||
                           (notch && dock.behavior.setting<NotchIdle>() == NotchIdle::hidden && !in.expanded);
    // A notch or a collapsed Dock is shut out here, so the native surface and the folded control
    // cannot both apply below.
    const bool native = in.nativePresentation && !notch && !collapsed;

    if (!concealed) {
        if (native) return {Content::nativeSurface, false};
        if (collapsed) return {Content::folded, false};
        return {Content::stack, false};
    }
    // Concealed without auto-hide can mean just one thing here, the notch that idles hidden, and
    // it leaves nothing in the panel.
    if (!autoHide) return {Content::empty, true};
    if (native) {
        // A floating Dock does not retain, yet with collapse off it still keeps the native
        // surface, marked hidden. With collapse on it becomes empty.
        if (retains || !dock.behavior.collapse) return {Content::nativeSurface, true};
        return {Content::empty, true};
    }
    if (!retains) return {Content::empty, true};
    return {collapsed ? Content::folded : Content::stack, true};
}

double collapseLength(const zavorovu::DockStyle& fitted, std::string_view text) {
    return zavorovu::DockContentFit::collapseControlLength(fitted, text);
}

// The order of the list is the order along the bar, and layout relies on it: leading grip and
// collapse control ahead of the strip, overflow and trailing grip behind it. At most one grip is
// added, since the two conditions exclude each other.
std::vector<Chrome> chrome(const DockConfig& dock, const zavorovu::DockContentFit& fit, bool vertical, bool showsHandle,
                           bool handleAtEnd) {
    const CrossMeasures m = crossMeasures(fit.style, vertical);
    auto sized = [&](double along) { return vertical ? ViewSize{m.control, along} : ViewSize{along, m.control}; };
    std::vector<Chrome> list;
    if (showsHandle && !handleAtEnd) list.push_back({Chrome::Role::leadingGrip, sized(gripLength)});
    if (countsCollapseControl(dock))
        list.push_back({Chrome::Role::collapse, sized(collapseLength(fit.style, dock.behavior.collapseText))});
    if (fit.hasOverflow) list.push_back({Chrome::Role::overflow, sized(overflowLength)});
    if (showsHandle && handleAtEnd) list.push_back({Chrome::Role::trailingGrip, sized(gripLength)});
    return list;
}

std::string collapseFallbackSymbol(bool vertical) { return vertical ? "chevron.up" : "chevron.left"; }

std::string expansionSymbol(const zavorovu::DockBehavior& behavior, bool vertical) {
    // A Dock anchored at its end opens back toward its start, so its chevron points up or left;
    // any other anchor points down or right.
    const bool atEnd = behavior.setting<zavorovu::CollapseAnchor>() == zavorovu::CollapseAnchor::end;
    if (atEnd) return vertical ? "chevron.up" : "chevron.left";
    return vertical ? "chevron.down" : "chevron.right";
}

std::string snapText(std::optional<Edge> edge) {
    std::string name;
    // No edge is read as floating, which yields the general word for an edge.
    switch (edge.value_or(Edge::floating)) {
        case Edge::left: name = zavorovu::L("左侧"); break;
        case Edge::right: name = zavorovu::L("右侧"); break;
        case Edge::top: name = zavorovu::L("顶部"); break;
        case Edge::bottom: name = zavorovu::L("底部"); break;
        case Edge::floating: name = zavorovu::L("边缘"); break;
    }
    return zavorovu::L("松开吸附到") + name;
}

std::string overflowHelp(std::size_t renderedCount, int visibleCount) {
    // A negative count is raised to 0 before the cast, which would otherwise wrap it to a huge
    // unsigned number.
    const auto visible = static_cast<std::size_t>(std::max(visibleCount, 0));
    // The comparison keeps the unsigned subtraction from wrapping: 12 rendered and 9 visible give
    // 3, while 5 rendered and 7 visible give 0.
    const std::size_t hidden = renderedCount > visible ? renderedCount - visible : 0;
    return zavorovu::LF("更多：%@ 个项目", std::to_string(hidden));
}

std::string gripHelp(bool positionLocked) {
    return positionLocked ? zavorovu::L("位置已锁定；右键可解锁") : zavorovu::L("按住六点把手拖动整个 Dock");
}

ViewEdge contentAlignmentEdge(ViewEdge edge, bool vertical) {
    // An edge that does not belong to the axis falls back to the default side, so top passed for a
    // column gives leading.
    if (vertical) return edge == ViewEdge::trailing ? ViewEdge::trailing : ViewEdge::leading;
    return edge == ViewEdge::top ? ViewEdge::top : ViewEdge::bottom;
}

Layout layout(const ViewRect& panel, const zavorovu::DockContentFit& fit, const std::vector<Chrome>& chrome,
              bool vertical, ViewEdge edge, double alignmentFraction, std::optional<double> posedLength) {
    const CrossMeasures m = crossMeasures(fit.style, vertical);
    Layout result;
    const DockGlassShape shape{std::nullopt, m.content, vertical, contentAlignmentEdge(edge, vertical), 0};
    result.plate = shape.plate(panel);

    const double spacing = fit.style.spacing;
    // Gaps are one fewer than items, so three items have two. The branch for fewer than two also
    // keeps size() - 1 from wrapping on an empty strip.
    const double between = fit.lengths.size() < 2 ? 0 : static_cast<double>(fit.lengths.size() - 1);
    const double restingLength = std::accumulate(fit.lengths.begin(), fit.lengths.end(), 0.0) + spacing * between;
    // An infinite or NaN pose length is dropped in favour of the resting length, as it would spoil
    // each position computed after it.
    const double stripLength = posedLength && std::isfinite(*posedLength) ? *posedLength : restingLength;
    const double panelLength = vertical ? result.plate.h : result.plate.w;
    // barLength already holds the resting strip, so just the pose's growth is added. With a bar of
    // 500, a strip of 400 at rest and 460 posed, a panel of 600 leaves 600 - 560 = 40. An overfull
    // panel leaves 0, and the bar begins at the plate's start.
    const double free = std::max(panelLength - (fit.barLength + stripLength - restingLength), 0.0);
    double along = (vertical ? result.plate.y : result.plate.x) + free * std::clamp(alignmentFraction, 0.0, 1.0) +
                   zavorovu::DockStyleMeasures::endPadding(fit.style);

    const double plateCross = vertical ? result.plate.w : result.plate.h;
    // Controls are centred across the plate: a plate 70 thick and a control of 60 start 5 in.
    const double crossStart = (vertical ? result.plate.x : result.plate.y) + (plateCross - m.control) / 2;
    auto piece = [&](double start, ViewSize size) {
        return vertical ? ViewRect{crossStart, start, size.w, size.h} : ViewRect{start, crossStart, size.w, size.h};
    };

    bool stripPlaced = false;
    // Puts the strip at the running position and moves that position past it. The strip takes the
    // plate's whole thickness, unlike the controls.
    auto placeStrip = [&] {
        result.strip = vertical ? ViewRect{result.plate.x, along, result.plate.w, stripLength}
                                : ViewRect{along, result.plate.y, stripLength, result.plate.h};
        along += stripLength;
        stripPlaced = true;
    };
    // Spacing follows a control ahead of the strip and precedes one behind it, so it falls between
    // neighbours and not at the bar's ends. Starting at 10 with spacing 8, a grip of 28 puts a
    // strip of 400 at 46; the strip ends at 446 and the overflow control starts at 454.
    for (const Chrome& c : chrome) {
        const bool before = c.role == Chrome::Role::leadingGrip || c.role == Chrome::Role::collapse;
        if (!before && !stripPlaced) placeStrip();
        if (!before) along += spacing;
        result.chrome.push_back({c.role, piece(along, c.size)});
        along += vertical ? c.size.h : c.size.w;
        if (before) along += spacing;
    }
    // Covers a list with neither overflow nor trailing grip, where the loop had no cause to place
    // the strip.
    if (!stripPlaced) placeStrip();
    return result;
}

bool pointerTrackingEnabled(const ContentDecision& d, const PointerInputs& in) {
    return in.panelVisible && !in.desktopPointerBlocked && !d.hidden && !d.foldedShown() && !in.isMoving &&
           !in.overflowShown && !in.popoverOrMenuOpen && !in.draggingItem;
}

bool stripVisible(const ContentDecision& d, const PointerInputs& in) {
    // An open popover or context menu keeps the icons showing even while the desktop blocks the
    // pointer.
    const bool pointerAllowed = !in.desktopPointerBlocked || in.popoverOrMenuOpen;
    // The native surface goes by revealed and not by hidden, so it shows no icons while unrevealed
    // even when decideContent did not mark it hidden.
    if (d.content == Content::nativeSurface) return in.panelVisible && in.revealed && pointerAllowed && !in.isMoving;
    return !d.hidden && in.panelVisible && pointerAllowed && !in.isMoving;
}

std::optional<zavorovu::Rect> edgeScreen(const DockConfig& dock, const Placement& placement,
                                         const std::optional<Screen>& screen, SystemDockReservation::State systemDock) {
    if (!screen || dock.style.notch || placement.edge == Edge::floating) return std::nullopt;
    return SystemDockReservation::usable(screen->visibleFrame, screen->frame, systemDock);
}

SurfaceHover surfaceHover(const DockConfig& dock, bool overflowShown, bool fullscreenRevealed) {
    if (overflowShown) return SurfaceHover::ignored;
    const auto& b = dock.behavior;
    // Only a floating placement can lack its handle here; other Docks count as showing it.
    const bool handleShows = !zavorovu::DockHandleGeometry::hasFloatingPlacement(dock) || b.floatingHandleVisible;
    // A Dock at desktop level passes only if it reserves space.
    const bool level = b.setting<zavorovu::DockLevel>() != zavorovu::DockLevel::desktop || b.reserveSpace;
    if (!fullscreenRevealed && !b.autoHide && !b.collapse && !dock.style.notch && handleShows && level)
        return SurfaceHover::panelHover;
    return SurfaceHover::pointerChanged;
}

std::vector<std::string> acceptedDropTypes(Content content) {
    const std::string editItem(editItemDropType);
    if (content == Content::nativeSurface) return {"text/plain", editItem};
    return {"text/uri-list", "text/plain", editItem};
}

bool closesOverflow(const ContentDecision& before, const ContentDecision& after, bool panelWasVisible,
                    bool panelVisible) {
    // Each test fires on a change, so a Dock that was already hidden, folded or without a visible
    // panel does not close the popover again.
    return (!before.hidden && after.hidden) || (!before.foldedShown() && after.foldedShown()) ||
           (panelWasVisible && !panelVisible);
}

void applyMoving(bool moving, bool handleAtEnd, MovingState& state, const MovingHooks& hooks) {
    // Skips hooks that were left empty, since calling an empty std::function throws.
    auto call = [](const auto& hook, auto... arguments) {
        if (hook) hook(arguments...);
    };
    if (moving) {
        // The state changes before the first hook runs, so a hook that reads it sees the drag as
        // started, or below as ended.
        state.dragHandleAtEnd = handleAtEnd;
        state.isMoving = true;
        call(hooks.cancelPopoverInteractions);
        call(hooks.clearDropHover);
    } else {
        state.dragHandleAtEnd.reset();
        state.isMoving = false;
    }
    // Runs at both the start and the end, and ahead of the reveal and expand calls. After it a
    // start goes on with resetHover, movementChanged(true), setRevealed and setExpanded; an end
    // goes on with movementChanged(false) and hoverEnded.
    call(hooks.cancelPendingHideAndReveal);
    if (moving) call(hooks.resetHover);
    call(hooks.movementChanged, moving);
    if (moving) {
        call(hooks.setRevealed, true);
        call(hooks.setExpanded, true);
    } else {
        call(hooks.hoverEnded);
    }
}

}  // namespace veskadock::DockBarRules
