/*
 * Gathers window changes into one entry per window number, and gives level keys their log names.
 */
#include "Platform/WindowServer.h"

#include <algorithm>

namespace platform {

bool WindowChanges::any(WindowChangeKinds kinds) const {
    return std::ranges::any_of(windows, [kinds](const Window& window) { return window.kinds.intersects(kinds); });
}

void WindowChanges::add(std::uint32_t number, std::int32_t ownerPid, WindowChangeKinds kinds) {
    for (Window& window : windows)
        if (window.number == number) {
            window.kinds |= kinds;
            // An unknown owner (0) never replaces a known one; a later nonzero pid does.
            if (ownerPid != 0) window.ownerPid = ownerPid;
            return;
        }
    windows.push_back(Window{number, ownerPid, kinds});
}

void WindowChanges::merge(const WindowChanges& other) {
    // Going through `add` keeps each window single: window 5 renamed here and moved in `other`
    // ends as one entry with both kinds.
    for (const Window& window : other.windows) add(window.number, window.ownerPid, window.kinds);
    stacking = stacking || other.stacking;
    desktops = desktops || other.desktops;
}

std::string_view name(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::dock: return "dock";
        case WindowLevelKey::popUpMenu: return "popUpMenu";
        case WindowLevelKey::screenSaver: return "screenSaver";
        case WindowLevelKey::desktopIcon: return "desktopIcon";
    }
    return "unknown";
}

}  // namespace platform
