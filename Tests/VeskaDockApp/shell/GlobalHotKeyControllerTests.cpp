/*
 * Takes hot keys from the configuration through registration on a simulated desktop to the store.
 * A press toggles the hiding of all Docks or of one and asks for a visibility pass, which the
 * fixture only counts. Number 1 belongs to the global key, and a Dock's number is its position
 * plus 2, so the second Dock has 3. A changed configuration reaches the registrations only after
 * the settle delay, so tests advance the scheduler before they look.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "Platform/sim/Desktop.h"
#include "VeskaDock/shell/GlobalHotKeyController.h"
#include "VeskaDock/shell/GlobalHotKeyPlan.h"

namespace veskadock::test {
namespace {

using platform::HotKey;
using platform::Modifier;
using IDs = std::vector<std::uint32_t>;

const HotKey globalKey{2, Modifier::command | Modifier::option | Modifier::control};
// The combination SetUp() gives the second Dock as 17 and 0x1800; the two places must change
// together.
const HotKey dockKey{17, Modifier::control | Modifier::option};
const HotKey optionTab{48, Modifier::option};

// A hot key is identified by signature and number together, so the same number under another
// signature is a different hot key.
platform::HotKeyID docks(std::uint32_t id) { return {GlobalHotKeyPlan::signature, id}; }

class GlobalHotKeyControllerTest : public DockStoreTest {
protected:
    void SetUp() override {
        auto config = settledConfig(2);
        // Only the second Dock gets a shortcut here, which is why the registered numbers go from 1
        // to 3 without a 2.
        config.docks[1].behavior.shortcutKey = 17;
        config.docks[1].behavior.shortcutModifiers = 0x1800;
        writeSettled(config);
        store = makeStore();
        b = store->config().docks[1].id;
        // The controller works on the store and the desktop's hot keys. Both are declared before
        // it and so are destroyed after it.
        controller.emplace(GlobalHotKeyController::Environment{hotKeys(), scheduler, *store, [this] { ++passes; }});
    }

    platform::sim::SimHotKeys& hotKeys() { return desktop.hotKeys(); }

    platform::sim::Desktop desktop{scheduler};
    std::unique_ptr<DockStore> store;
    std::optional<GlobalHotKeyController> controller;
    zavorovu::Uuid b;
    int passes = 0;
};

TEST_F(GlobalHotKeyControllerTest, PressesToggleThroughTheStoreAndAskForAVisibilityPass) {
    controller->install();
    EXPECT_EQ(controller->registeredIDs(), (IDs{1, 3}));
    EXPECT_EQ(hotKeys().registered().at(docks(1)), globalKey);

    ASSERT_TRUE(hotKeys().press(globalKey));
    EXPECT_TRUE(store->globallyHidden());
    EXPECT_EQ(store->globalHiddenSource(), DockVisibilitySource::keyboardShortcut);
    EXPECT_EQ(passes, 1);
    hotKeys().press(globalKey);
    EXPECT_FALSE(store->globallyHidden());

    ASSERT_TRUE(hotKeys().press(dockKey));
    EXPECT_TRUE(store->hiddenDocks().contains(b));
    EXPECT_EQ(store->dockHiddenSources().at(b), DockVisibilitySource::keyboardShortcut);
    // Two presses of the global key and one of the Dock's key, each with a pass of its own.
    EXPECT_EQ(passes, 3);
}

TEST_F(GlobalHotKeyControllerTest, TheSwitchersHotKeysNeverToggleADock) {
    controller->install();
    // The switcher's Option-Tab under its own signature, with the number of a Dock hot key.
    const platform::HotKeyID switcher{platform::hotKeySignature("WFSW"), 1};
    ASSERT_TRUE(hotKeys().registerHotKey(switcher, optionTab));
    ASSERT_TRUE(hotKeys().press(optionTab));
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_EQ(passes, 0);
    controller->registerShortcuts();
    EXPECT_TRUE(hotKeys().registered().contains(switcher)) << "a pass lets go only of its own";
}

TEST_F(GlobalHotKeyControllerTest, ASettledConfigurationRegistersAgain) {
    controller->install();
    store->mutate([](zavorovu::AppConfig& config) { config.docks.erase(config.docks.begin()); });
    EXPECT_EQ(controller->registeredIDs(), (IDs{1, 3})) << "not before it settles";
    scheduler.advance(GlobalHotKeyController::settleDelay);
    // With the first Dock gone, b moves from position 1 to 0 and its number from 3 to 2. The map
    // from number to Dock has to move along, or a press would find no Dock or the wrong one.
    EXPECT_EQ(controller->registeredIDs(), (IDs{1, 2}));
    EXPECT_EQ(controller->shortcutDocks(), (std::map<std::uint32_t, zavorovu::Uuid>{{2, b}}));
    EXPECT_FALSE(hotKeys().registered().contains(docks(3)));
}

TEST_F(GlobalHotKeyControllerTest, ASettledConfigurationKeepsTheHotKeysItStillHolds) {
    controller->install();
    auto calls = [&] { return desktop.calls().callsTo("GlobalHotKeys").size(); };
    const auto before = calls();
    // A change that leaves every combination where it was touches no grab: a press in
    // between is never lost.
    store->mutate([](zavorovu::AppConfig& config) { config.docks[0].name = "Renamed"; });
    scheduler.advance(GlobalHotKeyController::settleDelay);
    EXPECT_EQ(calls(), before);
    EXPECT_EQ(controller->registeredIDs(), (IDs{1, 3}));
    EXPECT_TRUE(hotKeys().press(dockKey));

    // A new combination for one Dock lets go of that one only.
    store->mutate([](zavorovu::AppConfig& config) { config.docks[1].behavior.shortcutKey = 18; });
    scheduler.advance(GlobalHotKeyController::settleDelay);
    const auto changed = desktop.calls().callsTo("GlobalHotKeys");
    // Exactly two more calls: the old combination is let go, then the new one is taken. A third
    // would mean that the global key was touched as well.
    ASSERT_EQ(changed.size(), before + 2);
    EXPECT_EQ(changed[before].name, "unregister");
    EXPECT_EQ(changed[before + 1].name, "register");
    EXPECT_FALSE(hotKeys().registered().contains(docks(3)) && hotKeys().registered().at(docks(3)) == dockKey);
    EXPECT_TRUE(hotKeys().registered().contains(docks(1)));
}

TEST_F(GlobalHotKeyControllerTest, ACombinationAnotherProgramHoldsIsReported) {
    hotKeys().holdElsewhere(dockKey);
    controller->install();
    // A refused combination costs only its own Dock: 3 is missing from the list, while the global
    // key under 1 is held as usual.
    EXPECT_EQ(controller->registeredIDs(), IDs{1});
    EXPECT_EQ(store->message(), "快捷键冲突：Dock 2");
    EXPECT_FALSE(hotKeys().press(dockKey));
}

TEST_F(GlobalHotKeyControllerTest, NothingIsHeldOrActedOnWhileRecordingOrOnceClosed) {
    controller->install();
    controller->setRecording(true);
    // All combinations are let go while a shortcut is being recorded; one still held would toggle
    // Docks when the user types it.
    EXPECT_TRUE(hotKeys().registered().empty());
    EXPECT_FALSE(hotKeys().press(globalKey));
    controller->setRecording(false);
    EXPECT_EQ(controller->registeredIDs(), (IDs{1, 3}));

    controller->close();
    EXPECT_TRUE(hotKeys().registered().empty());
    // Changed only after close(), so a settle step that still listened would register the global
    // key again.
    store->mutate([](zavorovu::AppConfig& config) { config.docks.pop_back(); });
    scheduler.advance(1);
    EXPECT_TRUE(hotKeys().registered().empty()) << "a settled change after closing registers nothing";
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_EQ(passes, 0);
}

}  // namespace
}  // namespace veskadock::test
