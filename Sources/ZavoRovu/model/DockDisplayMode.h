#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zavorovu {

// The one choice users see for whether a Dock hides, reserves its strip of the
// screen and at which window level it sits. Never stored; derived from the behaviour.
enum class DockDisplayMode { persistent, automatic, floating };

inline constexpr std::array<DockDisplayMode, 3> allDockDisplayModes{
    DockDisplayMode::persistent, DockDisplayMode::automatic, DockDisplayMode::floating};

constexpr std::string_view rawValue(DockDisplayMode mode) {
    switch (mode) {
        case DockDisplayMode::persistent: return "persistent";
        case DockDisplayMode::automatic: return "automatic";
        case DockDisplayMode::floating: return "floating";
    }
    return "persistent";
}

constexpr std::optional<DockDisplayMode> dockDisplayModeFromRawValue(std::string_view text) {
    for (DockDisplayMode mode : allDockDisplayModes) {
        if (rawValue(mode) == text) return mode;
    }
    return std::nullopt;
}

}  // namespace zavorovu
