/*
 * Checks the decisions about whether a Dock appears on a display, and how the open state of the
 * overview is tracked. A test builds a DockConfig and a DesktopPresentation, which records
 * full-screen displays, current Spaces and Mission Control, and passes both to the DockVisibility
 * functions. Full-screen detection is tested separately from a Space type and window rectangles.
 * OverviewVisibility is the one stateful part: entered starts a short hold, samples arrive with
 * their time, and exited resets it, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/operations/DockVisibility.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"
#include "ZavoRovu/operations/OverviewVisibility.h"

using namespace zavorovu;
using DockVisibility::FullscreenBehavior;
using opstest::makeDock;

namespace {

// Builds a presentation in which one display is in full screen, with Mission Control and the
// Spaces left at their defaults.
DesktopPresentation fullscreenOn(std::string display) {
    DesktopPresentation presentation;
    presentation.fullscreenDisplays.insert(std::move(display));
    return presentation;
}

}  // namespace

TEST(DockVisibility, FullscreenBehaviourByPlacementAndSetting) {
    SequentialUuidGenerator uuids;
    struct Case {
        const char* name;
        Edge edge;
        bool notch;
        bool hideFullscreen;
        std::optional<Edge> screenEdge;  // the display's own placement, if any
        bool missionControl;
        const char* display;
        FullscreenBehavior expected;
    };
    // Mission Control is decided first: with it open, even a Dock set to hide in full screen
    // behaves normally. On a display in full screen, the hide setting comes next, then the notch,
    // which counts as an edge Dock even when stored as floating, and then the edge that applies on
    // that display.
    const Case cases[] = {
        {"edge Dock", Edge::bottom, false, false, std::nullopt, false, "F", FullscreenBehavior::edgeReveal},
        {"floating Dock", Edge::floating, false, false, std::nullopt, false, "F", FullscreenBehavior::normal},
        {"hidden in full screen", Edge::floating, false, true, std::nullopt, false, "F", FullscreenBehavior::hidden},
        {"notch stored floating presents at the top", Edge::floating, true, false, std::nullopt, false, "F",
         FullscreenBehavior::edgeReveal},
        {"the display's own placement counts", Edge::bottom, false, false, Edge::floating, false, "F",
         FullscreenBehavior::normal},
        {"another display's placement does not", Edge::floating, false, false, std::nullopt, false, "F",
         FullscreenBehavior::normal},
        {"Mission Control open", Edge::bottom, false, true, std::nullopt, true, "F", FullscreenBehavior::normal},
        {"display not in full screen", Edge::bottom, false, true, std::nullopt, false, "G", FullscreenBehavior::normal},
    };
    for (const auto& c : cases) {
        DockConfig dock = makeDock(uuids, "Dock", {"*"});
        dock.placement.edge = c.edge;
        dock.style.notch = c.notch;
        dock.behavior.hideFullscreen = c.hideFullscreen;
        // The display's own entry replaces the general placement. A bottom Dock stored as floating
        // for F is therefore normal on F, where it would otherwise be edgeReveal.
        if (c.screenEdge) dock.screenPlacements["F"] = Placement{.edge = *c.screenEdge};
        // Every row gets this entry for G. If the lookup took a placement from the wrong display,
        // the floating rows on F would see a left edge and report edgeReveal.
        dock.screenPlacements["G"] = Placement{.edge = Edge::left};
        DesktopPresentation presentation = fullscreenOn("F");
        presentation.missionControl = c.missionControl;
        EXPECT_EQ(DockVisibility::fullscreenBehavior(dock, c.display, presentation), c.expected) << c.name;
    }
}

TEST(DockVisibility, ShouldShowTable) {
    SequentialUuidGenerator uuids;
    // The defaults describe a Dock that is shown, so a row names only what differs from that.
    // Designated initializers must follow the declaration order, which matters when a field is
    // added or moved.
    struct Case {
        const char* name;
        bool enabled = true;
        bool globallyHidden = false;
        bool individuallyHidden = false;
        Edge edge = Edge::bottom;
        bool hideFullscreen = false;
        bool fullscreen = false;
        bool revealed = false;
        bool allSpaces = true;
        std::optional<std::uint64_t> spaceID = std::nullopt;
        std::map<std::string, std::uint64_t> spaces = {};
        bool expected = true;
    };
    // Revealing a Dock lifts only the full-screen rule for edge Docks; it does not override a
    // disabled Dock or the hide setting. The Space rule hides a Dock only when it is limited to
    // one Space and the display is known to be on a different one: 7 against 8 hides it, but a
    // display without an entry does not.
    const Case cases[] = {
        {.name = "plain Dock"},
        {.name = "disabled", .enabled = false, .expected = false},
        {.name = "all hidden", .globallyHidden = true, .expected = false},
        {.name = "this one hidden", .individuallyHidden = true, .expected = false},
        {.name = "edge Dock in full screen", .fullscreen = true, .expected = false},
        {.name = "edge Dock revealed in full screen", .fullscreen = true, .revealed = true},
        {.name = "floating Dock in full screen", .edge = Edge::floating, .fullscreen = true},
        {.name = "hidden in full screen even revealed",
         .hideFullscreen = true,
         .fullscreen = true,
         .revealed = true,
         .expected = false},
        {.name = "floating hidden in full screen",
         .edge = Edge::floating,
         .hideFullscreen = true,
         .fullscreen = true,
         .expected = false},
        {.name = "revealed but disabled", .enabled = false, .fullscreen = true, .revealed = true, .expected = false},
        {.name = "on its Space", .allSpaces = false, .spaceID = 7, .spaces = {{"D", 7}}},
        {.name = "on another Space", .allSpaces = false, .spaceID = 7, .spaces = {{"D", 8}}, .expected = false},
        {.name = "display's Space unknown", .allSpaces = false, .spaceID = 7, .spaces = {{"E", 8}}},
        {.name = "no Spaces known", .allSpaces = false, .spaceID = 7},
        {.name = "all Spaces wins over the Space id", .allSpaces = true, .spaceID = 7, .spaces = {{"D", 8}}},
        {.name = "no Space id", .allSpaces = false, .spaces = {{"D", 8}}},
    };
    for (const auto& c : cases) {
        DockConfig dock = makeDock(uuids, "Dock", {"D"});
        dock.enabled = c.enabled;
        dock.placement.edge = c.edge;
        dock.behavior.hideFullscreen = c.hideFullscreen;
        dock.behavior.allSpaces = c.allSpaces;
        dock.behavior.spaceID = c.spaceID;
        DesktopPresentation presentation;
        // The Dock is assigned to D and asked about on D, so full screen there is what affects the
        // result.
        if (c.fullscreen) presentation.fullscreenDisplays.insert("D");
        presentation.currentSpaces = c.spaces;
        EXPECT_EQ(
            DockVisibility::shouldShow(dock, "D", c.globallyHidden, c.individuallyHidden, presentation, c.revealed),
            c.expected)
            << c.name;
    }
}

TEST(DockVisibility, FullscreenDetection) {
    const Rect display{0, 0, 1440, 900};
    struct Case {
        const char* name;
        std::optional<std::int64_t> spaceType;
        std::vector<Rect> windows;
        bool expected;
    };
    // Space type 4 is enough without any window. Every other type, or none, leaves the decision to
    // the windows, and one that matches the display is enough. Each measure must differ by less
    // than 4 points: 1443.9 against 1440 is accepted, while 904 against 900 is exactly 4 off and
    // refused.
    const Case cases[] = {
        {"full-screen Space type without windows", 4, {}, true},
        {"other Space type, no covering window", 0, {{0, 0, 800, 600}}, false},
        {"no Space type, exact window", std::nullopt, {{0, 0, 1440, 900}}, true},
        {"3.9 points off on every measure", std::nullopt, {{3.9, -3.9, 1443.9, 896.1}}, true},
        {"4 points off on one side", std::nullopt, {{0, 0, 1440, 904}}, false},
        {"4 points off in x", std::nullopt, {{4, 0, 1440, 900}}, false},
        {"one of several windows covers", 1, {{0, 0, 10, 10}, {1, 1, 1441, 899}}, true},
        {"no Space type, no windows", std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockVisibility::isFullscreen(c.spaceType, display, c.windows), c.expected) << c.name;
    }
}

TEST(OverviewVisibility, ClosedSamplesAreIgnoredRightAfterOpening) {
    OverviewVisibility overview;
    EXPECT_FALSE(overview.active);
    overview.entered(100);
    EXPECT_TRUE(overview.active);
    // Opening at 100 starts a hold of 0.6 that ends at 100.6. The comparison allows for rounding
    // in the sum.
    EXPECT_DOUBLE_EQ(overview.enterUntil, 100.6);

    overview.sample(false, 100.5);
    EXPECT_TRUE(overview.active);
    // The end of the hold is exclusive: the closed sample at 100.5 was ignored, but the one at
    // exactly 100.6 counts.
    overview.sample(false, 100.6);
    EXPECT_FALSE(overview.active);
    // After the hold, a sample without a value keeps the last known state. It leaves a closed
    // overview closed here, and an open one open at 103.
    overview.sample(std::nullopt, 101);
    EXPECT_FALSE(overview.active);
    overview.sample(true, 102);
    EXPECT_TRUE(overview.active);
    overview.sample(std::nullopt, 103);
    EXPECT_TRUE(overview.active);

    // Within the hold even a sample without a value says open.
    overview.exited();
    // Leaving restores the default state as a whole, including enterUntil, so no old hold can
    // influence later samples.
    EXPECT_EQ(overview, OverviewVisibility{});
    overview.entered(200);
    // The flag is cleared by hand so that the next sample has to set it. Otherwise the test could
    // not tell setting the flag from leaving it alone.
    overview.active = false;
    overview.sample(std::nullopt, 200.1);
    EXPECT_TRUE(overview.active);
}
