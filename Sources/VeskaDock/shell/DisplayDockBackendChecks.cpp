/*
 * Runs named checks of the dock store, the starting plans, the running-apps scopes of older
 * configurations and the activation driver, and gives each name a pass or a fail. The store checks
 * and the legacy checks work on real files in a folder made for the run, which is removed at the
 * end. Within each of these two groups the checks share a store and build on the state the earlier
 * ones left, so their order matters. An exception inside a check fails that check, and an expected
 * name that nothing reported is filled in as failed.
 */
#include "VeskaDock/shell/DisplayDockBackendChecks.h"

#include <fcntl.h>

#include <exception>
#include <functional>
#include <memory>

#include "Platform/ManualScheduler.h"
#include "VeskaDock/activation/ApplicationActivationDriver.h"
#include "VeskaDock/shell/StartingPlan.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "VeskaDock/store/DockVisibilitySource.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"
#include "ZavoRovu/rules/RunningAppsScope.h"
#include "ZavoRovu/storage/ConfigFile.h"

namespace veskadock::DisplayDockBackendChecks {

namespace {

constexpr const char* untrustedActivationName = "untrustedActivationUsesOnlyNativeActivationAndReopen";

// One running application that has not been granted Accessibility: it records what the
// driver asks of it.
class DisplayActivationFixture final : public ApplicationActivationBackend, public FrontWindowBackend {
public:
    // The calls in the order they came. The check compares the whole list, so one extra call fails
    // it as surely as a missing one.
    std::vector<std::string> operations;

    // The fixture plays both backends, so application calls and window calls land in the same
    // list.
    FrontWindowBackend& windowBackend() override { return *this; }
    bool isFrontmost() override { return true; }
    bool requestActivation() override {
        operations.push_back("activate");
        return true;
    }
    platform::Task<WindowActionResult> recoverActivation(std::optional<std::string>, Condition) override {
        co_return WindowActionResult::failed(WindowActionFailure::rejected);
    }
    // The window methods record themselves although none of them should be reached: the entry is
    // what betrays an unwanted call.
    RidurActivationWindow ridurWindow(const std::vector<std::string>&) override {
        operations.push_back("ridurWindow");
        return RidurActivationWindow::absent();
    }
    platform::Task<bool> waitUntilResponsive() override {
        operations.push_back("waitUntilResponsive");
        co_return false;
    }
    platform::Task<WindowActionResult> reopen(std::optional<std::string>) override {
        operations.push_back("reopen");
        co_return WindowActionResult::performed();
    }
    platform::Task<ApplicationWindowMove> moveWindow(std::string, Condition) override {
        operations.push_back("moveWindow");
        co_return ApplicationWindowMove::of(WindowActionResult::failed(WindowActionFailure::permission));
    }

