#include "VeskaDock/docks/SpaceBridge.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

using platform::DisplaySpaces;
using platform::Space;
using CurrentSpace = SpaceBridge::CurrentSpace;

// Displays and screens are matched by these strings, and left sorts before right, which matters
// where the platform's order differs from the sorted one.
const std::string left = "0A1B2C3D-0000-4000-8000-000000000001";
const std::string right = "0A1B2C3D-0000-4000-8000-000000000002";

// Every screen made here has the number 1, so only the UUID can tell them apart.
platform::Screen screenOf(const std::string& uuid) {
    return platform::Screen{.number = 1, .uuid = zavorovu::Uuid::parse(uuid)};
}

// Spaces as a platform might list them, shapes the simulated desktop never makes.
class ListedSpaces final : public platform::Spaces {
public:
    // No value means the platform gives no answer, which is not the same as an empty list.
    std::optional<std::vector<DisplaySpaces>> displays;
    std::optional<std::vector<std::uint64_t>> windowSpaces;

    std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() override { return displays; }
    std::optional<std::vector<std::uint64_t>> spacesForWindows(const std::vector<std::uint32_t>&) override {
        return windowSpaces;
    }
    std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> spacesOfEachWindow(
        const std::vector<std::uint32_t>& windows) override {
        if (!windowSpaces) return std::nullopt;
        std::map<std::uint32_t, std::vector<std::uint64_t>> each;
        // Every window asked about gets the same Spaces, so the window number passed by a test
        // does not matter.
        for (const std::uint32_t window : windows) each[window] = *windowSpaces;
        return each;
    }
    bool addWindowsToSpaces(const std::vector<std::uint32_t>&, const std::vector<std::uint64_t>&) override {
        return true;
    }
    bool removeWindowsFromSpaces(const std::vector<std::uint32_t>&, const std::vector<std::uint64_t>&) override {
        return true;
    }
};

// Two displays with Spaces of their own: 1 and 2 on the left (1 current), 3 and a
// full-screen Space 4 on the right (3 current).
class SpaceBridgeTest : public ::testing::Test {
protected:
    SpaceBridgeTest() {
        first = desktop.addSpace(left);
        second = desktop.addSpace(left);
        third = desktop.addSpace(right);
        fullScreen = desktop.addSpace(right, Space::fullscreenType);
        // Opened on the left display's second Space while the first is current, so it starts out
        // off the current Space.
        window = desktop.openWindow({.pid = desktop.ownApplication()->pid(), .space = second});
        scheduler.runPending();
        // Drops the calls made while setting up, so that the tests count only what the bridge
        // itself asks.
        desktop.calls().clear();
    }

    std::size_t spaceCalls() { return desktop.calls().callsTo("Spaces").size(); }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    SpaceBridge bridge{desktop.spaces(), false};
    std::uint64_t first = 0, second = 0, third = 0, fullScreen = 0;
    std::uint32_t window = 0;
};

TEST_F(SpaceBridgeTest, ListsTheDesktopSpacesAndTheCurrentOneOfEachDisplay) {
    // The full-screen Space on the right display is left out.
    EXPECT_EQ(bridge.list(), (std::vector<std::uint64_t>{first, second, third}));
    EXPECT_EQ(bridge.currentPresentation(),
              (std::map<std::string, CurrentSpace>{{left, {first, Space::desktopType}},
                                                   {right, {third, Space::desktopType}}}));
}

TEST_F(SpaceBridgeTest, WithoutSpacesEveryAnswerIsNeutral) {
    desktop.setSpacesAvailable(false);
    EXPECT_TRUE(bridge.list().empty());
    EXPECT_TRUE(bridge.currentPresentation().empty());
    const platform::Screen screen = screenOf(left);
    EXPECT_EQ(bridge.isOnCurrentSpace(window, &screen), std::nullopt);
    EXPECT_FALSE(bridge.pin(window, second));
    // The refused pin must leave the window where it was.
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{second});
}

TEST_F(SpaceBridgeTest, OnlySpacesOfTheDesktopTypeAreListedEachOnce) {
    ListedSpaces listed;
    // Space 2 has another type and Space 3 none, so both are dropped. Space 1 appears under both
    // displays and is kept once, at its first place, giving 1 and 5.
    listed.displays = std::vector<DisplaySpaces>{
        {left, Space{1, 0}, {Space{1, 0}, Space{2, 4}, Space{3, std::nullopt}}},
        {right, std::nullopt, {Space{5, 0}, Space{1, 0}}},
    };
    EXPECT_EQ(SpaceBridge(listed, false).list(), (std::vector<std::uint64_t>{1, 5}));
}

