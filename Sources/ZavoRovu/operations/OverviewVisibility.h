#pragma once

#include <optional>

namespace zavorovu {

// Whether the window overview is open, smoothed over its start: for a short while after
// it opens, samples that say it is closed are not believed. Times are seconds on the
// caller's clock.
struct OverviewVisibility {
    bool active = false;
    double enterUntil = 0;  // samples saying "closed" before this time are ignored

    static constexpr double enterHold = 0.6;

    void entered(double at);
    void exited();
    // An absent `visible` keeps the current value once the hold is over.
    void sample(std::optional<bool> visible, double at);

    friend bool operator==(const OverviewVisibility&, const OverviewVisibility&) = default;
};

}  // namespace zavorovu
