/*
 * Moves one panel surface between frames and opacities. The public calls record the wanted frame,
 * edge and visibility, then either place the surface at once or call `start`, which builds a
 * motion from the pose now presented. A 120 Hz timer drives `tick` until the motion ends and
 * `finish` sets the resting pose and reports it. `stop` abandons a motion where it stands, so each
 * new request can take over from there. Mouse input follows the same state and is mostly off while
 * the panel is hidden, tucked or sliding in a viewport.
 */
#include "VeskaDock/docks/PanelAnimator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::PanelMotion;
using zavorovu::PanelPose;
using zavorovu::Rect;

namespace {

bool vertical(Edge edge) { return edge == Edge::left || edge == Edge::right; }

Rect shifted(const Rect& rect, const Rect& by) { return {rect.x + by.x, rect.y + by.y, rect.w + by.w, rect.h + by.h}; }

}  // namespace

PanelAnimator::PanelAnimator(std::unique_ptr<PanelSurface> surface, platform::Scheduler& scheduler, Options options)
    : surface_(std::move(surface)), scheduler_(scheduler), options_(options) {}

PanelAnimator::~PanelAnimator() = default;

// Without slides, or for a pure fade, this equals the target, so only the opacity changes. A
// tucked Dock's target already is its tucked place and needs no further offset.
Rect PanelAnimator::hiddenFrame() const {
    if (!options_.slides || fadeOnly_) return targetFrame_;
    if (dockSlide_) return dockTucked_ ? targetFrame_ : dockSlide_->hiddenFrame(targetFrame_);
    return PanelMotion::hiddenFrame(targetFrame_, edge_);
}

void PanelAnimator::stop() {
    timer_.cancel();
    motion_.reset();
    slideViewport_.reset();
}

void PanelAnimator::setIgnoresMouse(bool ignores) {
    if (surface_->ignoresMouseEvents() != ignores) surface_->setIgnoresMouseEvents(ignores);
}

// Reads `slideViewport_`, so callers change or clear the viewport first.
void PanelAnimator::updateMouseAcceptance() {
    if (!surface_) return;
    setIgnoresMouse(options_.passiveInput || !wantsVisible_ || dockTucked_ || slideViewport_.has_value());
}

void PanelAnimator::start(double duration, PanelMotion::Curve curve) {
    if (!surface_) return;
    const Rect from = surface_->animationFrame();
    const Rect to = wantsVisible_ ? targetFrame_ : hiddenFrame();
    // Clears the viewport of the previous motion, so it has to come before the new one is stored.
    stop();
    if (dockSlide_) {
        slideViewport_ = dockSlide_->viewport(from, to);
        if (slideViewport_ || dockTucked_) updateMouseAcceptance();
    } else {
        slideViewport_.reset();
        // Otherwise the flag stays as the caller set it, such as the ignored mouse during a
        // fade-in from `setVisible`.
        if (dockTucked_) updateMouseAcceptance();
    }
    if (slideViewport_) surface_->setSlideFrame(from, slideViewport_);
    const double startOpacity = surface_->alphaValue();
    // A Dock sliding to its edge slides out opaque.
    const double endOpacity = wantsVisible_ || slidesAlongDock() ? 1 : 0;
    motion_ =
        PanelMotion(PanelPose{from, startOpacity}, PanelPose{to, endOpacity}, now(), std::max(duration, 0.0), curve);
    timer_ = scheduler_.every(1.0 / 120, "panel.animation", [this] { tick(); });
}

void PanelAnimator::tick() {
    if (!surface_ || !motion_) return;
    // One reading serves both the pose and the end test, so the last pose drawn belongs to the
    // moment the motion counts as finished.
    const double time = now();
    const PanelPose pose = motion_->pose(time);
    surface_->setSlideFrame(pose.frame, slideViewport_);
    surface_->setAlphaValue(pose.opacity);
    if (motion_->finished(time)) finish();
}

// Also serves requests without animation, so `completed` is called for those as well.
void PanelAnimator::finish() {
    if (!surface_) return stop();
    stop();
    // Ordered out before the frame returns to the target; the other way round, a panel that slid
    // away would show at its full place for a moment.
    if (!wantsVisible_) surface_->orderOut();
    placeTarget();
    surface_->setAlphaValue(wantsVisible_ ? 1 : 0);
    updateMouseAcceptance();
    if (completed) completed(wantsVisible_);
}

