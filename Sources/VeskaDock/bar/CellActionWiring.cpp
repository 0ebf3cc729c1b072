/*
 * Connects a cell's click to the runtime model and the store, and gathers what a click needs to be
 * decided. cellActionHooks builds the callbacks through which an action reports back, while
 * cellClick takes a snapshot of the cell, the preferences and the running application. That
 * application comes from cellApplication, which settles which instance a cell means.
 */
#include "VeskaDock/bar/CellActionWiring.h"

#include <algorithm>

#include <QPointer>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/ItemOptions.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock {

using zavorovu::ItemKind;

DockCellActions::Hooks cellActionHooks(RuntimeService& runtime, DockStore& store,
                                       std::function<void(const ActivationLogMessage&)> log,
                                       DockCellActions::Hooks::OpenStack openStack) {
    // A QPointer turns null when its object is destroyed, so a callback that outlives the runtime
    // or the store does nothing. The lambdas must capture these copies and not the reference
    // parameters, which would dangle.
    const QPointer<RuntimeService> weakRuntime(&runtime);
    const QPointer<DockStore> weakStore(&store);
    DockCellActions::Hooks hooks;
    hooks.log = std::move(log);
    hooks.message = [weakStore](const std::string& text) {
        if (weakStore) weakStore->setMessage(text);
    };
    hooks.beginBounce = [weakRuntime](const std::string& path) {
        if (weakRuntime) weakRuntime->beginLaunchBounce(path);
    };
    hooks.endBounce = [weakRuntime](const std::string& path) {
        // Only a running bounce ends; finishing a stopped one would start a hop.
        if (weakRuntime && weakRuntime->bounce(path)) weakRuntime->finishLaunchBounce(path);
    };
    hooks.openStack = std::move(openStack);
    // The returned id identifies the request and is handed back to reportWindowAction with the
    // outcome. Without a store there is no id.
    hooks.startWindowAction = [weakStore](const std::optional<NoticePlace>& place) -> std::optional<zavorovu::Uuid> {
        if (!weakStore) return std::nullopt;
        return weakStore->startWindowAction(place);
    };
    hooks.reportWindowAction = [weakStore](const WindowActionResult& result, const zavorovu::Uuid& request) {
        if (!weakStore) return;
        using Report = DockStore::WindowActionReport;
        // Any kind other than performed or suppressed is reported as failed; the text stays empty
        // unless the result itself says it failed.
        const Report outcome = result.kind == WindowActionResult::Kind::performed    ? Report::performed
                               : result.kind == WindowActionResult::Kind::suppressed ? Report::suppressed
                                                                                     : Report::failed;
        weakStore->reportWindowAction(outcome, result.isFailed() ? message(result.failure) : std::string(), request);
    };
    return hooks;
}

platform::RunningApplicationPtr cellApplication(const DockCell& cell, const RuntimeService& runtime) {
    const RunningApplicationInstances& instances = runtime.applicationInstances();
    if (cell.runningApp) {
        // The lookup goes through the owner the runtime knows for this instance; when there is
        // none the cell has no application, and no search by path follows.
        const auto owner = instances.owner(cell.runningApp);
        return owner ? instances.application(*owner) : nullptr;
    }
    // Must come before the lookup by target: otherwise an entry bound to an instance that has
    // ended could pick up another instance of the same application.
    if (cell.instanceBound) return nullptr;
    if (cell.item.kind != ItemKind::app && cell.item.kind != ItemKind::finder) return nullptr;
    return instances.pinned(cell.item.target, cell.item.kind == ItemKind::finder, runtime.visibleWindowPIDs(), true);
}

CellClick cellClick(const DockCell& cell, const RuntimeService& runtime, const zavorovu::AppConfig& config,
                    platform::ModifierFlags modifiers, bool arranging, bool backgroundTest) {
    CellClick click;
    // Looked up once, so the facts and the target below speak of the same instance.
    const platform::RunningApplicationPtr application = cellApplication(cell, runtime);
    CellClickFacts& f = click.facts;
    f.item = cell.item;
    f.arranging = arranging;
    f.modifiers = modifiers;
    f.minimizedTile = cell.minimizedWindow.has_value();
    f.applicationRunning = application != nullptr;
    f.applicationActive = application && application->isActive();
    // Without an application the window fact keeps its default, as there is no pid to search for.
    if (application) {
        const auto& visible = runtime.visibleWindowPIDs();
        f.hasVisibleWindows = std::find(visible.begin(), visible.end(), application->pid()) != visible.end();
    }
    f.instanceBound = cell.instanceBound;
    // When the preference is not set, optionClick keeps the default of CellClickFacts.
    if (const auto found = config.preferences.find(std::string(zavorovu::PreferenceKeys::optionClick));
        found != config.preferences.end())
        f.optionClick = found->second;
    f.dockFrontClick = cell.dock.behavior.frontClick;
    // The item's own option is read with the Dock's behaviour passed as the fallback; the Dock's
    // value is also kept separately above.
    f.itemFrontClick = zavorovu::ItemOptions::frontClick(cell.item.options, cell.dock.behavior.frontClick);
    f.bringToClickedDisplay = config.bringWindowsToClickedDisplay();
    f.backgroundTest = backgroundTest;

    click.target.item = cell.item;
    // A nil id means the cell has no Dock to name, so the target's dock is left unset.
    if (!cell.dock.id.isNil()) click.target.dock = cell.dock.id;
    click.target.application = application;
    click.target.window = cell.minimizedWindow;
    // The cell's display comes first, and its screen identity stands in when there is none.
    click.target.displayID = cell.displayID ? cell.displayID : cell.screenIdentity;
    click.target.bringToClickedDisplay = f.bringToClickedDisplay;
    return click;
}

}  // namespace veskadock
