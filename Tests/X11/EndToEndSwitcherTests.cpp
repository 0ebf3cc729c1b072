// The window switcher: Alt-Tab, its tip and its keys on the selected window.

#include "X11/EndToEndFixture.h"
#include "X11/EndToEndSwitcherFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <X11/keysym.h>

namespace platform::test {
namespace {

TEST_F(EndToEndSwitcherTest, AltTabShowsTheWindowsTabMovesAndReleasingAltFocusesTheSelection) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    ASSERT_TRUE(cyclingBound()) << "openbox starts with its Alt+Tab";
    X11TestClient client("e2e-switcher");
    // Front to back: Front, Behind, Last.
    const std::uint32_t last = client.open("last", 480, 320, "Last");
    const std::uint32_t behind = client.open("behind", 480, 320, "Behind");
    const std::uint32_t front = client.open("front", 480, 320, "Front");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    ASSERT_TRUE(openSwitcher());
    EXPECT_EQ(activeWindow(), front) << "the switcher takes no focus";
    EXPECT_EQ(windowTypesOf(desktop.connection(), panel()), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"})
        << "the switcher is a dialog to the desktop";
    screenshot("panel");
    // The switcher opened on the window behind the front one; Tab moves on to the last.
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    screenshot("moved");
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the selected window is focused", [&] { return activeWindow() == last; }));
    EXPECT_NE(behind, last);
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));

    terminate();
    EXPECT_TRUE(cyclingBound()) << "quitting gives openbox its Alt+Tab back";
    EXPECT_EQ(fileText(rc), original);
}

// The pixels of the process's windows that it shares with the X server, in bytes: the
// mappings of shared memory in /proc/PID/smaps.
std::int64_t sharedImageBytes(std::int64_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::int64_t total = 0;
    bool shared = false;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's line starts with its addresses, "7f12a000-7f12b000 rw-s …".
        const std::size_t dash = line.find('-');
        const bool mapping = dash != std::string::npos && dash > 0 &&
                             std::all_of(line.begin(), line.begin() + std::ptrdiff_t(dash),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        if (mapping)
            shared = line.find("memfd:") != std::string::npos || line.find("/SYSV") != std::string::npos;
        else if (shared && line.starts_with("Size:"))
            total += std::stoll(line.substr(5)) * 1024;
    }
    return total;
}

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32), right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb l = left.pixel(x, y), r = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(l) - qRed(r)), std::abs(qGreen(l) - qGreen(r)),
                                std::abs(qBlue(l) - qBlue(r))});
        }
    return largest;
}

