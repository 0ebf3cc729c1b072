/*
 * Widens the visible area to what it would be without the Dock's reserved strip, keeping only
 * visible.maxY and the edge where the Dock sits. With frame (0, 0, 1440, 900) and visible (80, 0,
 * 1360, 875), left gives (80, 0, 1360, 875) and hidden (0, 0, 1440, 875).
 */
#include "VeskaDock/systemdock/SystemDockReservation.h"

namespace veskadock::SystemDockReservation {

zavorovu::Rect usable(const zavorovu::Rect& visible, const zavorovu::Rect& frame, State state) {
    zavorovu::Rect area = visible;
    switch (state) {
        case State::unknown: return visible;
        case State::bottom: area = {frame.minX(), visible.minY(), frame.w, visible.h}; break;
        case State::left:
            area = {visible.minX(), frame.minY(), frame.maxX() - visible.minX(), visible.maxY() - frame.minY()};
            break;
        case State::right:
            area = {frame.minX(), frame.minY(), visible.maxX() - frame.minX(), visible.maxY() - frame.minY()};
            break;
        case State::hidden: area = {frame.minX(), frame.minY(), frame.w, visible.maxY() - frame.minY()}; break;
    }
    // The negated tests catch NaN as well as empty areas.
    if (!(area.w > 0) || !(area.h > 0)) return visible;
    return area;
}

}  // namespace veskadock::SystemDockReservation