void PanelAnimator::placeTarget() {
    if (dockTucked_ && dockSlide_)
        surface_->setSlideFrame(targetFrame_, dockSlide_->viewport(targetFrame_, targetFrame_));
    else
        surface_->setSlideFrame(targetFrame_, std::nullopt);
}

void PanelAnimator::dropHoverEnvelope() {
    auto* panel = surface_->dockPanel();
    if (panel && panel->hoverEnvelope() && panel->requestedLogicalFrame())
        panel->setFrame(*panel->requestedLogicalFrame(), false);
}

// Compares the request with the stored edge, tuck and slide before overwriting them, then picks
// between a jump, a new motion and ending the running one.
void PanelAnimator::setFrame(const Rect& frame, Edge edge, bool animated, double duration,
                             const std::optional<DockEdgeSlide>& dockSlide, bool dockTucked) {
    if (!surface_) return;
    dropHoverEnvelope();
    // Bottom to left changes the axis; left to right does not.
    const bool axisChanged = hasTarget_ && vertical(edge) != vertical(edge_);
    const bool tuckChanged = dockTucked != dockTucked_;
    const bool unchanged = edge == edge_ && dockSlide == dockSlide_ && !tuckChanged;
    edge_ = edge;
    dockTucked_ = dockTucked;
    dockSlide_ = dockSlide;
    if (unchanged && hasTarget_ && frame == targetFrame_) {
        // Repeating the same request leaves a running motion alone, unless it now asks for no
        // animation, which ends the motion at its target.
        if (animated || !motion_) return;
        return finish();
    }
    if (auto* panel = surface_->dockPanel()) panel->contentEdge = edge;
    targetFrame_ = frame;
    hasTarget_ = true;
    const bool animates = animated && options_.orderingAllowed;
    const auto placeAtOnce = [this] {
        stop();
        placeTarget();
        updateMouseAcceptance();
    };
    // A panel is not slid from one axis to the other: it jumps to the new place. If it was caught
    // at opacity 0.4 while being shown, the gap of 0.6 to the wanted 1 starts a motion for the
    // rest of the fade.
    if (axisChanged) {
        if (!motion_) return placeAtOnce();
        const double opacity = surface_->alphaValue();
        stop();
        placeTarget();
        const double wanted = wantsVisible_ ? 1 : 0;
        if (std::abs(opacity - wanted) > 0.00001 && animates)
            return start(wantsVisible_ ? options_.showDuration : options_.hideDuration, PanelMotion::Curve::smoothStep);
        return finish();
    }
    const bool shown = wantsVisible_ && hasVisibility_ && surface_->isVisible();
    if (shown && animates) {
        double length = duration;
        // Tucking and untucking take the hide and show durations in place of the caller's.
        if (tuckChanged) length = dockTucked ? options_.hideDuration : options_.showDuration;
        return start(length, PanelMotion::Curve::smoothStep);
    }
    if (!motion_) return placeAtOnce();
    if (!wantsVisible_ && animates) return start(options_.hideDuration, PanelMotion::Curve::smoothStep);
    if (shown) return finish();
    placeAtOnce();
}

void PanelAnimator::setVisible(bool visible, bool animated, bool fadeOnly) {
    if (!surface_) return;
    // The first call counts as a change whatever it asks for, since no visibility has been set
    // yet.
    const bool changes = !hasVisibility_ || visible != wantsVisible_;
    if (changes) dropHoverEnvelope();
    if (!options_.orderingAllowed) {
        stop();
        hasVisibility_ = true;
        wantsVisible_ = false;
        surface_->orderOut();
        surface_->setAlphaValue(1);
        updateMouseAcceptance();
        return;
    }
    if (!changes) {
        if (!animated && motion_) return finish();
        if (!(wantsVisible_ && !surface_->isVisible())) {
            // While a Dock panel holds a hover envelope its own hover input owns the flag.
            const auto* panel = surface_->dockPanel();
            if (motion_ || (panel && panel->hoverEnvelope())) return;
            return updateMouseAcceptance();
        }
        // Wanted on screen but off it: shown anew.
    }
    // Stored before any `start`, because `hiddenFrame` reads it to choose between sliding and
    // fading in place.
    fadeOnly_ = fadeOnly;
    hasVisibility_ = true;
    wantsVisible_ = visible;
    if (!visible) {
        updateMouseAcceptance();
        if (animated && surface_->isVisible()) return start(options_.hideDuration, PanelMotion::Curve::smoothStep);
        return finish();
    }
    // Still on screen, perhaps halfway through hiding: it turns back from its present frame and
    // opacity.
    if (surface_->isVisible()) {
        updateMouseAcceptance();
        if (animated) return start(options_.showDuration, PanelMotion::Curve::smoothStep);
        return finish();
    }
    // Off screen, the panel gets its starting frame, opacity and mouse state before it is ordered
    // front, so it does not appear at the target first.
    stop();
    const Rect from = animated ? hiddenFrame() : targetFrame_;
    surface_->setSlideFrame(from, dockSlide_ ? dockSlide_->viewport(from, targetFrame_) : std::nullopt);
    if (animated) {
        surface_->setAlphaValue(slidesAlongDock() ? 1 : 0);
        setIgnoresMouse(true);
    } else {
        surface_->setAlphaValue(1);
        setIgnoresMouse(options_.passiveInput || dockTucked_);
    }
    surface_->orderFrontRegardless();
    // Ordering front may not have made it visible; then there is nothing to animate and the
    // resting pose is set.
    if (animated && surface_->isVisible()) return start(options_.showDuration, PanelMotion::Curve::smoothStep);
    finish();
}

