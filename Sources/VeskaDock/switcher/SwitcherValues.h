#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/runtime/WindowRecords.h"
#include "ZavoRovu/rules/Rect.h"

// The plain values the window switcher is made of. Every rectangle here is in
// window-server space (origin at the top-left corner of the primary display, y
// growing downward), so a display above another has the smaller y.
namespace veskadock {

enum class SwitcherWindowState { minimized, hidden, fullScreen };

std::string_view rawValue(SwitcherWindowState state);
// Nothing for any other text.
std::optional<SwitcherWindowState> switcherWindowState(std::string_view raw);

struct SwitcherWindow {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    // May be empty until the titles arrive.
    std::string title{};
    std::string appName{};
    zavorovu::Rect bounds{};
    // Nothing for an ordinary visible window.
    std::optional<SwitcherWindowState> state{};
    // The run that owned a minimized window; nothing for others and when unknown.
    std::optional<ReservationProcessIdentity> minimizedOwner{};

    // Minimized and hidden windows are drawn dimmed.
    bool dimmed() const { return state == SwitcherWindowState::minimized || state == SwitcherWindowState::hidden; }

    friend bool operator==(const SwitcherWindow&, const SwitcherWindow&) = default;
};

struct SwitcherDisplay {
    std::string id{};
    // 1-based; typed to jump to the display.
    int number = 0;
    std::string name{};
    // The name of chips and buttons.
    std::string shortName{};
    zavorovu::Rect desk{};
    zavorovu::Rect visible{};
    // Transitions append and remove, never reorder.
    std::vector<SwitcherWindow> windows{};

    friend bool operator==(const SwitcherDisplay&, const SwitcherDisplay&) = default;
};

// One selectable cell: a window's card, or the map's cell of a display's folded windows.
struct SwitcherItem {
    std::string display{};
    // Nothing for a more-windows cell.
    std::optional<SwitcherWindow> window{};
    // The windows folded into a more-windows cell; 0 for a window cell.
    int more = 0;

    // What keeps a cell selected across rebuilds: "w<id>" or "more-<display>".
    std::string key() const;

    friend bool operator==(const SwitcherItem&, const SwitcherItem&) = default;
};

enum class SwitcherMode { strip, map, search };

enum class SwitcherFeature : int { jump = 1, map = 2, move = 4, search = 8 };

struct SwitcherFeatures {
    int rawValue = 0;

    static constexpr SwitcherFeatures all() { return SwitcherFeatures{15}; }
    constexpr bool has(SwitcherFeature feature) const { return (rawValue & static_cast<int>(feature)) != 0; }

    friend bool operator==(const SwitcherFeatures&, const SwitcherFeatures&) = default;
};

// A display the send-to picker offers.
struct SwitcherSendTarget {
    std::string id{};
    int number = 0;
    // The display's short name.
    std::string name{};

    friend bool operator==(const SwitcherSendTarget&, const SwitcherSendTarget&) = default;
};

enum class SwitcherArrow { left, right, up, down };

struct SwitcherSize {
    double width = 0;
    double height = 0;

    friend bool operator==(const SwitcherSize&, const SwitcherSize&) = default;
};

}  // namespace veskadock