// A moment after it closed, the switcher lets go of its window and of the picture of it
// that it shares with the X server; the next opening makes them again and looks the same.
TEST_F(EndToEndSwitcherTest, AMomentAfterClosingTheWindowGoesAndTheNextOpeningLooksTheSame) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    X11TestClient client("e2e-switcher-release");
    client.open("behind", 480, 320, "Behind");
    const std::uint32_t front = client.open("front", 480, 320, "Front");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));
    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    XcbConnection& connection = desktop.connection();
    const std::int64_t pid = application.processId();

    // The panel as it stays once the captures have come and faded in.
    QRect area;
    const auto settledLook = [&](QImage& look) {
        return eventually("the switcher stays still", [&] {
            const QImage shot = grabScreen().copy(area);
            const bool still = !look.isNull() && shot == look;
            look = shot;
            if (!still) waitUntil([] { return false; }, 0.2);
            return still;
        });
    };
    ASSERT_TRUE(openSwitcher());
    const xcb_window_t first = panel();
    const auto shown = viewableWindow(connection, first);
    ASSERT_TRUE(shown);
    area = QRect(int(shown->root.x), int(shown->root.y), int(shown->root.w), int(shown->root.h));
    QImage before;
    ASSERT_TRUE(settledLook(before));
    const std::int64_t open = sharedImageBytes(pid);
    const std::int64_t panelBytes = std::int64_t(area.width()) * area.height() * 4;
    screenshot("first");

    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    EXPECT_TRUE(eventually("its window is destroyed", [&] {
        return !connection.reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(connection.raw(), first).sequence);
    }));
    EXPECT_TRUE(eventually("the picture of it shared with the X server goes too",
                           [&] { return sharedImageBytes(pid) <= open - panelBytes; }))
        << open << " then " << sharedImageBytes(pid) << ", the panel " << panelBytes;

    ASSERT_TRUE(openSwitcher());
    const xcb_window_t again = panel();
    EXPECT_NE(again, first);
    EXPECT_EQ(windowTypesOf(connection, again), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    const auto reshown = viewableWindow(connection, again);
    ASSERT_TRUE(reshown);
    EXPECT_EQ(reshown->root, shown->root);
    QImage after;
    ASSERT_TRUE(settledLook(after));
    screenshot("again");
    // Edges of pictures kept between paints round a step or two otherwise.
    EXPECT_LE(largestDifference(before, after), 8);
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

// Another program holds Alt+Tab well past the moment the window manager needs to let go:
// the switcher keeps trying, and Alt+Tab is its own once the other lets go.
TEST_F(EndToEndSwitcherTest, AltTabHeldElsewhereForAWhileOpensTheSwitcherOnceLetGo) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    // openbox without its Alt+Tab, so that the test can hold it first.
    std::ofstream(rc) << veskadock::OpenboxSwitcherTakeover::withoutCycling(original).written;
    ASSERT_EQ(QProcess::execute("openbox", {"--reconfigure"}), 0);
    XcbConnection& connection = desktop.connection();
    const auto tabKey = keycodeOf(connection, XK_Tab);
    ASSERT_TRUE(tabKey);
    const std::uint16_t combinations[] = {XCB_MOD_MASK_1, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT};
    const auto holdAltTab = [&] {
        bool held = true;
        for (const std::uint16_t modifiers : combinations) {
            xcb_generic_error_t* error = xcb_request_check(
                connection.raw(), xcb_grab_key_checked(connection.raw(), 0, connection.root(), modifiers, *tabKey,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            held = held && !error;
            std::free(error);
        }
        return held;
    };
    const auto letGo = [&] {
        for (const std::uint16_t modifiers : combinations)
            xcb_ungrab_key(connection.raw(), *tabKey, connection.root(), modifiers);
        connection.sync();
    };
    ASSERT_TRUE(eventually("the test holds Alt+Tab", [&] {
        if (holdAltTab()) return true;
        letGo();
        return false;
    }));
    X11TestClient client("e2e-switcher-held");
    client.open("behind", 480, 320, "Behind");
    const std::uint32_t front = client.open("front", 480, 320, "Front");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    launch();
    const bool told = eventually(
        "the switcher says its shortcut is taken",
        [&] { return activationLog().find("the window switcher shortcut is taken") != std::string::npos; }, 20);
    letGo();
    ASSERT_TRUE(told);
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    EXPECT_TRUE(openSwitcher());
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

TEST_F(EndToEndSwitcherTest, TheWatchdogGivesOpenboxItsAltTabBackAfterTheApplicationIsKilled) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    ASSERT_TRUE(cyclingBound()) << "openbox starts with its Alt+Tab";
    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGKILL), 0);
    application.waitForFinished(5000);
    EXPECT_TRUE(eventually(
        "the watchdog gives it back", [&] { return cyclingBound(); }, 1));
    EXPECT_EQ(fileText(rc), original);
}

// With two displays and no choice made yet, the switcher's tip comes beside a Dock once,
// in the words of this desktop.
class EndToEndSwitcherTipTest : public EndToEndSwitcherTest {
protected:
    EndToEndSwitcherTipTest() {
        written = savedForm(standardConfig());
        written.preferences.erase(std::string(zavorovu::PreferenceKeys::displaySwitcherCoachShown));
        writeDataFolder(root(), written);
    }
};

TEST_F(EndToEndSwitcherTipTest, TheTipOffersAltTabBesideADockOnce) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    launch();
    const auto tip = [&]() -> std::optional<Rect> {
        for (const Rect& window : viewableWindows())
            if (std::abs(window.w - 428) < 1) return window;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually(
        "the tip shows", [&] { return tip().has_value(); }, 15));
    screenshot("switcher-tip");
    EXPECT_TRUE(eventually(
        "offered once", [&] { return fileText(configPath()).find("displaySwitcherCoachShown") != std::string::npos; }));
    EXPECT_TRUE(cyclingBound()) << "nothing is taken until the user says so";
    terminate();
}

