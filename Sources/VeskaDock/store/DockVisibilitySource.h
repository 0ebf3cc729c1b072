#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// Where a request to show or hide Docks came from. Never stored in a file.
enum class DockVisibilitySource { manual, manager, menuBar, dockMenu, shortcut, keyboardShortcut, url };

inline constexpr std::array<DockVisibilitySource, 7> allDockVisibilitySources{
    DockVisibilitySource::manual,   DockVisibilitySource::manager,          DockVisibilitySource::menuBar,
    DockVisibilitySource::dockMenu, DockVisibilitySource::shortcut,         DockVisibilitySource::keyboardShortcut,
    DockVisibilitySource::url,
};

constexpr std::string_view rawValue(DockVisibilitySource source) {
    switch (source) {
        case DockVisibilitySource::manual: return "manual";
        case DockVisibilitySource::manager: return "manager";
        case DockVisibilitySource::menuBar: return "menuBar";
        case DockVisibilitySource::dockMenu: return "dockMenu";
        case DockVisibilitySource::shortcut: return "shortcut";
        case DockVisibilitySource::keyboardShortcut: return "keyboardShortcut";
        case DockVisibilitySource::url: return "url";
    }
    return "manual";
}

constexpr std::optional<DockVisibilitySource> dockVisibilitySourceFromRawValue(std::string_view text) {
    for (DockVisibilitySource source : allDockVisibilitySources) {
        if (rawValue(source) == text) return source;
    }
    return std::nullopt;
}

// A request to show one Dock although a window overlaps it. `issuedAt` is scheduler
// uptime; the request is fresh for 3 seconds.
struct WindowOverlapReveal {
    zavorovu::Uuid id;
    double issuedAt = 0;

    friend bool operator==(const WindowOverlapReveal&, const WindowOverlapReveal&) = default;
};

}  // namespace veskadock