TEST_F(SpaceBridgeTest, TheCurrentSpaceTakesItsTypeFromTheListWhenItGivesNone) {
    struct Case {
        const char* name;
        std::vector<DisplaySpaces> displays;
        // Keeps the order of the displays, which the map returned by currentPresentation cannot
        // show.
        SpaceBridge::OrderedPresentation expected;
    };
    const std::vector<Case> cases{
        {"its own type first", {{left, Space{7, 4}, {Space{7, 0}}}}, {{left, {7, 4}}}},
        {"else the listed one's", {{left, Space{7, std::nullopt}, {Space{6, 4}, Space{7, 0}}}}, {{left, {7, 0}}}},
        {"else none", {{left, Space{7, std::nullopt}, {Space{6, 4}}}}, {{left, {7, std::nullopt}}}},
        {"no current Space, no entry",
         {{left, std::nullopt, {Space{6, 0}}}, {right, Space{8, 0}, {}}},
         {{right, {8, 0}}}},
        {"a display listed again replaces itself in place",
         {{left, Space{1, 0}, {}}, {right, Space{2, 0}, {}}, {left, Space{3, 0}, {}}},
         {{left, {3, 0}}, {right, {2, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpaceBridge::decodePresentation(c.displays), c.expected);
    }
}

TEST_F(SpaceBridgeTest, AWindowIsOnTheCurrentSpaceOfItsScreen) {
    const platform::Screen leftScreen = screenOf(left);
    const platform::Screen rightScreen = screenOf(right);
    const platform::Screen unlisted = screenOf("0A1B2C3D-0000-4000-8000-0000000000FF");
    const platform::Screen withoutUuid{.number = 4};

    EXPECT_EQ(bridge.isOnCurrentSpace(window, &leftScreen), false);
    desktop.switchToSpace(second);
    EXPECT_EQ(bridge.isOnCurrentSpace(window, &leftScreen), true);
    EXPECT_EQ(bridge.isOnCurrentSpace(window, &rightScreen), false);
    // Without a listed screen: the first display the platform lists.
    EXPECT_EQ(bridge.isOnCurrentSpace(window, nullptr), true);
    EXPECT_EQ(bridge.isOnCurrentSpace(window, &unlisted), true);
    EXPECT_EQ(bridge.isOnCurrentSpace(window, &withoutUuid), true);
}

TEST_F(SpaceBridgeTest, NoCurrentSpaceToCompareWithIsNoAnswer) {
    ListedSpaces listed;
    listed.windowSpaces = std::vector<std::uint64_t>{1};
    // The four steps are an empty list, no list at all, a usable list, and a window whose Spaces
    // are unknown; only the third can be answered.
    listed.displays = std::vector<DisplaySpaces>{};
    EXPECT_EQ(SpaceBridge(listed, false).isOnCurrentSpace(9, nullptr), std::nullopt);
    listed.displays.reset();
    EXPECT_EQ(SpaceBridge(listed, false).isOnCurrentSpace(9, nullptr), std::nullopt);
    listed.displays = std::vector<DisplaySpaces>{{left, Space{1, 0}, {}}};
    EXPECT_EQ(SpaceBridge(listed, false).isOnCurrentSpace(9, nullptr), true);
    listed.windowSpaces.reset();
    EXPECT_EQ(SpaceBridge(listed, false).isOnCurrentSpace(9, nullptr), std::nullopt);
}

TEST_F(SpaceBridgeTest, WithoutAScreenTheFirstDisplayInThePlatformsOrderCounts) {
    ListedSpaces listed;
    listed.windowSpaces = std::vector<std::uint64_t>{5};
    // The right display comes first though its UUID sorts last. Picking the first in sorted order
    // would compare with Space 6 and answer false.
    listed.displays = std::vector<DisplaySpaces>{{right, Space{5, 0}, {}}, {left, Space{6, 0}, {}}};
    EXPECT_EQ(SpaceBridge(listed, false).isOnCurrentSpace(9, nullptr), true);
}

TEST_F(SpaceBridgeTest, TheBackgroundTestAsksNothingAboutWindows) {
    // The second argument makes this a background bridge, which answers without a single call to
    // the platform's Spaces.
    SpaceBridge background(desktop.spaces(), true);
    EXPECT_EQ(background.isOnCurrentSpace(window, nullptr), std::nullopt);
    EXPECT_EQ(spaceCalls(), 0u);
}

TEST_F(SpaceBridgeTest, PinningLeavesTheWindowOnTheTargetSpaceAlone) {
    desktop.moveToSpace(window, first);
    // Puts the window on two Spaces, neither of them the target, so the pin has to add one and
    // remove both others.
    EXPECT_TRUE(desktop.spaces().addWindowsToSpaces({window}, {third}));
    ASSERT_EQ(desktop.window(window).spaces, (std::set<std::uint64_t>{first, third}));

    EXPECT_TRUE(bridge.pin(window, second));
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{second});

    EXPECT_TRUE(bridge.pin(window, second)) << "already there alone";
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{second});
}

TEST_F(SpaceBridgeTest, PinningIsRefusedForAWindowNotOnScreenOrASpaceThatIsNoDesktop) {
    // Window number 0 is turned away before the platform is asked anything.
    EXPECT_FALSE(bridge.pin(0, second));
    EXPECT_EQ(spaceCalls(), 0u);

    EXPECT_FALSE(bridge.pin(window, fullScreen));
    EXPECT_FALSE(bridge.pin(window, 999));
    EXPECT_EQ(desktop.window(window).spaces, std::set<std::uint64_t>{second});
    // The target is checked before the window is touched. Only additions are looked for, because
    // the check itself may need to read the list of Spaces.
    EXPECT_TRUE(desktop.calls().callsTo("Spaces", "addWindowsToSpaces").empty());
}

TEST_F(SpaceBridgeTest, APinThatDoesNotTakeIsRefused) {
    // A window the desktop does not know joins no Space.
    EXPECT_FALSE(bridge.pin(window + 100, second));
    // Nothing is removed unless the window has reached the target, since removing first could
    // leave it on no Space at all.
    EXPECT_TRUE(desktop.calls().callsTo("Spaces", "removeWindowsFromSpaces").empty());
}

}  // namespace
}  // namespace veskadock