    const std::string& key() const override { return key_; }
    // The condition under test: with this true the driver would be free to use windows.
    bool trusted() const override { return false; }
    FrontWindowRead snapshot() override {
        operations.push_back("snapshot");
        return {FrontWindowReadFailure::unavailable};
    }
    bool hide() override {
        operations.push_back("hide");
        return false;
    }
    platform::Task<WindowActionResult> setMinimized(std::string, bool) override {
        operations.push_back("setMinimized");
        co_return WindowActionResult::failed(WindowActionFailure::permission);
    }
    bool raise(const std::string&) override {
        operations.push_back("raise");
        return false;
    }

private:
    std::string key_ = "r1/no-accessibility";
};

// The driver and the result are taken by reference and must outlive the task, while the fixture is
// shared and stays alive with it. The result is written only when the driver finishes.
platform::Task<void> runActivation(ApplicationActivationDriver& driver,
                                   std::shared_ptr<DisplayActivationFixture> fixture,
                                   std::optional<WindowActionResult>& result) {
    ApplicationActivationDriver::Request request;
    // Asks for the window to be moved as well, so the check shows that the request is dropped
    // without Accessibility rather than never made.
    request.move = true;
    std::shared_ptr<ApplicationActivationBackend> backend = fixture;
    result = co_await driver.run(std::move(backend), request);
}

// Without Accessibility a click activates the application natively and reopens it: no
// window is read, moved or raised, and nothing is recovered. The driver runs in virtual
// time of its own, headless.
bool untrustedActivationUsesOnlyNativeActivationAndReopen() {
    // A failure inside leaves the result unset: the check fails.
    platform::ManualScheduler scheduler([](const std::string&, std::exception_ptr) {});
    WindowActionsContext context(scheduler, false, {});
    ApplicationActivationDriver driver(context, {});
    auto fixture = std::make_shared<DisplayActivationFixture>();
    std::optional<WindowActionResult> result;
    platform::start(scheduler, runActivation(driver, fixture, result));
    // Time moves only here. A run still waiting afterwards has left the result empty, which is
    // unequal to performed().
    scheduler.advance(5);
    return result == WindowActionResult::performed() &&
           fixture->operations == std::vector<std::string>{"activate", "reopen"};
}

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;
using zavorovu::RunningAppsScope;
using Scopes = std::vector<std::optional<std::string>>;

// Looked up by position in legacyScopeChecks, 0 to 5, so a new or moved entry must be matched
// there.
const std::vector<std::string> legacyNames{
    "legacyRunningAppsConfigDecodes",
    "sharingFillsMissingScopeForOriginAndOtherDocks",
    "sharingKeepsLegacyActiveSpaceScopes",
    "explicitRunningAppsScopesSurviveLayoutRoundTripAndSave",
    "sharedNewDisplayDefaultsToAllAppsEvenWithRidurScopeOrigin",
    "splittingFillsMissingScopeWithoutOverwritingLegacyChoices",
};

// Each entry repeats a name recorded in storeChecks. One that is misspelled or no longer recorded
// is reported as failed, since merged adds the expected names it does not find.
const std::vector<std::string> storeNames{
    "displayDocksWaitForSetup",
    "newDocksHaveEditionAndDisplayDefaults",
    "repeatedDisplayRefreshIsAnExactNoOp",
    "disconnectRetainsDockAndItsItems",
    "forgetRemovesOnlyTheRequestedDisplay",
    "undoAndReconnectRecoverTheOriginalDock",
    "sharedModeUsesFirstDisplayedDock",
    "undoSharedModeRestoresIndependentContents",
    "storeMutateSynchronizesAllDisplayDocks",
    "undoAndRedoKeepAllSharedIDsAndItems",
    "durableTransactionsAlsoSynchronizeItems",
    "sharedNewDisplayInheritsItemsWithUniqueIDs",
    "sameEverywhereStartsWithOpenAppsFromAllDisplays",
    "perDisplayStartsWithOpenAppsFromItsOwnDisplay",
    "startingPlansKeepExplicitScopeInSuppliedItems",
    "globalClickPreferenceOverridesDockBehavior",
    "releaseDockAndItemsUseEnglishDefaults",
    "addDockUsesSharedRunningAppsDefault",
};

DisplayInfo display(const std::string& id, bool primary = false) {
    DisplayInfo info;
    info.id = id;
    info.name = "Display " + id;
    info.primary = primary;
    return info;
}

// One display for each letter, with A as the primary one: "AC" gives Display A, primary, and
// Display C.
std::vector<DisplayInfo> displays(const std::string& ids) {
    std::vector<DisplayInfo> list;
    for (const char id : ids) list.push_back(display(std::string(1, id), id == 'A'));
    return list;
}

// The scopes in dock order. An empty entry means that the dock has no running-apps item or that
// its item states no choice.
Scopes scopes(const AppConfig& config) {
    Scopes list;
    for (const DockConfig& dock : config.docks) list.push_back(displayScope(dock));
    return list;
}

std::vector<ItemKind> kinds(const DockConfig& dock) {
    std::vector<ItemKind> list;
    for (const DockItem& item : dock.items) list.push_back(item.kind);
    return list;
}

// Compares the kinds and their order. A configuration without docks passes, so a check that
// depends on the number of docks has to compare it too.
bool everyDockHas(const AppConfig& config, const std::vector<ItemKind>& expected) {
    for (const DockConfig& dock : config.docks)
        if (kinds(dock) != expected) return false;
    return true;
}

std::vector<std::string> itemNames(const DockConfig& dock) {
    std::vector<std::string> names;
    for (const DockItem& item : dock.items) names.push_back(item.name);
    return names;
}

// Keeps a missing option apart from one set to "false"; the legacy checks depend on that
// difference.
std::optional<std::string> option(const DockItem& item, std::string_view key) {
    const auto found = item.options.find(std::string(key));
    return found == item.options.end() ? std::nullopt : std::optional(found->second);
}

// One check: false when it throws.
bool check(const std::function<bool()>& body) {
    // Only exceptions derived from std::exception count as a failed check; anything else passes
    // through to the caller.
    try {
        return body();
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<DockStore> makeStore(const Environment& environment, const std::string& directory) {
    return std::make_unique<DockStore>(environment.store, directory);
}

// What a dock made for a newly seen display must look like. The kinds are compared before the
// first item is read, because front() on an empty list is undefined and the && chain stops at the
// first mismatch.
bool matches(const DockConfig& dock, const DisplayInfo& display) {
    return dock.name == display.name && zavorovu::singleDisplayID(dock) == display.id &&
           dock.placement.edge == zavorovu::Edge::bottom && dock.placement.gap == 6 &&
           dock.behavior.displayMode() == zavorovu::DockDisplayMode::persistent &&
           dock.behavior.handlePosition == "hidden" && dock.behavior.bringToScreen &&
           kinds(dock) == std::vector<ItemKind>{ItemKind::runningApps, ItemKind::trash} &&
           option(dock.items.front(), DockItem::displayOnlyOption) == "true";
}

// The option text stored on the item, and the scope that this text must resolve to.
struct Expectation {
    std::string value;
    RunningAppsScope scope;
};

// Tries both distributions, the system Dock hidden or not, and one display or all the given ones:
// eight plans in all. The list of displays must not be empty, as its first entry is used on its
// own.
bool startingScopes(StartingLayout layout, const std::vector<DisplayInfo>& given,
                    const std::function<Expectation(Distribution)>& expected, zavorovu::UuidGenerator& uuids) {
    for (const Distribution distribution : {Distribution::direct, Distribution::appStore}) {
        const Expectation expectation = expected(distribution);
        for (const bool hides : {false, true}) {
            for (const auto& list : {std::vector<DisplayInfo>{given.front()}, given}) {
                StartingPlan::Inputs inputs;
                inputs.layout = layout;
                inputs.displays = list;
                inputs.distribution = distribution;
                inputs.hidesSystemDock = hides;
                const auto plan = StartingPlan::docks(inputs, uuids);
                // Only the direct distribution with the system Dock hidden gets a dock for each
                // display. With displays A and B that makes two docks; the other combinations make
                // one.
                const std::size_t count = distribution == Distribution::direct && hides ? list.size() : 1;
                if (plan.size() != count) return false;
                for (const DockConfig& dock : plan) {
                    if (!dock.behavior.bringToScreen || displayScope(dock) != expectation.value) return false;
                    bool resolves = false;
                    // It is enough that one running-apps item resolves to the expected scope. The
                    // active-space flag is passed as false, so the item's own options must give
                    // the result.
                    for (const DockItem& item : dock.items)
                        resolves = resolves || (item.kind == ItemKind::runningApps &&
                                                zavorovu::resolveRunningAppsScope(ItemKind::runningApps, false,
                                                                                  item.options) == expectation.scope);
                    if (!resolves) return false;
                }
            }
        }
    }
    return true;
}

// One store carries the state from check to check: docks are provisioned, a display leaves and is
// forgotten, and the items are shared, undone and shared again. Moving or removing a check changes
// what the later ones start from.
void storeChecks(const Environment& environment, const std::string& directory, Results& results) {
    zavorovu::UuidGenerator& uuids = environment.store.uuids;
    const std::unique_ptr<DockStore> store = makeStore(environment, directory);
    DockStore& s = *store;
    const auto record = [&results](const char* name, const std::function<bool()>& body) {
        results[name] = check(body);
    };

    DockConfig pinned("Pinned A", uuids);
    pinned.displayIDs = {"A"};
    // A single app item, unlike the default items, so that later checks can tell whose contents
    // were shared.
    pinned.items = {DockItem(ItemKind::app, std::string("Pinned"), "", ItemsMode::separate, uuids)};
    const zavorovu::Uuid pinnedID = pinned.id;
    // The configuration after the docks were provisioned, after the second switch to shared items,
    // and after the link was added.
    AppConfig saved1, saved2, saved3;
    // Whether the edit a later check builds on took effect: a check that compares against a
    // state nothing changed proves nothing.
    bool provisioned = false, forgotten = false, shared = false;

    record("displayDocksWaitForSetup", [&] {
        s.mutate([&](AppConfig& config) { config.docks = {pinned}; });
        s.setSetupPending(true);
        // While setup is pending, three displays must not add a dock: the pinned one stays alone.
        s.ensureDisplayDocks(displays("ABC"));
        return s.config().docks.size() == 1 && s.config().docks.front() == pinned;
    });
    record("newDocksHaveEditionAndDisplayDefaults", [&] {
        s.setSetupPending(false);
        // Display A already has the pinned dock, so three displays add two docks, for B and C.
        s.ensureDisplayDocks(displays("ABC"));
        std::vector<DockConfig> added;
        for (const DockConfig& dock : s.config().docks)
            if (dock.id != pinnedID) added.push_back(dock);
        // Taken before the result is judged, since the checks up to the undo of shared mode
        // compare against it.
        saved1 = s.config();
        provisioned = added.size() == 2;
        return added.size() == 2 && matches(added[0], display("B")) && matches(added[1], display("C"));
    });
    record("repeatedDisplayRefreshIsAnExactNoOp", [&] {
        s.ensureDisplayDocks(displays("ABC"));
        return provisioned && s.config() == saved1;
    });
    record("disconnectRetainsDockAndItsItems", [&] {
        // B is gone from the list. The configuration must stay as it was, with B's dock listed as
        // disconnected.
        s.ensureDisplayDocks(displays("AC"));
        std::vector<std::optional<std::string>> ids;
        for (const DockConfig& dock : s.disconnectedDisplayDocks()) ids.push_back(zavorovu::singleDisplayID(dock));
        return s.config() == saved1 && ids == std::vector<std::optional<std::string>>{"B"};
    });
    record("forgetRemovesOnlyTheRequestedDisplay", [&] {
        // B is still disconnected from the check before. Its dock goes, and those of A and C
        // remain in their order.
        s.forgetDisplay("B");
        forgotten = provisioned && s.config() != saved1;
        std::vector<std::optional<std::string>> ids;
        for (const DockConfig& dock : s.config().docks) ids.push_back(zavorovu::singleDisplayID(dock));
        return ids == std::vector<std::optional<std::string>>{"A", "C"};
    });
    record("undoAndReconnectRecoverTheOriginalDock", [&] {
        s.undo();
        // The undo has brought B's dock back, so B's return must find it and add none. Comparing
        // with the earlier snapshot also rules out a fresh dock with a new ID.
        s.ensureDisplayDocks(displays("ABC"));
        return forgotten && s.config() == saved1 && s.disconnectedDisplayDocks().empty();
    });
    record("sharedModeUsesFirstDisplayedDock", [&] {
        // With the pinned dock hidden, B's is the first one displayed. Its running apps and Trash
        // must replace the pinned app on every dock.
        s.hideDock(pinnedID, DockVisibilitySource::manual);
        s.setItemsMode(ItemsMode::shared);
        shared = provisioned && s.config().itemsMode == ItemsMode::shared;
        return s.config().itemsMode == ItemsMode::shared &&
               everyDockHas(s.config(), {ItemKind::runningApps, ItemKind::trash});
    });
    record("undoSharedModeRestoresIndependentContents", [&] {
        // One undo has to lead back to the snapshot, so the check also expects that hiding the
        // dock left the configuration as it was.
        s.undo();
        return shared && s.config() == saved1;
    });
    record("storeMutateSynchronizesAllDisplayDocks", [&] {
        // Named as the origin, the pinned dock supplies its app to all three docks, although it
        // was hidden earlier.
        s.setItemsMode(ItemsMode::shared, pinnedID);
        saved2 = s.config();
        // Added to one dock only; sharing must carry the link to the other two.
        const bool changed =
            s.addItem(DockItem(ItemKind::link, std::string("Test"), "https://example.com/", ItemsMode::separate, uuids),
                      pinnedID);
        return changed && s.config().docks.size() == 3 && everyDockHas(s.config(), {ItemKind::app, ItemKind::link});
    });
    record("undoAndRedoKeepAllSharedIDsAndItems", [&] {
        // Comparing whole configurations covers the IDs as well as the items. The snapshots must
        // differ first, or undo and redo would prove nothing.
        saved3 = s.config();
        const bool added = saved3 != saved2;
        s.undo();
        const bool undone = s.config() == saved2;
        s.redo();
        return added && undone && s.config() == saved3;
    });
    record("durableTransactionsAlsoSynchronizeItems", [&] {
        AppConfig copy = s.config();
        // Only the second dock of the copy gets the file item, so the commit itself has to bring
        // it to the others. With fewer than two docks at() throws and the check fails.
        copy.docks.at(1).items.push_back(
            DockItem(ItemKind::file, std::string("Temporary"), directory, ItemsMode::separate, uuids));
        s.commitDurableConfig(copy);
        return everyDockHas(s.config(), {ItemKind::app, ItemKind::link, ItemKind::file}) &&
               s.file().load() == s.config();
    });
    record("sharedNewDisplayInheritsItemsWithUniqueIDs", [&] {
        // D is new and joins while items are shared, so it must start with the app, the link and
        // the file. Its copies need IDs of their own, and validated() is expected to find nothing
        // to change.
        s.ensureDisplayDocks(displays("ABCD"));
        return s.config().docks.size() == 4 &&
               everyDockHas(s.config(), {ItemKind::app, ItemKind::link, ItemKind::file}) &&
               s.config().validated() == s.config();
    });
    record("sameEverywhereStartsWithOpenAppsFromAllDisplays", [&] {
        return startingScopes(
            StartingLayout::sameEverywhere, displays("AB"),
            [](Distribution distribution) {
                // The same layout starts differently by distribution: the direct one shows the
                // open apps of all displays, the other those of the dock's own display.
                return distribution == Distribution::direct ? Expectation{"false", RunningAppsScope::all}
                                                            : Expectation{"true", RunningAppsScope::display};
            },
            uuids);
    });
    record("perDisplayStartsWithOpenAppsFromItsOwnDisplay", [&] {
        return startingScopes(
            StartingLayout::perDisplay, displays("AB"),
            [](Distribution) {
                return Expectation{"true", RunningAppsScope::display};
            },
            uuids);
    });
    record("startingPlansKeepExplicitScopeInSuppliedItems", [&] {
        // Without a stated choice the supplied item must come out as "true" on both docks. With
        // "false" stated, the first dock keeps it while the second still gets "true".
        DockItem running(ItemKind::runningApps, std::nullopt, "", ItemsMode::separate, uuids);
        StartingPlan::Inputs inputs;
        inputs.displays = displays("AB");
        inputs.systemItems = std::vector<DockItem>{running};
        const auto first = StartingPlan::docks(inputs, uuids);
        Scopes one;
        for (const DockConfig& dock : first) one.push_back(displayScope(dock));
        running.options[std::string(DockItem::displayOnlyOption)] = "false";
        inputs.layout = StartingLayout::perDisplay;
        inputs.systemItems = std::vector<DockItem>{running};
        Scopes two;
        for (const DockConfig& dock : StartingPlan::docks(inputs, uuids)) two.push_back(displayScope(dock));
        return one == Scopes{"true", "true"} && two == Scopes{"false", "true"};
    });
    record("globalClickPreferenceOverridesDockBehavior", [&] {
        s.mutate([](AppConfig& config) { config.setBringWindowsToClickedDisplay(false); });
        return !s.config().bringWindowsToClickedDisplay();
    });
    // Declared outside the check because the last check reads the same dock. If no dock was added
    // here, both fail.
    std::optional<DockConfig> added;
    record("releaseDockAndItemsUseEnglishDefaults", [&] {
        s.addDock();
        if (!s.config().docks.empty()) added = s.config().docks.back();
        StartingPlan::Inputs inputs;
        inputs.displays = displays("A");
        // The supplied names are Chinese, yet the plan must use the English ones. Two items go in
        // and three names come out: the running-apps item is put between them.
        inputs.systemItems =
            std::vector<DockItem>{DockItem(ItemKind::finder, std::string("访达"), "", ItemsMode::separate, uuids),
                                  DockItem(ItemKind::trash, std::string("废纸篓"), "", ItemsMode::separate, uuids)};
        const auto plan = StartingPlan::docks(inputs, uuids);
        const std::vector<std::string> names{"Finder", "Open on this display", "Trash"};
        return DockConfig(zavorovu::L("Dock"), uuids).name == "Dock" && added && added->name == "Dock" &&
               itemNames(*added) == names && !plan.empty() && itemNames(plan.front()) == names;
    });
    // A dock added by hand shows the apps of all displays, unlike the docks provisioned for B and
    // C, which state "true".
    record("addDockUsesSharedRunningAppsDefault", [&] { return added && displayScope(*added) == "false"; });
}

// Six docks, A to F, each with one running-apps item, in the forms an older configuration can
// hold.
AppConfig legacyConfig(ItemsMode mode, zavorovu::UuidGenerator& uuids) {
    struct Row {
        const char* id;
        std::map<std::string, std::string> options;
        bool activeSpaceOnly;
    };
    // A and B state their choice, and C and D state none. E asks for the active space in the
    // item's options and F in the dock's behavior, so neither has a display choice.
    const Row rows[] = {{"A", {{"displayOnly", "true"}}, false},
                        {"B", {{"displayOnly", "false"}}, false},
                        {"C", {}, false},
                        {"D", {}, false},
                        {"E", {{"activeSpaceOnly", "true"}}, false},
                        {"F", {}, true}};
    AppConfig config;
    config.itemsMode = mode;
    for (const Row& row : rows) {
        DockConfig dock(row.id, uuids);
        dock.displayIDs = {row.id};
        DockItem item(ItemKind::runningApps, std::nullopt, "", ItemsMode::separate, uuids);
        item.options = row.options;
        dock.items = {item};
        dock.behavior.activeSpaceOnly = row.activeSpaceOnly;
        config.docks.push_back(dock);
    }
    return config;
}

}  // namespace

// The first running-apps item decides, even when it states nothing and a later one does.
std::optional<std::string> displayScope(const DockConfig& dock) {
    for (const DockItem& item : dock.items)
        if (item.kind == ItemKind::runningApps) return option(item, DockItem::displayOnlyOption);
    return std::nullopt;
}

// Saves two legacy configurations, one with separate and one with shared items, and opens stores
// on them. The first five checks walk one store through sharing, splitting and a new display; the
// last uses a store of its own.
Results legacyScopeChecks(const Environment& environment, const std::string& checkDirectory) {
    zavorovu::UuidGenerator& uuids = environment.store.uuids;
    const zavorovu::StorageFiles& files = environment.store.files;
    const std::string separateFolder = checkDirectory + "/LegacySeparateScope";
    const std::string sharedFolder = checkDirectory + "/LegacySharedScope";
    const auto fileIn = [&](const std::string& folder) {
        return zavorovu::ConfigFile(folder + "/config.json", std::nullopt, files);
    };
    const double now = environment.store.clock.now();
    try {
        // Both files must be there before a store is opened on their folders, as the first check
        // expects the saved docks right after opening.
        fileIn(separateFolder).save(legacyConfig(ItemsMode::separate, uuids), now, environment.store.clock.calendar());
        fileIn(sharedFolder).save(legacyConfig(ItemsMode::shared, uuids), now, environment.store.clock.calendar());
    } catch (const std::exception&) {
        // Every name of the group is reported, all failed: none of them could run.
        Results failed;
        for (const std::string& name : legacyNames) failed[name] = false;
        return failed;
    }
    // The expected scopes in dock order, A to F. Loading fills nothing in; sharing gives C and D
    // "false", a new display G gets "false" too, and splitting the shared file gives C and D
    // "true". E and F stay without a display choice throughout, because they follow the active
    // space.
    const Scopes loaded{"true", "false", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const Scopes shared{"true", "false", "false", "false", std::nullopt, std::nullopt};
    const Scopes sharedWithNew{"true", "false", "false", "false", std::nullopt, std::nullopt, "false"};
    const Scopes split{"true", "false", "true", "true", std::nullopt, std::nullopt};

    Results results;
    const auto record = [&results](const std::string& name, const std::function<bool()>& body) {
        results[name] = check(body);
    };
    const std::unique_ptr<DockStore> store = makeStore(environment, separateFolder);
    DockStore& s = *store;
    // An index past the end gives no ID instead of reading outside the list.
    const auto dockID = [&s](std::size_t index) {
        return index < s.config().docks.size() ? std::optional(s.config().docks[index].id) : std::nullopt;
    };
    record(legacyNames[0], [&] { return s.config().itemsMode == ItemsMode::separate && scopes(s.config()) == loaded; });
    record(legacyNames[1], [&] {
        // The origin is dock C, which states no choice itself, so this covers filling the origin
        // as well as the others.
        s.setItemsMode(ItemsMode::shared, dockID(2));
        return s.config().itemsMode == ItemsMode::shared && scopes(s.config()) == shared;
    });
    record(legacyNames[2], [&] {
        const auto& docks = s.config().docks;
        // The sizes are unsigned: with fewer than two docks the subtraction below would wrap to a
        // huge index.
        if (docks.size() < 2) return false;
        // The last two docks are E and F, one asking for the active space by option and the other
        // by dock flag. Both must still resolve to it after sharing.
        for (std::size_t index = docks.size() - 2; index < docks.size(); ++index) {
            const DockConfig& dock = docks[index];
            if (dock.items.empty()) return false;
            const DockItem& item = dock.items.front();
            if (zavorovu::resolveRunningAppsScope(item.kind, dock.behavior.activeSpaceOnly, item.options) !=
                RunningAppsScope::activeSpace)
                return false;
        }
        return true;
    });
    record(legacyNames[3], [&] {
        // Sharing has already given C and D "false", so splitting must not turn them into "true".
        s.setItemsMode(ItemsMode::separate);
        const bool first = s.config().itemsMode == ItemsMode::separate && scopes(s.config()) == shared;
        s.setItemsMode(ItemsMode::shared, dockID(0));
        s.flush();
        // Read back from the file after the flush, so what was saved is compared as well as what
        // the store holds.
        return first && s.config().itemsMode == ItemsMode::shared && scopes(s.config()) == shared &&
               scopes(fileIn(separateFolder).load()) == shared;
    });
    record(legacyNames[4], [&] {
        // A to F have their docks already; only G is new, and it must not disturb the scopes of
        // the others.
        s.ensureDisplayDocks(displays("ABCDEFG"));
        const bool passed = scopes(s.config()) == sharedWithNew;
        s.flush();
        return passed;
    });
    record(legacyNames[5], [&] {
        // This file was saved as shared with the scopes of C and D still missing, so it is the
        // split that has to fill them.
        const std::unique_ptr<DockStore> sharedStore = makeStore(environment, sharedFolder);
        sharedStore->setItemsMode(ItemsMode::separate);
        sharedStore->flush();
        return sharedStore->config().itemsMode == ItemsMode::separate && scopes(sharedStore->config()) == split;
    });
    return results;
}

const std::vector<std::string>& expectedNames() {
    // Put together on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = storeNames;
        all.insert(all.end(), legacyNames.begin(), legacyNames.end());
        all.push_back(untrustedActivationName);
        return all;
    }();
    return names;
}

Results run(const Environment& environment) {
    const zavorovu::StorageFiles& files = environment.store.files;
    // Noted before anything is written, because only a data directory that this run created may be
    // removed at the end.
    const bool hadDataDirectory = files.statusIfAny(environment.dataDirectory).has_value();
    // The fresh ID keeps the folder apart from those of other runs.
    const std::string directory =
        environment.dataDirectory + "/DisplayDockBackendChecks-" + environment.store.uuids.next().text();
    Results results;
    try {
        storeChecks(environment, directory, results);
    } catch (const std::exception&) {
        // The store could not be made: the names still to come are reported failed below.
    }
    for (const auto& [name, passed] : legacyScopeChecks(environment, directory)) results[name] = passed;
    try {
        results[untrustedActivationName] = untrustedActivationUsesOnlyNativeActivationAndReopen();
    } catch (const std::exception&) {
        results[untrustedActivationName] = false;
    }
    // The stores belong to the two check functions and are gone by now, so none still has this
    // folder open.
    files.removeTreeIgnoringErrors(directory);
    if (!hadDataDirectory) {
        try {
            // AT_REMOVEDIR removes a directory only when it is empty, and otherwise the call
            // fails.
            files.fileSystem().unlink(AT_FDCWD, environment.dataDirectory, AT_REMOVEDIR);
        } catch (const std::exception&) {
            // Something else lives there now: it stays.
        }
    }
    // There is no second set here; the call only adds the names that were never recorded, as
    // failed.
    return merged(results, {}, expectedNames());
}

// Joins two sets of results. With a passed in the first, a and b passed in the second, and a, b
// and c expected, a fails for being reported twice, b passes, and c fails for being absent.
Results merged(const Results& first, const Results& second, const std::vector<std::string>& expected) {
    Results all = first;
    for (const auto& [name, passed] : second) {
        // Two checks of one name: which of them would the line speak for?
        const auto [slot, added] = all.try_emplace(name, passed);
        if (!added) slot->second = false;
    }
    // A name that already has a result keeps it, as try_emplace does not overwrite.
    for (const std::string& name : expected) all.try_emplace(name, false);
    return all;
}

}  // namespace veskadock::DisplayDockBackendChecks
