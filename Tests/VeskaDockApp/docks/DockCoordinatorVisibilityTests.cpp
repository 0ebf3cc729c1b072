/*
 * Checks when a Dock's panel may be shown and what happens to its state, window and the runtime
 * when that changes. A table of cases puts one condition at a time in front of shouldShow and
 * compares its answer without and with window overlap. The tests after it follow whole
 * transitions: covered by a window, hidden by request, Mission Control, and the background test.
 * Scripted values are set first, and the coordinator is then asked or notified by hand, because
 * the scripted parts announce nothing themselves.
 */
#include "DockCoordinatorTestSupport.h"

#include "Platform/WindowLevels.h"

namespace veskadock::test {
namespace {

using zavorovu::DesktopPresentation;
using zavorovu::DockConfig;

// One step of the gate chain: what the test does to the world, and what shouldShow
// answers without and with window overlap.
struct GateCase {
    // Becomes part of the test's name, so it has to be letters and digits, and it must be unique
    // in the table.
    const char* name;
    // Runs on the Dock's config before the store starts; use `arrange` for what has to happen to a
    // running coordinator.
    std::function<void(DockConfig&)> change;
    std::function<void(DockCoordinatorTest&, const std::string& key)> arrange;
    // The answer when the last argument of shouldShow is false, so a covering window is left out
    // of account.
    bool expected;
    bool expectedWithOverlap;
    // Passes an explicit presentation instead of the monitor's.
    std::optional<DesktopPresentation> passed = std::nullopt;
};

class GateChainTest : public DockCoordinatorTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateChainTest, EachGateDecides) {
    const GateCase& c = GetParam();
    // The display review is settled when the coordinator is built, too early for `arrange`, so the
    // case is recognised by its name. Renaming it in the table without changing this line would
    // run it as an ordinary case.
    const bool review = std::string(c.name) == "displayReview";
    start(configWith({[&c](DockConfig& d) {
              d.displayIDs = {"A"};
              c.change(d);
          }}),
          review);
    settle();
    const std::string k = key(0, "A");
    if (review) {
        // No entry is made in the display review at all.
        EXPECT_EQ(coordinator->entry(k), nullptr);
        // Ends before shouldShow is asked, so the two expected values of this case are not
        // compared.
        return;
    }
    ASSERT_NE(coordinator->entry(k), nullptr);
    // No scheduler run follows, so shouldShow has to work from the state as it is now, not from an
    // answer stored at an earlier pass.
    c.arrange(*this, k);
    // Where the case passes no presentation, the argument is empty and the scripted monitor's
    // value counts.
    EXPECT_EQ(coordinator->shouldShow(k, c.passed, false), c.expected);
    EXPECT_EQ(coordinator->shouldShow(k, c.passed, true), c.expectedWithOverlap);
}

// A presentation with a fullscreen window on display A and everything else at its default.
DesktopPresentation fullscreenOnA() {
    DesktopPresentation presentation;
    presentation.fullscreenDisplays = {"A"};
    return presentation;
}

// Stand in for a case's config change and its later step where it needs none.
auto nothing = [](DockConfig&) {};
auto unchanged = [](DockCoordinatorTest&, const std::string&) {};

// The first case is the baseline in which everything allows showing; the later ones disturb it.
// The two expected values differ in "coveredByAWindow" alone: the other cases are decided before
// overlap counts, have no cover, or override it.
INSTANTIATE_TEST_SUITE_P(Table, GateChainTest,
                         ::testing::Values(
                             GateCase{"shown", nothing, unchanged, true, true},
                             GateCase{
                                 "noSnapshot", nothing,
                                 [](DockCoordinatorTest& t, const std::string&) { t.presentation->snapshot = false; },
                                 false, false},
                             GateCase{
                                 "noSnapshotButPassed", nothing,
                                 [](DockCoordinatorTest& t, const std::string&) { t.presentation->snapshot = false; },
                                 true, true, DesktopPresentation{}},
                             GateCase{"displayReview", nothing, unchanged, false, false},
                             GateCase{"asleep", nothing,
                                      [](DockCoordinatorTest& t, const std::string&) {
                                          // Goes through the wake recovery, the coordinator's own
                                          // record of sleep, and not through the presentation.
                                          t.coordinator->wakeRecovery().setSleeping(true);
                                      },
                                      false, false},
                             GateCase{"suppressed", nothing,
                                      [](DockCoordinatorTest& t, const std::string& k) {
                                          // Suppresses this one panel directly; neither the store
                                          // nor the presentation changes.
                                          t.coordinator->entry(k)->panel->suppressPresentation();
                                      },
                                      false, false},
                             GateCase{
                                 "setupPending", nothing,
                                 [](DockCoordinatorTest& t, const std::string&) { t.store->setSetupPending(true); },
                                 false, false},
                             GateCase{"hiddenByRequest", nothing,
                                      [](DockCoordinatorTest& t, const std::string&) {
                                          // Hides the one Dock by its id, while "allHidden" below
                                          // sets the switch for all Docks.
                                          t.store->hideDock(t.store->config().docks[0].id,
                                                            DockVisibilitySource::manual);
                                      },
                                      false, false},
                             GateCase{
                                 "allHidden", nothing,
                                 [](DockCoordinatorTest& t, const std::string&) { t.store->setGloballyHidden(true); },
                                 false, false},
                             GateCase{"fullscreenHides", [](DockConfig& d) { d.behavior.hideFullscreen = true; },
                                      [](DockCoordinatorTest& t, const std::string&) {
                                          // With the same fullscreen display, this case and the
                                          // next both hide the Dock. Here the Dock's own setting
                                          // asks for it; in the next, the default settings hide it
                                          // until it is revealed.
                                          t.presentation->current = fullscreenOnA();
                                      },
                                      false, false},
                             GateCase{"fullscreenUntilRevealed", nothing,
                                      [](DockCoordinatorTest& t, const std::string&) {
                                          t.presentation->current = fullscreenOnA();
                                      },
                                      false, false},
                             GateCase{"fullscreenRevealed", nothing,
                                      [](DockCoordinatorTest& t, const std::string& k) {
                                          t.presentation->current = fullscreenOnA();
                                          // The reveal flag is the sole difference from the case
                                          // before, and it turns the answer from false to true.
                                          t.coordinator->entry(k)->state->fullscreenRevealed = true;
                                      },
                                      true, true},
                             GateCase{"otherSpace",
                                      [](DockConfig& d) {
                                          // The Dock is bound to space 7 and display A is showing
                                          // space 8, so it must not appear. With allSpaces left on
                                          // it would not be tied to one space.
                                          d.behavior.allSpaces = false;
                                          d.behavior.spaceID = 7;
                                      },
                                      [](DockCoordinatorTest& t, const std::string&) {
                                          t.presentation->current.currentSpaces = {{"A", 8}};
                                      },
                                      false, false},
                             GateCase{
                                 "coveredByAWindow", nothing,
                                 [](DockCoordinatorTest& t, const std::string& k) { t.overlap->covered.insert(k); },
                                 true, false},
                             GateCase{"coveredUnderMissionControl", nothing,
                                      [](DockCoordinatorTest& t, const std::string& k) {
                                          t.overlap->covered.insert(k);
                                          // Mission Control overrides the cover: the same covered
                                          // key that gives false above gives true here.
                                          t.presentation->current.missionControl = true;
                                      },
                                      true, true},
                             GateCase{"coveredButRevealedOverFullscreen", nothing,
                                      [](DockCoordinatorTest& t, const std::string& k) {
                                          t.overlap->covered.insert(k);
                                          t.presentation->current = fullscreenOnA();
                                          // A reveal over fullscreen also beats the cover, so the
                                          // Dock the user has called up stays even with a window
                                          // over it.
                                          t.coordinator->entry(k)->state->fullscreenRevealed = true;
                                      },
                                      true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockCoordinatorTest, ADockCoveredByAWindowFadesInPlaceAndKeepsItsInteraction) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    ASSERT_TRUE(entry(k).state->panelVisible());
    overlap->covered.insert(k);
    // The scripted overlap tells nobody about the change, so the pass is requested by hand.
    coordinator->visibility();
    // The Dock is still allowed; the occluded flag alone makes panelVisible false. A Dock hidden
    // by request loses presentationAllowed instead, as the next test shows.
    EXPECT_TRUE(entry(k).state->presentationAllowed);
    EXPECT_TRUE(entry(k).state->windowOccluded);
    EXPECT_FALSE(entry(k).state->panelVisible());
    EXPECT_FALSE(entry(k).animation->wantsVisible());
    settle();
    // Checked after settling, when the fade has had time to finish: with its one panel covered,
    // the runtime counts no surface as visible.
    EXPECT_FALSE(runtime->surfacesVisible());
    overlap->covered.clear();
    coordinator->visibility();
    // The animation is told to show again in the same call, with no scheduler run in between.
    EXPECT_TRUE(entry(k).animation->wantsVisible());
    EXPECT_TRUE(entry(k).state->panelVisible());
    settle();
    EXPECT_TRUE(runtime->surfacesVisible());
}

TEST_F(DockCoordinatorTest, AHiddenDockIsWithdrawnFromInteraction) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    store->hideDock(store->config().docks[0].id, DockVisibilitySource::manual);
    scheduler.runPending();
    // The state changes as soon as the pending work has run, while the window itself is checked
    // only after settle, when the hiding has finished.
    EXPECT_FALSE(entry(k).state->presentationAllowed);
    EXPECT_FALSE(entry(k).state->panelVisible());
    settle();
    EXPECT_FALSE(window(k).isVisible());
}

TEST_F(DockCoordinatorTest, MissionControlClosesBothBubblesAndEntersTheOverview) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    log.calls.clear();
    presentation->current.missionControl = true;
    // Delivers the change by hand, and no scheduler run follows, so the bubbles must close and the
    // overview must begin within this call.
    presentation->onChange();
    // The list has exactly one entry: a second close of the same bubble would fail.
    EXPECT_EQ(only(log.calls, "window opening"), (std::vector<std::string>{"window opening close"}));
    EXPECT_EQ(only(log.calls, "application drop"), (std::vector<std::string>{"application drop close"}));
    EXPECT_TRUE(entry(key(0, "A")).state->overviewActive());
    EXPECT_EQ(entry(key(0, "A")).panel->window().level(), platform::windowLevels::dock);
}

