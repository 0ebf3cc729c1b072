/*
 * Exercises how DockCoordinator turns the configuration and the connected displays into a set of
 * entries, one per Dock and display, and keeps that set up to date. Tests start a coordinator, let
 * the simulated scheduler settle, change the store or the display list, and then run the scheduler
 * again or call reconcile directly. They compare entry keys, panel addresses and the window log,
 * which tells a panel that was kept from one that was closed and made anew. Several depend on how
 * far time is advanced: configuration edits are applied after a debounce, while display changes
 * are picked up by pending work.
 */
#include "DockCoordinatorTestSupport.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::Edge;

// An empty displays list means the Dock must get no entry at all. The order is free, because the
// test sorts the keys it builds from it.
struct EntrySetCase {
    const char* name;
    std::function<void(DockConfig&)> change;
    bool displayReview;
    std::vector<std::string> displays;  // the displays the Dock gets entries on
};

class DockCoordinatorEntrySetTest : public DockCoordinatorTest, public ::testing::WithParamInterface<EntrySetCase> {};

TEST_P(DockCoordinatorEntrySetTest, ResolvesTheDockOntoItsDisplays) {
    const EntrySetCase& c = GetParam();
    start(configWith({c.change}), c.displayReview);
    settle();
    std::vector<std::string> expected;
    for (const std::string& display : c.displays) expected.push_back(key(0, display));
    // keys() is compared as a whole, so both missing and surplus entries fail; sorting makes the
    // order in the table irrelevant.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys(), expected);
    for (const std::string& k : expected) {
        // The display id is what follows the first slash of the key: a key ending in "/B" must
        // belong to an entry on B, and its panel must be presented there too.
        EXPECT_EQ(entry(k).displayID, k.substr(k.find('/') + 1));
        EXPECT_EQ(entry(k).panel->presentationDisplay()->id, entry(k).displayID);
    }
}

// Display C is not connected, so the rows naming it depend on missingDisplay: "hide" gives no
// entry and "primary" falls back to A. An empty list also means the primary display. A disabled
// Dock and the display-review flag each give no entries, even with "*".
INSTANTIATE_TEST_SUITE_P(
    Table, DockCoordinatorEntrySetTest,
    ::testing::Values(EntrySetCase{"everyDisplay", [](DockConfig& d) { d.displayIDs = {"*"}; }, false, {"A", "B"}},
                      EntrySetCase{"twoListed",
                                   [](DockConfig& d) {
                                       d.displayIDs = {"B", "A"};
                                   },
                                   false,
                                   {"A", "B"}},
                      EntrySetCase{"noneListedIsPrimary", [](DockConfig& d) { d.displayIDs = {}; }, false, {"A"}},
                      EntrySetCase{"oneListed", [](DockConfig& d) { d.displayIDs = {"B"}; }, false, {"B"}},
                      EntrySetCase{"missingHides",
                                   [](DockConfig& d) {
                                       d.displayIDs = {"C"};
                                       d.missingDisplay = "hide";
                                   },
                                   false,
                                   {}},
                      EntrySetCase{"missingToPrimary",
                                   [](DockConfig& d) {
                                       d.displayIDs = {"C"};
                                       d.missingDisplay = "primary";
                                   },
                                   false,
                                   {"A"}},
                      EntrySetCase{"disabled",
                                   [](DockConfig& d) {
                                       d.displayIDs = {"*"};
                                       d.enabled = false;
                                   },
                                   false,
                                   {}},
                      EntrySetCase{"displayReview", [](DockConfig& d) { d.displayIDs = {"*"}; }, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The disconnect is handled in two steps. refresh() hides the panel on B synchronously, while its
// entry still exists; the entry is closed later, by the pending pass. The panel on A must come
// through both untouched.
TEST_F(DockCoordinatorTest, DisconnectingADisplayClosesOnlyItsEntryAndHidesItBeforeReconcile) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"*"}; }}));
    settle();
    const std::string onA = key(0, "A"), onB = key(0, "B");
    ASSERT_EQ(keys().size(), 2u);
    // Kept as a bare address for comparison: an equal pointer at the end means A's panel was not
    // rebuilt.
    const DockPanel* panelA = entry(onA).panel.get();
    shown = {displayA()};
    // Drops the lines logged while starting, so the exact comparison below sees just what
    // refresh() caused.
    windowLog.clear();
    displays->refresh();
    // Hidden in the display-changing callback: the entry is still there, off screen.
    ASSERT_NE(coordinator->entry(onB), nullptr);
    EXPECT_TRUE(entry(onB).panel->displayPresentationSuppressed());
    EXPECT_FALSE(window(onB).isVisible());
    EXPECT_EQ(window(onB).alpha(), 0);
    EXPECT_FALSE(entry(onB).state->panelVisible());
    EXPECT_EQ(windowLog, (std::vector<std::string>{onB + " out"}));
    // No time passes here; the reconcile queued by the display change is already due.
    scheduler.runPending();
    EXPECT_EQ(keys(), (std::vector<std::string>{onA}));
    EXPECT_EQ(entry(onA).panel.get(), panelA);
    EXPECT_EQ(windowLog.back(), onB + " close");
}

