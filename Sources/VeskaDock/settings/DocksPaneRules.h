#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/operations/FocusDockSelection.h"

namespace veskadock {

// What the Docks pane shows and changes, from the configuration, the connected displays
// and the display chosen in the map. Pure.
namespace DocksPaneRules {

// The Dock of a display: the first bound to it alone, else for the primary display the
// first bound to none.
const zavorovu::DockConfig* displayDock(const zavorovu::AppConfig& config, const DisplayInfo& display);

// The display whose Dock the pane shows: the chosen one while connected, else the primary
// display with a Dock, the first with a Dock, the primary one, the first one.
std::optional<DisplayInfo> current(const zavorovu::AppConfig& config, const std::vector<DisplayInfo>& displays,
                                   const std::optional<std::string>& selected);

// The Docks bound to one display that is not connected, in configuration order.
std::vector<zavorovu::DockConfig> disconnected(const zavorovu::AppConfig& config,
                                               const std::vector<DisplayInfo>& displays);

// Every other Dock takes the source's look, behaviour and edge; its name, displays,
// items, offsets, auto-hide, Spaces and shortcut stay its own.
void applyToAll(zavorovu::AppConfig& config, const zavorovu::DockConfig& source);

// The change to one item list for every display, with the source's look everywhere:
// one step, whose shared items come from the source.
void shareFrom(zavorovu::AppConfig& config, const zavorovu::DockConfig& source);

// Whether the map takes clicks and marks the display shown.
bool mapSelects(const zavorovu::AppConfig& config, std::size_t displayCount);

// The caption of the Dock group for the display shown.
std::optional<std::string> groupTitle(const zavorovu::AppConfig& config, std::size_t displayCount,
                                      const DisplayInfo& display);

// Whether the footer offers "Apply to All Displays".
bool offersApplyToAll(const zavorovu::AppConfig& config, const std::optional<DisplayInfo>& shown);

// The Dock "Add a Dock" puts on a display: the planned Dock with only the open
// applications and the Trash.
zavorovu::DockConfig newDock(zavorovu::DockConfig planned, zavorovu::ItemsMode itemsMode,
                             zavorovu::UuidGenerator& uuids);

// What the Focus filter in force lets show, in a line: how many Docks it shows and hides,
// and how many it alone allows. A selection holds each Dock once, so a Dock named twice in
// a list counts once.
std::string focusSummary(const zavorovu::FocusDockSelection& selection);

}  // namespace DocksPaneRules

}  // namespace veskadock
