#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Displays.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/menus/BubbleMenuGeometry.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Rect;

constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";
constexpr const char* browserClass = "e2e-browser";

namespace keys {
constexpr xcb_keysym_t down = 0xff54;
constexpr xcb_keysym_t left = 0xff51;
constexpr xcb_keysym_t right = 0xff53;
constexpr xcb_keysym_t enter = 0xff0d;
constexpr xcb_keysym_t escape = 0xff1b;
}  // namespace keys

// A Chromium-family browser as a user meets it in a Dock: a stand-in (the test client
// installed under the Chromium desktop id, recording the arguments it was started with)
// whose profiles are in a "Local State" file of the test's own config folder. The test
// opens the browser's item menu with the right button, walks to a profile with the
// keyboard, and reads from the X server and the record what the choice started.
class BrowserProfileEndToEndTest : public RunningApplicationTest {
protected:
    static inline const QColor browserColour{40, 110, 220};

    Rect primaryRoot{0, 0, 1920, 1080};
    Rect secondRoot{1920, 0, 1280, 800};

    BrowserProfileEndToEndTest() {
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return !displayID("DUMMY1").empty(); }, 10)) << "DUMMY1 is plugged";
        entry = writeClientEntry(browserClass, "Stand-in Browser", browserColour,
                                 "--window Browser --record-arguments " + record(), "chromium.desktop");
        // Two profiles; the one used last is not the one the test chooses.
        const std::string data = home() + "/config/chromium";
        std::filesystem::create_directories(data + "/Default");
        std::filesystem::create_directories(data + "/Profile 2");
        std::ofstream(data + "/Local State", std::ios::binary)
            << R"({"profile":{"info_cache":{"Default":{"name":"Home"},"Profile 2":{"name":"Work"}},)"
               R"("last_used":"Default"}})";
    }

    ~BrowserProfileEndToEndTest() override {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
        endApplication(application);
        for (const std::int32_t pid : browserPids()) ::kill(pid, SIGKILL);
    }

    std::string record() const { return directory.path().toStdString() + "/arguments.txt"; }

    std::vector<std::string> recorded() const {
        std::ifstream in(record());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // "Main" at the bottom of the primary display, "Side" at the left edge of DUMMY1, each
    // holding the browser; new windows come to the Dock's display.
    void writeConfig() {
        zavorovu::AppConfig config(uuids);
        for (const auto& [name, edge, display] : {std::tuple{"Main", zavorovu::Edge::bottom, displayID("DUMMY0")},
                                                  std::tuple{"Side", zavorovu::Edge::left, displayID("DUMMY1")}}) {
            zavorovu::DockConfig dock(name, uuids);
            dock.placement.edge = edge;
            dock.displayIDs = {display};
            dock.behavior.bringToScreen = true;
            dock.items.emplace_back(ItemKind::app, std::string("Browser"), entry, zavorovu::ItemsMode::separate, uuids);
            config.docks.push_back(dock);
        }
        writeDataFolder(root(), savedForm(config));
    }

    void launch() { startApplication(launchEnvironment(true)); }

    // The bounding box of the icon's colour inside an area of the root, once it rests.
    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour) {
        return evidence::painted(shot, area, colour);
    }
    std::optional<Rect> icon(const Rect& display, const std::string& what) {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            what,
            [&] {
                last = std::exchange(found, painted(grab(), display, browserColour));
                return found && found->h >= found->w * 0.8 && found->w >= found->h * 0.8 && last &&
                       std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    // The application's bubbles (tooltip-type pop-ups) that show now, in stacking order.
    std::vector<Rect> bubbles() { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}); }

    void press(std::initializer_list<xcb_keysym_t> symbols) {
        XcbConnection& connection = desktop.connection();
        for (const xcb_keysym_t symbol : symbols) {
            const auto code = keycodeOf(connection, symbol);
            ASSERT_TRUE(code) << symbol;
            xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            ASSERT_TRUE(connection.sync());
        }
    }

    void movePointer(zavorovu::Point at) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y), 0);
        EXPECT_TRUE(connection.sync());
    }

    // A right click at the middle of an icon, the pointer at rest over the Dock first.
    std::optional<Rect> openMenu(const Rect& at, const std::string& what) {
        XcbConnection& connection = desktop.connection();
        movePointer({at.midX(), at.midY()});
        EXPECT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
        std::vector<Rect> shown;
        if (!eventually(what, [&] { return (shown = bubbles()).size() == 1; })) return std::nullopt;
        EXPECT_TRUE(eventually(what + "-keyboard", [&] { return keyboardHeldElsewhere(desktop.connection()); }));
        return shown.front();
    }

    // The stand-in browser's processes and windows, each window on its desktop.
    std::vector<std::int32_t> browserPids() {
        std::vector<std::int32_t> pids;
        for (const auto& window : desktop.clientWindows().windows())
            if (window.className == browserClass && window.pid > 0 &&
                std::find(pids.begin(), pids.end(), window.pid) == pids.end())
                pids.push_back(window.pid);
        return pids;
    }
    struct Opened {
        std::uint32_t id = 0;
        std::optional<std::uint32_t> desktop;
        std::optional<Rect> frame;
    };
    std::vector<Opened> browserWindows() {
        std::vector<Opened> found;
        XcbConnection& connection = desktop.connection();
        for (const auto& window : desktop.clientWindows().windows()) {
            if (window.className != browserClass) continue;
            auto reply = connection.property(window.id, connection.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
            const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
            const auto read = desktop.clientWindows().window(window.id);
            std::optional<Rect> frame;
            if (read) {
                const zavorovu::Point origin = connection.rootPoint({read->frame.x, read->frame.y});
                frame = Rect{origin.x, origin.y, read->frame.w, read->frame.h};
            }
            found.push_back({window.id, values.empty() ? std::nullopt : std::optional(values.front()), frame});
        }
        return found;
    }

    // A client window's own bluish paint shows at the middle of its frame.
    bool drawn(const Rect& frame) {
        const QColor seen = grab().pixelColor(int(frame.midX()), int(frame.midY()));
        return seen.blue() - seen.red() > 40;
    }

    // Mapped and shown on the screen now.
    bool viewable(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(connection.raw(), window).sequence);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::string entry;
};

