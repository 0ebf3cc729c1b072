/*
 * Drives a WelcomeFlow against a DockStore kept on the fixture's test storage and checks what its
 * choices leave behind: docks, preferences, undo steps and the saved file. Most tests write a
 * configuration, open a store on it, build a flow through the fixture's helper, change public
 * choices on the flow, then call create(). The flow reads displays, login item and completion
 * callback from fixture members, so a test can change these while the flow is alive. Others skip
 * create() and check the texts and offers derived from the displays, the kind of desktop and the
 * distribution.
 */
#include "VeskaDock/shell/WelcomeFlow.h"

#include <gtest/gtest.h>

#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;

// The name is built from the id, so "B" becomes "Display B", the text the layout sentence is later
// searched for.
DisplayInfo display(const std::string& id, bool primary) {
    DisplayInfo info;
    info.id = id;
    info.name = "Display " + id;
    info.primary = primary;
    return info;
}

// A login item held in memory. With `failure` set, enable() returns that text and leaves the item
// off; without it the item turns on and nullopt reports success.
class RecordingLoginItem final : public LoginItem {
public:
    bool enabled = false;
    std::optional<std::string> failure;
    int enables = 0;
    bool isEnabled() override { return enabled; }
    std::optional<std::string> enable() override {
        // Counted before the outcome is known, so a failed attempt counts too. The failed-login
        // test relies on this when it expects one attempt after a failure and a skipped retry.
        ++enables;
        if (!failure) enabled = true;
        return failure;
    }
};

// The flows made here hold lambdas that capture `this` and a pointer to `login`, so a flow must
// not outlive the fixture. The store is declared before the flow in each test and so is destroyed
// after it.
class WelcomeFlowTest : public test::DockStoreTest {
protected:
    // A first run whose starter configuration still holds one Dock.
    std::unique_ptr<DockStore> pendingStore() {
        // The order matters: the flag goes into the configuration and the configuration onto the
        // disk before makeStore(), since the store takes its pending state from what it finds
        // there.
        AppConfig config = settledConfig(1);
        config.preferences["setupPending"] = "true";
        writeSettled(config);
        auto store = makeStore();
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(store->setupPending());
        return store;
    }

    // Builds a flow that has already appeared. The default Desktop acts as one with a system Dock:
    // tests that leave it out see system Dock preferences written. Displays are passed as a
    // function, not a list, so assigning `screens` later changes what the same flow reports. The
    // reader for the system Dock's items answers nullopt, so no items come from there.
    std::unique_ptr<WelcomeFlow> flow(DockStore& store, WelcomeFlow::Desktop desktop = {},
                                      Distribution distribution = Distribution::direct) {
        auto made = std::make_unique<WelcomeFlow>(WelcomeFlow::Environment{store,
                                                                           uuids,
                                                                           [this] { return screens; },
                                                                           distribution,
                                                                           [] { return std::nullopt; },
                                                                           {},
                                                                           "/home/user",
                                                                           &login,
                                                                           "Wharfline",
                                                                           [this] { ++finished; },
                                                                           desktop});
        made->appear();
        return made;
    }

    // The first display of each dock, in configuration order. A dock without a display gives ""
    // instead of being skipped, so it shows up in a comparison rather than shortening the list.
    static std::vector<std::string> dockDisplays(const AppConfig& config) {
        std::vector<std::string> out;
        for (const DockConfig& dock : config.docks) out.push_back(dock.displayIDs.empty() ? "" : dock.displayIDs[0]);
        return out;
    }

    // A is primary and B is not. That decides the results below: a system Dock that stays is
    // recorded on A, which leaves B for a new Dock.
    std::vector<DisplayInfo> screens{display("A", true), display("B", false)};
    RecordingLoginItem login;
    int finished = 0;
};

