/*
 * Checks X11Spaces and X11WindowServer against a live window manager, with windows opened by a
 * separate test client and displays supplied by a simulated list. Changes are requested first and
 * then awaited, because the window manager applies them in its own time. Desktops count from 0
 * while Spaces count from 1, so desktop 2 is Space 3. The current desktop is shared by the tests,
 * which is why the fixture puts it back to 0 at the end of each.
 */
#include "Platform/linux/X11Spaces.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11WindowServer.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::X11Spaces;
using x11::X11WindowServer;
using x11::XcbConnection;

constexpr char displayUuid[] = "D15A1A70-0000-4000-8000-00000000000A";

// An absent or empty property gives nullopt, which equals no desktop number, so a wait that
// compares the result simply goes on.
std::optional<std::uint32_t> currentDesktop(XcbConnection& connection) {
    const auto values =
        XcbConnection::values32(connection.property(connection.root(), connection.ewmh()->_NET_CURRENT_DESKTOP).get());
    if (values.empty()) return std::nullopt;
    return values.front();
}

class X11SpacesTest : public ::testing::Test {
protected:
    X11SpacesTest() {
        displays.addDisplay(
            Screen{.uuid = zavorovu::Uuid::parse(displayUuid), .name = "DUMMY0", .frame = {0, 0, 1920, 1080}});
    }
    ~X11SpacesTest() override {
        // The next test finds the first desktop current, as the desktop starts.
        switchTo(0);
    }

    // Takes the desktop's zero-based number, not a Space id: switchTo(2) makes Space 3 current.
    // The message only asks for the change, so the property is polled until it shows the new
    // number.
    void switchTo(std::uint32_t desktop) {
        connection.sendRootMessage(connection.root(), connection.ewmh()->_NET_CURRENT_DESKTOP, desktop,
                                   XCB_CURRENT_TIME);
        EXPECT_TRUE(waitUntil([&] { return currentDesktop(connection) == desktop; }));
    }
    // An empty list means the window is on no Space; nullopt is a separate answer and equals no
    // list.
    std::optional<std::vector<std::uint64_t>> spacesOf(std::uint32_t window) {
        return spaces.spacesForWindows({window});
    }
    // Gives nullopt when the list can't be read or lacks the window, so a comparison with false
    // holds only for a window that is listed and hidden.
    std::optional<bool> isOnScreen(std::uint32_t window) {
        const auto list = windowServer.windowList({});
        if (!list) return std::nullopt;
        for (const auto& entry : *list)
            if (entry.number == window) return entry.onScreen;
        return std::nullopt;
    }

    // Order matters here: each member is built from references to those above it and is destroyed
    // before them.
    ManualScheduler scheduler{failTestOnReport()};
    sim::CallLog log{scheduler};
    sim::SimDisplays displays{scheduler, log};
    XcbConnection connection;
    X11Spaces spaces{connection, displays};
    X11WindowServer windowServer{connection};
};

using Ids = std::vector<std::uint64_t>;

TEST_F(X11SpacesTest, TheWindowManagersDesktopsAreTheSpacesOfEveryDisplay) {
    // The expectations below count from the first desktop and need a window manager with exactly
    // four.
    ASSERT_EQ(currentDesktop(connection), 0u);
    const std::vector<Space> four{
        {1, Space::desktopType}, {2, Space::desktopType}, {3, Space::desktopType}, {4, Space::desktopType}};
    EXPECT_EQ(spaces.managedDisplaySpaces(),
              (std::vector<DisplaySpaces>{{displayUuid, Space{1, Space::desktopType}, four}}));

    switchTo(2);
    EXPECT_EQ(spaces.managedDisplaySpaces(),
              (std::vector<DisplaySpaces>{{displayUuid, Space{3, Space::desktopType}, four}}));

    // X11 desktops span the displays: a second display lists the same ones.
    constexpr char secondUuid[] = "D15A1A70-0000-4000-8000-00000000000B";
    // The UUID is parsed from lower case but expected in upper case, so the reported id is the
    // parsed value's text and not the spelling given here.
    displays.addDisplay(
        Screen{.uuid = zavorovu::Uuid::parse("d15a1a70-0000-4000-8000-00000000000b"), .frame = {1920, 0, 1280, 800}});
    EXPECT_EQ(spaces.managedDisplaySpaces(),
              (std::vector<DisplaySpaces>{{displayUuid, Space{3, Space::desktopType}, four},
                                          {secondUuid, Space{3, Space::desktopType}, four}}));
}

