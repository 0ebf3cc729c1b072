// New windows opened from a Dock.

#include "X11/EndToEndFixture.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

// The Dock on DUMMY1 with an application whose program opens its window(s) on the second
// desktop, on the primary display, as a program that remembers where it was does.
class EndToEndNewWindowTest : public EndToEndTest {
protected:
    void rewriteTeal(int windows) {
        const std::string entry = directory.path().toStdString() + "/home/system/applications/e2e-teal.desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=e2e-teal\nExec=" WHARFLINE_X11_CLIENT
                                " --class e2e-teal --window Teal --desktop 1 --at 200,200 --windows "
                             << windows << "\nIcon=e2e-teal\nStartupWMClass=e2e-teal\n";
    }

    // A click of a button (the middle one unless told) on a screen point of the application's.
    void middleClick(zavorovu::Point point, std::uint8_t button = 2) {
        movePointer(point);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // Whether a frame is on DUMMY1 clear of the left Dock there, as the Dock places a new window.
    bool besideTheSideDock(const Rect& frame, const Rect& dock) const {
        return frame.minX() >= std::max(secondRoot.minX(), dock.maxX()) - 1 && frame.maxX() <= secondRoot.maxX() + 1 &&
               frame.minY() >= secondRoot.minY() - 1 && frame.maxY() <= secondRoot.maxY() + 1;
    }

    // The teal application running before the Dock starts, exporting its menus on the
    // test's bus, with one window on the primary display.
    std::unique_ptr<X11TestClient> runningTealWithMenus() {
        const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        auto made = std::make_unique<X11TestClient>("e2e-teal", std::vector<std::string>{"--export-menu"});
        qputenv("DBUS_SESSION_BUS_ADDRESS", before);
        made->open("main", 320, 240, "Teal");
        return made;
    }

    // The Docks of `config` up with their icons drawn, the pointer away from them: the Side
    // Dock as it rests; none when it never showed.
    std::optional<Resting> launchWithIconsDrawn(const zavorovu::AppConfig& config, const QString& sessionBus = {}) {
        writeConfig(config);
        const Resting side = expectedLayout(written).at("Side");
        movePointer({960, 540});
        launch(sessionBus);
        if (HasFatalFailure()) return std::nullopt;
        if (!eventually(
                "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15))
            return std::nullopt;
        return side;
    }

    veskadock::testing::PrivateSessionBus bus;

    // The client windows of the teal application, each on its desktop with its frame on the root.
    struct Opened {
        xcb_window_t window;
        std::optional<std::uint32_t> desktop;
        std::optional<Rect> frame;
    };
    std::vector<Opened> tealWindows() {
        std::vector<Opened> found;
        for (const auto& window : desktop.clientWindows().windows()) {
            if (window.className != "e2e-teal") continue;
            if (window.pid > 0 && std::find(launched.begin(), launched.end(), window.pid) == launched.end())
                launched.push_back(window.pid);
            found.push_back({window.id, cardinal(window.id, "_NET_WM_DESKTOP"), frameOnRoot(window.id)});
        }
        return found;
    }

    // The application's window of the notification type, when one shows.
    std::optional<ProcessWindow> bubble() {
        const auto found =
            viewableWindowsOfType(desktop.connection(), application.processId(), {"_NET_WM_WINDOW_TYPE_NOTIFICATION"});
        if (found.empty()) return std::nullopt;
        return found.front();
    }
};

TEST_F(EndToEndNewWindowTest, AMiddleClickOpensANewWindowOnTheDocksDisplayAndDesktop) {
    rewriteTeal(1);
    const auto started = launchWithIconsDrawn(standardConfig());
    ASSERT_TRUE(started);
    const Resting& side = *started;
    ASSERT_TRUE(tealWindows().empty());
    middleClick({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    const Rect dock = onRoot(side.frame);
    // Where the application put it before it was moved.
    std::optional<Opened> first;
    const auto placed = [&] {
        const auto windows = tealWindows();
        if (!first && !windows.empty() && windows.front().frame) first = windows.front();
        if (windows.size() != 1 || windows.front().desktop != 0u || !windows.front().frame) return false;
        // Inside DUMMY1, clear of the Dock that keeps its edge.
        return besideTheSideDock(*windows.front().frame, dock);
    };
    EXPECT_TRUE(eventually("the new window comes to DUMMY1 on the first desktop", placed, 15));
    EXPECT_EQ(tealWindows().size(), 1u);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->desktop == 1u || first->frame->maxX() <= secondRoot.minX())
        << "the application opened it elsewhere: on desktop " << first->desktop.value_or(99) << " at "
        << first->frame->x << "," << first->frame->y;
    movePointer({960, 540});
    screenshot("placed");
    EXPECT_FALSE(bubble()) << "a success shows no message";
    terminate();
}

TEST_F(EndToEndNewWindowTest, AnApplicationThatOpensTwoWindowsIsToldOfInABubbleBesideTheDockThatExpires) {
    rewriteTeal(2);
    const auto started = launchWithIconsDrawn(standardConfig());
    ASSERT_TRUE(started);
    const Resting& side = *started;
    middleClick({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "the application opens its two windows", [&] { return tealWindows().size() == 2; }, 15))
        << "teal windows: " << tealWindows().size() << "; " << logged();
    // The pointer leaves, so that the bubble is not held open. Not sooner: while the window
    // manager holds the click for its own binding, a warp would carry the release along.
    movePointer({960, 540});
    ASSERT_TRUE(eventually(
        "the bubble shows", [&] { return bubble().has_value(); }, 15))
        << logged();
    const auto shown = bubble();
    const Rect dock = onRoot(side.frame);
    EXPECT_GE(shown->root.minX(), dock.maxX()) << "beside the left Dock, towards the display";
    EXPECT_GE(shown->root.minX(), secondRoot.minX());
    EXPECT_LE(shown->root.maxX(), secondRoot.maxX());
    EXPECT_NE(activeWindow(desktop.connection()), shown->window) << "the bubble never takes the focus";
    EXPECT_EQ(tealWindows().size(), 2u) << "the windows stay where the application opened them";
    screenshot("bubble");
    // A short message stays six seconds.
    EXPECT_TRUE(eventually(
        "the bubble expires", [&] { return !bubble().has_value(); }, 12));
    terminate();
}

// A running application that exports its menus gets its new window from its own File
// menu's New Window, in the same process, and the Dock places it on its display.
TEST_F(EndToEndNewWindowTest, AMiddleClickOnAnApplicationWithItsOwnMenusPressesItsNewWindow) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    rewriteTeal(1);
    const auto teal = runningTealWithMenus();
    ASSERT_TRUE(waitUntil([&] { return tealWindows().size() == 1; }, 10));
    const xcb_window_t main = tealWindows().front().window;
    const auto started = launchWithIconsDrawn(standardConfig(), bus.address());
    ASSERT_TRUE(started);
    const Resting& side = *started;
    middleClick({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("the menu's New Window is pressed", [&] { return teal->command("events") == "events 13"; }));
    const Rect dock = onRoot(side.frame);
    const auto placed = [&] {
        const auto windows = tealWindows();
        return windows.size() == 2 &&
               std::any_of(windows.begin(), windows.end(), [&](const Opened& window) {
                   return window.window != main && window.desktop == 0u && window.frame &&
                          besideTheSideDock(*window.frame, dock);
               });
    };
    EXPECT_TRUE(eventually("the new window comes to DUMMY1", placed, 15));
    for (const auto& window : desktop.clientWindows().windows()) {
        if (window.className != "e2e-teal") continue;
        EXPECT_EQ(window.pid, teal->pid()) << "no other instance was started";
    }
    movePointer({960, 540});
    screenshot("pressed");
    EXPECT_FALSE(bubble()) << "a success shows no message";
    terminate();
}

// An application without menus of its own offers the new-window action of its entry; the
// row for it in the item's menu runs the action, and the window it opens is placed.
TEST_F(EndToEndNewWindowTest, TheEntrysNewWindowRowRunsItsActionAndTheWindowIsPlaced) {
    const std::string record = directory.path().toStdString() + "/action-arguments";
    const std::string entry = directory.path().toStdString() + "/home/system/applications/e2e-teal.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=e2e-teal\nExec=" WHARFLINE_X11_CLIENT
                            " --class e2e-teal --window Teal\nIcon=e2e-teal\nStartupWMClass=e2e-teal\n"
                            "Actions=new-window;\n\n[Desktop Action new-window]\nName=Zebra Window\nExec="
                            WHARFLINE_X11_CLIENT " --class e2e-teal --window Zebra --desktop 1 --at 200,200"
                            " --record-arguments "
                         << record << "\n";
    const auto started = launchWithIconsDrawn(standardConfig());
    ASSERT_TRUE(started);
    const Resting& side = *started;
    middleClick({side.icons[1].midX(), side.icons[1].midY()}, 3);
    if (HasFatalFailure()) return;
    // Typed once the menu holds still: the letter picks the row of that title, Return chooses it.
    std::vector<Rect> shown;
    double previous = -1;
    ASSERT_TRUE(eventually("the item's menu shows", [&] {
        shown = popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
        if (shown.size() != 1) return false;
        return std::exchange(previous, shown.front().h) == shown.front().h;
    }));
    constexpr xcb_keysym_t z = 0x7a, enter = 0xff0d;
    key(z);
    key(enter);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "the action runs", [&] { return std::filesystem::exists(record); }, 15));
    const Rect dock = onRoot(side.frame);
    const auto placed = [&] {
        const auto windows = tealWindows();
        return windows.size() == 1 && windows.front().desktop == 0u && windows.front().frame &&
               besideTheSideDock(*windows.front().frame, dock);
    };
    EXPECT_TRUE(eventually("the action's window comes to DUMMY1 on the first desktop", placed, 15));
    movePointer({960, 540});
    screenshot("action-placed");
    EXPECT_FALSE(bubble()) << "a success shows no message";
    terminate();
}

// A user's copy of a launcher names the same window class as the launcher it copies, and
// the other entry, first by its id, is the one the class names: the window of the copy's
// launch is still the copy's, so it is found and placed.
TEST_F(EndToEndNewWindowTest, ANewWindowOfAUsersCopyOfALauncherIsFoundByItsLaunch) {
    rewriteTeal(1);
    const std::string copy = directory.path().toStdString() + "/home/system/applications/mine-e2e-teal.desktop";
    std::ofstream(copy) << "[Desktop Entry]\nType=Application\nName=My Teal\nExec=" WHARFLINE_X11_CLIENT
                           " --class e2e-teal --window Teal --desktop 1 --at 200,200\nIcon=e2e-teal\n"
                           "StartupWMClass=e2e-teal\n";
    zavorovu::AppConfig config = standardConfig();
    config.docks[1].items[1].target = copy;
    const auto started = launchWithIconsDrawn(config);
    ASSERT_TRUE(started);
    const Resting& side = *started;
    middleClick({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    const Rect dock = onRoot(side.frame);
    const auto placed = [&] {
        const auto windows = tealWindows();
        return windows.size() == 1 && windows.front().desktop == 0u && windows.front().frame &&
               besideTheSideDock(*windows.front().frame, dock);
    };
    EXPECT_TRUE(eventually("the copy's window comes to DUMMY1 on the first desktop", placed, 15)) << logged();
    movePointer({960, 540});
    EXPECT_FALSE(bubble()) << "a success shows no message";
    terminate();
}

}  // namespace
}  // namespace platform::test
