/*
 * Base fixture for the settings tests: it writes a configuration, starts a store on it and puts a
 * display service and a settings environment over that store. A derived fixture builds its Docks
 * with dockOn and calls start once, before anything touches the store, displays or environment
 * pointers, which are empty until then.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/settings/SettingsEnvironment.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"

namespace veskadock::test {

// The visible frame equals the full frame, so no part of the display is reserved.
inline DisplayInfo settingsDisplay(const std::string& id, bool primary, double x) {
    DisplayInfo info;
    info.id = id;
    info.name = "Display " + id;
    info.primary = primary;
    info.frame = {x, 0, 1920, 1080};
    info.visibleFrame = info.frame;
    return info;
}

// A store on a fresh data directory, displays read from a list the test changes, and the
// settings' environment over them.
class SettingsTest : public DockStoreTest {
protected:
    // A Dock bound to one display, with an open-applications item.
    zavorovu::DockConfig dockOn(const std::string& display, const std::string& name) {
        zavorovu::DockConfig dock(name, uuids);
        dock.displayIDs = {display};
        dock.items.emplace_back(zavorovu::ItemKind::app, "Files", "/apps/files.desktop", zavorovu::ItemsMode::separate,
                                uuids);
        dock.items.emplace_back(zavorovu::ItemKind::runningApps, std::nullopt, "", zavorovu::ItemsMode::separate,
                                uuids);
        return dock;
    }

    // Starts the store on that configuration; the displays are `screens`.
    void start(zavorovu::AppConfig config) {
        // The configuration is written before the store is made, so the store starts from it.
        writeSettled(config.validated());
        store = makeStore();
        store->updateConnectedDisplays(screens);
        // The list is read on each call, so a test can change `screens` after start.
        displays = std::make_unique<DisplayService>([this] { return screens; }, scheduler);
        environment = std::make_unique<SettingsEnvironment>(SettingsEnvironment{scheduler, *store, *displays});
        // `plans` and `plannedPlacements` are also looked up when a Dock is planned; with `plans`
        // false the answer is nullopt.
        environment->planDock = [this](const DisplayInfo& display) -> std::optional<zavorovu::DockConfig> {
            if (!plans) return std::nullopt;
            zavorovu::DockConfig planned = dockOn(display.id, "Planned");
            planned.screenPlacements = plannedPlacements;
            return planned;
        };
    }

    // Side by side: A covers x from 0 to 1920 and B begins at 1920.
    std::vector<DisplayInfo> screens{settingsDisplay("A", true, 0), settingsDisplay("B", false, 1920)};
    bool plans = true;
    std::map<std::string, zavorovu::Placement> plannedPlacements;
    // Members are destroyed in reverse order, so the environment goes before the display service
    // and the store it was built over. Keep this order.
    std::unique_ptr<DockStore> store;
    std::unique_ptr<DisplayService> displays;
    std::unique_ptr<SettingsEnvironment> environment;
};

}  // namespace veskadock::test
