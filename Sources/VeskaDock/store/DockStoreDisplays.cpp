/*
 * Keeps the Docks in step with the displays: a display without a Dock gets one, the Docks of
 * absent displays can be listed, and a forgotten display takes its Docks with it. A Dock belongs
 * to a display when singleDisplayID names that display, and presence is judged by
 * connectedDisplayIDs_, which updateConnectedDisplays refreshes. Changes go through mutate, which
 * can leave the configuration as it was, so forgetDisplay looks at config_ again before it touches
 * visibility. setItemsMode also picks the Dock whose items act as the source for the new mode.
 */
#include <algorithm>
#include <utility>

#include "VeskaDock/store/DisplayInfo.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/DockDisplayMode.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;
using zavorovu::Uuid;

namespace {

// The Dock a display gets of its own: persistent at the bottom, listing the running
// applications and the Trash.
DockConfig displayDock(const DisplayInfo& display, ItemsMode itemsMode, zavorovu::UuidGenerator& uuids) {
    DockConfig dock(display.name, uuids);
    dock.enabled = true;
    // ensureDisplayDocks must find this one id again through singleDisplayID; otherwise its next
    // call would take the display for missing and add another Dock.
    dock.displayIDs = {display.id};
    dock.placement.edge = zavorovu::Edge::bottom;
    dock.placement.gap = 6;
    dock.setDisplayMode(zavorovu::DockDisplayMode::persistent);
    dock.behavior.set(zavorovu::HandlePosition::hidden);
    dock.behavior.bringToScreen = true;
    dock.items = {DockItem(ItemKind::runningApps, std::nullopt, std::string(), itemsMode, uuids),
                  DockItem(ItemKind::trash, std::nullopt, std::string(), itemsMode, uuids)};
    return dock;
}

}  // namespace

void DockStore::updateConnectedDisplays(const std::vector<DisplayInfo>& displays) {
    DisplayIDSet ids;
    for (const DisplayInfo& display : displays) ids.insert(display.id);
    // Compared as sets, so the same displays reported in another order do not reach the setter.
    if (ids != connectedDisplayIDs_) setConnectedDisplayIDs(std::move(ids));
}

void DockStore::ensureDisplayDocks(const std::vector<DisplayInfo>& displays) {
    updateConnectedDisplays(displays);
    // While setup is pending the connected ids are still refreshed, but no Dock is added.
    if (setupPending_) return;

    DisplayIDSet owned;
    for (const DockConfig& dock : config_.docks) {
        if (auto display = zavorovu::singleDisplayID(dock)) owned.insert(std::move(*display));
    }
    // The display set for the macOS Dock counts as taken, so it gets no Dock here.
    if (auto systemDockDisplay = zavorovu::AppPreferences::macOSDockDisplay(config_.preferences))
        owned.insert(std::move(*systemDockDisplay));

    std::vector<const DisplayInfo*> missing;
    for (const DisplayInfo& display : displays) {
        // The insert both tests and claims an id. With A owned and A, B, B reported, only the
        // first B is added to the list.
        if (owned.insert(display.id).second) missing.push_back(&display);
    }
    if (missing.empty()) return;

    mutate([&](AppConfig& config) {
        for (const DisplayInfo* display : missing)
            config.docks.push_back(displayDock(*display, config.itemsMode, uuids_));
    });
    // Runs after the change, so that the selection is checked against the new list of Docks.
    repairSelection();
}

std::vector<DockConfig> DockStore::disconnectedDisplayDocks() const {
    std::vector<DockConfig> docks;
    for (const DockConfig& dock : config_.docks) {
        const auto display = zavorovu::singleDisplayID(dock);
        // A Dock not tied to one display is left out, since it has no display whose absence could
        // be judged.
        if (display && !connectedDisplayIDs_.contains(*display)) docks.push_back(dock);
    }
    return docks;
}

void DockStore::forgetDisplay(const std::string& displayID) {
    // The ids are gathered first, because after the removal the configuration no longer tells
    // which Docks belonged to the display.
    DockIDSet forgotten;
    for (const DockConfig& dock : config_.docks) {
        if (zavorovu::singleDisplayID(dock) == displayID) forgotten.insert(dock.id);
    }
    if (forgotten.empty()) return;

    mutate([&](AppConfig& config) {
        std::erase_if(config.docks, [&](const DockConfig& dock) { return forgotten.contains(dock.id); });
    });
    // A refused removal keeps the Docks, and with them what was asked of their visibility.
    const bool refused = std::any_of(config_.docks.begin(), config_.docks.end(),
                                     [&](const DockConfig& dock) { return forgotten.contains(dock.id); });
    if (refused) return;

    DockIDSet hidden = hiddenDocks_;
    for (const Uuid& dockID : forgotten) hidden.erase(dockID);
    setHiddenDocks(std::move(hidden));
    for (const Uuid& dockID : forgotten) {
        FocusVisibilityOverrides overrides = focusVisibilityOverrides_;
        overrides.erase(dockID);
        setFocusVisibilityOverrides(std::move(overrides));
    }
    repairSelection();
}

void DockStore::setItemsMode(ItemsMode mode, std::optional<Uuid> source) {
    if (config_.itemsMode == mode) return;

    // These pointers lead into config_.docks and hold only until the change below, which is why
    // the chosen Dock is passed on by id.
    std::vector<const DockConfig*> group;
    for (const DockConfig& dock : config_.docks) {
        if (zavorovu::singleDisplayID(dock)) group.push_back(&dock);
    }
    const auto connected = [&](const DockConfig* dock) {
        return connectedDisplayIDs_.contains(*zavorovu::singleDisplayID(*dock));
    };
    const auto first = [&](auto&& accepts) -> const DockConfig* {
        const auto found = std::find_if(group.begin(), group.end(), accepts);
        return found == group.end() ? nullptr : *found;
    };
    // The source is tried first and ignored if it is no single-display Dock. Next come the first
    // connected Dock that may be shown, the first connected one, and the first of the group. With
    // Docks A (disconnected), B (connected, hidden) and C (connected, shown) and no source, C is
    // chosen.
    const DockConfig* chosen = source ? first([&](const DockConfig* dock) { return dock->id == *source; }) : nullptr;
    if (!chosen) chosen = first([&](const DockConfig* dock) { return connected(dock) && displayAllowed(*dock); });
    if (!chosen) chosen = first(connected);
    if (!chosen && !group.empty()) chosen = group.front();
    const std::optional<Uuid> sharedItemsSource = chosen ? std::optional(chosen->id) : std::nullopt;

    mutate(
        [mode](AppConfig& config) {
            config.itemsMode = mode;
            // Only a switch to separate items adjusts the running-apps scope, and only in Docks
            // tied to one display.
            if (mode != ItemsMode::separate) return;
            for (DockConfig& dock : config.docks) {
                if (!zavorovu::singleDisplayID(dock)) continue;
                for (DockItem& item : dock.items)
                    item.applyDefaultRunningAppsScope(ItemsMode::separate, dock.behavior.activeSpaceOnly, true);
            }
        },
        sharedItemsSource);
}

bool DockStore::hidesMacOSDock() const { return zavorovu::AppPreferences::deepHideNativeDock(config_.preferences); }

}  // namespace veskadock
