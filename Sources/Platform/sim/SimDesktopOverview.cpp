/*
 * Keeps an atomic flag that setShowing changes and passes to observers, and that isShowing reads
 * back.
 */
#include "Platform/sim/SimDesktopOverview.h"

namespace platform::sim {

std::optional<bool> SimDesktopOverview::isShowing() {
    if (!readable_) return std::nullopt;
    return showing_.load();
}

Cancellable SimDesktopOverview::observe(std::function<void(bool)> changed) {
    return observers_.add(std::move(changed));
}

void SimDesktopOverview::setShowing(bool showing) {
    // Swapping and comparing in one step means a repeated value notifies nobody.
    if (showing_.exchange(showing) == showing) return;
    observers_.forEach([showing](const std::function<void(bool)>& handler) {
        handler(showing);
        return true;
    });
}

}  // namespace platform::sim
