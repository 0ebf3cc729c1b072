#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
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
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::ItemKind;
using zavorovu::Rect;

// The window previews as a user meets them: the application runs as its own process on
// a data folder of the test's with previews switched on, one Dock at the bottom of the
// primary display holding a test client's application; the test rests the pointer on the
// icon, finds the preview window through the X server and the pictures on the screen by
// the flat colours of the client's windows, and clicks one.
class WindowPreviewEndToEndTest : public RunningApplicationTest {
protected:
    static inline const QColor appColour{230, 150, 20};
    static inline const QColor redWindow{200, 30, 40};
    static inline const QColor greenWindow{30, 170, 60};
    static constexpr const char* appClass = "e2e-previews-amber";

    Rect primaryRoot{0, 0, 1920, 1080};

    WindowPreviewEndToEndTest() { entry = writeClientEntry(appClass, "Amber", appColour, "--window Amber"); }

    ~WindowPreviewEndToEndTest() override {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    }

    void writeConfig(bool autoHide = false) {
        zavorovu::AppConfig config(uuids);
        config.preferences["windowPreviews"] = "true";
        zavorovu::DockConfig dock("Main", uuids);
        dock.placement.edge = zavorovu::Edge::bottom;
        dock.behavior.autoHide = autoHide;
        dock.displayIDs = {displayID("DUMMY0")};
        dock.items.emplace_back(ItemKind::app, std::string("Amber"), entry, zavorovu::ItemsMode::separate, uuids);
        config.docks.push_back(dock);
        writeDataFolder(root(), savedForm(config));
    }

    void launch() { startApplication(launchEnvironment(true)); }

    // The pixels of one colour inside an area of the root: their bounding box, when there
    // are enough of them.
    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour, int least = 150) {
        return evidence::painted(shot, area, colour, least, 12);
    }

    std::optional<Rect> restingIcon() {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            "icon-drawn",
            [&] {
                last = std::exchange(found, painted(grab(), {0, 900, 1920, 180}, appColour));
                return found && found->h >= found->w * 0.8 && found->w >= found->h * 0.8 && last &&
                       std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    std::string title(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
        if (!reply) return {};
        const int length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(length));
    }

    std::optional<Rect> previewWindow() {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (title(window.window) == "Window previews") return window.root;
        return std::nullopt;
    }

    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    void click(double x, double y) {
        XcbConnection& connection = desktop.connection();
        pointerTo(x, y);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
    }

    std::string entry;
};