// What the keys of an open switcher do to the windows: W closes one, B brings one over
// from the other display.
class EndToEndSwitcherActionsTest : public EndToEndSwitcherTest {
protected:
    bool toastShown() {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window) == "Switcher message") return true;
        return false;
    }
    static bool within(const std::optional<Rect>& frame, const Rect& display) {
        return frame && frame->x >= display.x && frame->y >= display.y && frame->maxX() <= display.maxX() &&
               frame->maxY() <= display.maxY();
    }
};

TEST_F(EndToEndSwitcherActionsTest, WClosesTheSelectedWindowAndReleasingAltFocusesTheNextOne) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    X11TestClient client("e2e-switcher-close");
    // Front to back: Front, Closed, Keep.
    const std::uint32_t keep = client.open("keep", 480, 320, "Keep");
    const std::uint32_t closed = client.open("closed", 480, 320, "Closed");
    const std::uint32_t front = client.open("front", 480, 320, "Front");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    ASSERT_TRUE(openSwitcher());
    // The switcher opened on the window behind the front one.
    ASSERT_TRUE(xdotool({"key", "w"}));
    EXPECT_TRUE(eventually("the selected window closes", [&] { return !viewable(closed); }));
    EXPECT_TRUE(viewable(keep));
    EXPECT_NE(panel(), XCB_WINDOW_NONE) << "the switcher stays open";
    // The closed window's card fades out over 0.16 s before the selection moves on.
    waitUntil([] { return false; }, 0.5);
    screenshot("closed");
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the window after the closed one is focused", [&] { return activeWindow() == keep; }));
    terminate();
}

TEST_F(EndToEndSwitcherActionsTest, BBringsAWindowFromThePrimaryDisplayOntoDummy1UnderThePointer) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    X11TestClient client("e2e-switcher-bring");
    const std::uint32_t travel = client.open("travel", 480, 320, "Travel");
    ASSERT_TRUE(eventually("the window is active", [&] { return activeWindow() == travel; }));
    ASSERT_TRUE(eventually("it is on the primary display", [&] { return within(frameOnRoot(travel), primaryRoot); }));

    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    movePointer({secondRoot.x + secondRoot.w / 2, secondRoot.y + secondRoot.h / 2});
    ASSERT_TRUE(openSwitcher());
    // 1 shows the primary display's windows, B brings the selected one here.
    ASSERT_TRUE(xdotool({"key", "1"}));
    screenshot("primary");
    ASSERT_TRUE(xdotool({"key", "b"}));
    EXPECT_TRUE(eventually("the switcher closes", [&] { return panel() == XCB_WINDOW_NONE; }));
    EXPECT_TRUE(eventually("the window lands on DUMMY1", [&] { return within(frameOnRoot(travel), secondRoot); }))
        << describeWindows();
    EXPECT_TRUE(eventually("a toast says so", [&] { return toastShown(); }));
    // Once the toast has faded in.
    waitUntil([] { return false; }, 0.3);
    screenshot("brought");
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the brought window is focused", [&] { return activeWindow() == travel; }));
    terminate();
}

