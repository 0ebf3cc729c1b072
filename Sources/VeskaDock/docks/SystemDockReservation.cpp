#include "VeskaDock/docks/SystemDockReservation.h"

namespace veskadock::SystemDockReservation {

State resolve(const std::optional<std::string>& orientation, std::optional<bool> hides) {
    if (hides == true) return State::hidden;
    if (!orientation) return hides ? State::bottom : State::unknown;
    if (*orientation == "left") return State::left;
    if (*orientation == "right") return State::right;
    if (*orientation == "bottom") return State::bottom;
    return State::unknown;
}

State read(platform::PreferenceDomain& domain) {
    if (!domain.synchronize()) return State::unknown;
    std::optional<std::string> orientation;
    std::optional<bool> hides;
    if (auto value = domain.value("orientation"))
        if (auto* text = std::get_if<std::string>(&*value)) orientation = *text;
    if (auto value = domain.value("autohide"))
        if (auto* flag = std::get_if<bool>(&*value)) hides = *flag;
    return resolve(orientation, hides);
}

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
    if (!(area.w > 0) || !(area.h > 0)) return visible;
    return area;
}

}  // namespace veskadock::SystemDockReservation
