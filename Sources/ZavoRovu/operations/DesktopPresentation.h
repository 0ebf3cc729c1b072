#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace zavorovu {

// The desktop's state as far as it decides whether Docks may show.
struct DesktopPresentation {
    bool missionControl = false;                         // the window overview is open
    std::set<std::string> fullscreenDisplays;            // displays on a full-screen Space
    std::map<std::string, std::uint64_t> currentSpaces;  // display id to its current Space, where known

    friend bool operator==(const DesktopPresentation&, const DesktopPresentation&) = default;
};

}  // namespace zavorovu
