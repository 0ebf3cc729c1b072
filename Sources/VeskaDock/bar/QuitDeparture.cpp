/*
 * Animates one icon out of the strip when its application quits. The runtime calls begin with a
 * pid; begin either refuses or records the icon, the pose on screen and the start time, freezes
 * the hover pose and starts the frame link. Each drawing computes the resting layout with a
 * smaller presence for that icon, blends in the recorded pose and passes the result to the strip
 * and the hooks. Once the end is drawn, frames only wait until stop is called or the limit passes.
 * stop clears the strip's departure state and releases the hover.
 */
#include "VeskaDock/bar/QuitDeparture.h"

#include <algorithm>
#include <cmath>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

namespace {

// The generation goes up first, so that whoever answers needsLayout already finds the new number.
void bump(StripModel& strip) {
    ++strip.layoutGeneration;
    if (strip.hooks().needsLayout) strip.hooks().needsLayout();
}

}  // namespace

QuitDeparture::QuitDeparture(StripModel& strip, Hooks hooks) : strip_(strip), hooks_(std::move(hooks)) {}

// The runtime must not keep an animator that points at a destroyed object. If the runtime went
// first, the QPointer is null and there is nothing to remove.
QuitDeparture::~QuitDeparture() {
    if (runtime_) runtime_->removeDepartureAnimator(this);
}

QuitDeparture::Factors QuitDeparture::factors(double elapsed) {
    const double e = std::min(elapsed, length);
    const double p = std::clamp(e / length, 0.0, 1.0);
    const double s = p * p * (3 - 2 * p);
    return {1 - s, std::max(0.0, 1 - e / artworkGone), std::max(0.0, 1 - e / opacityGone),
            std::max(0.0, 1 - e / dotGone)};
}

// Starts at 1 with no slope, so the recorded pose gives way without a jerk. At 0.035 s x is 1 and
// about 0.74 is left; at 0.42 s x is 12 and about 0.00008 is left.
double QuitDeparture::handOverFraction(double elapsed) {
    const double x = std::max(elapsed, 0.0) / handOver;
    return (1 + x) * std::exp(-x);
}

void QuitDeparture::log(const ActivationLogMessage& line) const {
    if (hooks_.log) hooks_.log(line);
}

void QuitDeparture::registerWith(RuntimeService* runtime) {
    if (runtime_ == runtime) return;
    if (runtime_) runtime_->removeDepartureAnimator(this);
    runtime_ = runtime;
    if (!runtime) return;
    // The callback checks this token before it touches this; the token expires with the departure
    // object.
    std::weak_ptr<int> alive = life_;
    runtime->addDepartureAnimator(this, [this, alive](std::int32_t pid) { return !alive.expired() && begin(pid); });
}

bool QuitDeparture::begin(std::int32_t pid) {
    const bool closed = hooks_.closed && hooks_.closed();
    const auto inputs = hooks_.layout ? hooks_.layout() : std::nullopt;
    if (closed || !inputs || !strip_.input()) return false;
    const auto& cells = strip_.cells();
    const auto found = std::find_if(cells.begin(), cells.end(), [pid](const StripCellPtr& cell) {
        return cell->entry.instanceBound && cell->entry.item.kind == zavorovu::ItemKind::app && cell->entry.app &&
               cell->entry.app->pid() == pid;
    });
    // Refusals up to this point, such as a closed bar or a pid with no instance-bound cell, write
    // no log line; those below log their reason.
    if (found == cells.end()) return false;
    const std::size_t index = static_cast<std::size_t>(found - cells.begin());

    const Facts facts = hooks_.facts ? hooks_.facts() : Facts{};
    const auto& dock = inputs->dock;
    const auto presented = dock.presentedPlacement(DockBarRules::effectivePlacement(dock, inputs->displayID));
    const auto& fit = strip_.input()->fit;
    // The first condition that holds names the reason, so a bar that is both busy and has a menu
    // open logs "busy". The id_ test is what keeps a second departure from starting over a running
    // one.
    const char* reason = nullptr;
    if (id_ || (hooks_.resizePreviewRunning && hooks_.resizePreviewRunning()) || strip_.resizePreview)
        reason = "busy";
    else if (facts.viewHidden || !facts.panel || !facts.screen || facts.backgroundTest)
        reason = "not-shown";
    else if (facts.iconResizing || facts.explicitEditing || dock.behavior.collapse ||
             (dock.style.notch && dock.behavior.notchIdle != "show" && dock.behavior.expandUsing == "click"))
        reason = "editing";
    else if (!facts.panelState || !facts.panelVisible || facts.surfaceClipped ||
             (dock.behavior.autoHide && !facts.revealed))
        reason = "hidden";
    else if (facts.contextMenus != 0)
        reason = "menu-open";
    else if (dock.style.notch || dock.style.fullWidth || presented.edge == zavorovu::Edge::floating ||
             (fit && (fit->scale != 1 || fit->hasOverflow)))
        reason = "layout";
    if (reason) {
        log(ActivationLogMessage::quitSkip(pid, reason));
        return false;
    }

    id_ = (*found)->entry.id;
    start_ = hooks_.now ? hooks_.now() : 0;
    drewEnd_ = false;
    const auto pose = hooks_.hover.pose ? hooks_.hover.pose() : zavorovu::MagnifiedStrip{};
    startScale_ = index < pose.items.size() ? pose.items[index].scale : 1;
    drawnPose_ = pose;
    // Left empty for the first draw to fill: drawnPose_ and firstPose_ are both needed for the
    // blend and must belong to the same departure.
    firstPose_.reset();
    double largest = pose.items.empty() ? 1 : 0;
    for (const auto& item : pose.items) largest = std::max(largest, item.scale);
    const auto pointer = hooks_.hover.pointer ? hooks_.hover.pointer() : std::nullopt;
    // Pointer and animation state are read before the freeze below, so the log tells how the hover
    // stood when the application quit.
    const bool animating = hooks_.hover.animating && hooks_.hover.animating();
    log(ActivationLogMessage::quitMagnification(pid, startScale_, largest, pointer, animating));
    if (hooks_.hover.freeze) hooks_.hover.freeze(true);
    log(ActivationLogMessage::quitStart(pid, *id_));
    if (hooks_.startFrames) {
        std::weak_ptr<int> alive = life_;
        link_ = hooks_.startFrames([this, alive] {
            if (!alive.expired()) frame();
        });
    }
    // The first picture does not wait for a display frame. It comes after link_ is set, so that a
    // stop from inside draw can cancel the link.
    draw(0);
    return true;
}

