/*
 * Exercises the bridge that turns outside requests into changes of a connected DockStore: hiding,
 * showing and toggling Docks, and setting the Focus filter. A request that cannot be met is
 * refused with a ConfigError and leaves the store as it was. An accepted visibility request ends
 * in a visibility pass. An accepted Focus filter brings a new revision, but a reconcile follows
 * only if the stored filter changed. The fixture counts both callbacks, so the tests can tell
 * these outcomes apart.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/shell/AutomationBridge.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock::test {
namespace {

using zavorovu::FocusDockSelection;
using zavorovu::Uuid;
using Action = DockVisibilityAction;
using Source = DockVisibilitySource;
using IDs = std::optional<std::set<Uuid>>;

// Returns the message of the ConfigError that the call throws, or an empty string when it returns
// normally. An exception of another type is not caught here, so it cannot pass for a refusal.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const zavorovu::ConfigError& error) {
        return error.message();
    }
    return "";
}

class AutomationBridgeTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig(2));
        store = makeStore();
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
        // The first callback counts reconciles, the second visibility passes.
        bridge.connect(store.get(), {[this] { ++reconciles; }, [this] { ++passes; }});
    }

    std::unique_ptr<DockStore> store;
    // Declared ahead of the bridge because members are initialised in order and the bridge is
    // constructed with it.
    zavorovu::SequentialUuidGenerator revisions{500};
    AutomationBridge bridge{revisions};
    Uuid a, b;
    int reconciles = 0;
    int passes = 0;
};

TEST_F(AutomationBridgeTest, RefusesUnknownDocksBeforeChangingAnything) {
    for (Action action : allDockVisibilityActions) {
        SCOPED_TRACE(rawValue(action));
        EXPECT_EQ(refusal([&] {
                      // One known Dock stands beside an unknown one: the request is refused as a
                      // whole, so the known Dock must not change either.
                      bridge.set(action, std::set<Uuid>{a, Uuid::random()}, Source::shortcut);
                  }),
                  "自动化引用的 Dock 已不存在");
    }
    EXPECT_TRUE(store->hiddenDocks().empty());
    EXPECT_TRUE(store->overlapRevealRequests().empty());
    EXPECT_EQ(passes, 0);
}

// A filter holds for the Docks it names that remain; one of which nothing remains is
// refused, above all one that allowed only deleted Docks, which would hide every Dock.
TEST_F(AutomationBridgeTest, AFocusFilterNamingDeletedDocksHoldsForTheDocksThatRemain) {
    std::vector<std::string> lines;
    bridge.setLog([&](const std::string& line) { lines.push_back(line); });
    // Differs from every filter the cases expect to be applied, so an accepted case always shows
    // as a change.
    const FocusDockSelection before(std::set<Uuid>{a}, {}, {});
    const Uuid gone = Uuid::random();
    const Uuid alsoGone = Uuid::random();
    const std::string refused = "专注模式引用的 Dock 已不存在，请更新筛选条件";
    struct Case {
        const char* name;
        FocusDockSelection filter;
        // None: the filter is refused and the Focus before it stays.
        std::optional<std::optional<FocusDockSelection>> applied;
        // Ids that must all appear in the one log line; an empty list means that nothing may be
        // logged.
        std::vector<Uuid> logged;
    };
    // The selection takes the allowed, shown and hidden Docks in that order. A nullopt in first
    // place means there is no allow-list, which is not the same as an empty one.
    const std::vector<Case> cases{
        {"all known",
         FocusDockSelection(std::set<Uuid>{b}, {a}, {}),
         FocusDockSelection(std::set<Uuid>{b}, {a}, {}),
         {}},
        {"some allowed unknown",
         FocusDockSelection(std::set<Uuid>{b, gone}, {}, {}),
         FocusDockSelection(std::set<Uuid>{b}, {}, {}),
         {gone}},
        {"some hidden unknown",
         FocusDockSelection(std::nullopt, {a}, {gone, b}),
         FocusDockSelection(std::nullopt, {a}, {b}),
         {gone}},
        // The allowed Dock is gone while a shown one remains: nothing would be allowed.
        {"every allowed unknown beside a known shown",
         FocusDockSelection(std::set<Uuid>{gone}, {b}, {}),
         std::nullopt,
         {gone}},
        {"every allowed unknown",
         FocusDockSelection(std::set<Uuid>{gone, alsoGone}, {}, {}),
         std::nullopt,
         {gone, alsoGone}},
        {"every shown and hidden unknown",
         FocusDockSelection(std::nullopt, {gone}, {alsoGone}),
         std::nullopt,
         {gone, alsoGone}},
        // An empty allow-list is the user's choice of no Dock, not a Dock gone.
        {"empty allow-list",
         FocusDockSelection(std::set<Uuid>{}, {}, {}),
         FocusDockSelection(std::set<Uuid>{}, {}, {}),
         {}},
        {"empty allow-list, one shown",
         FocusDockSelection(std::set<Uuid>{}, {b}, {}),
         FocusDockSelection(std::set<Uuid>{}, {b}, {}),
         {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Set on the store directly and before the samples below are taken, so each case starts
        // from the same filter and measures only the bridge's own call.
        store->setFocusSelection(before);
        lines.clear();
        const Uuid revision = bridge.focusRevision();
        const int reconcilesBefore = reconciles;
        const std::string message = refusal([&] { bridge.setFocusSelection(testCase.filter); });
        if (testCase.applied) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(store->focusSelection(), *testCase.applied);
            EXPECT_NE(bridge.focusRevision(), revision);
        } else {
            EXPECT_EQ(message, refused);
            EXPECT_EQ(store->focusSelection(), before);
            EXPECT_EQ(bridge.focusRevision(), revision);
            EXPECT_EQ(reconciles, reconcilesBefore);
        }
        if (testCase.logged.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            // This has to stop the test on failure, since the next line reads lines[0].
            ASSERT_EQ(lines.size(), 1u);
            for (const Uuid& id : testCase.logged) EXPECT_NE(lines[0].find(id.text()), std::string::npos) << lines[0];
        }
    }
}

TEST_F(AutomationBridgeTest, WithoutAStoreEveryRequestIsRefused) {
    AutomationBridge unconnected{revisions};
    EXPECT_EQ(refusal([&] { unconnected.set(Action::hide, std::nullopt, Source::url); }), "VeskaDock 尚未完成启动");

    // Destroying the store is enough, with no call to disconnect: the bridge then reports a null
    // store and refuses as if it had never been connected.
    store.reset();
    EXPECT_EQ(refusal([&] { bridge.setFocusSelection(std::nullopt); }), "VeskaDock 尚未完成启动");
    EXPECT_EQ(bridge.store(), nullptr);
}

TEST_F(AutomationBridgeTest, ActionsOnAllDocksThenOneVisibilityPassEach) {
    bridge.set(Action::hide, std::nullopt, Source::shortcut);
    EXPECT_TRUE(store->globallyHidden());
    EXPECT_EQ(store->globalHiddenSource(), Source::shortcut);

    bridge.set(Action::toggle, std::nullopt, Source::url);
    EXPECT_FALSE(store->globallyHidden());

    // The Docks were visible again, so this toggle hides them and the recorded source becomes the
    // URL in place of the earlier shortcut.
    bridge.set(Action::toggle, std::nullopt, Source::url);
    EXPECT_EQ(store->globalHiddenSource(), Source::url);
    bridge.set(Action::show, std::nullopt, Source::url);
    EXPECT_FALSE(store->globallyHidden());
    // Showing all Docks also asks for each of the two to be revealed when overlapped.
    EXPECT_EQ(store->overlapRevealRequests().size(), 2u);

    // An empty set names no Dock: nothing changes, the pass still runs.
    bridge.set(Action::hide, std::set<Uuid>{}, Source::shortcut);
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_EQ(passes, 5);
}

TEST_F(AutomationBridgeTest, ShowingNamedDocksOverridesFocusOnlyForInteractiveSources) {
    // Without an allow-list, this filter hides both Docks by name, so only an override can make
    // one of them displayable.
    store->setFocusSelection(FocusDockSelection(std::nullopt, {}, {a, b}));

    // A show from a shortcut leaves the Focus filter in force, while the one from the manager
    // below overrides it for the Dock it names.
    bridge.set(Action::show, std::set<Uuid>{a}, Source::shortcut);
    EXPECT_FALSE(store->displayAllowed(store->config().docks[0]));
    bridge.set(Action::show, std::set<Uuid>{b}, Source::manager);
    EXPECT_TRUE(store->displayAllowed(store->config().docks[1]));

    bridge.set(Action::hide, std::set<Uuid>{a, b}, Source::url);
    EXPECT_EQ(store->hiddenDocks(), (DockStore::DockIDSet{a, b}));
    EXPECT_EQ(store->dockHiddenSources().at(b), Source::url);
    // Toggling touches only the named Dock: a was hidden and comes back, b stays hidden.
    bridge.set(Action::toggle, std::set<Uuid>{a}, Source::url);
    EXPECT_EQ(store->hiddenDocks(), DockStore::DockIDSet{b});
    EXPECT_EQ(passes, 4);
}

TEST_F(AutomationBridgeTest, FocusRevisionsComeFromTheGivenGenerator) {
    // One for the new bridge, one when it connected, one per accepted Focus selection.
    zavorovu::SequentialUuidGenerator expected(500);
    // Skips the id drawn when the bridge was constructed; the next one belongs to the connect call
    // in SetUp. Both generators start at 500, so they give the same sequence.
    expected.next();
    EXPECT_EQ(bridge.focusRevision(), expected.next());
    bridge.setFocusSelection(FocusDockSelection());
    EXPECT_EQ(bridge.focusRevision(), expected.next());
}

TEST_F(AutomationBridgeTest, FocusSelectionIsStoredNormalizedAndReconciledOnChange) {
    const Uuid first = bridge.focusRevision();
    // A filter that restricts nothing is stored as no filter. None was set before, so there is no
    // reconcile, yet the revision still moves on.
    bridge.setFocusSelection(FocusDockSelection());
    EXPECT_FALSE(store->focusSelection());
    EXPECT_EQ(reconciles, 0);
    const Uuid second = bridge.focusRevision();
    EXPECT_NE(second, first);

    // An empty allow-list is a real restriction and is kept as it is, so setting it counts as the
    // first change.
    const FocusDockSelection none(std::set<Uuid>{}, {}, {});
    bridge.setFocusSelection(none);
    EXPECT_EQ(store->focusSelection(), none);
    EXPECT_EQ(reconciles, 1);

    // Hiding a Dock under a Focus filter leaves an override. Setting the same filter again must
    // keep that override and skip the reconcile, while still giving a new revision.
    store->hideDock(a, Source::dockMenu);
    bridge.setFocusSelection(none);
    EXPECT_EQ(reconciles, 1);
    EXPECT_FALSE(store->focusVisibilityOverrides().empty());
    EXPECT_NE(bridge.focusRevision(), second);

    // Ending the Focus drops the overrides along with the filter, and this change brings the
    // second reconcile.
    bridge.setFocusSelection(std::nullopt);
    EXPECT_FALSE(store->focusSelection());
    EXPECT_TRUE(store->focusVisibilityOverrides().empty());
    EXPECT_EQ(reconciles, 2);
}

}  // namespace
}  // namespace veskadock::test
