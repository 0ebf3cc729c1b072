/*
 * Runs a frame loop for the length of an icon resize: update() decides whether the loop should
 * run, frame() lays the bar out at the current size and passes the result to the strip and the
 * hooks, and stop() takes it back. size_ holds the size drawn last, so a frame without a change
 * costs no layout. The flags presented_ and drawnByLayers_ record what the hooks were told.
 */
#include "VeskaDock/bar/ResizePreview.h"

#include <utility>

#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

ResizePreview::ResizePreview(StripModel& strip, Hooks hooks) : strip_(strip), hooks_(std::move(hooks)) {}

ResizePreview::~ResizePreview() { link_.cancel(); }

bool ResizePreview::qualifies(const BarRestingLayout::Inputs& inputs) const {
    const auto& dock = inputs.dock;
    const auto presented = dock.presentedPlacement(DockBarRules::effectivePlacement(dock, inputs.displayID));
    // No input or no fit counts as fitting; a strip already scaled or overflowing does not
    // qualify.
    const auto& fit = strip_.input() ? strip_.input()->fit : std::nullopt;
    return presented.edge != zavorovu::Edge::floating && !dock.style.fullWidth && !dock.style.notch &&
           (!fit || (fit->scale == 1 && !fit->hasOverflow)) && !dock.behavior.collapse && inputs.screen &&
           !hooks_.backgroundTest;
}

void ResizePreview::update() {
    const auto inputs = hooks_.layout ? hooks_.layout() : std::nullopt;
    if (!inputs) return stop();
    const auto resize = hooks_.dockIconResize ? hooks_.dockIconResize() : std::nullopt;
    const bool concerns = resize && (resize->dock == inputs->dock.id || (hooks_.sharedItems && hooks_.sharedItems()));
    if (!concerns) {
        // With the resize over, a pose still set may stay while a departure runs, but a pending
        // frame loop is stopped regardless.
        const bool departure = hooks_.departureRunning && hooks_.departureRunning();
        if (link_.isPending() || (strip_.resizePreview && !departure)) stop();
        return;
    }
    if (link_.isPending() || !qualifies(*inputs) || !hooks_.startFrames) return;
    // life_ dies with this object, so a frame delivered late finds the pointer expired and does
    // nothing.
    std::weak_ptr<int> alive = life_;
    link_ = hooks_.startFrames([this, alive] {
        if (!alive.expired()) frame();
    });
    size_.reset();
}

void ResizePreview::stop() {
    link_.cancel();
    size_.reset();
    if (hooks_.layout && hooks_.layout() && hooks_.setDrawnByLayers) hooks_.setDrawnByLayers(false);
    drawnByLayers_ = false;
    // The flag is cleared before the call, so repeated stops present the configured look once.
    if (std::exchange(presented_, false) && hooks_.present) hooks_.present(std::nullopt, {});
    if (strip_.resizePreview) {
        strip_.resizePreview.reset();
        ++strip_.layoutGeneration;
        if (strip_.hooks().needsLayout) strip_.hooks().needsLayout();
    }
}

void ResizePreview::frame() {
    if (hooks_.closed && hooks_.closed()) return;
    const auto inputs = hooks_.layout ? hooks_.layout() : std::nullopt;
    if (!inputs || !inputs->screen || !(hooks_.panel && hooks_.panel())) return;
    auto resize = hooks_.pendingIconResize ? hooks_.pendingIconResize() : std::nullopt;
    if (!resize && hooks_.dockIconResize) resize = hooks_.dockIconResize();
    // An empty size_ equals no size, so the first frame draws. For 48, 48, 52 the second frame
    // returns here.
    if (!resize || resize->size == size_) return;
    const auto layout = BarRestingLayout::compute(*inputs, resize->size, {}, 1, std::nullopt);
    if (!layout) return;
    // Recorded only once a layout exists, so a failed one is tried again on the next frame.
    size_ = resize->size;
    strip_.resizePreview = StripModel::ResizePreview{layout->pose, layout->iconSize};
    ++strip_.layoutGeneration;
    if (strip_.hooks().needsLayout) strip_.hooks().needsLayout();
    // The panel makes its envelope here when it has none, so a Dock that never
    // magnifies still shows the preview.
    if (hooks_.setHoverContentFrame) hooks_.setHoverContentFrame(layout->frame.logical(layout->pose));
    // Plate, handle and cells follow the frame on the same frame.
    if (hooks_.present) {
        hooks_.present(layout->iconSize, layout->pose);
        presented_ = true;
    }
    if (!drawnByLayers_ && hooks_.setDrawnByLayers) hooks_.setDrawnByLayers(true);
    drawnByLayers_ = true;
}

}  // namespace veskadock