void QuitDeparture::frame() {
    const double elapsed = (hooks_.now ? hooks_.now() : 0) - start_;
    if (elapsed > limit)
        stop();
    else if (!drewEnd_)
        draw(elapsed);
}

void QuitDeparture::draw(double elapsed) {
    const bool closed = hooks_.closed && hooks_.closed();
    const auto inputs = hooks_.layout ? hooks_.layout() : std::nullopt;
    const auto& cells = strip_.cells();
    const auto found =
        id_ ? std::find_if(cells.begin(), cells.end(), [&](const StripCellPtr& cell) { return cell->entry.id == *id_; })
            : cells.end();
    const Facts facts = hooks_.facts ? hooks_.facts() : Facts{};
    // Conditions can change between frames, so they are tested again here; losing the cell, the
    // panel or the layout inputs ends the departure.
    if (closed || !id_ || !inputs || !facts.panel || !inputs->screen || found == cells.end()) return stop();
    const std::size_t k = static_cast<std::size_t>(found - cells.begin());
    const auto f = factors(elapsed);
    const double maximumScale = hooks_.hover.maximumScale ? hooks_.hover.maximumScale() : 1;
    const auto pointer = hooks_.hover.pointer ? hooks_.hover.pointer() : std::nullopt;
    const auto layout =
        BarRestingLayout::compute(*inputs, inputs->dock.style.iconSize, {{k, f.presence}}, maximumScale, pointer);
    if (!layout) return stop();
    if (!firstPose_) firstPose_ = layout->pose;
    const double fraction = handOverFraction(elapsed);
    const auto shown =
        drawnPose_ ? BarRestingLayout::blend(layout->pose, *drawnPose_, *firstPose_, fraction) : layout->pose;
    if (hooks_.present) hooks_.present(layout->crossSize, shown);
    strip_.resizePreview = StripModel::ResizePreview{shown, layout->iconSize};
    // Each change is announced on its own: this call sees the new preview with the departure
    // values from before this drawing, the next call sees both updated.
    bump(strip_);
    strip_.departure = StripModel::Departure{*id_, startScale_, f.scale, f.opacity, f.dot};
    bump(strip_);
    if (hooks_.setHoverContentFrame) hooks_.setHoverContentFrame(layout->frame.logical(shown));
    // With the present constants the length decides, as the fraction is already below 0.0005 by
    // then. A longer hand-over would keep the drawing going past the length.
    drewEnd_ = elapsed >= length && fraction < 0.0005;
}

// Calling it again with nothing running does nothing.
void QuitDeparture::stop() {
    if (!id_ && !link_.isPending()) return;
    link_.cancel();
    const auto& cells = strip_.cells();
    // Worked out before id_ is reset, because the comparison reads it.
    const bool gone = !id_ || std::none_of(cells.begin(), cells.end(),
                                           [&](const StripCellPtr& cell) { return cell->entry.id == *id_; });
    id_.reset();
    strip_.endDeparture();
    // While an icon resize runs, the preview belongs to it and is left alone.
    if (!(hooks_.resizePreviewRunning && hooks_.resizePreviewRunning()) && strip_.resizePreview) {
        strip_.resizePreview.reset();
        bump(strip_);
    }
    const auto inputs = hooks_.layout ? hooks_.layout() : std::nullopt;
    if (inputs) {
        log(ActivationLogMessage::quitEnd(!gone));
        const bool closed = hooks_.closed && hooks_.closed();
        const Facts facts = hooks_.facts ? hooks_.facts() : Facts{};
        // The cell is still in the strip, so the bar goes back to its full resting layout, with no
        // presence factor, no magnification and no pointer.
        if (!gone && facts.panel && inputs->screen && !closed)
            if (const auto layout =
                    BarRestingLayout::compute(*inputs, inputs->dock.style.iconSize, {}, 1, std::nullopt)) {
                if (hooks_.present) hooks_.present(layout->crossSize, layout->pose);
                if (hooks_.setHoverContentFrame) hooks_.setHoverContentFrame(layout->frame.logical(layout->pose));
                if (hooks_.restoreRequestedFrame) hooks_.restoreRequestedFrame();
            }
    }
    // Outside the test for inputs, so the hover is released even when the bar has no layout left.
    if (hooks_.hover.freeze) hooks_.hover.freeze(false);
    if (hooks_.hover.settle) hooks_.hover.settle(gone);
}

}  // namespace veskadock
