#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::x11 {

// How the Spaces of the application map onto EWMH desktops: Space id = desktop index + 1
// (0 names no Space), and a window is on one desktop or, pinned, on all of them
// (_NET_WM_DESKTOP 0xFFFFFFFF).
namespace desktopMembership {

inline constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

constexpr std::uint64_t spaceOf(std::uint32_t desktop) { return std::uint64_t{desktop} + 1; }
// The desktop a Space id names, however many desktops there are; nothing for 0 and for
// ids beyond every desktop index.
constexpr std::optional<std::uint32_t> desktopIndexOf(std::uint64_t space) {
    if (space == 0 || space > allDesktops) return std::nullopt;
    return static_cast<std::uint32_t>(space - 1);
}
// The desktop of a Space id; nothing for an id that names none of `count` desktops.
std::optional<std::uint32_t> desktopOf(std::uint64_t space, std::uint32_t count);

// The Spaces that hold a window of that _NET_WM_DESKTOP value, in order; none for a
// value beyond the desktops.
std::vector<std::uint64_t> spacesOf(std::uint32_t desktopValue, std::uint32_t count);

// What a request does to one window.
struct Change {
    // The window stays where it is.
    static Change none() { return {}; }
    static Change to(std::uint32_t desktopValue) { return {true, desktopValue}; }
    static Change refused() { return {false, std::nullopt}; }

    bool possible = true;
    // The new _NET_WM_DESKTOP value, when it changes.
    std::optional<std::uint32_t> desktop{};

    friend bool operator==(const Change&, const Change&) = default;
};

// Adding a window (at `desktopValue`) to `desktops` (indexes, each below `count`): all of
// them pins it; one moves it there. As a window sits on one desktop or on all, several
// leave it where it is when it is on one of them, else move it to the current desktop
// when among them, else to the first. A pinned window is on every Space already.
Change afterAdding(std::uint32_t desktopValue, const std::vector<std::uint32_t>& desktops, std::uint32_t count,
                   std::uint32_t currentDesktop);

// Removing it from `desktops`: a pinned window goes to the current desktop when that
// remains, else to the first that remains; a window on one desktop cannot leave it, and
// one removed from Spaces it is not on stays.
Change afterRemoving(std::uint32_t desktopValue, const std::vector<std::uint32_t>& desktops, std::uint32_t count,
                     std::uint32_t currentDesktop);

}  // namespace desktopMembership

}  // namespace platform::x11