// The browser's item menu on DUMMY1 offers its profiles once they are read; choosing the
// second starts the browser with that profile's arguments, and its one new window comes to
// DUMMY1's work area on the current desktop.
TEST_F(BrowserProfileEndToEndTest, AProfileChosenFromTheDockOpensTheBrowserInThatProfileOnTheDocksDisplay) {
    movePointer({960, 540});
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto side = icon(secondRoot, "side-icon-drawn");
    ASSERT_TRUE(side);
    ASSERT_TRUE(browserWindows().empty());

    const auto bubble = openMenu(*side, "menu-shown");
    ASSERT_TRUE(bubble);
    screenshot("browser-menu");
    // New Window, New Private Window, then New Window with Profile, whose submenu opens.
    press({keys::down, keys::down, keys::down, keys::right});
    if (HasFatalFailure()) return;
    std::vector<Rect> shown;
    ASSERT_TRUE(eventually("profiles-submenu", [&] { return (shown = bubbles()).size() == 2; }));
    // Two rows once the profiles are read (one while it reads).
    constexpr double twoRows = 2 * veskadock::bubbleGeometry::itemHeight + 2 * veskadock::bubbleGeometry::firstRowY;
    ASSERT_TRUE(eventually("profiles-read", [&] {
        shown = bubbles();
        return shown.size() == 2 && std::max(shown[0].h, shown[1].h) >= twoRows - 1;
    }));
    screenshot("profiles-submenu");
    // Opened again by the keyboard, its first row is highlighted: "Home", then "Work", the
    // second profile.
    press({keys::left});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("submenu-closed", [&] { return bubbles().size() == 1; }));
    // The menu takes the keyboard back from the level that closed; a key before that goes
    // elsewhere.
    ASSERT_TRUE(eventually("menu-takes-keys-again", [&] { return keyboardHeldElsewhere(desktop.connection()); }));
    press({keys::right});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("submenu-again", [&] { return bubbles().size() == 2; }));
    press({keys::down, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("menu-closed", [&] { return bubbles().empty(); }));
    movePointer({960, 540});

    const auto placed = [&] {
        const auto windows = browserWindows();
        if (windows.size() != 1 || windows.front().desktop != 0u || !windows.front().frame ||
            !viewable(windows.front().id) || !drawn(*windows.front().frame))
            return false;
        const Rect& frame = *windows.front().frame;
        return frame.minX() >= secondRoot.minX() - 1 && frame.maxX() <= secondRoot.maxX() + 1 &&
               frame.minY() >= secondRoot.minY() - 1 && frame.maxY() <= secondRoot.maxY() + 1;
    };
    EXPECT_TRUE(eventually("the new window comes to DUMMY1 on the first desktop", placed, 15));
    const std::vector<std::string> arguments = recorded();
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--new-window"), arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--profile-directory=Profile 2"), arguments.end());
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "--profile-directory=Default"), arguments.end());
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "--incognito"), arguments.end());
    EXPECT_EQ(browserPids().size(), 1u) << "started once";
    screenshot("placed");
}

