#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include <QImage>

#include "VeskaDock/switcher/SwitcherState.h"

namespace veskadock {

class SwitcherWallpapers;

enum class SwitcherTrigger { option, command };

// What the switcher's panel draws; the controller writes it, the panel only reads it.
struct SwitcherViewModel {
    // None while closed.
    std::optional<SwitcherState> state;
    // The windows' pictures by window number; none without capture access.
    std::map<std::uint32_t, QImage> thumbnails;
    // Windows whose cards fade out while they close.
    std::set<std::uint32_t> closing;
    // The note that window contents are off (no capture access).
    bool contentsNote = false;
    bool dark = true;
    bool reduceMotion = false;
    // The pointer moved far enough since the opening for hovering to select.
    bool hoverArmed = false;
    SwitcherTrigger trigger = SwitcherTrigger::option;
    // One more each time a display's desktop picture arrived for the map.
    int wallpaperTick = 0;
    // The map's desktop pictures; none: tiles of a gradient.
    const SwitcherWallpapers* wallpapers = nullptr;
};

}  // namespace veskadock
