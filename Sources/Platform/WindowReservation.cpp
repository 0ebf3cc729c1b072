/*
 * Filters strip requests before they reach the subclass's `apply`; a plain update leaves the
 * remembered layout request as it was.
 */
#include "Platform/WindowReservation.h"

namespace platform {

bool WindowReservation::updateForLayout(const std::vector<ReservedStrip>& strips) {
    if (shutDown_ || lastLayoutRequest_ == strips) return false;
    lastLayoutRequest_ = strips;
    apply(strips);
    return true;
}

void WindowReservation::update(const std::vector<ReservedStrip>& strips) {
    if (!shutDown_) apply(strips);
}

void WindowReservation::shutdown() {
    if (shutDown_) return;
    // Set first, so an update made from within `apply` is already refused.
    shutDown_ = true;
    lastLayoutRequest_.reset();
    apply({});
}

}  // namespace platform
