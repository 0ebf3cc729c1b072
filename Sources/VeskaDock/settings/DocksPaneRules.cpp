/*
 * Decides what the Docks pane shows and how its actions change the config, without widgets or
 * state of its own. displayDock() is the base: it matches a display to its Dock, and current() and
 * offersApplyToAll() build on it. The questions read the config passed in, and applyToAll() and
 * shareFrom() edit it in place, so the caller chooses the undo step.
 */
#include "VeskaDock/settings/DocksPaneRules.h"

#include <algorithm>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"
#include "ZavoRovu/operations/DockSettingsClipboard.h"

namespace veskadock::DocksPaneRules {

using zavorovu::AppConfig;
using zavorovu::DockConfig;

// A Dock bound to exactly this display wins over one with no display ids, which stands for the
// primary display. With Docks {} and {B} and B primary, B gets the second. A Dock listing several
// ids never matches. The result points into config.docks and is void once that list changes.
const DockConfig* displayDock(const AppConfig& config, const DisplayInfo& display) {
    for (const DockConfig& dock : config.docks)
        if (dock.displayIDs.size() == 1 && dock.displayIDs.front() == display.id) return &dock;
    if (!display.primary) return nullptr;
    for (const DockConfig& dock : config.docks)
        if (dock.displayIDs.empty()) return &dock;
    return nullptr;
}

// A selected id that isn't connected falls through to the defaults: the primary display if it has
// a Dock, the first with a Dock, the primary, then the first of all. With A primary but bare and B
// holding a Dock, B is shown. Empty only when there are no displays.
std::optional<DisplayInfo> current(const AppConfig& config, const std::vector<DisplayInfo>& displays,
                                   const std::optional<std::string>& selected) {
    if (selected)
        for (const DisplayInfo& display : displays)
            if (display.id == *selected) return display;
    const auto first = [&](auto&& accepts) -> std::optional<DisplayInfo> {
        const auto found = std::find_if(displays.begin(), displays.end(), accepts);
        return found == displays.end() ? std::nullopt : std::optional(*found);
    };
    const auto withDock = [&](const DisplayInfo& display) { return displayDock(config, display) != nullptr; };
    if (auto found = first([&](const DisplayInfo& display) { return display.primary && withDock(display); }))
        return found;
    if (auto found = first(withDock)) return found;
    if (auto found = first([](const DisplayInfo& display) { return display.primary; })) return found;
    if (!displays.empty()) return displays.front();
    return std::nullopt;
}

std::vector<DockConfig> disconnected(const AppConfig& config, const std::vector<DisplayInfo>& displays) {
    std::vector<DockConfig> found;
    for (const DockConfig& dock : config.docks) {
        const std::optional<std::string> id = zavorovu::singleDisplayID(dock);
        // Docks without a single display id can't be told to be away, so they are left out.
        if (!id) continue;
        if (std::none_of(displays.begin(), displays.end(),
                         [&](const DisplayInfo& display) { return display.id == *id; }))
            found.push_back(dock);
    }
    return found;
}

void applyToAll(AppConfig& config, const DockConfig& source) {
    const zavorovu::DockSettingsClipboard clipboard(source);
    for (DockConfig& dock : config.docks) {
        if (dock.id == source.id) continue;
        dock = clipboard.applying(dock);
        // Set after applying(), whose result replaces the whole Dock.
        dock.placement.edge = source.placement.edge;
    }
}

void shareFrom(AppConfig& config, const DockConfig& source) {
    config.itemsMode = zavorovu::ItemsMode::shared;
    applyToAll(config, source);
}

bool mapSelects(const AppConfig& config, std::size_t displayCount) {
    return displayCount >= 2 && config.itemsMode == zavorovu::ItemsMode::separate;
}

std::optional<std::string> groupTitle(const AppConfig& config, std::size_t displayCount, const DisplayInfo& display) {
    if (displayCount < 2) return std::nullopt;
    if (config.itemsMode == zavorovu::ItemsMode::separate) return display.name;
    return zavorovu::L("Every display");
}

bool offersApplyToAll(const AppConfig& config, const std::optional<DisplayInfo>& shown) {
    // shown is tested before it is dereferenced, so the order of these conditions matters.
    return config.docks.size() >= 2 && config.itemsMode == zavorovu::ItemsMode::separate && shown &&
           displayDock(config, *shown) != nullptr;
}

// Keeps the planned Dock's other settings but replaces its items with two: running apps, then the
// trash.
DockConfig newDock(DockConfig planned, zavorovu::ItemsMode itemsMode, zavorovu::UuidGenerator& uuids) {
    planned.items.clear();
    planned.items.emplace_back(zavorovu::ItemKind::runningApps, std::nullopt, std::string(), itemsMode, uuids);
    planned.items.emplace_back(zavorovu::ItemKind::trash, std::nullopt, std::string(), itemsMode, uuids);
    return planned;
}

std::string focusSummary(const zavorovu::FocusDockSelection& selection) {
    using zavorovu::L;
    using zavorovu::LF;
    const std::string shown = std::to_string(selection.shown.size());
    const std::string hidden = std::to_string(selection.hidden.size());
    // Docks shown or hidden by name come first in the summary; allowed is then just an addition.
    if (!selection.shown.empty() || !selection.hidden.empty()) {
        if (selection.allowed)
            return LF("显示 %@ 个，隐藏 %@ 个；仅允许 %@ 个", shown, hidden, std::to_string(selection.allowed->size()));
        return LF("显示 %@ 个，隐藏 %@ 个", shown, hidden);
    }
    // An unset allowed list means every Dock, an empty one means none: unset and {} give opposite
    // texts.
    if (!selection.allowed) return L("显示所有 Dock");
    if (selection.allowed->empty()) return L("不显示 Dock");
    return LF("%@ 个选定 Dock", std::to_string(selection.allowed->size()));
}

}  // namespace veskadock::DocksPaneRules
