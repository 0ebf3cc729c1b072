/*
 * Turns pointer, popover, menu, editing and overview events into two main values: whether the Dock
 * is revealed and whether it is expanded. Entering or leaving the Dock schedules delayed work,
 * which checks the state again when it fires and then asks for a refresh. An open popover or menu
 * keeps hover from scheduling a hide; once it ends, the remembered pointer state is passed through
 * hover again. Tokens and epochs come from one rising counter, so an old value never matches a
 * renewed one. Calls that begin something must be paired with their end call through the returned
 * token.
 */
#include "VeskaDock/docks/PanelState.h"

#include <utility>

#include "VeskaDock/docks/DockPanel.h"
#include "ZavoRovu/model/DockBehaviorSettings.h"
#include "ZavoRovu/rules/CollapseExpansion.h"

namespace veskadock {

using zavorovu::DockConfig;

PanelState::PanelState(platform::Scheduler& scheduler, Hooks hooks, QObject* parent)
    : QObject(parent), scheduler_(scheduler), hooks_(std::move(hooks)) {}

void PanelState::setRevealed(bool revealed) {
    if (revealed == revealed_) return;
    // The expansion has to be saved before revealed_ changes, and callers that also collapse the
    // Dock tuck it first, so the value saved is the one from before the collapse.
    if (revealed_ && !revealed) expandedBeforeTuck_ = expanded_;
    publish(revealed_, revealed);
}

void PanelState::setPanelVisible(bool visible) {
    if (!visible) call(hooks_.clearFileDropHover);
    publish(panelVisible_, visible);
}

void PanelState::setDesktopPointerBlocked(bool blocked) { publish(desktopPointerBlocked_, blocked); }
void PanelState::assignExpanded(bool expanded) { publish(expanded_, expanded); }
void PanelState::setReduceMotion(bool reduce) { publish(reduceMotion_, reduce); }
void PanelState::setSnapEdge(std::optional<zavorovu::Edge> edge) { publish(snapEdge_, edge); }

bool PanelState::isCollapsible(const DockConfig& config) {
    return config.behavior.collapse ||
           (config.style.notch && config.behavior.notchIdle != zavorovu::rawValue(zavorovu::NotchIdle::show));
}

bool PanelState::isCollapsed(const DockConfig& config, bool retainTuckedSurface) const {
    if (!isCollapsible(config)) return false;
    bool expansion = expanded_;
    // While the Dock is tucked, the caller can ask for the state it had when it left. After an
    // expanded Dock tucks and then collapses, expanded_ is false but the saved value is true: the
    // result is false with retainTuckedSurface and true without it.
    if (retainTuckedSurface && !revealed_) expansion = expandedBeforeTuck_.value_or(expanded_);
    return !expansion;
}

void PanelState::cancelHoverWork() {
    hideWork_.cancel();
    revealWork_.cancel();
}

// While presentation is not allowed, or during a move or resize, the event is dropped and
// pointerInside_ keeps its old value. Under the overview or during editing the Dock is held open
// and nothing is scheduled.
void PanelState::hover(bool inside, const DockConfig& config, std::optional<double> revealDelay) {
    if (!presentationAllowed || isMoving || resizeTracking) return;
    if (overviewActive_) {
        pointerInside_ = inside;
        cancelHoverWork();
        setRevealed(true);
        assignExpanded(true);
        return;
    }
    if (editing_) {
        setRevealed(true);
        assignExpanded(true);
        return;
    }
    // Recorded before the check for open popovers and menus, because endPopover and endContextMenu
    // later replay this value to decide between reveal and hide.
    pointerInside_ = inside;
    cancelHoverWork();
    if (hasInteractions()) {
        setRevealed(true);
        assignExpanded(true);
        return;
    }
    // Each scheduled hover gets a new epoch, so only the latest enter or leave can take effect.
    // The work holds its own copy of config and acts on the settings from when it was scheduled.
    hoverEpoch_ = next();
    const Token presentation = presentationEpoch_;
    const Token hover = hoverEpoch_;
    if (inside) {
        revealWork_ =
            scheduler_.after(revealDelay.value_or(config.behavior.revealDelay), "dock.reveal",
                             [this, presentation, hover, config] { revealFired(presentation, hover, config); });
    } else {
        hideWork_ = scheduler_.after(config.behavior.hideDelay, "dock.hide",
                                     [this, presentation, hover, config] { hideFired(presentation, hover, config); });
    }
}

void PanelState::revealFired(Token presentation, Token hover, const DockConfig& config) {
    // The delay leaves time for the state to change, so everything hover relied on is tested
    // again, including that the pointer is still inside.
    if (!presentationAllowed || presentation != presentationEpoch_ || hover != hoverEpoch_ || !pointerInside_ ||
        isMoving || hasInteractions())
        return;
    revealWork_.release();
    setRevealed(true);
    if (zavorovu::CollapseExpansion::allowsHover(config.behavior, config.style.notch)) assignExpanded(true);
    callRefresh();
}

void PanelState::hideFired(Token presentation, Token hover, const DockConfig& config) {
    if (!presentationAllowed || presentation != presentationEpoch_ || hover != hoverEpoch_ || pointerInside_ ||
        isMoving || hasInteractions())
        return;
    hideWork_.release();
    if (config.behavior.autoHide) {
        // Logged before the tuck, while revealed_ still tells whether the Dock was out; a Dock
        // already tucked logs nothing.
        if (revealed_ && !hooks_.backgroundTest && hooks_.log) {
            const auto location = hooks_.mouseLocation ? hooks_.mouseLocation() : zavorovu::Point{};
            hooks_.log(ActivationLogMessage::dockTucked(location));
        }
        setRevealed(false);
    }
    if (zavorovu::CollapseExpansion::autoCollapses(config.behavior, config.style.notch)) assignExpanded(false);
    callRefresh();
}

// Returns no token when the Dock is hidden, tucked, collapsed, covered, moving, being edited or
// has a context menu open. Other open popovers do not prevent a new one.
std::optional<PanelState::Token> PanelState::beginPopover(const DockConfig& config) {
    if (!presentationAllowed || !panelVisible_ || !revealed_ || editing_ || isMoving || repositioning ||
        desktopPointerBlocked_ || windowOccluded || !contextMenuOwners_.empty() || isCollapsed(config, false))
        return std::nullopt;
    const Token token = next();
    emit objectWillChange();
    popoverOwners_.insert(token);
    hoverEpoch_ = next();
    cancelHoverWork();
    call(hooks_.withdrawGrip);
    call(hooks_.resetHover);
    call(hooks_.closeNames);
    assignExpanded(true);
    callRefresh();
    return token;
}

void PanelState::endPopover(Token token, const DockConfig& config) {
    // A token already dropped by cancelPopoverInteractions is unknown here, so a popover that
    // reports its end late changes nothing.
    if (!popoverOwners_.count(token)) return;
    emit objectWillChange();
    popoverOwners_.erase(token);
    // Only the last popover to close replays the pointer state: with the pointer outside, this
    // starts the usual hide delay. If a context menu is still open, hover keeps the Dock revealed
    // instead.
    if (popoverOwners_.empty() && presentationAllowed && panelVisible_ && !editing_ && !isMoving && !repositioning)
        hover(pointerInside_, config, std::nullopt);
}

// The cancel callback is kept with the token and runs only if cancelPopoverInteractions closes the
// menu, not when endContextMenu ends it. Unlike beginPopover, this accepts a Dock that is being
// edited or has a popover or another menu open.
std::optional<PanelState::Token> PanelState::beginContextMenu(const DockConfig& config, std::function<void()> cancel) {
    if (!presentationAllowed || !panelVisible_ || !revealed_ || isMoving || repositioning || desktopPointerBlocked_ ||
        windowOccluded || isCollapsed(config, false)) {
        if (hooks_.log)
            hooks_.log(ActivationLogMessage::menuRefusedByPanel({presentationAllowed, panelVisible_, revealed_,
                                                                 isMoving, repositioning, desktopPointerBlocked_,
                                                                 windowOccluded, expanded_}));
        return std::nullopt;
    }
    const Token token = next();
    emit objectWillChange();
    contextMenuOwners_.emplace(token, std::move(cancel));
    hoverEpoch_ = next();
    cancelHoverWork();
    call(hooks_.withdrawGrip);
    if (hooks_.holdMagnification) hooks_.holdMagnification(token);
    call(hooks_.dismissNames);
    return token;
}

void PanelState::endContextMenu(Token token, const DockConfig& config) {
    if (!contextMenuOwners_.count(token)) return;
    emit objectWillChange();
    contextMenuOwners_.erase(token);
    if (hooks_.releaseMagnification) hooks_.releaseMagnification(token, true);
    if (!hasInteractions() && presentationAllowed && panelVisible_ && !editing_ && !isMoving && !repositioning) {
        hover(pointerInside_, config, std::nullopt);
        callRefresh();
        call(hooks_.refreshPointer);
    }
}

void PanelState::cancelPopoverInteractions() {
    if (!hasInteractions()) return;
    emit objectWillChange();
    // The map is emptied before the callbacks run. A callback that calls endContextMenu with its
    // own token then finds nothing and returns, and the loop's copy cannot change under it.
    auto menus = std::exchange(contextMenuOwners_, {});
    for (auto& [token, cancel] : menus) {
        if (hooks_.releaseMagnification) hooks_.releaseMagnification(token, false);
        if (cancel) cancel();
    }
    popoverOwners_.clear();
    // Popovers have no callback here; the new generation is what tells them to close.
    popoverGeneration_ = next();
}

void PanelState::setEditing(bool editing, const DockConfig* config) {
    if (editing == editing_) return;
    call(hooks_.clearFileDropHover);
    // Must come before the hover call below: with editing_ still true, hover would hold the Dock
    // open instead of scheduling a hide.
    publish(editing_, editing);
    cancelHoverWork();
    if (!editing) {
        call(hooks_.resetHover);
        call(hooks_.closeNames);
        if (config) hover(pointerInside_, *config, std::nullopt);
    } else {
        call(hooks_.withdrawGrip);
        cancelPopoverInteractions();
        call(hooks_.resetHover);
        call(hooks_.closeNames);
        setRevealed(true);
        assignExpanded(true);
    }
    callRefresh();
}

void PanelState::setExpanded(bool expand) {
    if (!presentationAllowed) return;
    // Collapsing is refused under the overview and during editing, both of which hold the Dock
    // expanded.
    if (!expand && (overviewActive_ || editing_)) return;
    if (!expand) cancelPopoverInteractions();
    cancelHoverWork();
    assignExpanded(expand);
    // The tucked handle of a collapsed Dock stays revealed.
    setRevealed(true);
    callRefresh();
}

void PanelState::suspendInteraction(const DockConfig* config) {
    // Cleared first, so that callbacks run by the cancellations below cannot start a hover,
    // popover or menu. The new epoch makes delayed work scheduled earlier return without effect.
    presentationAllowed = false;
    presentationEpoch_ = next();
    call(hooks_.clearFileDropHover);
    edgeDwellWork.cancel();
    edgeDwell = {};
    cancelPopoverInteractions();
    cancelHoverWork();
    isMoving = false;
    resizeTracking = false;
    repositioning = false;
    setSnapEdge(std::nullopt);
    pointerInside_ = false;
    dragHandleAtEnd.reset();
    call(hooks_.withdrawGrip);
    call(hooks_.clearInvertMagnification);
    call(hooks_.resetHover);
    call(hooks_.closeNames);
    // Without a config the revealed and expanded values stay as they are; synchronizeOverview uses
    // this to clear interactions and then set both itself.
    if (!config) return;
    if (config->behavior.autoHide) setRevealed(false);
    if (zavorovu::CollapseExpansion::autoCollapses(config->behavior, config->style.notch)) assignExpanded(false);
}

bool PanelState::synchronizeOverview(bool active, const DockConfig& config) {
    if (overviewActive_ == active) return false;
    // The values to keep are read before suspendInteraction, which clears pointerInside_ and
    // presentationAllowed. On entry the snapshot is the state to return to; on exit it is the one
    // stored at entry.
    const auto keptRestoration =
        active ? std::optional<Restoration>(Restoration{revealed_, expanded_}) : overviewRestoration_;
    const bool keptPointer = pointerInside_;
    const bool keptAllowed = presentationAllowed;
    if (active) overviewRestoration_ = keptRestoration;
    suspendInteraction(nullptr);
    presentationAllowed = keptAllowed;
    publish(overviewActive_, active);
    if (active) {
        setRevealed(true);
        assignExpanded(true);
        return true;
    }
    overviewRestoration_.reset();
    pointerInside_ = keptPointer;
    if (keptRestoration) {
        // An auto-hiding Dock that was tucked when the overview began and has no pointer
        // over it tucks again at once.
        setRevealed(!(config.behavior.autoHide && !keptRestoration->revealed && !keptPointer));
        bool expanded = keptRestoration->expanded;
        // A Dock that was collapsed at entry opens on exit if the pointer is over it and its
        // settings allow expansion by hover.
        if (!expanded && keptPointer)
            expanded = zavorovu::CollapseExpansion::allowsHover(config.behavior, config.style.notch);
        assignExpanded(expanded);
    }
    // The pointer is away, so the Dock gets the normal hide delay rather than staying open until
    // the next pointer event.
    if (!pointerInside_ && (revealed_ || expanded_)) hover(false, config, std::nullopt);
    return true;
}

bool PanelState::acceptsIconPointer(const DockConfig& config) const {
    if (!panelVisible_ || !presentationAllowed || !revealed_ || desktopPointerBlocked_ || isMoving || repositioning ||
        hasInteractions())
        return false;
    // A notch Dock needs expanded_ here whatever its idle setting, whereas isCollapsible leaves
    // out a notch that idles shown.
    if (config.behavior.collapse || config.style.notch) return expanded_;
    return true;
}

bool PanelState::revealInputChanged(const zavorovu::DockBehavior& behavior) {
    RevealInput input{behavior.revealMode, behavior.revealArea, behavior.floatingRevealDistance, behavior.revealDelay};
    // The first call has nothing to compare with and returns false. The input is stored on each
    // call, so a change of delay from 0.2 to 0.4 is reported once.
    const bool changed = revealInput_ && *revealInput_ != input;
    revealInput_ = std::move(input);
    return changed;
}

}  // namespace veskadock
