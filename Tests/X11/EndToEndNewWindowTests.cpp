// New windows opened from a Dock.

#include "X11/EndToEndFixture.h"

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

    // A click of the middle button on a screen point of the application's.
    void middleClick(zavorovu::Point point) {
        movePointer(point);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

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
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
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
        const Rect& frame = *windows.front().frame;
        // Inside DUMMY1, clear of the Dock that keeps its edge.
        return frame.minX() >= std::max(secondRoot.minX(), dock.maxX()) - 1 && frame.maxX() <= secondRoot.maxX() + 1 &&
               frame.minY() >= secondRoot.minY() - 1 && frame.maxY() <= secondRoot.maxY() + 1;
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
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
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

}  // namespace
}  // namespace platform::test
