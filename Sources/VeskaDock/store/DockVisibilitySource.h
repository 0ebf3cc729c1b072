#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// Where a request to show or hide Docks came from. Never stored in a file.
enum class DockVisibilitySource { manual, manager, menuBar, dockMenu, shortcut, keyboardShortcut, url };

}  // namespace veskadock

namespace zavorovu {

template <>
struct RawValues<veskadock::DockVisibilitySource> {
    static constexpr std::array cases{
        std::pair{veskadock::DockVisibilitySource::manual, std::string_view("manual")},
        std::pair{veskadock::DockVisibilitySource::manager, std::string_view("manager")},
        std::pair{veskadock::DockVisibilitySource::menuBar, std::string_view("menuBar")},
        std::pair{veskadock::DockVisibilitySource::dockMenu, std::string_view("dockMenu")},
        std::pair{veskadock::DockVisibilitySource::shortcut, std::string_view("shortcut")},
        std::pair{veskadock::DockVisibilitySource::keyboardShortcut, std::string_view("keyboardShortcut")},
        std::pair{veskadock::DockVisibilitySource::url, std::string_view("url")}};
};

}  // namespace zavorovu

namespace veskadock {

using zavorovu::fromRawValue;
using zavorovu::rawValue;

inline constexpr std::array allDockVisibilitySources = zavorovu::allCases<DockVisibilitySource>();

// A request to show one Dock although a window overlaps it. `issuedAt` is scheduler
// uptime; the request is fresh for 3 seconds.
struct WindowOverlapReveal {
    zavorovu::Uuid id;
    double issuedAt = 0;

    friend bool operator==(const WindowOverlapReveal&, const WindowOverlapReveal&) = default;
};

}  // namespace veskadock