// A disabled Dock loses its entry and panel instead of being hidden, so enabling it again starts
// from a new window under the same key.
TEST_F(DockCoordinatorTest, DisablingClosesAndEnablingMakesNewPanels) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    const zavorovu::Uuid id = store->config().docks[0].id;
    store->edit(id, [](DockConfig& d) { d.enabled = false; });
    settle();
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(windowLog.back(), k + " close");
    store->edit(id, [](DockConfig& d) { d.enabled = true; });
    settle();
    EXPECT_EQ(keys(), (std::vector<std::string>{k}));
    // The list for a key grows with each window made for it: one from the start and one from
    // enabling again.
    EXPECT_EQ(windows.at(k).size(), 2u);
    EXPECT_EQ(titles.at(k), DockPanel::title(std::nullopt, std::nullopt, store->config().docks[0].name));
}

// Moving to another edge must reuse the entry: same key, same panel address and still a single
// window made for it.
TEST_F(DockCoordinatorTest, AnEdgeChangeKeepsThePanelAndMovesIt) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    const DockPanel* panel = entry(k).panel.get();
    const zavorovu::Rect before = entry(k).state->expandedFrame;
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.edge = Edge::left; });
    settle();
    ASSERT_EQ(keys(), (std::vector<std::string>{k}));
    EXPECT_EQ(entry(k).panel.get(), panel);
    EXPECT_EQ(windows.at(k).size(), 1u);
    const zavorovu::Rect after = entry(k).state->expandedFrame;
    // The bar is turned, so its sides swap: what was w wide and h tall at the bottom is h wide and
    // w tall at the left. Display A begins at x 0, so the left position is the bare inset.
    EXPECT_EQ(after.w, before.h);
    EXPECT_EQ(after.h, before.w);
    EXPECT_EQ(after.x, zavorovu::DockConfig::nativeScreenInset);
    EXPECT_EQ(entry(k).state->lastPlacement->edge, Edge::left);
}

// The same Dock is changed twice, first by an edit on an unchanged display, then by a new frame
// for the display itself. The first must animate and the second must jump.
TEST_F(DockCoordinatorTest, AChangedDisplayFramePlacesWithoutAnimation) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"B"}; }}));
    settle();
    const std::string k = key(0, "B");
    // An unchanged display animates a changed placement.
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.alignment = 0.1; });
    // Advances just to the end of the debounce, so the edit is applied but its animation is still
    // running; settle() would have finished it.
    scheduler.advance(DockCoordinator::configurationDebounce);
    EXPECT_TRUE(entry(k).animation->isAnimating());
    settle();
    // B keeps its origin and grows from the 1920 × 1080 it had, so the resting place of a Dock on
    // it has to be computed again.
    shown[1].frame = {1440, 0, 2560, 1440};
    shown[1].visibleFrame = shown[1].frame;
    displays->refresh();
    scheduler.runPending();
    EXPECT_FALSE(entry(k).animation->isAnimating());
    // At the new place at once: no motion started for it.
    EXPECT_GE(window(k).frame().x, 1440);
    EXPECT_NEAR(window(k).frame().midX(), entry(k).state->restingFrame.midX(), 1);
    EXPECT_EQ(entry(k).animation->targetFrame(), entry(k).state->restingFrame);
}

// While asleep, both a configuration edit and a lost display are held back, even from a direct
// reconcile(). The edit is not lost: the first pass after waking works from the current store and
// displays.
TEST_F(DockCoordinatorTest, NothingChangesWhileAsleepAndTheNextPassCatchesUp) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    coordinator->wakeRecovery().setSleeping(true);
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.displayIDs = {"B"}; });
    shown = {displayA()};
    displays->refresh();
    settle();
    EXPECT_EQ(keys(), (std::vector<std::string>{k}));
    coordinator->reconcile();
    EXPECT_EQ(keys(), (std::vector<std::string>{k}));
    coordinator->wakeRecovery().setSleeping(false);
    // The Dock now lists B alone, so B has to be connected again before the pass that is expected
    // to move it there.
    shown = {displayA(), displayB()};
    displays->refresh();
    coordinator->reconcile();
    EXPECT_EQ(keys(), (std::vector<std::string>{key(0, "B")}));
}

// Each edit restarts the debounce. With edits at 0, 0.05, 0.10, 0.15 and 0.20 s, the single pass
// is due one debounce after 0.20 s and must apply the last alignment.
TEST_F(DockCoordinatorTest, ConfigurationEditsWithinTheDebounceReconcileOnce) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const zavorovu::Uuid id = store->config().docks[0].id;
    log.calls.clear();
    for (int step = 0; step < 5; ++step) {
        store->edit(id, [step](DockConfig& d) { d.placement.alignment = 0.1 * (step + 1); });
        scheduler.advance(0.05);
    }
    // The loop already advanced 0.05 s past the last edit. Taking that off, and 1 ms more, stops
    // just short of the deadline; the 2 ms that follow cross it.
    scheduler.advance(DockCoordinator::configurationDebounce - 0.05 - 0.001);
    EXPECT_EQ(log.count("trail configuration"), 0u);
    scheduler.advance(0.002);
    EXPECT_EQ(log.count("trail configuration"), 1u);
    // The last step is 4, so the alignment is 0.1 * 5 = 0.5; the earlier four values never get a
    // pass of their own.
    EXPECT_EQ(entry(key(0, "A")).state->lastPlacement->alignment, 0.5);
    settle();
    EXPECT_EQ(log.count("trail configuration"), 1u);
}