void PanelAnimator::setHoverFrame(const Rect& frame, Edge edge, bool retainingEnvelope) {
    if (!surface_ || dockTucked_ || (slideViewport_ && motion_)) return;
    auto* panel = surface_->dockPanel();
    if (panel) panel->contentEdge = edge;
    if (!motion_) {
        // At rest inside an envelope only the content is placed, through the panel, and no motion
        // starts.
        if (panel && (retainingEnvelope || panel->hoverEnvelope())) {
            targetFrame_ = frame;
            hasTarget_ = true;
            edge_ = edge;
            panel->setHoverContentFrame(frame, retainingEnvelope);
            return;
        }
        return setFrame(frame, edge, false, options_.showDuration, dockSlide_, false);
    }
    if (frame == targetFrame_) return;
    // The running motion shifts with the new size, so it goes on without a jump.
    const Rect difference{frame.x - targetFrame_.x, frame.y - targetFrame_.y, frame.w - targetFrame_.w,
                          frame.h - targetFrame_.h};
    // Both ends and the present frame move by the same amount: a target going from x 100, width
    // 200 to x 90, width 220 shifts each by -10 and widens each by 20.
    motion_->start.frame = shifted(motion_->start.frame, difference);
    motion_->end.frame = shifted(motion_->end.frame, difference);
    surface_->setFrame(shifted(surface_->frame(), difference), false);
    targetFrame_ = frame;
    edge_ = edge;
}

void PanelAnimator::settle(const Rect& target, Edge edge, const Rect& dropped, const Rect& screen, bool reduceMotion) {
    if (!surface_) return;
    stop();
    targetFrame_ = target;
    hasTarget_ = true;
    edge_ = edge;
    if (reduceMotion || !options_.orderingAllowed || !wantsVisible_ || !surface_->isVisible()) {
        surface_->setFrame(target, false);
        return;
    }
    // The target's size centred on where the Dock was dropped, kept on its screen.
    Rect from{dropped.midX() - target.w / 2, dropped.midY() - target.h / 2, target.w, target.h};
    // The inner maximum keeps the bounds in order, which `std::clamp` requires. For a 2000 point
    // target on a 1600 point screen at x 0 the upper bound would be -400; it is raised to 0, and
    // the frame starts at the screen's left side.
    from.x = std::clamp(from.x, screen.minX(), std::max(screen.minX(), screen.maxX() - from.w));
    from.y = std::clamp(from.y, screen.minY(), std::max(screen.minY(), screen.maxY() - from.h));
    surface_->setFrame(from, false);
    const double distance = std::hypot(from.x - target.x, from.y - target.y);
    if (distance <= 0.5) return finish();
    surface_->setAlphaValue(1);
    setIgnoresMouse(options_.passiveInput);
    // Lasts 0.32 to 0.48 seconds by distance: 260 points give 0.1 + 0.32 = 0.42, and from 416
    // points on the time no longer grows.
    start(std::min(distance / 2600, 0.16) + 0.32, PanelMotion::Curve::placement);
}

// Stops the motion first, as a later tick would pull the panel away from the drag. The present
// frame becomes the target, so later requests are compared with where the panel was held.
void PanelAnimator::holdForMovement() {
    if (!surface_) return;
    dropHoverEnvelope();
    stop();
    targetFrame_ = surface_->frame();
    hasTarget_ = true;
    surface_->setAlphaValue(1);
    setIgnoresMouse(false);
}

}  // namespace veskadock