TEST_F(X11SpacesTest, AWindowIsPinnedMovedAndUnpinnedAndTheCurrentDesktopDecidesWhatIsShown) {
    X11TestClient client;
    const std::uint32_t window = client.open("main", 300, 200, "Travelling");
    const std::uint32_t staying = client.open("staying", 300, 200, "Staying");
    ASSERT_TRUE(waitUntil([&] { return spacesOf(window) == Ids{1} && isOnScreen(window) == true; }));
    // Both windows are on Space 1, and the answer for several windows names a shared Space once.
    EXPECT_EQ(spaces.spacesForWindows({window, staying}), Ids{1});

    EXPECT_TRUE(spaces.addWindowsToSpaces({window}, {1, 2, 3, 4}));
    EXPECT_TRUE(waitUntil([&] { return spacesOf(window) == (Ids{1, 2, 3, 4}); }));
    // Pinned: a window on every desktop cannot leave them all.
    EXPECT_FALSE(spaces.removeWindowsFromSpaces({window}, {1, 2, 3, 4}));
    // Spaces 3 and 4 remain, but an X11 window is on one desktop or on all of them, so it lands on
    // 3.
    EXPECT_TRUE(spaces.removeWindowsFromSpaces({window}, {1, 2}));
    EXPECT_TRUE(waitUntil([&] { return spacesOf(window) == Ids{3}; })) << "to the first that remains";
    EXPECT_TRUE(waitUntil([&] { return isOnScreen(window) == false; })) << "on another desktop than the current";

    // Adding a single Space moves the window: it leaves 3 and is on 2 alone.
    EXPECT_TRUE(spaces.addWindowsToSpaces({window}, {2}));
    EXPECT_TRUE(waitUntil([&] { return spacesOf(window) == Ids{2}; }));
    // The ids come back in ascending order, although the window on Space 2 is asked about first.
    EXPECT_EQ(spaces.spacesForWindows({window, staying}), (Ids{1, 2}));
    using EachWindow = std::map<std::uint32_t, Ids>;
    EXPECT_EQ(spaces.spacesOfEachWindow({window, staying, 4242}), (EachWindow{{window, Ids{2}}, {staying, Ids{1}}}))
        << "each window's own, one read for all, less a window there is not";
    EXPECT_FALSE(spaces.removeWindowsFromSpaces({window}, {2})) << "the window's only desktop";
    // Valid ids run from 1 to 4, so 5 and 0 fall just outside either end; the refused calls must
    // leave the window on 2.
    EXPECT_FALSE(spaces.addWindowsToSpaces({window}, {5})) << "no such Space";
    EXPECT_FALSE(spaces.addWindowsToSpaces({window}, {0}));
    EXPECT_EQ(spacesOf(window), Ids{2});

    switchTo(1);
    EXPECT_TRUE(waitUntil([&] { return isOnScreen(window) == true && isOnScreen(staying) == false; }));
    EXPECT_EQ(spaces.managedDisplaySpaces()->front().current, (Space{2, Space::desktopType}));

    // Pinned while the second desktop is current, then removed from another: it stays
    // where the user is rather than go to the first that remains.
    EXPECT_TRUE(spaces.addWindowsToSpaces({staying}, {1, 2, 3, 4}));
    EXPECT_TRUE(waitUntil([&] { return isOnScreen(staying) == true && spacesOf(staying) == (Ids{1, 2, 3, 4}); }));
    EXPECT_EQ(spaces.spacesOfEachWindow({staying}), (EachWindow{{staying, Ids{1, 2, 3, 4}}})) << "pinned: on every one";
    // Spaces 1, 2 and 4 remain. The first is 1, but desktop 1 is current, so the window stays on
    // Space 2 and on screen.
    EXPECT_TRUE(spaces.removeWindowsFromSpaces({staying}, {3}));
    EXPECT_TRUE(waitUntil([&] { return spacesOf(staying) == Ids{2}; }));
    EXPECT_EQ(isOnScreen(staying), true);

    ASSERT_EQ(client.command("close main"), "ok");
    EXPECT_TRUE(waitUntil([&] { return spacesOf(window) == Ids{}; })) << "a window that went is on no Space";
}

}  // namespace
}  // namespace platform::test
