#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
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
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::ItemKind;
using zavorovu::Rect;

// Windows of one application that the user minimized, and the application hidden, as a
// user meets them on X11, where both are iconified windows: the application runs as its
// own process with one Dock at the bottom of the primary display holding a test client's
// application, whose windows the test tells apart on the screen by their flat colours.
class HidingEndToEndTest : public RunningApplicationTest {
protected:
    static inline const QColor appColour{230, 150, 20};
    static inline const QColor redWindow{200, 30, 40};
    static inline const QColor greenWindow{30, 170, 60};
    static inline const QColor blueWindow{40, 60, 210};
    static constexpr const char* appClass = "e2e-hiding-amber";
    static constexpr const char* otherClass = "e2e-hiding-slate";

    const Rect screen{0, 0, 1920, 1080};

    HidingEndToEndTest() {
        entry = writeClientEntry(appClass, "Amber", appColour, "--window Amber");
        const std::string share = systemData();
        // The other application runs the same program: its own entry tells it apart.
        std::ofstream(share + "/applications/" + otherClass + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=Slate\nExec=" WHARFLINE_X11_CLIENT << " --class " << otherClass
            << "\nStartupWMClass=" << otherClass << "\n";
    }

    ~HidingEndToEndTest() override {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(5000);
        }
    }

    void writeConfig(const std::string& frontClick = "nothing") {
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Main", uuids);
        dock.placement.edge = zavorovu::Edge::bottom;
        dock.behavior.frontClick = frontClick;
        dock.displayIDs = {displayID("DUMMY0")};
        dock.items.emplace_back(ItemKind::app, std::string("Amber"), entry, zavorovu::ItemsMode::separate, uuids);
        config.docks.push_back(dock);
        writeDataFolder(root(), savedForm(config));
    }

    void launch() { startApplication(launchEnvironment(true)); }