TEST_F(EndToEndSwitcherActionsTest, TheSwitcherDrawsItsCardsOnThePointersDisplayInStripAndMap) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    movePointer({secondRoot.x + secondRoot.w / 2, secondRoot.y + secondRoot.h / 2});
    X11TestClient client("e2e-switcher-views");
    std::vector<std::uint32_t> windows;
    for (const char* title : {"Budget 2027", "会议记录——第三季度预算", "Notes", "Inbox", "Photos 🎉"})
        windows.push_back(client.open("w" + std::to_string(windows.size()), 520, 340, title));
    ASSERT_TRUE(eventually("the last window is active", [&] { return activeWindow() == windows.back(); }));

    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    ASSERT_TRUE(openSwitcher());
    std::optional<Rect> frame;
    for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
        if (window.window == panel()) frame = window.root;
    ASSERT_TRUE(frame);
    EXPECT_TRUE(within(frame, secondRoot)) << "the panel is on the pointer's display";
    // The windows are on the primary display: DUMMY1's strip is empty, 1 shows theirs.
    screenshot("empty");
    ASSERT_TRUE(xdotool({"key", "1"}));
    // Its cards are drawn: their pictures of the windows, in the windows' own blue, fill
    // a good part of the panel, which lies on DUMMY1 while the windows are on the primary
    // display; the glass, the scrim and the wallpaper hold none of that blue.
    const auto windowBlue = [&] {
        const QImage shot = grabRoot(desktop.connection());
        int count = 0;
        for (int y = int(frame->y); y < int(frame->maxY()); y += 2)
            for (int x = int(frame->x); x < int(frame->maxX()); x += 2) {
                const QColor seen = shot.pixelColor(x, y);
                if (std::abs(seen.red() - 70) <= 12 && std::abs(seen.green() - 110) <= 12 &&
                    std::abs(seen.blue() - 160) <= 12)
                    ++count;
            }
        return count;
    };
    // Five cards of 100 by 60 points at least, sampled every other pixel.
    EXPECT_TRUE(eventually("the cards show the windows", [&] { return windowBlue() > 5 * 100 * 60 / 4; }))
        << windowBlue();
    screenshot("strip");
    ASSERT_TRUE(xdotool({"key", "a"}));
    waitUntil([] { return false; }, 0.3);
    screenshot("map");
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(eventually("Escape closes it", [&] { return panel() == XCB_WINDOW_NONE; }));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    terminate();
}

// The strip of another display brings the accent line in at the panel's top, and it goes
// again in the map.
TEST_F(EndToEndSwitcherActionsTest, AnotherDisplaysStripShowsTheAccentLineAndTheMapDoesNot) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    movePointer({secondRoot.x + secondRoot.w / 2, secondRoot.y + secondRoot.h / 2});
    X11TestClient client("e2e-switcher-accents");
    const std::uint32_t window = client.open("w", 520, 340, "Ledger");
    ASSERT_TRUE(eventually("the window is active", [&] { return activeWindow() == window; }));
    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    ASSERT_TRUE(openSwitcher());
    std::optional<Rect> frame;
    for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), application.processId()))
        if (shown.window == panel()) frame = shown.root;
    ASSERT_TRUE(frame);
    // The topmost row of DUMMY1 with the accent's blue in it, and how long a run of it that
    // row holds: the accent line lies at the top of the glass, above the mini map and the
    // cards' rings.
    const auto accentRun = [&] {
        const QImage shot = grabRoot(desktop.connection());
        for (int y = int(secondRoot.y); y < int(secondRoot.maxY()); ++y) {
            int run = 0;
            int longest = 0;
            for (int x = int(secondRoot.x); x < int(secondRoot.maxX()); ++x) {
                const QColor seen = shot.pixelColor(x, y);
                run = seen.blue() > seen.red() + 60 && seen.blue() > seen.green() + 30 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest > 0) return longest;
        }
        return 0;
    };
    // Once the panel has faded in: its picture holds still.
    QImage last;
    EXPECT_TRUE(eventually("panel-settled", [&] {
        const QImage now =
            grabRoot(desktop.connection()).copy(int(frame->x), int(frame->y), int(frame->w), int(frame->h));
        const bool still = !last.isNull() && now == last;
        last = now;
        return still;
    }));
    EXPECT_LT(accentRun(), 100) << "no accent line on the display it opened on";
    ASSERT_TRUE(xdotool({"key", "1"}));
    EXPECT_TRUE(eventually("accent-shown", [&] { return accentRun() > 250; }))
        << "the accent line shows while the strip shows the other display";
    screenshot("accent");
    ASSERT_TRUE(xdotool({"key", "a"}));
    EXPECT_TRUE(eventually("accent-gone", [&] { return accentRun() < 100; })) << "the map has no accent line";
    screenshot("map");
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(eventually("Escape closes it", [&] { return panel() == XCB_WINDOW_NONE; }));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    terminate();
}

}  // namespace
}  // namespace platform::test
