/*
 * Drives a real DockStore through hide, reveal, toggle and Focus calls and checks what they leave
 * behind: which Docks may be displayed, which source is recorded, which reveal requests exist and
 * what reaches the undo stack. SetUp writes a settled configuration to disk, opens a store on it
 * and keeps the three Dock ids in a, b and c. The small helpers read the store anew on each call,
 * so an assertion sees the state after the latest step. Time is the fixture's manual scheduler, so
 * the age of a reveal and the delayed save depend on how far a test advances it.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/DockEditState.h"

#include <functional>

#include "ZavoRovu/operations/FocusDockSelection.h"

namespace veskadock::test {
namespace {

using zavorovu::FocusDockSelection;
using zavorovu::Uuid;
using Source = DockVisibilitySource;

// A source added to the enumeration counts as interactive until it is named here, and the table
// test would then expect it to behave that way.
bool interactive(Source source) { return source != Source::shortcut && source != Source::url; }

// Three enabled Docks; the virtual clock stands well past zero so ages are measured
// against a real stamp.
class DockStoreVisibilityTest : public DockStoreTest {
protected:
    void SetUp() override {
        // The configuration has to be on disk before the store is made, because the store loads it
        // from the data directory.
        writeSettled(settledConfig(3));
        store = makeStore();
        // The overlap test counts on exactly 100 at its start; its expected stamps 100, 103 and
        // 105.9 follow from it.
        scheduler.advance(100);
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
        c = store->config().docks[2].id;
    }

    // The reference points into the store's current configuration, so use it at once and ask again
    // after an edit. An unknown id throws, which fails the test instead of handing back a wrong
    // Dock.
    const zavorovu::DockConfig& dock(const Uuid& id) const {
        for (const auto& candidate : store->config().docks)
            if (candidate.id == id) return candidate;
        throw std::logic_error("no such Dock");
    }
    // The store's combined verdict. It can be false while hidden() is false too, for instance when
    // global hiding or the Focus selection keeps the Dock away.
    bool allowed(const Uuid& id) const { return store->displayAllowed(dock(id)); }
    bool hidden(const Uuid& id) const { return store->hiddenDocks().contains(id); }
    bool hasReveal(const Uuid& id) const { return store->overlapRevealRequests().contains(id); }

    // As a member of the derived fixture the store is destroyed before the scheduler, clock and
    // file system it was made with, which belong to the base.
    std::unique_ptr<DockStore> store;
    Uuid a, b, c;
};

// Every source against every state a Dock can be in before a toggle. Interactive
// sources show what cannot be seen and override the Focus selection for it; Shortcuts
// and URL commands look only at the requests and leave the Focus selection to decide.
TEST_F(DockStoreVisibilityTest, ToggleOfOneDockFollowsItsSource) {
    // One starting state for Dock b. The two flags tell whether a toggle from that kind of source
    // must reveal the Dock (true) or hide it (false).
    struct Case {
        const char* state;
        std::function<void(DockStore&, const Uuid&)> prepare;
        bool interactiveReveals;
        bool automationReveals;
    };
    // The flags differ only in the Focus row: no request hides b there, so an automation toggle
    // takes it for shown and hides it, while an interactive one finds it out of sight and shows
    // it.
    const std::vector<Case> cases{
        {"visible", [](DockStore&, const Uuid&) {}, false, false},
        {"hidden one by one", [](DockStore& s, const Uuid& id) { s.hideDock(id, Source::dockMenu); }, true, true},
        {"globally hidden", [](DockStore& s, const Uuid&) { s.toggleAllDocks(Source::menuBar); }, true, true},
        {"disabled", [](DockStore& s, const Uuid& id) { s.edit(id, [](auto& d) { d.enabled = false; }); }, true, true},
        {"overlapped", [](DockStore& s, const Uuid& id) { s.setWindowOverlapHiddenDocks({id}); }, true, true},
        {"hidden only by Focus",
         [](DockStore& s, const Uuid& id) { s.setFocusSelection(FocusDockSelection(std::nullopt, {}, {id})); }, true,
         false},
    };

    // Runs on across both loops and is never reset, so no two combinations of state and source
    // share a directory.
    int caseNumber = 0;
    for (const Case& test : cases) {
        for (Source source : allDockVisibilitySources) {
            SCOPED_TRACE(std::string(test.state) + " / " + std::string(rawValue(source)));
            // A fresh data directory and store for every case.
            directory = temporary.path().toStdString() + "/case" + std::to_string(++caseNumber);
            // The framework has already run this once for the test. The repeated call must follow
            // the change of directory, and it gives a, b and c new ids, so prepare and the toggle
            // have to come after it.
            SetUp();
            test.prepare(*store, b);
            // Read after prepare, because preparing the "disabled" state is itself an edit that
            // adds an undo step.
            const std::size_t undoBefore = store->undoStack().size();

            store->toggleDock(b, source);

            const bool revealed = interactive(source) ? test.interactiveReveals : test.automationReveals;
            if (revealed) {
                EXPECT_FALSE(hidden(b));
                EXPECT_FALSE(store->globallyHidden());
                EXPECT_TRUE(dock(b).enabled);
                EXPECT_TRUE(hasReveal(b));
                // Only enabling a Dock changes the configuration: from "disabled" the stack grows
                // from 1 to 2, from the other states it keeps its size. The std::string makes this
                // a comparison of text, not of pointers.
                EXPECT_EQ(store->undoStack().size(), undoBefore + (test.state == std::string("disabled") ? 1 : 0));
                // Only an interactive reveal may beat the Focus selection.
                EXPECT_EQ(allowed(b), interactive(source) || !store->focusSelection());
            } else {
                EXPECT_TRUE(hidden(b));
                EXPECT_EQ(store->dockHiddenSources().at(b), source);
                EXPECT_FALSE(allowed(b));
                EXPECT_FALSE(hasReveal(b));
            }
            // Only the Focus row sets a selection. There an interactive toggle leaves an override
            // equal to its outcome, while an automation toggle leaves no entry at all.
            if (store->focusSelection()) {
                const auto& overrides = store->focusVisibilityOverrides();
                if (interactive(source))
                    EXPECT_EQ(overrides.at(b), revealed);
                else
                    EXPECT_FALSE(overrides.contains(b));
            } else {
                EXPECT_TRUE(store->focusVisibilityOverrides().empty());
            }
        }
    }
}

// The first toggle adds a hiding of b's own and the second takes it away again. The selection
// still hides b, so it stays out of sight although hidden() is false.
TEST_F(DockStoreVisibilityTest, AutomationTogglesOfAFocusHiddenDockNeverOverrideIt) {
    store->setFocusSelection(FocusDockSelection(std::nullopt, {}, {b}));

    store->toggleDock(b, Source::shortcut);
    EXPECT_TRUE(hidden(b));
    store->toggleDock(b, Source::url);

    EXPECT_FALSE(hidden(b));
    EXPECT_TRUE(store->focusVisibilityOverrides().empty());
    EXPECT_FALSE(allowed(b));
}

TEST_F(DockStoreVisibilityTest, HotKeyWhileAllAreHiddenShowsEveryDockNothingElseHides) {
    store->hideDock(c, Source::dockMenu);
    store->toggleAllDocks(Source::keyboardShortcut);
    ASSERT_FALSE(allowed(a));

    // Asking for b ends the global hiding as a whole, which brings a back as well. Dock c keeps
    // the hiding it was given one by one.
    store->toggleDock(b, Source::keyboardShortcut);

    EXPECT_TRUE(allowed(a));
    EXPECT_TRUE(allowed(b));
    EXPECT_FALSE(allowed(c));
}

TEST_F(DockStoreVisibilityTest, FocusOverridesHoldUntilTheSelectionChanges) {
    // The arguments are allowed, shown and hidden. Dock b is kept away merely by missing from
    // allowed.
    store->setFocusSelection(FocusDockSelection(std::set<Uuid>{a, c}, {c}, {}));
    ASSERT_FALSE(allowed(b));
    ASSERT_TRUE(allowed(c));

    // While a selection is set, this reveal leaves an override true for b, and hiding c leaves an
    // override false.
    store->revealDock(b, true);
    store->hideDock(c, Source::dockMenu);

    // An override true joins a present `allowed`; an override false beats `shown`.
    const auto effective = store->visibilityFocusSelection();
    ASSERT_TRUE(effective);
    EXPECT_TRUE(effective->allowed->contains(b));
    EXPECT_TRUE(effective->shown.contains(b));
    EXPECT_TRUE(effective->hidden.contains(c));
    EXPECT_FALSE(effective->shown.contains(c));
    EXPECT_TRUE(allowed(b));
    EXPECT_FALSE(allowed(c));

    // Setting the same selection again keeps them; another one drops them.
    store->setFocusSelection(FocusDockSelection(std::set<Uuid>{a, c}, {c}, {}));
    EXPECT_EQ(store->focusVisibilityOverrides().size(), 2u);
    // Only shown differs, from {c} to empty, and that is enough to drop both overrides.
    store->setFocusSelection(FocusDockSelection(std::set<Uuid>{a, c}, {}, {}));
    EXPECT_TRUE(store->focusVisibilityOverrides().empty());
    EXPECT_FALSE(allowed(b));
    EXPECT_FALSE(allowed(c));  // still hidden one by one
}

TEST_F(DockStoreVisibilityTest, EffectiveSelectionIsAbsentOnlyWhenItRestrictsNothing) {
    EXPECT_FALSE(store->visibilityFocusSelection());
    store->setFocusSelection(FocusDockSelection());
    EXPECT_FALSE(store->visibilityFocusSelection());

    // The selection set above is empty, so the {a} expected in hidden comes from this call alone.
    store->hideDock(a, Source::manager);

    const auto effective = store->visibilityFocusSelection();
    ASSERT_TRUE(effective);
    EXPECT_EQ(effective->hidden, std::set<Uuid>{a});
    EXPECT_FALSE(effective->allowed);
}

TEST_F(DockStoreVisibilityTest, HidingWithoutFocusRecordsTheLatestSourceOnly) {
    store->hideDock(a, Source::dockMenu);
    store->hideDock(a, Source::url);
    EXPECT_EQ(store->dockHiddenSources().at(a), Source::url);
    EXPECT_TRUE(store->focusVisibilityOverrides().empty());
    EXPECT_TRUE(dock(a).enabled);

    store->revealDock(a, true);
    EXPECT_FALSE(hidden(a));
    EXPECT_TRUE(store->dockHiddenSources().empty());
    EXPECT_TRUE(store->focusVisibilityOverrides().empty());

    // An id that belongs to no Dock is ignored, not stored.
    store->hideDock(Uuid::random(), Source::manual);
    EXPECT_TRUE(store->hiddenDocks().empty());
}

TEST_F(DockStoreVisibilityTest, ToggleAllHidesThenShowsAndLeavesSingleHidingAlone) {
    store->hideDock(c, Source::dockMenu);

    store->toggleAllDocks(Source::menuBar);
    EXPECT_TRUE(store->globallyHidden());
    EXPECT_EQ(store->globalHiddenSource(), Source::menuBar);

    store->toggleAllDocks(Source::menuBar);
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_FALSE(store->globalHiddenSource());
    EXPECT_TRUE(hidden(c));
    // Showing all requests a reveal for the Docks that come back; c stays hidden on its own and
    // gets none.
    EXPECT_TRUE(hasReveal(a) && hasReveal(b));
    EXPECT_FALSE(hasReveal(c));
}

TEST_F(DockStoreVisibilityTest, ToggleAllWhileADockIsOverlappedShowsInsteadOfHiding) {
    store->edit(b, [](auto& d) { d.enabled = false; });
    store->hideDock(c, Source::dockMenu);
    store->setWindowOverlapHiddenDocks({a});

    // Because a is overlapped, the toggle shows instead of hiding. Only a gets a request: b is
    // disabled and c is hidden one by one.
    store->toggleAllDocks(Source::keyboardShortcut);

    EXPECT_FALSE(store->globallyHidden());
    EXPECT_EQ(store->overlapRevealRequests().size(), 1u);
    EXPECT_TRUE(hasReveal(a));
}

TEST_F(DockStoreVisibilityTest, OverlapRevealsStayFreshForThreeSeconds) {
    store->requestOverlapReveal({a});
    const WindowOverlapReveal first = store->overlapRevealRequests().at(a);
    EXPECT_EQ(first.issuedAt, 100);

    // The limit is exclusive: at 103 the request from 100 is exactly 3 seconds old and goes when
    // the next one is made.
    scheduler.advance(3.0);
    store->requestOverlapReveal({b});
    EXPECT_FALSE(hasReveal(a));
    const WindowOverlapReveal second = store->overlapRevealRequests().at(b);
    EXPECT_EQ(second.issuedAt, 103);

    // At 105.9 the request for b is 2.9 seconds old and stays unchanged. With c added that makes
    // two, since the random id matches no Dock.
    scheduler.advance(2.9);
    store->requestOverlapReveal({c, Uuid::random()});
    EXPECT_EQ(store->overlapRevealRequests().at(b), second);
    EXPECT_EQ(store->overlapRevealRequests().size(), 2u);

    // A newer request for the same Dock replaces the older one.
    store->requestOverlapReveal({b});
    EXPECT_NE(store->overlapRevealRequests().at(b).id, second.id);
    EXPECT_DOUBLE_EQ(store->overlapRevealRequests().at(b).issuedAt, 105.9);
}

TEST_F(DockStoreVisibilityTest, RevealsOfRemovedDocksGoAtTheNextRequest) {
    store->requestOverlapReveal({a, b});
    store->mutate([](zavorovu::AppConfig& config) { config.docks.erase(config.docks.begin()); });

    // An empty request adds nothing but still prunes. No time has passed, so a goes because its
    // Dock was erased, not because of age.
    store->requestOverlapReveal({});

    EXPECT_FALSE(hasReveal(a));
    EXPECT_TRUE(hasReveal(b));
}

TEST_F(DockStoreVisibilityTest, RevealingAnEnabledDockRecordsNothingYetEndsGlobalHiding) {
    store->toggleAllDocks(Source::menuBar);
    std::vector<std::optional<Source>> sources;
    // Connected after the toggle, so the list holds only what the reveal emits: a single change to
    // no source.
    QObject::connect(store.get(), &DockStore::globalHiddenSourceChanged,
                     [&](const std::optional<Source>& value) { sources.push_back(value); });

    store->revealDock(a, false);

    EXPECT_TRUE(store->undoStack().empty());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_EQ(sources, (std::vector<std::optional<Source>>{std::nullopt}));
    EXPECT_TRUE(hasReveal(a));
    EXPECT_TRUE(allowed(b));
}

TEST_F(DockStoreVisibilityTest, RevealingADisabledDockEnablesItInOneSavedStep) {
    store->edit(a, [](auto& d) { d.enabled = false; });
    scheduler.advance(1);

    store->revealDock(a, true);
    EXPECT_TRUE(dock(a).enabled);
    EXPECT_EQ(store->undoStack().size(), 2u);
    // Saving is delayed, so the second store, opened on the same directory, can read the enabled
    // Dock only after this wait.
    scheduler.advance(DockStore::saveDelay);
    EXPECT_TRUE(makeStore()->config().docks.front().enabled);

    store->undo();
    EXPECT_FALSE(dock(a).enabled);
}

TEST_F(DockStoreVisibilityTest, HooksRunAfterEveryAssignment) {
    store->toggleAllDocks(Source::url);
    // Assigning the flag directly, without a toggle, must clear the recorded source too.
    store->setGloballyHidden(false);
    EXPECT_FALSE(store->globalHiddenSource());

    store->hideDock(a, Source::manager);
    store->hideDock(b, Source::manager);
    // Dropping a from the set also drops its recorded source, so the two never disagree about a.
    store->setHiddenDocks({b});
    EXPECT_EQ(store->dockHiddenSources().size(), 1u);
    EXPECT_TRUE(store->dockHiddenSources().contains(b));

    // An edit session whose Dock is gone ends with the next visibility change.
    store->editing().setDockEditSession(DockEditSession{Uuid::random(), "display", false, {}});
    // The overrides were empty already, so it is the assignment itself, not a changed value, that
    // ends the session.
    store->setFocusVisibilityOverrides({});
    EXPECT_FALSE(store->editing().dockEditSession());
}

}  // namespace
}  // namespace veskadock::test
