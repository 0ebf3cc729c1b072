#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace veskadock {

// What an automation asks of Docks.
enum class DockVisibilityAction { show, hide, toggle };

inline constexpr std::array<DockVisibilityAction, 3> allDockVisibilityActions{
    DockVisibilityAction::show, DockVisibilityAction::hide, DockVisibilityAction::toggle};

constexpr std::string_view rawValue(DockVisibilityAction action) {
    switch (action) {
        case DockVisibilityAction::show: return "show";
        case DockVisibilityAction::hide: return "hide";
        case DockVisibilityAction::toggle: return "toggle";
    }
    return "toggle";
}

constexpr std::optional<DockVisibilityAction> dockVisibilityActionFromRawValue(std::string_view text) {
    for (DockVisibilityAction action : allDockVisibilityActions) {
        if (rawValue(action) == text) return action;
    }
    return std::nullopt;
}

}  // namespace veskadock
