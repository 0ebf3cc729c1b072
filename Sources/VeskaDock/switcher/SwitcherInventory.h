#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/WindowServer.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "VeskaDock/switcher/SwitcherValues.h"

// What the switcher lists: the displays in a fixed order with their numbers and names,
// and under each display the windows that belong on it, every window once. These are
// the rules over what the desktop readers deliver; they read nothing themselves.
namespace veskadock::SwitcherInventory {

// One screen as a reader saw it, its frames already in window-server space.
struct Screen {
    // The display's identity string.
    std::string id{};
    std::string name{};
    // The laptop's own panel.
    bool builtIn = false;
    zavorovu::Rect desk{};
    zavorovu::Rect visible{};

    friend bool operator==(const Screen&, const Screen&) = default;
};

// One window of a source list.
struct Row {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    // Nothing when the source gave none.
    std::optional<std::string> title{};
    zavorovu::Rect bounds{};

    friend bool operator==(const Row&, const Row&) = default;
};

struct Application {
    std::string name{};
    // Shown in the Dock and the application switcher.
    bool regular = false;

    friend bool operator==(const Application&, const Application&) = default;
};
using ApplicationTable = std::map<std::int32_t, Application>;

inline constexpr double minimumWidth = 60;
inline constexpr double minimumHeight = 40;
inline constexpr std::size_t shortNameLength = 18;

// Whether a RandR output name is a laptop's own panel (eDP, LVDS, DSI).
bool isBuiltInOutput(std::string_view outputName);
// "Built-in" for the built-in panel; else the name, cut to 17 characters and "…" when
// it is longer than 18.
std::string shortName(const std::string& name, bool builtIn);

// Sorted by the left edge, then the top edge, numbered from 1, without windows.
std::vector<SwitcherDisplay> displays(const std::vector<Screen>& screens);

// The qualifying windows of a front-to-back on-screen list: a number and an owner
// other than `excluding`, layer 0, an alpha above 0.01 when it has one, a finite frame
// of at least 60 x 40.
std::vector<Row> onScreenRows(const std::vector<platform::WindowListEntry>& entries, std::int32_t excluding);

// The windows of hidden applications: off screen, of a process in `hiddenPids`, at
// least 60 x 40, in the list's order, with their native titles.
std::vector<Row> hiddenRows(const std::vector<WindowInfo>& windows, const std::set<std::int32_t>& hiddenPids);

// The displays with their windows: on screen front to back, then hidden, then
// minimized; each window once, on the display that holds most of it, and only of
// regular applications.
std::vector<SwitcherDisplay> assemble(std::vector<SwitcherDisplay> displays, const std::vector<Row>& onScreen,
                                      const std::vector<Row>& hidden, const std::vector<WindowInfo>& minimized,
                                      const ApplicationTable& applications,
                                      const std::map<std::uint32_t, std::string>& titles);

// The display under the pointer (desks grown by 1 pt), else the first; nothing without
// displays. `pointer` is in window-server space, nothing when it is unknown.
std::optional<std::string> pointerDisplay(const std::vector<SwitcherDisplay>& displays,
                                          const std::optional<zavorovu::Point>& pointer);

}  // namespace veskadock::SwitcherInventory
