#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// A window as the system's window list knows it.
struct WindowActionTarget {
    std::uint32_t id = 0;  // window number
    std::int32_t pid = 0;
    std::string title;
    Rect frame;  // same coordinates as the candidates' frames
    bool onScreen = false;

    friend bool operator==(const WindowActionTarget&, const WindowActionTarget&) = default;
};

// One Accessibility window of the application, which carries no window number.
struct WindowActionCandidate {
    std::string title;
    std::optional<Rect> frame;  // absent when the application reports none
    bool minimized = false;

    friend bool operator==(const WindowActionCandidate&, const WindowActionCandidate&) = default;
};

namespace WindowTargetMatcher {

inline constexpr std::size_t maximumCandidates = 128;

// The index of the candidate that is the remembered window, or none when the match is
// missing or not unique.
std::optional<std::size_t> index(std::uint32_t id, std::int32_t pid, const std::optional<WindowActionTarget>& current,
                                 const std::vector<WindowActionCandidate>& candidates,
                                 bool allowMinimizedTitleFallback);

}  // namespace WindowTargetMatcher

}  // namespace zavorovu