// Resting on the icon of an application with two windows shows a picture of each in a
// panel above the icon; clicking the picture of the window behind brings that window
// forward, and the panel goes.
TEST_F(WindowPreviewEndToEndTest, HoveringAnApplicationShowsItsWindowsAndAPictureBringsItsWindowForward) {
    X11TestClient client(appClass);
    const std::uint32_t ruby = client.open("ruby", 480, 320, "Ruby");
    const std::uint32_t jade = client.open("jade", 480, 320, "Jade");
    EXPECT_EQ(client.command("paint ruby #c81e28"), "ok");
    EXPECT_EQ(client.command("paint jade #1eaa3c"), "ok");
    EXPECT_EQ(client.command("move ruby 120 120"), "ok");
    EXPECT_EQ(client.command("move jade 420 220"), "ok");
    EXPECT_EQ(client.command("activate jade"), "ok");
    EXPECT_TRUE(eventually("jade-active", [&] { return activeWindow() == jade; }));
    // Where Jade overlaps Ruby: Jade's colour now, Ruby's once Ruby comes forward.
    const auto overlapShows = [&](const QColor& colour) {
        return painted(grab(), {480, 300, 100, 100}, colour, 1000).has_value();
    };
    EXPECT_TRUE(eventually("jade-in-front", [&] { return overlapShows(greenWindow); }));
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto icon = restingIcon();
    ASSERT_TRUE(icon);

    pointerTo(icon->midX(), icon->midY());
    pointerTo(icon->midX() + 1, icon->midY());
    std::optional<Rect> panel;
    ASSERT_TRUE(eventually("previews-shown", [&] { return (panel = previewWindow()).has_value(); }));
    // Its pictures arrive with the panel; look once it has been drawn.
    std::optional<Rect> red, green;
    ASSERT_TRUE(eventually("pictures-drawn", [&] {
        const QImage shot = grab();
        panel = previewWindow();
        if (!panel) return false;
        red = painted(shot, *panel, redWindow, 100);
        green = painted(shot, *panel, greenWindow, 100);
        return red && green;
    }));
    screenshot("previews");
    EXPECT_LE(panel->maxY(), icon->minY()) << "above the icon";
    EXPECT_LE(panel->minX(), icon->midX());
    EXPECT_GE(panel->maxX(), icon->midX());
    EXPECT_TRUE(red->maxX() <= green->minX() || green->maxX() <= red->minX()) << "two pictures side by side";
    EXPECT_GT(red->w, red->h) << "a window's shape";
    EXPECT_EQ(activeWindow(), jade) << "the panel takes no focus";

    // Onto the panel along the way up, then a click on Ruby's picture.
    pointerTo(icon->midX(), panel->maxY() - 4);
    pointerTo(red->midX(), red->midY());
    ASSERT_TRUE(eventually(
        "still-shown", [&] { return previewWindow().has_value(); }, 2));
    click(red->midX(), red->midY());
    EXPECT_TRUE(eventually("ruby-active", [&] { return activeWindow() == ruby; }));
    EXPECT_TRUE(eventually("ruby-in-front", [&] { return overlapShows(redWindow); }));
    EXPECT_TRUE(eventually("previews-gone", [&] { return !previewWindow(); }));
    screenshot("ruby-forward");
    pointerTo(primaryRoot.midX(), 300);
}

// An auto-hidden Dock stays up while the pointer is on the previews it opened, and hides
// with them once the pointer goes elsewhere.
TEST_F(WindowPreviewEndToEndTest, AnAutoHiddenDockStaysRevealedWhileThePointerIsOnItsPreviews) {
    X11TestClient client(appClass);
    client.open("ruby", 480, 320, "Ruby");
    EXPECT_EQ(client.command("paint ruby #c81e28"), "ok");
    EXPECT_EQ(client.command("move ruby 120 120"), "ok");
    writeConfig(true);
    launch();
    if (HasFatalFailure()) return;
    const auto iconShown = [&] { return painted(grab(), {0, 900, 1920, 180}, appColour).has_value(); };
    pointerTo(primaryRoot.midX(), 300);
    ASSERT_TRUE(eventually(
        "hidden-at-start", [&] { return !iconShown(); }, 15));
    // Along the bottom edge, as a hand does: a Dock that came up after the pointer got
    // there is revealed by its next move.
    int nudge = 0;
    ASSERT_TRUE(eventually(
        "revealed",
        [&] {
            pointerTo(primaryRoot.midX() + nudge++ % 2, primaryRoot.maxY() - 1);
            return iconShown();
        },
        15));
    const auto icon = restingIcon();
    ASSERT_TRUE(icon);
    pointerTo(icon->midX(), icon->midY());
    pointerTo(icon->midX() + 1, icon->midY());
    std::optional<Rect> panel;
    ASSERT_TRUE(eventually("previews-shown", [&] { return (panel = previewWindow()).has_value(); }));
    pointerTo(icon->midX(), panel->maxY() - 4);
    pointerTo(panel->midX(), panel->midY());
    // Neither goes within well over the time the Dock takes to hide once the pointer left it.
    EXPECT_FALSE(waitUntil([&] { return !previewWindow() || !iconShown(); }, 1.5))
        << "the previews and their Dock stay";
    screenshot("held");

    pointerTo(primaryRoot.midX(), 300);
    EXPECT_TRUE(eventually("previews-gone", [&] { return !previewWindow(); }));
    EXPECT_TRUE(eventually("dock-hidden", [&] { return !iconShown(); }));
}

}  // namespace
}  // namespace platform::test