TEST_F(DockCoordinatorTest, InTheBackgroundTestNoPanelEverShows) {
    // Does by hand what start does, since the store, the runtime and the permission service here
    // need flags that start does not pass on.
    writeSettled(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    store = makeStore(true);
    runtime = std::make_unique<RuntimeService>(RuntimeEnvironment{
        scheduler, platform,
        [this](const std::string& label) { return std::make_shared<platform::InlineSerialQueue>(scheduler, label); },
        uuids, zavorovu::FileSystem::system(), [] { return 800'000'000.0; }, true, std::nullopt});
    permissions = std::make_unique<PermissionService>(scheduler, desktop.permissions(), false);
    displays = std::make_unique<DisplayService>([this] { return shown; }, scheduler);
    // The second argument switches the background test on; the display review stays off.
    construct(false, true);
    settle();
    const std::string k = key(0, "A");
    // Unlike in the display review, the entry and its window do exist here. They just never become
    // visible, and the runtime sees no visible surface.
    ASSERT_NE(coordinator->entry(k), nullptr);
    EXPECT_FALSE(entry(k).state->panelVisible());
    EXPECT_FALSE(window(k).isVisible());
    EXPECT_FALSE(runtime->surfacesVisible());
}

}  // namespace
}  // namespace veskadock::test
