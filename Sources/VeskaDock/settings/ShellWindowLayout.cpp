/*
 * Fits the shell window to the content size its page wants, inside the display's work area.
 * refresh stores the area and announces a changed content limit; resize turns contentSize_ into a
 * target frame and either sets it at once or lets a timer call tick until the frame arrives.
 * resizeTarget_ holds a value just while such an animation runs, and resize, tick and
 * stopAnimation steer by it. Until refresh has found an area, resize does nothing.
 */
#include "VeskaDock/settings/ShellWindowLayout.h"

#include "Platform/Scheduler.h"

namespace veskadock {

using zavorovu::Rect;

ShellWindowLayout::ShellWindowLayout(platform::Scheduler& scheduler, ShellWindowSurface& surface, WorkArea workArea,
                                     double tickInterval, QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      surface_(surface),
      workArea_(std::move(workArea)),
      tickInterval_(tickInterval),
      contentSize_(surface.chrome().contentSize({surface.frame().w, surface.frame().h})) {}

ShellWindowLayout::~ShellWindowLayout() = default;

void ShellWindowLayout::refresh(const std::optional<std::string>& display, bool resizeCurrentPage) {
    const std::optional<Rect> found = workArea_ ? workArea_(display) : std::nullopt;
    // Without a work area the earlier area_ and limit stay in force.
    if (!found) return;
    area_ = *found;
    const Size limit = ShellSizing::contentLimit(*area_, surface_.chrome(), toolbarInstalled_);
    if (contentLimit_ != limit) {
        // The signal goes out before contentLimit_ changes: a slot called directly must use the
        // argument, since contentLimit() still gives the old value.
        emit contentLimitChanged(limit);
        contentLimit_ = limit;
    }
    if (resizeCurrentPage) resize(display.has_value(), false);
}

void ShellWindowLayout::stopAnimation() {
    ticks_.cancel();
    resizeTarget_.reset();
}

void ShellWindowLayout::applyRange(const Rect& target) {
    if (!toolbarInstalled_ || !area_) return;
    const ShellSizing::Chrome chrome = surface_.chrome();
    const Size least = chrome.contentSize({target.w, target.h});
    // Least and most share one width, so the user can drag the height alone, from the target's up
    // to the area's.
    surface_.setContentRange(least, {least.width, chrome.contentSize({area_->w, area_->h}).height});
}

void ShellWindowLayout::resize(bool center, bool animated) {
    if (!area_ || area_->w <= 0 || area_->h <= 0) return;
    const Size wanted = surface_.chrome().frameSize(contentSize_);
    const Rect current = surface_.frame();
    // In mid-animation the current frame is a passing one, so the fit is anchored to where the
    // window was heading.
    const Rect anchor = resizeTarget_ ? *resizeTarget_ : current;
    const Rect target = ShellSizing::fit(wanted, center ? std::nullopt : std::optional(anchor), *area_);
    // A running animation already heads there.
    if (animated && resizeTarget_ && *resizeTarget_ == target) return;
    stopAnimation();
    if (target == current) {
        applyRange(target);
        return;
    }
    if (animated && surface_.visible()) {
        const Rect start = ShellSizing::fit({current.w, current.h}, current, *area_);
        if (start != current) surface_.setFrame(start);
        start_ = start;
        progress_ = {};
        resizeTarget_ = target;
        tick();
        // The first tick may already finish or stop the animation and clear the target; a timer
        // started then would have nothing to move.
        if (resizeTarget_) ticks_ = scheduler_.every(tickInterval_, "shell.resize", [this] { tick(); });
        return;
    }
    surface_.setFrame(target);
    applyRange(target);
}

void ShellWindowLayout::tick() {
    if (!resizeTarget_) return;
    if (!surface_.visible()) {
        stopAnimation();
        return;
    }
    const double progress = progress_.tick(scheduler_.uptime());
    // Copied because stopAnimation clears resizeTarget_ before applyRange needs the frame.
    const Rect target = *resizeTarget_;
    surface_.setFrame(ShellSizing::transitionFrame(start_, target, progress));
    if (progress >= 1) {
        stopAnimation();
        applyRange(target);
    }
}

void ShellWindowLayout::installSettingsToolbar() {
    if (toolbarInstalled_) return;
    toolbarInstalled_ = true;
    refresh(std::nullopt, false);
}

std::optional<Size> ShellWindowLayout::sheetLimit() const {
    const std::optional<Rect> area = workArea_ ? workArea_(std::nullopt) : std::nullopt;
    if (!area) return contentLimit_;
    const Rect frame = surface_.frame();
    return ShellSizing::sheetLimit(*area, frame.maxY() - surface_.chrome().top);
}

std::optional<Rect> ShellWindowLayout::zoomFrame() const {
    const std::optional<Rect> area = workArea_ ? workArea_(std::nullopt) : std::nullopt;
    if (!area) return std::nullopt;
    return ShellSizing::zoomed(surface_.frame(), *area);
}

void ShellWindowLayout::liveResizeStarted() { stopAnimation(); }

}  // namespace veskadock