    Rect dockBand() const { return {screen.minX(), screen.maxY() - 180, screen.w, 180}; }

    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour, int least = 150) {
        return evidence::painted(shot, area, colour, least, 12);
    }

    // The item's icon once the Dock has slid in and settled; left of `tile`, whose face
    // carries the application's icon too.
    std::optional<Rect> restingIcon(std::optional<Rect> tile = std::nullopt) {
        std::optional<Rect> found, last;
        Rect area = dockBand();
        if (tile) area.w = tile->minX() - area.minX();
        EXPECT_TRUE(eventually(
            "icon-drawn",
            [&] {
                last = std::exchange(found, painted(grab(), area, appColour));
                return found && found->h >= found->w * 0.8 && found->w >= found->h * 0.8 && last &&
                       std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    bool iconified(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
        const auto states = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return std::find(states.begin(), states.end(), connection.ewmh()->_NET_WM_STATE_HIDDEN) != states.end();
    }

    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    // A click once the Dock takes the pointer there.
    void click(double x, double y) {
        XcbConnection& connection = desktop.connection();
        pointerTo(x, y);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        pointerTo(x + 1, y);
        pointerTo(x, y);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // The count of lines of the activation log that hold `text`.
    std::size_t logged(const std::string& text) const {
        const std::string log = activationLog();
        std::size_t count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
        return count;
    }

    std::string entry;
};

// A click on the icon brings the application forward with what it shows, and a click on
// one minimized window's tile brings back that window: neither restores a window the user
// minimized and did not ask for.
TEST_F(HidingEndToEndTest, AClickRestoresOnlyTheWindowItChoseAndLeavesTheOtherMinimizedWindowDown) {
    X11TestClient client(appClass);
    const std::uint32_t ruby = client.open("ruby", 480, 320, "Ruby");
    const std::uint32_t jade = client.open("jade", 480, 320, "Jade");
    EXPECT_EQ(client.command("paint ruby #c81e28"), "ok");
    EXPECT_EQ(client.command("paint jade #1eaa3c"), "ok");
    EXPECT_EQ(client.command("move ruby 120 120"), "ok");
    EXPECT_EQ(client.command("move jade 720 220"), "ok");
    X11TestClient other(otherClass);
    const std::uint32_t slate = other.open("slate", 400, 300, "Slate");
    EXPECT_EQ(other.command("move slate 1300 120"), "ok");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(restingIcon());

    ASSERT_EQ(client.command("minimize jade"), "ok");
    ASSERT_TRUE(eventually("jade-minimized", [&] { return iconified(jade); }));
    // The Dock widens for Jade's tile and centres again: the icon moves too.
    std::optional<Rect> greenTile;
    ASSERT_TRUE(eventually("jade-tile", [&] {
        const auto before = std::exchange(greenTile, painted(grab(), dockBand(), greenWindow));
        return greenTile && before && *before == *greenTile;
    }));
    const auto icon = restingIcon(greenTile);
    ASSERT_TRUE(icon);
    EXPECT_EQ(other.command("activate slate"), "ok");
    ASSERT_TRUE(eventually("slate-active", [&] { return activeWindow() == slate; }));

    click(icon->midX(), icon->midY());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("ruby-active", [&] { return activeWindow() == ruby; })) << activationLog();
    // The activation names the windows to bring up before it raises the one chosen: once
    // that one is in front, the window manager has had every request of the click.
    EXPECT_TRUE(eventually("click-done", [&] { return logged("activate-request pid=") >= 1; }));
    EXPECT_FALSE(waitUntil([&] { return !iconified(jade); }, 1.5)) << "the minimized window stays down";
    screenshot("activated");

    // Both minimized, each with its tile; a click on Ruby's brings back Ruby alone.
    ASSERT_EQ(client.command("minimize ruby"), "ok");
    ASSERT_TRUE(eventually("ruby-minimized", [&] { return iconified(ruby); }));
    std::optional<Rect> redTile;
    ASSERT_TRUE(eventually("tiles-shown", [&] {
        const QImage shot = grab();
        const auto before = std::exchange(redTile, painted(shot, dockBand(), redWindow));
        return redTile && painted(shot, dockBand(), greenWindow) && before && std::abs(before->x - redTile->x) < 1 &&
               std::abs(before->y - redTile->y) < 1;
    }));
    screenshot("tiles");
    click(redTile->midX(), redTile->midY());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("ruby-back", [&] { return !iconified(ruby) && activeWindow() == ruby; }));
    EXPECT_FALSE(waitUntil([&] { return !iconified(jade); }, 1.5)) << "Jade was not the tile clicked";
    pointerTo(screen.midX(), 300);
    screenshot("restored");
}

// The front click that hides the application takes its windows away without a tile for
// any of them, and the next click brings back what it took, not the window the user had
// minimized before, whose tile stays.
TEST_F(HidingEndToEndTest, AHiddenApplicationGetsNoTilesAndShowingItLeavesItsMinimizedWindowDown) {
    X11TestClient client(appClass);
    const std::uint32_t ruby = client.open("ruby", 480, 320, "Ruby");
    const std::uint32_t jade = client.open("jade", 480, 320, "Jade");
    const std::uint32_t cobalt = client.open("cobalt", 480, 320, "Cobalt");
    EXPECT_EQ(client.command("paint ruby #c81e28"), "ok");
    EXPECT_EQ(client.command("paint jade #1eaa3c"), "ok");
    EXPECT_EQ(client.command("paint cobalt #283cd2"), "ok");
    EXPECT_EQ(client.command("move ruby 120 120"), "ok");
    EXPECT_EQ(client.command("move jade 720 220"), "ok");
    writeConfig("hide");
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(restingIcon());
    ASSERT_EQ(client.command("minimize cobalt"), "ok");
    ASSERT_TRUE(eventually("cobalt-minimized", [&] { return iconified(cobalt); }));
    // Cobalt's tile, settled where it is.
    std::optional<Rect> blueTile;
    ASSERT_TRUE(eventually("cobalt-tile", [&] {
        const auto before = std::exchange(blueTile, painted(grab(), dockBand(), blueWindow));
        return blueTile && before && *before == *blueTile;
    }));
    const auto icon = restingIcon(blueTile);
    ASSERT_TRUE(icon);
    EXPECT_EQ(client.command("activate ruby"), "ok");
    ASSERT_TRUE(eventually("ruby-active", [&] { return activeWindow() == ruby; }));

    click(icon->midX(), icon->midY());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("hidden", [&] { return iconified(ruby) && iconified(jade); }));
    pointerTo(screen.midX(), 300);
    // Tiles would come with the runtime's next look at the windows, well within this.
    EXPECT_FALSE(waitUntil(
        [&] {
            const QImage shot = grab();
            return painted(shot, dockBand(), redWindow) || painted(shot, dockBand(), greenWindow);
        },
        2))
        << "no tiles for the windows of a hidden application";
    screenshot("hidden");
    EXPECT_TRUE(painted(grab(), dockBand(), blueWindow)) << "the minimized window keeps its tile";

    click(icon->midX(), icon->midY());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("shown-again", [&] { return !iconified(ruby) && !iconified(jade); }));
    EXPECT_FALSE(waitUntil([&] { return !iconified(cobalt); }, 1.5)) << "the minimized window stays down";
    pointerTo(screen.midX(), 300);
    screenshot("shown");
}

}  // namespace
}  // namespace platform::test
