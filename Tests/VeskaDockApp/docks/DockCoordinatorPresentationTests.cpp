/*
 * Checks two decisions of DockCoordinator: the level and behaviour it gives a Dock's window, and
 * the edge it reports for the system Dock. The first suite starts a coordinator, settles it and
 * then calls updateWindowPresentation directly with a hand-made desktop state, so the outcome
 * follows from the table row. The second calls the static hiddenDockOrientation on a plain
 * configuration and display list, with no coordinator started. The last test goes through a whole
 * start and reads the edge from the call log.
 */
#include "DockCoordinatorTestSupport.h"

#include "Platform/WindowLevels.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DesktopPresentation;
using zavorovu::DockConfig;
using zavorovu::Edge;
namespace levels = platform::windowLevels;

// One row holds Dock settings, a desktop state and the two values the window must end with. The
// settings travel through the configuration, missionControl through the desktop passed in, and
// revealed is written straight into the entry's state.
struct LevelCase {
    const char* name;
    bool autoHide, reserveSpace;
    const char* level;
    bool hideFullscreen, allSpaces, missionControl, revealed;
    std::int32_t expectedLevel;
    std::uint32_t expectedBehavior;
};

class DockCoordinatorLevelTest : public DockCoordinatorTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DockCoordinatorLevelTest, LevelAndBehaviourFollowTheDockAndTheDesktop) {
    const LevelCase& c = GetParam();
    start(configWith({[&c](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.autoHide = c.autoHide;
        d.behavior.reserveSpace = c.reserveSpace;
        d.behavior.level = c.level;
        d.behavior.hideFullscreen = c.hideFullscreen;
        d.behavior.allSpaces = c.allSpaces;
    }}));
    settle();
    DockCoordinator::Entry& e = entry(key(0, "A"));
    // The entry exists once the start has settled, so the flag is set here, just before the direct
    // call that reads it.
    e.state->fullscreenRevealed = c.revealed;
    DesktopPresentation desktop;
    desktop.missionControl = c.missionControl;
    const DockConfig dock = store->config().docks[0];
    coordinator->updateWindowPresentation(e, dock, desktop);
    EXPECT_EQ(e.panel->window().level(), c.expectedLevel);
    EXPECT_EQ(e.panel->window().behavior(), c.expectedBehavior);
    // The same inputs again write nothing.
    RecordingPanelWindow& recorded = window(key(0, "A"));
    // The recorder still holds the writes of the first call; without clearing it the emptiness
    // check below would see those.
    recorded.clearChanges();
    coordinator->updateWindowPresentation(e, dock, desktop);
    EXPECT_TRUE(recorded.changes().empty());
}

constexpr std::int32_t desktopLevel = levels::desktopIcon + 1;

// A Dock that reserves space without hiding stays at the dock level even when set to "desktop".
// Auto-hide with "dock" floats; with "desktop" it sits at desktopLevel until Mission Control
// brings it to the dock level. A reveal over full screen gives 101 for both settings. In these
// rows 337 goes with allSpaces on; with it off, the Dock gets 592 unrevealed and 336 revealed.
INSTANTIATE_TEST_SUITE_P(
    Table, DockCoordinatorLevelTest,
    ::testing::Values(
        LevelCase{"reservingAtDockLevel", false, true, "dock", false, true, false, false, levels::dock, 337},
        LevelCase{"reservingDesktopStaysAtDockLevel", false, true, "desktop", false, true, false, false, levels::dock,
                  337},
        LevelCase{"autoHideFloats", true, true, "dock", false, true, false, false, levels::floating, 337},
        LevelCase{"desktopAutoHide", true, true, "desktop", false, true, false, false, desktopLevel, 337},
        LevelCase{"desktopUnderMissionControl", true, true, "desktop", false, true, true, false, levels::dock, 337},
        LevelCase{"desktopRevealedOverFullscreen", true, true, "desktop", false, true, false, true, 101, 337},
        LevelCase{"hideFullscreenStaysOut", true, false, "dock", true, false, false, false, levels::floating, 592},
        LevelCase{"hideFullscreenRevealed", true, false, "dock", true, false, false, true, 101, 336},
        LevelCase{"hideFullscreenMissionControl", true, false, "dock", true, true, true, false, levels::dock, 337}),
    [](const auto& info) { return std::string(info.param.name); });

// An expected nullopt stands for no orientation at all, whether no Dock decides or the deciding
// edge is the top.
struct OrientationCase {
    const char* name;
    std::function<void(AppConfig&)> change;
    bool primaryMarked;
    std::optional<std::string> expected;
};

class HiddenDockOrientationTest : public DockCoordinatorTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(HiddenDockOrientationTest, TheEdgeOfTheDockPresentedOnThePrimaryDisplay) {
    const OrientationCase& c = GetParam();
    AppConfig config = settledConfig(2);
    config.docks[0].displayIDs = {"*"};
    config.docks[0].placement.edge = Edge::bottom;
    config.docks[1].displayIDs = {"A"};
    config.docks[1].placement.edge = Edge::left;
    // Runs after the defaults, so a row states just its difference from a bottom Dock on "*" and a
    // left Dock that lists A.
    c.change(config);
    std::vector<DisplayInfo> displays = {displayA(), displayB()};
    displays[0].primary = c.primaryMarked;
    EXPECT_EQ(DockCoordinator::hiddenDockOrientation(config, displays), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HiddenDockOrientationTest,
    ::testing::Values(
        OrientationCase{"listedOnlyThereWins", [](AppConfig&) {}, true, "left"},
        OrientationCase{"noPrimary", [](AppConfig&) {}, false, std::nullopt},
        OrientationCase{"disabledDoesNotDecide", [](AppConfig& c) { c.docks[1].enabled = false; }, true, "bottom"},
        OrientationCase{"allDisabled",
                        [](AppConfig& c) {
                            c.docks[0].enabled = false;
                            c.docks[1].enabled = false;
                        },
                        true, std::nullopt},
        OrientationCase{"perScreenTop",
                        [](AppConfig& c) {
                            // With the second Dock gone the first decides alone; otherwise the
                            // Dock listing A would still give "left".
                            c.docks.pop_back();
                            zavorovu::Placement top = c.docks[0].placement;
                            top.edge = Edge::top;
                            // The base edge stays bottom, so nullopt rather than "bottom" shows
                            // that the placement for A was the one read.
                            c.docks[0].screenPlacements["A"] = top;
                        },
                        true, std::nullopt},
        OrientationCase{"notchIsTop",
                        [](AppConfig& c) {
                            c.docks.pop_back();
                            c.docks[0].style.notch = true;
                            c.docks[0].placement.edge = Edge::floating;
                        },
                        true, std::nullopt},
        OrientationCase{"right", [](AppConfig& c) { c.docks[1].placement.edge = Edge::right; }, true, "right"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockCoordinatorTest, TheSystemDockIsParkedAtTheEdgeOfAnEnabledDockOnly) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"*"}; },
                      [](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.placement.edge = Edge::left;
                          d.enabled = false;
                      }}));
    settle();
    // Were the second Dock enabled, it would win with "left", as in the table above. The exact
    // comparison also rules out a second edge call.
    EXPECT_EQ(only(log.calls, "edge"), (std::vector<std::string>{"edge bottom"}));
}

}  // namespace
}  // namespace veskadock::test