// The system Dock stays, so of displays A and B just B gets a Dock, and the starter Dock is gone.
// Comparing the full list of displays checks both at once: a starter Dock left over would add an
// entry.
TEST_F(WelcomeFlowTest, CreateReplacesTheStarterDocksAndEndsSetupInOneStep) {
    auto store = pendingStore();
    auto welcome = flow(*store);
    welcome->hidesSystemDock = false;
    // On the first step the primary action moves on to the layout step; creating is a separate
    // call.
    welcome->primaryAction();
    EXPECT_EQ(welcome->step, WelcomeFlow::Step::layout);
    ASSERT_TRUE(welcome->create()) << welcome->problem();

    // Completion is reported once, and after a successful create() the store itself no longer
    // counts setup as pending.
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(store->setupPending());
    EXPECT_EQ(dockDisplays(store->config()), std::vector<std::string>{"B"});
    const auto& preferences = store->config().preferences;
    // The key is removed, not set to "false", so the tests look for its absence.
    EXPECT_FALSE(preferences.contains("setupPending"));
    EXPECT_EQ(preferences.at("permissionIntroduction"), "1");
    EXPECT_EQ(preferences.at("macOSDockDisplay"), "A");
    EXPECT_EQ(preferences.at("macOSDockLockDisplay"), "A");
    EXPECT_FALSE(preferences.contains("deepHideNativeDock"));
    // Replacing the docks, ending setup and recording the system Dock's display form one change. A
    // single undo entry means one undo takes all of them back together.
    EXPECT_EQ(store->undoStack().size(), 1u);
    // Saved at once.
    EXPECT_FALSE(store->hasPendingSave());
    // Decodes the file itself, because store->config() would show the new docks even if they had
    // not reached the disk.
    EXPECT_EQ(dockDisplays(decoded(read("config.json"))), std::vector<std::string>{"B"});
    // The test never sets openAtLogin, so this also shows that opening at login is on unless the
    // user turns it off.
    EXPECT_EQ(login.enables, 1);
}

