#pragma once

#include <optional>
#include <string_view>

namespace zavorovu {

// The variant of the platform's glass material behind a Dock.
enum class DockGlassEffect { system, clear, frosted };

constexpr std::string_view rawValue(DockGlassEffect effect) {
    switch (effect) {
        case DockGlassEffect::system: return "system";
        case DockGlassEffect::clear: return "clear";
        case DockGlassEffect::frosted: return "frosted";
    }
    return "system";
}

constexpr std::optional<DockGlassEffect> dockGlassEffectFromRawValue(std::string_view text) {
    for (DockGlassEffect effect : {DockGlassEffect::system, DockGlassEffect::clear, DockGlassEffect::frosted}) {
        if (rawValue(effect) == text) return effect;
    }
    return std::nullopt;
}

}  // namespace zavorovu