// Long settles let the auto-hide run to its end first, so the later reveal must come from the
// edit. No pending hide may be left over, or the Dock would vanish again.
TEST_F(DockCoordinatorTest, WithoutAutoHideEveryPassKeepsTheDockRevealed) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.autoHide = true;
    }}));
    settle(10);
    const std::string k = key(0, "A");
    EXPECT_FALSE(entry(k).state->revealed());
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.behavior.autoHide = false; });
    settle(10);
    EXPECT_TRUE(entry(k).state->revealed());
    EXPECT_FALSE(entry(k).state->hasPendingHide());
}

TEST_F(DockCoordinatorTest, ADockOfOneSpaceIsPinnedOnEveryPass) {
    start(configWith({[](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.behavior.allSpaces = false;
                          d.behavior.spaceID = 3;
                      },
                      [](DockConfig& d) {
                          d.displayIDs = {"B"};
                          d.behavior.spaceID = 4;
                      }}));
    settle();
    ASSERT_EQ(keys().size(), 2u);
    // Checks that the store kept both settings; otherwise a missing pin below could come from the
    // configuration and not from the coordinator.
    ASSERT_FALSE(store->config().docks[0].behavior.allSpaces);
    ASSERT_TRUE(store->config().docks[0].behavior.spaceID);
    // Settling may take more than one pass, so the count so far is the baseline and one more
    // reconcile must add exactly one pin.
    const std::size_t pins = log.count("pin 3");
    EXPECT_GE(pins, 1u);
    coordinator->reconcile();
    EXPECT_EQ(log.count("pin 3"), pins + 1);
    // On every Space, the Space id is ignored.
    EXPECT_EQ(log.count("pin 4"), 0u);
}

// The desktop a pin left in the panel would otherwise take it back there when shown again.
TEST_F(DockCoordinatorTest, ADockNoLongerOfOneSpaceForgetsItsDesktop) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.allSpaces = false;
        d.behavior.spaceID = 3;
    }}));
    settle();
    const std::string k = key(0, "A");
    // Written straight into the window to stand in for an earlier pin; the passes below either
    // leave it or clear it.
    window(k).setPinnedDesktop(2);
    coordinator->reconcile();
    EXPECT_EQ(window(k).pinnedDesktop(), 2u) << "still of that Space";

    // allSpaces is still false here: losing the Space id alone is enough to clear the desktop.
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.behavior.spaceID.reset(); });
    settle();
    EXPECT_EQ(window(k).pinnedDesktop(), std::nullopt);

    // The previous step cleared it, so it is set again. This time the id is present and allSpaces
    // alone must clear it.
    window(k).setPinnedDesktop(2);
    store->edit(store->config().docks[0].id, [](DockConfig& d) {
        d.behavior.spaceID = 3;
        d.behavior.allSpaces = true;
    });
    settle();
    EXPECT_EQ(window(k).pinnedDesktop(), std::nullopt) << "on every Space";
}

TEST_F(DockCoordinatorTest, AnEditSessionMarksOnlyItsDock) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }, [](DockConfig& d) { d.displayIDs = {"B"}; }}));
    settle();
    store->editing().setDockEditSession(DockEditSession{store->config().docks[1].id, "B", false, {}});
    scheduler.runPending();
    EXPECT_FALSE(entry(key(0, "A")).state->editing());
    EXPECT_TRUE(entry(key(1, "B")).state->editing());
    // The quiet session of an icon dragged off a Dock is not editing it.
    store->editing().setDockEditSession(DockEditSession{store->config().docks[0].id, "A", true, {}});
    scheduler.runPending();
    EXPECT_FALSE(entry(key(0, "A")).state->editing());
    EXPECT_FALSE(entry(key(1, "B")).state->editing());
}

TEST_F(DockCoordinatorTest, AShownDockIsOrderedFrontWithThePresentationItWasGiven) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    EXPECT_TRUE(window(k).isVisible());
    EXPECT_TRUE(entry(k).state->panelVisible());
    EXPECT_TRUE(runtime->surfacesVisible());
    // The target must match exactly, while the window's own frame is allowed to be one unit off at
    // its centre.
    EXPECT_EQ(entry(k).animation->targetFrame(), entry(k).state->restingFrame);
    EXPECT_NEAR(window(k).frame().midX(), entry(k).state->restingFrame.midX(), 1);
}

}  // namespace
}  // namespace veskadock::test
