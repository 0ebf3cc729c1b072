/*
 * Decides where a window goes when it is added to Spaces or removed from them. A window can hold
 * one desktop or all, so each request is reduced to a single new _NET_WM_DESKTOP value, no change
 * or a refusal; nothing here keeps state or touches the window.
 */
#include "Platform/linux/DesktopMembership.h"

#include <algorithm>

namespace platform::x11::desktopMembership {

namespace {

bool among(const std::vector<std::uint32_t>& desktops, std::uint32_t desktop) {
    return std::find(desktops.begin(), desktops.end(), desktop) != desktops.end();
}

}  // namespace

std::optional<std::uint32_t> desktopOf(std::uint64_t space, std::uint32_t count) {
    const auto desktop = desktopIndexOf(space);
    if (!desktop || *desktop >= count) return std::nullopt;
    return desktop;
}

std::vector<std::uint64_t> spacesOf(std::uint32_t desktopValue, std::uint32_t count) {
    std::vector<std::uint64_t> spaces;
    if (desktopValue == allDesktops) {
        for (std::uint32_t desktop = 0; desktop < count; ++desktop) spaces.push_back(spaceOf(desktop));
    } else if (desktopValue < count) {
        spaces.push_back(spaceOf(desktopValue));
    }
    return spaces;
}

Change afterAdding(std::uint32_t desktopValue, const std::vector<std::uint32_t>& desktops, std::uint32_t count,
                   std::uint32_t currentDesktop) {
    if (desktops.empty() || desktopValue == allDesktops) return Change::none();
    // With no desktops the loop would not run, so the start value keeps the window from being
    // pinned.
    bool coversAll = count > 0;
    for (std::uint32_t desktop = 0; desktop < count && coversAll; ++desktop) coversAll = among(desktops, desktop);
    // The lowest index is the fallback. With 4 desktops, a window on 0 added to {2, 3} goes to 3
    // when 3 is current, and to 2 when 1 is.
    std::uint32_t target = *std::min_element(desktops.begin(), desktops.end());
    if (coversAll) {
        target = allDesktops;
    } else if (among(desktops, desktopValue)) {
        target = desktopValue;
    } else if (among(desktops, currentDesktop)) {
        target = currentDesktop;
    }
    return target == desktopValue ? Change::none() : Change::to(target);
}

Change afterRemoving(std::uint32_t desktopValue, const std::vector<std::uint32_t>& desktops, std::uint32_t count,
                     std::uint32_t currentDesktop) {
    if (desktopValue != allDesktops) return among(desktops, desktopValue) ? Change::refused() : Change::none();
    std::vector<std::uint32_t> remaining;
    for (std::uint32_t desktop = 0; desktop < count; ++desktop)
        if (!among(desktops, desktop)) remaining.push_back(desktop);
    if (remaining.empty()) return Change::refused();
    // No desktop that exists was named, so the window stays pinned instead of moving to one
    // desktop.
    if (remaining.size() == count) return Change::none();
    return Change::to(among(remaining, currentDesktop) ? currentDesktop : remaining.front());
}

}  // namespace platform::x11::desktopMembership
