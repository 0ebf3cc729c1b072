/*
 * Checks how a screen identity becomes placement geometry, how a window rectangle is matched to a
 * screen, and how the live displays are read into the topology that both use. Screen rectangles
 * measure y upwards from the primary display's bottom edge and window rectangles measure it
 * downwards from the top, so the primary height of 1080 links the two spaces. The fixture gathers
 * log lines in one shared list, which the tests clear between steps to match a refusal to its
 * exact text.
 */
#include "VeskaDock/activation/WindowScreenTopology.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/activation/PlacementText.h"
#include "VeskaDock/activation/WindowActionsContext.h"

namespace veskadock {
namespace {

using zavorovu::Rect;

class WindowScreenTopologyTest : public ::testing::Test {
protected:
    // The desktop is built on this scheduler, so the scheduler has to stay declared first.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::vector<std::string> lines;
    PlacementLog log{[this](const std::string& line) { lines.push_back(line); }, false};

    // The primary display and one to its right, 800 points high, top edges aligned.
    WindowScreenTopology twoScreens() const {
        // A's usable height of 1055 leaves 25 points off its top. B starts at 280 because 280 +
        // 800 = 1080, which meets A's top edge.
        return {{{"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1055}}, {"B", {1920, 280, 1280, 800}, {1920, 280, 1280, 800}}}};
    }
};

TEST_F(WindowScreenTopologyTest, AnIdentityResolvesToTheUsableAreaOfItsOneScreen) {
    WindowScreenTopology topology = twoScreens();
    // The 1080 comes from the first screen's frame, not from B, whose own height is 800.
    EXPECT_EQ(topology.resolve("B", log), (WindowScreenGeometry{{1920, 280, 1280, 800}, 1080}));
    EXPECT_TRUE(lines.empty());

    struct Case {
        const char* name;
        std::optional<std::string> id;
        WindowScreenTopology topology;
        std::string line;
    };
    WindowScreenTopology twice = topology;
    twice.screens[1].id = "A";
    WindowScreenTopology noOrigin = topology;
    // Only the first screen is spoiled, yet asking for B fails too, because the origin is taken
    // from the first screen whatever the target is.
    noOrigin.screens[0].frame.h = std::numeric_limits<double>::quiet_NaN();
    // The expected lines also fix the order of the checks: with no screens at all, "A" is reported
    // as a missing origin and not as matchCount=0.
    const std::vector<Case> refused{
        {"no id", std::nullopt, topology, "placement screen target missing identifier"},
        {"an empty id", "", topology, "placement screen target missing identifier"},
        {"an unknown id", "C", topology, "placement screen target matchCount=0"},
        {"an id two screens share", "A", twice, "placement screen target matchCount=2"},
        {"no screens", "A", {}, "placement screen coordinate origin unavailable screenCount=0"},
        {"a primary frame that is not a number", "B", noOrigin,
         "placement screen coordinate origin unavailable screenCount=2"},
    };
    for (const Case& entry : refused) {
        SCOPED_TRACE(entry.name);
        lines.clear();
        EXPECT_EQ(entry.topology.resolve(entry.id, log), std::nullopt);
        EXPECT_EQ(lines, std::vector<std::string>{entry.line});
    }
}

TEST_F(WindowScreenTopologyTest, AUsableAreaMayReachTwoPointsBeyondItsFrameButNotThree) {
    for (const double beyond : {0.0, 2.0, 3.0}) {
        SCOPED_TRACE(beyond);
        // Each rectangle oversteps a different edge of B: left, bottom, right, top. With 3.0 the
        // first one starts at 1917 against a frame that starts at 1920.
        for (const Rect visible : {Rect{1920 - beyond, 280, 1280, 800}, Rect{1920, 280 - beyond, 1280, 800},
                                   Rect{1920, 280, 1280 + beyond, 800}, Rect{1920, 280, 1280, 800 + beyond}}) {
            WindowScreenTopology topology = twoScreens();
            topology.screens[1].visible = visible;
            lines.clear();
            EXPECT_EQ(topology.resolve("B", log).has_value(), beyond <= 2);
            if (beyond > 2) {
                EXPECT_EQ(lines,
                          std::vector<std::string>{"placement screen target invalid geometry frame={{1920, 280}, "
                                                   "{1280, 800}} visible=" +
                                                   placementText::rect(visible)});
            }
        }
    }
    WindowScreenTopology empty = twoScreens();
    // This area lies inside the frame, so it is the zero width that gets it refused.
    empty.screens[1].visible.w = 0;
    EXPECT_EQ(empty.resolve("B", log), std::nullopt);
}

TEST_F(WindowScreenTopologyTest, AWindowBelongsToTheScreenHoldingMostOfIt) {
    const WindowScreenTopology topology = twoScreens();
    // Window-server space: B's top edge is at 1080 - 1080 = 0.
    EXPECT_EQ(topology.display({1800, 100, 200, 100}), "A");  // 120 on A, 80 on B
    // From 1860 to 2060, 60 points lie on A and 140 on B.
    EXPECT_EQ(topology.display({1860, 100, 200, 100}), "B");
    EXPECT_EQ(topology.display({1820, 100, 200, 100}), "A") << "a tie goes to the earlier screen";
    // The window ends at x = -300, short of A's left edge at 0, so it overlaps no screen and no
    // nearest one is picked.
    EXPECT_EQ(topology.display({-500, 100, 200, 100}), std::nullopt);
    EXPECT_EQ(topology.display({std::numeric_limits<double>::quiet_NaN(), 0, 10, 10}), std::nullopt);
    EXPECT_EQ(WindowScreenTopology{}.display({0, 0, 10, 10}), std::nullopt);
}

TEST_F(WindowScreenTopologyTest, ASnapshotReadsTheScreensAfreshAndRefusesAnUnidentifiedOne) {
    auto& displays = desktop.displays();
    const auto primary = displays.addDisplay({.frame = {0, 0, 1920, 1080}});
    const auto second = displays.addDisplay({.frame = {1920, 280, 1280, 800}});
    // The identity lookup below captures this map by reference, so erasing an entry later changes
    // what the next snapshot sees.
    std::map<platform::DisplayNumber, std::string> identities{{primary, "A"}, {second, "B"}};
    const WindowScreens screens(
        displays,
        [&](const platform::Screen& screen) -> std::optional<std::string> {
            const auto found = identities.find(screen.number);
            if (found == identities.end()) return std::nullopt;
            return found->second;
        },
        // The usable area: the visible frame less a strip at the bottom.
        [](const platform::Screen& screen) {
            // With y counting upwards, raising y by 10 and cutting the height by 10 moves the
            // bottom edge and keeps the top: 0 + 1080 becomes 10 + 1070.
            return Rect{screen.visibleFrame.x, screen.visibleFrame.y + 10, screen.visibleFrame.w,
                        screen.visibleFrame.h - 10};
        },
        log, false);

    EXPECT_EQ(screens.snapshot(), (WindowScreenTopology{{{"A", {0, 0, 1920, 1080}, {0, 10, 1920, 1070}},
                                                         {"B", {1920, 280, 1280, 800}, {1920, 290, 1280, 790}}}}));
    displays.moveDisplay(second, {-1280, 0});
    // Stops the test here if there is no snapshot, since the next line dereferences one.
    ASSERT_TRUE(screens.snapshot());
    EXPECT_EQ(screens.snapshot()->screens[1].frame, (Rect{-1280, 0, 1280, 800})) << "nothing is cached";
    EXPECT_TRUE(lines.empty());

    identities.erase(second);
    // One unidentified screen refuses the whole snapshot; the result is not a topology holding A
    // alone.
    EXPECT_EQ(screens.snapshot(), std::nullopt);
    EXPECT_EQ(lines, std::vector<std::string>{"placement screen inventory contains an unidentified screen"});
    identities.erase(primary);
    lines.clear();
    // Both identities are gone by now, and the single line expected is the one about the primary.
    EXPECT_EQ(screens.snapshot(), std::nullopt);
    EXPECT_EQ(lines, std::vector<std::string>{"placement screen inventory missing primary identity screenCount=2"});

    lines.clear();
    // Each display gets an identity here, so the missing snapshot is not an identity failure. With
    // both trailing flags true it also leaves no line in the log.
    const WindowScreens headless(
        displays, [](const platform::Screen&) { return std::optional<std::string>("A"); },
        [](const platform::Screen& screen) { return screen.visibleFrame; },
        PlacementLog([this](const std::string& line) { lines.push_back(line); }, true), true);
    EXPECT_EQ(headless.snapshot(), std::nullopt);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace veskadock
