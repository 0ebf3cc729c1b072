/*
 * Turns enter and exit events and periodic samples into one open or closed state.
 */
#include "ZavoRovu/operations/OverviewVisibility.h"

namespace zavorovu {

void OverviewVisibility::entered(double at) {
    active = true;
    enterUntil = at + enterHold;
}

void OverviewVisibility::exited() {
    active = false;
    enterUntil = 0;
}

void OverviewVisibility::sample(std::optional<bool> visible, double at) {
    // Entered at 10, the state stays open for samples before 10.6.
    if (at < enterUntil) {
        active = true;
    } else if (visible) {
        active = *visible;
    }
}

}  // namespace zavorovu