// hidesSystemDock keeps its initial value, which is on. No display is then reserved for the system
// Dock, so both A and B get a Dock and neither of the two display preferences is written.
TEST_F(WelcomeFlowTest, HidingTheSystemDockPutsDocksEverywhereAndForgetsItsDisplay) {
    auto store = pendingStore();
    auto welcome = flow(*store);
    // Set directly to skip the first step; the button's title depends on the step.
    welcome->step = WelcomeFlow::Step::layout;
    EXPECT_EQ(welcome->primaryButtonTitle(), zavorovu::L("创建这些 Dock"));
    ASSERT_TRUE(welcome->create());
    EXPECT_EQ(dockDisplays(store->config()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(store->config().itemsMode, zavorovu::ItemsMode::shared);
    const auto& preferences = store->config().preferences;
    EXPECT_FALSE(preferences.contains("macOSDockDisplay"));
    EXPECT_FALSE(preferences.contains("macOSDockLockDisplay"));
    EXPECT_EQ(preferences.at("deepHideNativeDock"), "true");
}

// A save that fails must change nothing the user can see: the configuration compares equal as a
// whole, which includes the setupPending preference, and the completion callback stays silent.
TEST_F(WelcomeFlowTest, AFailedChangeKeepsTheOldConfigurationAndSetupPending) {
    auto store = pendingStore();
    const AppConfig before = store->config();
    auto welcome = flow(*store);
    // Set after the flow has appeared, so the failure hits the save made by create() and not the
    // loading of the store.
    failNext(zavorovu::FileSystemCall::open);
    EXPECT_FALSE(welcome->create());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(store->config(), before);
    EXPECT_TRUE(store->setupPending());
    EXPECT_FALSE(welcome->problem().empty());
    // The flow passes on the store's own error text rather than wording one itself.
    EXPECT_EQ(welcome->problem(), store->saveError());

    // Once the file system answers again the same choices go through.
    fileSystem.reset();
    // The same flow object is used again, so a failed attempt must not use up its choices or leave
    // it in a finished state.
    EXPECT_TRUE(welcome->create());
    EXPECT_EQ(dockDisplays(store->config()), (std::vector<std::string>{"A", "B"}));
}

// A login item that can't be set stops create() with the configuration unchanged, so the user
// never ends up with new docks and an unreported login failure.
TEST_F(WelcomeFlowTest, AFailedLoginItemIsShownAndNothingIsWritten) {
    auto store = pendingStore();
    const AppConfig before = store->config();
    auto welcome = flow(*store);
    login.failure = "read-only folder";
    EXPECT_FALSE(welcome->create());
    EXPECT_EQ(welcome->problem(), zavorovu::LF("无法设置为登录时打开：%@", "read-only folder"));
    EXPECT_EQ(store->config(), before);
    EXPECT_TRUE(store->setupPending());
    EXPECT_EQ(finished, 0);

    // Without the login item the user can go on.
    welcome->openAtLogin = false;
    EXPECT_TRUE(welcome->create());
    // Still one, from the failed attempt: with openAtLogin off, create() doesn't call enable() at
    // all. `failure` is still set here, so another call would have failed again.
    EXPECT_EQ(login.enables, 1);
    EXPECT_EQ(finished, 1);
}

// create() asks isEnabled() first. With the item already on it succeeds without calling enable().
TEST_F(WelcomeFlowTest, AnEnabledLoginItemIsNotRegisteredAgain) {
    auto store = pendingStore();
    login.enabled = true;
    EXPECT_TRUE(flow(*store)->create());
    EXPECT_EQ(login.enables, 0);
}

// Replacing docks belongs to a pending setup. In a settled configuration the new Dock is added:
// one display gives one more Dock than before.
TEST_F(WelcomeFlowTest, CreateAfterSetupKeepsTheDocksThereAre) {
    writeSettled(settledConfig(1));
    auto store = makeStore();
    ASSERT_FALSE(store->setupPending());
    const std::size_t before = store->config().docks.size();
    screens = {display("A", true)};
    EXPECT_TRUE(flow(*store)->create());
    EXPECT_EQ(store->config().docks.size(), before + 1);
}

// With no display there is nothing to place, yet setup must still end or the user would be stuck
// in it. The starter Dock is removed as well, which leaves an empty list of docks.
TEST_F(WelcomeFlowTest, NoDisplayCreatesNothingButFinishes) {
    auto store = pendingStore();
    screens.clear();
    auto welcome = flow(*store);
    EXPECT_EQ(welcome->primaryButtonTitle(), zavorovu::L("设置我的 Dock"));
    welcome->step = WelcomeFlow::Step::layout;
    EXPECT_EQ(welcome->primaryButtonTitle(), zavorovu::L("创建 Dock"));
    EXPECT_TRUE(welcome->create());
    EXPECT_TRUE(store->config().docks.empty());
    EXPECT_FALSE(store->setupPending());
    EXPECT_EQ(finished, 1);
}

// The texts are worked out from the current displays and choice on each call, so the test changes
// `screens` and hidesSystemDock on one flow. A layout choice exists when more than one Dock would
// result: one display gives one Dock, two displays with the system Dock kept also give one, and
// two with it hidden give two.
TEST_F(WelcomeFlowTest, TextsFollowTheDisplaysAndTheSystemDockChoice) {
    auto store = pendingStore();
    auto welcome = flow(*store);
    screens = {display("A", true)};
    EXPECT_FALSE(welcome->hasLayoutChoice());
    EXPECT_EQ(welcome->layoutTitle(), zavorovu::L("就快好了"));
    EXPECT_EQ(welcome->layoutSentence(), zavorovu::LF("新的 Dock 沿%@的底边放置。", zavorovu::L("你的屏幕")));
    welcome->hidesSystemDock = false;
    EXPECT_EQ(welcome->layoutSentence(),
              zavorovu::LF("新的 Dock 位于%@的左边缘，紧挨着系统 Dock。", zavorovu::L("你的屏幕")));
    EXPECT_EQ(welcome->systemDockSubtitle(), zavorovu::LF("留在底部。%@ 会在左边添加一个 Dock。", "Wharfline"));

    screens = {display("A", true), display("B", false)};
    // Kept: one Dock, on the display that is not primary.
    EXPECT_FALSE(welcome->hasLayoutChoice());
    // With a single display the sentence says "your screen"; with two it has to name the one that
    // gets the Dock, here B. Just the fragment is searched for, so the rest of the sentence may
    // change.
    EXPECT_NE(welcome->layoutSentence().find(zavorovu::LF("显示器“%@”", "Display B")), std::string::npos)
        << "one display among others is named by its name: " << welcome->layoutSentence();
    welcome->hidesSystemDock = true;
    EXPECT_TRUE(welcome->hasLayoutChoice());
    EXPECT_EQ(welcome->layoutTitle(), zavorovu::L("每个 Dock 上放什么？"));
    EXPECT_EQ(
        welcome->displaysSubtitle(),
        zavorovu::LF("找到 %@ 块显示器。每块都会在底边得到一个 Dock，放着你的应用和在那块屏幕上打开的应用。", "2"));
    // The preview is the planned Dock for one display id. An id outside the plan, such as "C",
    // gives an empty result rather than some other Dock.
    const auto preview = WelcomeFlow::preview(welcome->plan(StartingLayout::sameEverywhere), "B");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->displayIDs, std::vector<std::string>{"B"});
    EXPECT_FALSE(WelcomeFlow::preview(welcome->plan(StartingLayout::sameEverywhere), "C"));
}

// What the flow offers follows what the desktop has: this one has no system Dock and
// gates no window control, so neither is offered.
TEST_F(WelcomeFlowTest, OffersOnlyWhatTheDesktopHas) {
    struct Case {
        const char* what;
        WelcomeFlow::Desktop desktop;
        Distribution distribution;
        bool systemDockChoice;
        bool windowControl;
    };
    // The last row has a desktop with both features and still offers neither, because the
    // distribution overrides what the desktop has.
    const Case cases[] = {
        {"this desktop", {false, false}, Distribution::direct, false, false},
        {"a system Dock, nothing gated", {true, false}, Distribution::direct, true, false},
        {"no system Dock, window control gated", {false, true}, Distribution::direct, false, true},
        {"both", {true, true}, Distribution::direct, true, true},
        {"a build that never touches the system Dock", {true, true}, Distribution::appStore, false, false},
    };
    for (const Case& c : cases) {
        // Each row gets its own store and flow, and the row's text is printed on failure to tell
        // which one broke.
        auto store = pendingStore();
        auto welcome = flow(*store, c.desktop, c.distribution);
        EXPECT_EQ(welcome->offersSystemDockChoice(), c.systemDockChoice) << c.what;
        EXPECT_EQ(welcome->asksForWindowControl(), c.windowControl) << c.what;
    }
}

// Without a system Dock nothing stands in the way of a Dock on every display, whatever
// the (unoffered) choice says, and nothing of a system Dock is written.
TEST_F(WelcomeFlowTest, WithoutASystemDockEveryDisplayGetsADockAndNoSystemDockIsRecorded) {
    auto store = pendingStore();
    auto welcome = flow(*store, WelcomeFlow::Desktop{false, false});
    // With a system Dock this value would put a single Dock on the left edge of B. Here it must
    // have no effect, so the sentence and the created docks both keep to the bottom edge.
    welcome->hidesSystemDock = false;
    screens = {display("A", true)};
    EXPECT_EQ(welcome->layoutSentence(), zavorovu::LF("新的 Dock 沿%@的底边放置。", zavorovu::L("你的屏幕")));
    screens = {display("A", true), display("B", false)};
    EXPECT_TRUE(welcome->hasLayoutChoice());
    welcome->step = WelcomeFlow::Step::layout;
    ASSERT_TRUE(welcome->create()) << welcome->problem();
    EXPECT_EQ(dockDisplays(store->config()), (std::vector<std::string>{"A", "B"}));
    for (const auto& dock : store->config().docks) EXPECT_EQ(dock.placement.edge, zavorovu::Edge::bottom);
    const auto& preferences = store->config().preferences;
    EXPECT_FALSE(preferences.contains("macOSDockDisplay"));
    EXPECT_FALSE(preferences.contains("macOSDockLockDisplay"));
    EXPECT_FALSE(preferences.contains("deepHideNativeDock"));
}

// The second appear() must not read again, even though the first read found nothing: nullopt
// counts as an answer, not as a reason to retry. The environment is written out here because the
// fixture's helper has no counter in its reader and has already called appear(). The null login
// item and the empty completion callback are enough, since create() is not called.
TEST_F(WelcomeFlowTest, TheSystemDockIsReadOnce) {
    auto store = pendingStore();
    int reads = 0;
    WelcomeFlow welcome(WelcomeFlow::Environment{*store,
                                                 uuids,
                                                 [this] { return screens; },
                                                 Distribution::direct,
                                                 [&reads]() -> std::optional<std::vector<zavorovu::DockItem>> {
                                                     ++reads;
                                                     return std::nullopt;
                                                 },
                                                 {},
                                                 "/home/user",
                                                 nullptr,
                                                 "Wharfline",
                                                 {}});
    welcome.appear();
    welcome.appear();
    EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace veskadock