// Profiles that cannot be read are told in one row that wraps whole in a panel as wide as
// a panel gets, never cut in its middle.
TEST_F(BrowserProfileEndToEndTest, UnreadableProfilesAreToldInARowThatWrapsWhole) {
    std::ofstream(home() + "/config/chromium/Local State", std::ios::binary) << "{ no profiles here";
    movePointer({960, 540});
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto side = icon(secondRoot, "side-icon-drawn");
    ASSERT_TRUE(side);
    ASSERT_TRUE(openMenu(*side, "menu-shown"));
    press({keys::down, keys::down, keys::down, keys::right});
    if (HasFatalFailure()) return;
    namespace g = veskadock::bubbleGeometry;
    // One row of two lines.
    constexpr double wrapped = g::itemHeight + g::wrappedLineHeight + 2 * g::firstRowY;
    std::vector<Rect> shown;
    EXPECT_TRUE(eventually("told-wrapped", [&] {
        shown = bubbles();
        if (shown.size() != 2) return false;
        const Rect& submenu = shown[0].h < shown[1].h ? shown[0] : shown[1];
        return submenu.h >= wrapped - 1 && submenu.w >= g::maximumWidth - 1;
    }));
    screenshot("profiles-unreadable");
    press({keys::escape});
}

// A running browser's menu lists its windows, the minimized one marked, above its new-window
// rows; "New Private Window" starts it again in the profile used last, private.
TEST_F(BrowserProfileEndToEndTest, ARunningBrowsersMenuListsItsWindowsAndOpensAPrivateWindowInTheLastProfile) {
    movePointer({960, 540});
    X11TestClient client(browserClass);
    const std::vector<std::uint32_t> before{client.open("alpha", 360, 240, "Alpha"),
                                            client.open("beta", 360, 240, "Beta"),
                                            client.open("gamma", 360, 240, "Gamma")};
    ASSERT_EQ(client.command("minimize beta"), "ok");
    writeConfig();
    minimizeIntoApplications(root());
    launch();
    if (HasFatalFailure()) return;
    const auto main = icon(primaryRoot, "main-icon-drawn");
    ASSERT_TRUE(main);
    ASSERT_TRUE(openMenu(*main, "menu-shown"));
    screenshot("running-browser-menu");
    // Three window rows, then New Window and New Private Window.
    press({keys::down, keys::down, keys::down, keys::down, keys::down, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("menu-closed", [&] { return bubbles().empty(); }));
    movePointer({960, 540});
    // The new window comes to the Dock's display, on the current desktop.
    EXPECT_TRUE(eventually(
        "one more window, placed",
        [&] {
            const auto windows = browserWindows();
            if (windows.size() != 4) return false;
            for (const Opened& window : windows) {
                if (std::find(before.begin(), before.end(), window.id) != before.end()) continue;
                return window.desktop == 0u && viewable(window.id) && window.frame && drawn(*window.frame) &&
                       window.frame->minX() >= primaryRoot.minX() - 1 &&
                       window.frame->maxX() <= primaryRoot.maxX() + 1 && window.frame->maxY() <= primaryRoot.maxY() + 1;
            }
            return false;
        },
        15));
    const std::vector<std::string> arguments = recorded();
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--profile-directory=Default"), arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--incognito"), arguments.end());
    screenshot("private-window-opened");
}

}  // namespace
}  // namespace platform::test
