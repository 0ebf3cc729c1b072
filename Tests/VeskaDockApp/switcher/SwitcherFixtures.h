/*
 * Turns switcher values into readable text for failed expectations and builds the windows,
 * displays and states that tests start from. The printers stand in the namespace of the types they
 * print, because GoogleTest finds PrintTo by argument-dependent lookup. The builders feed one
 * another: windows go into a display and displays into a state.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "VeskaDock/switcher/SwitcherState.h"

namespace veskadock {

// Readable failures: kinds by number, with their payloads.
inline void PrintTo(const SwitcherHint& hint, std::ostream* out) {
    *out << "hint(" << static_cast<int>(hint.kind) << ", " << hint.name.value_or("nil") << ", " << hint.count << "/"
         << hint.total << ")";
}
inline void PrintTo(const SwitcherFooterItem& item, std::ostream* out) {
    *out << "footer(" << static_cast<int>(item.kind) << ", " << item.name.value_or("nil") << ", " << item.title << ", "
         << item.targets.size() << " targets)";
}
// An effect may carry no item, so the item is tested before its key is read.
inline void PrintTo(const SwitcherEffect& effect, std::ostream* out) {
    *out << "effect(" << static_cast<int>(effect.kind) << ", " << effect.direction << ", "
         << (effect.item ? effect.item->key() : "no item") << ", " << effect.to << ")";
}

}  // namespace veskadock

namespace veskadock::test {

inline SwitcherWindow switcherWindow(std::uint32_t id, std::string title = {},
                                     std::optional<SwitcherWindowState> state = std::nullopt,
                                     std::string appName = "App", std::int32_t pid = 100,
                                     zavorovu::Rect bounds = {10, 10, 400, 300}) {
    SwitcherWindow window;
    window.id = id;
    window.pid = pid;
    // An empty title is replaced, so id 7 gives "Window 7"; a test that needs a window without a
    // title has to clear it afterwards.
    window.title = title.empty() ? "Window " + std::to_string(id) : std::move(title);
    window.appName = std::move(appName);
    window.bounds = bounds;
    window.state = state;
    return window;
}

// `count` ordinary windows numbered from `first`, placed on `desk`.
inline std::vector<SwitcherWindow> switcherWindows(std::uint32_t first, int count,
                                                   zavorovu::Rect desk = {0, 0, 1600, 1000}) {
    std::vector<SwitcherWindow> windows;
    for (int index = 0; index < count; ++index) {
        // Ids run on from `first`: 3 with a count of 2 gives 3 and 4, and a count of 0 gives none.
        // The windows share one frame, 10 pt in from the desk's corner, so they lie on top of one
        // another.
        windows.push_back(switcherWindow(first + static_cast<std::uint32_t>(index), {}, std::nullopt, "App", 100,
                                         {desk.x + 10, desk.y + 10, 400, 300}));
    }
    return windows;
}

inline SwitcherDisplay switcherDisplay(std::string id, int number, zavorovu::Rect desk,
                                       std::vector<SwitcherWindow> windows = {}) {
    SwitcherDisplay display;
    // Both names are built before `id` is moved from; after the move its content could no longer
    // be relied on.
    display.shortName = "Short " + id;
    display.name = "Display " + id;
    display.id = std::move(id);
    display.number = number;
    display.desk = desk;
    display.visible = desk;
    display.windows = std::move(windows);
    return display;
}

// The panel of a 1500 x 1000 screen: 1298 pt wide, 722 pt high; seven cards stand in
// two rows of four.
inline constexpr SwitcherSize switcherScreen{1500, 1000};

inline SwitcherState switcherState(std::vector<SwitcherDisplay> displays, std::string here,
                                   SwitcherFeatures features = SwitcherFeatures::all(),
                                   SwitcherSize screen = switcherScreen) {
    return SwitcherState(std::move(displays), std::move(here), features, screen);
}

// Order and duplicates are kept, so a comparison also checks the sequence.
inline std::vector<std::string> keys(const std::vector<SwitcherItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.key());
    return result;
}

}  // namespace veskadock::test
