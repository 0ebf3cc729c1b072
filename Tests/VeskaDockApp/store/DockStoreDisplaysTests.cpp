/*
 * Follows a changed display list until it becomes Docks in the store's configuration. A test sets
 * the displays, the service takes them over on refresh, and the provisioning, told by observe or
 * by follow, waits one second of virtual time before the store adds a Dock for a display that has
 * none of its own. Other tests cover what holds that check back, how Docks of absent displays are
 * kept or forgotten, and how item lists change between separate and shared mode. The fixture's
 * start must run before connect, which uses the service and provisioning that start creates.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <functional>

#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/DisplayDockProvisioning.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "VeskaDock/docks/WakeRecovery.h"
#include "ZavoRovu/model/DockDisplayMode.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;
using zavorovu::Uuid;

// The x position also yields the number and the last flag: x 0 gives 1 and true, x 1440 gives 1441
// and false. Different displays in one list therefore need different x values.
DisplayInfo display(const std::string& id, const std::string& name, double x = 0) {
    return DisplayInfo{id, name, {x, 0, 1440, 900}, {x, 0, 1440, 875}, 2, static_cast<std::uint32_t>(x + 1), x == 0};
}

// A store on its own data directory, a display service whose list the test sets, and
// the provisioning between them on virtual time.
class DockStoreDisplaysTest : public DockStoreTest {
protected:
    // An application gets a target made from its name, so "Mail" becomes
    // /usr/share/applications/Mail.desktop; other kinds get an empty target. The mode matters for
    // a running-applications item, whose displayOnly option starts as "false" in shared mode.
    DockItem item(ItemKind kind, const std::string& name, ItemsMode mode = ItemsMode::separate) {
        return DockItem(kind, name, kind == ItemKind::app ? "/usr/share/applications/" + name + ".desktop" : "", mode,
                        uuids);
    }

    DockConfig boundDock(const std::string& name, std::vector<std::string> displays, std::vector<DockItem> items = {}) {
        DockConfig dock(name, uuids);
        dock.displayIDs = std::move(displays);
        dock.items = std::move(items);
        return dock;
    }

    // Writes the configuration before making the store, then builds the service and the
    // provisioning on top of it. The service's callback reads `screens` at the time of the call,
    // so a test changes the displays by assigning that member and refreshing.
    void start(std::vector<DockConfig> docks = {}, ItemsMode mode = ItemsMode::separate,
               std::map<std::string, std::string> preferences = {}) {
        AppConfig config = settledConfig(0);
        config.docks = std::move(docks);
        config.itemsMode = mode;
        config.preferences.insert(preferences.begin(), preferences.end());
        writeSettled(config.validated());
        store = makeStore();
        service = std::make_unique<DisplayService>([this] { return screens; }, scheduler);
        provisioning = std::make_unique<DisplayDockProvisioning>(*store, *service, wake, scheduler);
    }

    // What the display service publishes, and the shell's call for each change.
    void connect(std::vector<DisplayInfo> list) {
        // The refresh must come before observe, so that the provisioning is told about the new
        // list and not the previous one.
        screens = std::move(list);
        service->refresh();
        provisioning->observe();
    }

    // Matches a Dock bound to exactly this one display; a Dock on "*" or on both "A" and "B" is
    // not found. The pointer leads into the store's configuration, so use it before the next
    // change.
    const DockConfig* dockOn(const std::string& displayID) const {
        for (const DockConfig& dock : store->config().docks)
            if (dock.displayIDs == std::vector<std::string>{displayID}) return &dock;
        return nullptr;
    }
    std::size_t dockCount() const { return store->config().docks.size(); }
    const DockConfig& dock(const Uuid& id) const {
        for (const DockConfig& candidate : store->config().docks)
            if (candidate.id == id) return candidate;
        throw std::logic_error("no such Dock");
    }
    static std::vector<std::string> names(const std::vector<DockItem>& items) {
        std::vector<std::string> result;
        for (const DockItem& entry : items) result.push_back(entry.name);
        return result;
    }

    // Members are destroyed in reverse order: the provisioning goes before the service, store and
    // wake state it was built with, and the service goes before the list its callback reads.
    std::vector<DisplayInfo> screens;
    WakeRecovery wake;
    std::unique_ptr<DockStore> store;
    std::unique_ptr<DisplayService> service;
    std::unique_ptr<DisplayDockProvisioning> provisioning;
};

TEST_F(DockStoreDisplaysTest, NewDisplayGetsAPersistentDockOfItsOwn) {
    start();
    // Both displays carry the same name on purpose: Docks are told apart by display id, so each of
    // the two still gets its own.
    connect({display("B", "Display B"), display("C", "Display B", 1440)});
    EXPECT_EQ(store->connectedDisplayIDs(), (DockStore::DisplayIDSet{"B", "C"}));
    // The two steps add up to exactly one second, which pins down the delay: nothing at 0.999,
    // both Docks at 1.0.
    scheduler.advance(0.999);
    EXPECT_EQ(dockCount(), 0u);

    scheduler.advance(0.001);

    ASSERT_EQ(dockCount(), 2u);
    // Both Docks come from one check and form a single undo step.
    EXPECT_EQ(store->undoStack().size(), 1u);
    const DockConfig& made = store->config().docks[0];
    EXPECT_EQ(made.name, "Display B");
    EXPECT_EQ(store->config().docks[1].name, "Display B");
    EXPECT_EQ(store->config().docks[1].displayIDs, std::vector<std::string>{"C"});
    EXPECT_TRUE(made.enabled);
    EXPECT_EQ(made.displayIDs, std::vector<std::string>{"B"});
    EXPECT_EQ(made.placement.edge, zavorovu::Edge::bottom);
    EXPECT_EQ(made.placement.gap, 6);
    EXPECT_EQ(made.behavior.displayMode(), zavorovu::DockDisplayMode::persistent);
    EXPECT_EQ(made.behavior.level, "dock");
    EXPECT_EQ(made.behavior.handlePosition, "hidden");
    EXPECT_TRUE(made.behavior.bringToScreen);
    ASSERT_EQ(made.items.size(), 2u);
    EXPECT_EQ(made.items[0].kind, ItemKind::runningApps);
    // In separate mode a new Dock's running-applications item is limited to its own display; the
    // shared list carries "false" here instead.
    EXPECT_EQ(made.items[0].options.at("displayOnly"), "true");
    EXPECT_EQ(made.items[1].kind, ItemKind::trash);
    EXPECT_EQ(store->selectedID(), made.id);

    // Saving is delayed as well, so a second store finds the new Docks once saveDelay has passed.
    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(makeStore()->config().docks, store->config().docks);
}

TEST_F(DockStoreDisplaysTest, DisplayListedTwiceGetsOneDock) {
    start({boundDock("Everywhere", {"*"}), boundDock("Pair", {"A", "B"})});

    // Neither "*" nor the pair counts as A's own Dock, so one is made; the repeated entry must not
    // add another, giving 2 + 1 = 3.
    store->ensureDisplayDocks({display("A", "Main"), display("A", "Main")});

    EXPECT_EQ(dockCount(), 3u);
    EXPECT_TRUE(dockOn("A"));
}

TEST_F(DockStoreDisplaysTest, BurstOfChangesEndsInOneCheckForTheLastList) {
    start({boundDock("Main", {"A"})});
    // This change would be checked at 1.0, but the one at 0.5 replaces it and moves the check to
    // 1.5. At 1.499 there is still just Main, and B, gone by then, never gets a Dock.
    connect({display("A", "Main"), display("B", "Left", 1440)});
    scheduler.advance(0.5);
    connect({display("A", "Main"), display("C", "Right", 1440)});

    scheduler.advance(0.999);
    EXPECT_EQ(dockCount(), 1u);
    scheduler.advance(0.001);

    EXPECT_EQ(dockCount(), 2u);
    EXPECT_TRUE(dockOn("C"));
    EXPECT_FALSE(dockOn("B"));
    EXPECT_EQ(store->undoStack().size(), 1u);
    EXPECT_FALSE(provisioning->hasPendingCheck());
}

TEST_F(DockStoreDisplaysTest, CheckDoesNothingWhenOnlyAFrameChangedMeanwhile) {
    start();
    connect({display("B", "Display B")});
    DisplayInfo moved = display("B", "Display B");
    moved.frame.x = 10;
    // Refreshed without observe, so the check left pending by connect meets a list that differs
    // from the one it was scheduled for. The same display id is not enough: the differing frame
    // alone makes it stop.
    screens = {moved};
    service->refresh();

    scheduler.advance(2);

    EXPECT_EQ(dockCount(), 0u);
    EXPECT_TRUE(store->undoStack().empty());
}

// A check that finds the machine asleep, the Dock windows stopped or still settling
// after a wake does nothing and is not retried; the next change schedules a new one.
TEST_F(DockStoreDisplaysTest, WakeStateHoldsTheCheckBack) {
    const std::vector<std::pair<const char*, std::function<void(WakeRecovery&)>>> holds{
        {"asleep", [](WakeRecovery& w) { w.setSleeping(true); }},
        {"settling", [](WakeRecovery& w) { w.setPending(true); }},
    };
    int run = 0;
    for (const auto& [name, hold] : holds) {
        SCOPED_TRACE(name);
        // A directory per run keeps what the first run stored away from the second.
        directory = temporary.path().toStdString() + "/" + std::to_string(++run);
        wake = WakeRecovery();
        start();
        hold(wake);
        connect({display("B", "Display B")});
        scheduler.advance(1);
        EXPECT_EQ(dockCount(), 0u);

        // Assigned in place, so the provisioning sees the cleared state. Clearing it does not
        // bring the dropped check back, even after five seconds; that takes the observe below.
        wake = WakeRecovery();
        scheduler.advance(5);
        EXPECT_EQ(dockCount(), 0u);
        provisioning->observe();
        scheduler.advance(1);
        EXPECT_EQ(dockCount(), 1u);
    }

    wake.shutdown();
    // C has no Dock yet, so a check that ran after the shutdown would raise the count to 2.
    connect({display("B", "Display B"), display("C", "Display C", 1440)});
    scheduler.advance(1);
    EXPECT_EQ(dockCount(), 1u);
}

TEST_F(DockStoreDisplaysTest, NothingIsProvisionedWhileSetupIsPending) {
    start();
    store->setSetupPending(true);

    connect({display("B", "Display B")});
    // The connected ids are passed on even during setup; what waits is the making of Docks. The
    // direct call below is held back too, so the store itself refuses and not just the schedule.
    EXPECT_EQ(store->connectedDisplayIDs(), DockStore::DisplayIDSet{"B"});
    EXPECT_FALSE(provisioning->hasPendingCheck());
    store->ensureDisplayDocks(screens);
    EXPECT_EQ(dockCount(), 0u);

    store->setSetupPending(false);
    // Nothing follows the setup flag in this test, so the check has to be asked for by hand.
    provisioning->observe();
    scheduler.advance(1);
    EXPECT_EQ(dockCount(), 1u);
}

TEST_F(DockStoreDisplaysTest, EmptyOrSettledListsChangeNothing) {
    start({boundDock("Main", {"A"})});
    // An empty list schedules no check at all.
    connect({});
    EXPECT_FALSE(provisioning->hasPendingCheck());

    connect({display("A", "Main")});
    int assignments = 0;
    // Connected after the first observe has set the ids, so the count shows whether observing the
    // same list again signals a change.
    QObject::connect(store.get(), &DockStore::connectedDisplayIDsChanged, [&] { ++assignments; });
    provisioning->observe();
    scheduler.advance(1);

    EXPECT_EQ(assignments, 0);
    EXPECT_EQ(dockCount(), 1u);
    EXPECT_TRUE(store->undoStack().empty());
    EXPECT_FALSE(store->hasPendingSave());
}

TEST_F(DockStoreDisplaysTest, DisplayLeftToTheSystemDockGetsNoDock) {
    // The preference names display B, which keeps it without a Dock until the entry is erased and
    // the list observed again.
    start({}, ItemsMode::separate, {{"macOSDockDisplay", "B"}});
    connect({display("B", "Display B")});
    scheduler.advance(1);
    EXPECT_EQ(dockCount(), 0u);

    store->mutate([](AppConfig& config) { config.preferences.erase("macOSDockDisplay"); });
    provisioning->observe();
    scheduler.advance(1);
    EXPECT_TRUE(dockOn("B"));
}

TEST_F(DockStoreDisplaysTest, ReconnectedDisplayFindsItsOldDock) {
    start({boundDock("Mine", {"B"}, {item(ItemKind::app, "Mail")}), boundDock("Everywhere", {"*"}),
           boundDock("Primary", {})});
    // Before any display is connected, just "Mine" counts as disconnected: a Dock on "*" or with
    // no display listed is not tied to an absent one.
    EXPECT_EQ(store->disconnectedDisplayDocks().size(), 1u);

    connect({display("A", "Main")});
    scheduler.advance(1);
    // A gets a Dock of its own despite "Everywhere" and "Primary", so 3 becomes 4, while "Mine"
    // stays in the configuration waiting for B.
    ASSERT_EQ(dockCount(), 4u);
    ASSERT_EQ(store->disconnectedDisplayDocks().size(), 1u);
    EXPECT_EQ(store->disconnectedDisplayDocks()[0].name, "Mine");

    connect({display("A", "Main"), display("B", "Display B", 1440)});
    scheduler.advance(1);

    // B finds "Mine" again by its id, so the count stays at 4 and the items are the old ones.
    EXPECT_EQ(dockCount(), 4u);
    EXPECT_TRUE(store->disconnectedDisplayDocks().empty());
    EXPECT_EQ(names(dockOn("B")->items), std::vector<std::string>{"Mail"});
}

TEST_F(DockStoreDisplaysTest, ForgettingADisplayRemovesOnlyItsDocksUntilUndone) {
    start({boundDock("B one", {"B"}), boundDock("C", {"C"}), boundDock("B two", {"B"}), boundDock("Both", {"B", "C"})});
    // Ids are copied now, because forgetting the display removes Docks and shifts the positions of
    // the rest.
    const Uuid bOne = store->config().docks[0].id;
    const Uuid c = store->config().docks[1].id;
    store->setSelectedID(bOne);
    store->setFocusSelection(zavorovu::FocusDockSelection(std::nullopt, {}, {c}));
    store->hideDock(bOne, DockVisibilitySource::dockMenu);
    // Hiding after revealing leaves c hidden with an override of false. That state must survive,
    // while what was recorded for the removed bOne must go.
    store->revealDock(c, true);
    store->hideDock(c, DockVisibilitySource::manager);

    store->forgetDisplay("B");

    // The two Docks bound to B alone go; "Both" stays because it also names C. The selection moves
    // from the removed Dock to c, the first one left.
    ASSERT_EQ(dockCount(), 2u);
    EXPECT_EQ(store->config().docks[0].name, "C");
    EXPECT_EQ(store->config().docks[1].name, "Both");
    EXPECT_EQ(store->hiddenDocks(), DockStore::DockIDSet{c});
    EXPECT_EQ(store->dockHiddenSources().size(), 1u);
    EXPECT_EQ(store->focusVisibilityOverrides(), (DockStore::FocusVisibilityOverrides{{c, false}}));
    EXPECT_EQ(store->selectedID(), c);
    EXPECT_EQ(store->undoStack().size(), 1u);

    // A display without Docks changes nothing, so no undo step is added.
    store->forgetDisplay("Z");
    EXPECT_EQ(store->undoStack().size(), 1u);

    store->undo();
    EXPECT_EQ(dockCount(), 4u);
    // After the undo, B has its Docks back, so connecting it adds none.
    connect({display("B", "Display B")});
    scheduler.advance(1);
    EXPECT_EQ(dockCount(), 4u);
}

TEST_F(DockStoreDisplaysTest, SharingTakesTheListOfTheDockOnAConnectedDisplayInOneStep) {
    start({boundDock("Away", {"B"}, {item(ItemKind::app, "Notes")}), boundDock("All", {"*"}),
           boundDock("Here", {"A"}, {item(ItemKind::app, "Mail"), item(ItemKind::app, "Maps")})});
    connect({display("A", "Main")});
    scheduler.advance(1);
    const AppConfig before = store->config();

    // With no Dock named, the source is "Here", as its display A is connected. "Away" comes first
    // in the list but is passed over, and its Notes are replaced by Mail and Maps.
    store->setItemsMode(ItemsMode::shared);

    EXPECT_EQ(store->config().itemsMode, ItemsMode::shared);
    EXPECT_EQ(names(dockOn("B")->items), (std::vector<std::string>{"Mail", "Maps"}));
    // The Dock on "*" does not receive the shared list.
    EXPECT_TRUE(store->config().docks[1].items.empty());
    EXPECT_EQ(store->undoStack().size(), 1u);

    // The mode and the replaced lists come back together, since the switch is one undo step.
    store->undo();
    EXPECT_EQ(store->config(), before);
}

TEST_F(DockStoreDisplaysTest, SharingFromANamedDockTakesItEvenWhenItsDisplayIsAway) {
    const std::vector<DockConfig> docks{boundDock("Away", {"B"}, {item(ItemKind::app, "Notes")}),
                                        boundDock("All", {"*"}, {item(ItemKind::app, "Music")}),
                                        boundDock("Here", {"A"}, {item(ItemKind::app, "Mail")})};
    // Naming "Away" (0) takes its Notes although B is not connected. Naming the "*" Dock (1) does
    // not take its Music: the choice falls back to "Here" on connected display A, giving Mail.
    const std::vector<std::pair<std::size_t, std::string>> cases{{0, "Notes"}, {1, "Mail"}};
    int run = 0;
    for (const auto& [named, expected] : cases) {
        SCOPED_TRACE(docks[named].name);
        directory = temporary.path().toStdString() + "/" + std::to_string(++run);
        start(docks);
        connect({display("A", "Main")});

        store->setItemsMode(ItemsMode::shared, docks[named].id);

        EXPECT_EQ(names(dockOn("A")->items), std::vector<std::string>{expected});
        EXPECT_EQ(names(dockOn("B")->items), std::vector<std::string>{expected});
    }
}

TEST_F(DockStoreDisplaysTest, SeparatingFillsOnlyMissingRunningApplicationScopes) {
    // Unscoped means the displayOnly option is missing altogether, which is different from it
    // being "false".
    const auto running = [this](bool scoped) {
        DockItem made = item(ItemKind::runningApps, "Running", ItemsMode::shared);
        if (!scoped) made.options.clear();
        return made;
    };
    DockConfig spaceOnly = boundDock("Space", {"C"}, {running(false)});
    spaceOnly.behavior.activeSpaceOnly = true;
    start({boundDock("Scoped", {"A"}, {running(true)}), boundDock("Open", {"B"}, {running(false)}), spaceOnly,
           boundDock("All", {"*"}, {running(false)})},
          ItemsMode::shared);
    // Makes sure the first Dock starts with an explicit "false", or the check that it is kept
    // would prove nothing.
    ASSERT_EQ(store->config().docks[0].items[0].options.at("displayOnly"), "false");

    store->setItemsMode(ItemsMode::separate);

    const auto& docks = store->config().docks;
    EXPECT_EQ(store->config().itemsMode, ItemsMode::separate);
    // An existing value is kept, even "false". The missing one on B is filled with "true", but not
    // on the Dock limited to the active space, nor on the "*" Dock.
    EXPECT_EQ(docks[0].items[0].options.at("displayOnly"), "false");
    EXPECT_EQ(docks[1].items[0].options.at("displayOnly"), "true");
    EXPECT_FALSE(docks[2].items[0].options.contains("displayOnly"));
    EXPECT_TRUE(docks[3].items[0].options.empty());
    EXPECT_EQ(store->undoStack().size(), 1u);

    // Setting the mode already in force leaves no second undo step.
    store->setItemsMode(ItemsMode::separate);
    EXPECT_EQ(store->undoStack().size(), 1u);
}

TEST_F(DockStoreDisplaysTest, SharedModeGivesANewDisplayTheSharedList) {
    start({boundDock("Main", {"A"},
                     {item(ItemKind::app, "Mail", ItemsMode::shared),
                      item(ItemKind::runningApps, "Running", ItemsMode::shared)})},
          ItemsMode::shared);
    connect({display("A", "Main"), display("B", "Display B", 1440)});
    scheduler.advance(1);

    const DockConfig* made = dockOn("B");
    ASSERT_TRUE(made);
    // The new Dock copies Main's two items instead of getting the running applications and trash
    // of separate mode, and displayOnly stays "false". Its name still comes from the display, not
    // from the copied Dock.
    ASSERT_EQ(made->items.size(), 2u);
    EXPECT_EQ(made->items[0].name, "Mail");
    EXPECT_EQ(made->items[1].kind, ItemKind::runningApps);
    EXPECT_EQ(made->items[1].options.at("displayOnly"), "false");
    EXPECT_EQ(made->name, "Display B");
}

TEST_F(DockStoreDisplaysTest, SystemDockIsKeptHiddenOnlyForTheExactTextTrue) {
    // No value means the preference is left out entirely. Both "1" and "TRUE" count as false, so
    // the comparison is exact and case-sensitive.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {std::nullopt, false}, {"1", false}, {"TRUE", false}, {"true", true}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.value_or("absent"));
        directory = temporary.path().toStdString() + "/" + value.value_or("absent");
        std::map<std::string, std::string> preferences;
        if (value) preferences.emplace("deepHideNativeDock", *value);
        start({}, ItemsMode::separate, preferences);
        EXPECT_EQ(store->hidesMacOSDock(), expected);
    }
}

TEST_F(DockStoreDisplaysTest, DestroyedProvisioningRunsNoCheck) {
    start();
    connect({display("B", "Display B")});
    // Destroyed while its check is still pending; letting the second pass shows that the check
    // went with it.
    provisioning.reset();
    scheduler.advance(1);
    EXPECT_EQ(dockCount(), 0u);

    // A schedule of one's own may run the check at once.
    DisplayDockProvisioning immediate(*store, *service, wake, [](std::function<void()> check) {
        // The check runs inside observe, before the schedule has returned its handle, so observe
        // has to cope with a check that is already over. The Dock exists without any time passing.
        check();
        return platform::Cancellable();
    });
    immediate.observe();
    EXPECT_EQ(dockCount(), 1u);
}

// As the shell feeds it: every new list and every change of the setup flag leads to a
// check of the list the service holds by then.
TEST_F(DockStoreDisplaysTest, FollowingTheServiceChecksEachListItHolds) {
    screens = {display("A", "Main")};
    start({boundDock("Main", {"A"})});
    provisioning->follow(scheduler);
    // Following delivers the first list through the scheduler, so the ids are set once pending
    // work has run.
    scheduler.runPending();
    EXPECT_EQ(store->connectedDisplayIDs(), DockStore::DisplayIDSet{"A"});

    screens.push_back(display("B", "Display B", 1440));
    service->refresh();
    // Right after the refresh the store still knows just A: the change is announced through the
    // scheduler, when the service already holds the new list.
    EXPECT_EQ(store->connectedDisplayIDs(), DockStore::DisplayIDSet{"A"}) << "told after the list is held";
    scheduler.advance(1);
    EXPECT_TRUE(dockOn("B"));

    store->setSetupPending(true);
    screens.push_back(display("C", "Display C", 2880));
    service->refresh();
    scheduler.advance(1);
    EXPECT_FALSE(dockOn("C"));
    // No refresh follows here: clearing the flag is by itself enough to schedule the check that
    // gives C its Dock.
    store->setSetupPending(false);
    scheduler.advance(1);
    EXPECT_TRUE(dockOn("C"));

    // The service lives on and still takes D in, but with the provisioning gone nobody asks the
    // store for a Dock.
    provisioning.reset();
    screens.push_back(display("D", "Display D", 4320));
    service->refresh();
    scheduler.advance(1);
    EXPECT_FALSE(dockOn("D"));
}

TEST_F(DockStoreDisplaysTest, ADisplayPluggedIntoTheDesktopGetsItsDock) {
    start();
    // Here the service reads a simulated desktop instead of the fixture's list, so the whole path
    // from plugging in a display to its Dock is exercised.
    platform::sim::Desktop desktop(scheduler);
    auto& displays = desktop.displays();
    displays.addDisplay({.uuid = zavorovu::Uuid::parse("0A1B2C3D-0000-4000-8000-000000000001"),
                         .name = "Main",
                         .frame = {0, 0, 1440, 900}});
    SpaceBridge spaces(desktop.spaces(), false);
    NativeWindowScreens identities(zavorovu::StorageFiles(fileSystem, uuids), [](const std::string&) {});
    // Loaded before the service is built on it, from the same directory the store uses.
    identities.load(directory);
    service = std::make_unique<DisplayService>(DisplayServiceEnvironment{
        scheduler, displays, desktop.workspace(), desktop.sleepWake(), spaces, identities,
        [] { return SystemDockReservation::State::unknown; }, [] { return std::string(); }, false});
    provisioning = std::make_unique<DisplayDockProvisioning>(*store, *service, wake, scheduler);
    provisioning->follow(scheduler);
    scheduler.advance(1);
    ASSERT_EQ(dockCount(), 1u);

    displays.addDisplay({.uuid = zavorovu::Uuid::parse("0A1B2C3D-0000-4000-8000-000000000002"),
                         .name = "Studio",
                         .frame = {1440, 0, 1920, 1080}});
    // The one-second wait is the same for a display plugged into the desktop: still one Dock at
    // 0.999, the second at 1.0.
    scheduler.advance(0.999);
    EXPECT_EQ(dockCount(), 1u);
    scheduler.advance(0.001);

    // The Dock is bound to the display's uuid in its upper-case text form and takes the display's
    // name.
    ASSERT_TRUE(dockOn("0A1B2C3D-0000-4000-8000-000000000002"));
    EXPECT_EQ(dockOn("0A1B2C3D-0000-4000-8000-000000000002")->name, "Studio");
    // These fixture members would outlive the local desktop, spaces and identities they were built
    // on, so they are destroyed here, the provisioning first because it uses the service.
    provisioning.reset();
    service.reset();
}

}  // namespace
}  // namespace veskadock::test
