#pragma once

#include <cstdint>

#include "Platform/WindowServer.h"

namespace platform {

// The window levels our window servers give, the simulated one and the Linux one alike,
// as numbers on the scale the application was shaped around: the desktop picture and
// its icons far below every ordinary window, floating panels just above them, then the
// Dock, pop-up menus and the screen saver.
namespace windowLevels {

inline constexpr std::int32_t desktop = -2147483623;
inline constexpr std::int32_t desktopIcon = desktop + 20;
inline constexpr std::int32_t normal = 0;
inline constexpr std::int32_t floating = 3;
inline constexpr std::int32_t dock = 20;
inline constexpr std::int32_t popUpMenu = 101;
inline constexpr std::int32_t screenSaver = 1000;

// The level of a key of the application's.
constexpr std::int32_t of(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::dock: return dock;
        case WindowLevelKey::popUpMenu: return popUpMenu;
        case WindowLevelKey::screenSaver: return screenSaver;
        case WindowLevelKey::desktopIcon: return desktopIcon;
    }
    return normal;
}

}  // namespace windowLevels

}  // namespace platform
