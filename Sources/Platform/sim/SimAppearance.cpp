/*
 * Keeps the appearance state and the blur regions by window in memory, logs the requests made of
 * it and tells observers when the state changes.
 */
#include "Platform/sim/SimAppearance.h"

#include <string>

namespace platform::sim {

SimAppearance::SimAppearance(CallLog& log) : log_(log) {}

Cancellable SimAppearance::observe(std::function<void(const AppearanceState&)> observer) {
    log_.record("Appearance", "observe");
    return observers_.add(std::move(observer), [this] { log_.record("Appearance", "removeObserver"); });
}

void SimAppearance::setBlurBehind(std::uint64_t window, const std::vector<WindowRegionRect>& region) {
    log_.record("Appearance", "setBlurBehind", std::to_string(window));
    // The request is already logged, but no region is stored while blur is off, so turning it on
    // later doesn't bring the region back.
    if (!state_.blurBehind) return;
    if (region.empty())
        blur_.erase(window);
    else
        blur_[window] = region;
}

void SimAppearance::set(const AppearanceState& state) {
    // Setting an equal state again notifies nobody.
    if (state == state_) return;
    state_ = state;
    // Cleared before the observers run, so they find no stale regions.
    if (!state_.blurBehind) blur_.clear();
    observers_.forEach([&](const auto& observer) {
        observer(state_);
        return true;
    });
}

std::vector<WindowRegionRect> SimAppearance::blurRegion(std::uint64_t window) const {
    const auto found = blur_.find(window);
    return found == blur_.end() ? std::vector<WindowRegionRect>{} : found->second;
}

}  // namespace platform::sim
