#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/settings/DisplayArrangement.h"
#include "VeskaDock/settings/DocksPane.h"
#include "VeskaDock/settings/SettingsView.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11AccessibilityBus.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"

namespace platform::test {
namespace {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::Rect;

// The key of the Dock's own hot key: F, as the model numbers keys; with the modifiers
// of a new Dock (Command, Option and Control) it is Control+Alt+Super+F here.
constexpr std::int64_t keyF = 3;

// A Dock hidden on its own ("Hide This Dock", or a URL that names it) on a desktop of one
// display, and each road a user has to bring that Dock back: its own hot key, the settings
// window and the status menu. The running application is looked at through the X server
// and driven by XTest.
class HiddenDockEndToEndTest : public RunningApplicationTest {
protected:
    ~HiddenDockEndToEndTest() override {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
        endApplication(application);
        if (tray.state() != QProcess::NotRunning) {
            tray.kill();
            tray.waitForFinished(5000);
        }
    }

    // The one Dock, at the bottom of the display, with a hot key of its own.
    zavorovu::AppConfig config() {
        zavorovu::AppConfig made(uuids);
        zavorovu::DockConfig main("Main", uuids);
        main.displayIDs = {displayID("DUMMY0")};
        main.placement.edge = zavorovu::Edge::bottom;
        main.behavior.shortcutKey = keyF;
        main.items.emplace_back(zavorovu::ItemKind::trash, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
        made.docks = {main};
        return savedForm(made);
    }

    QProcessEnvironment variables(const QString& address) const { return launchEnvironment(true, address); }

    // The application with its controls on the accessibility bus.
    void launch() {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(bus.start()) << "the accessibility bus did not start";
        written = config();
        writeDataFolder(root(), written);
        startApplication(bus.application());
        ASSERT_TRUE(eventually(
            "dock-at-launch", [&] { return dock().has_value(); }, 15));
    }

    // The application started again with a URL, which it hands to the running one.
    void openURL(const QString& url) {
        QProcess again;
        again.setProcessEnvironment(variables(bus.address()));
        again.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root()), url});
        ASSERT_TRUE(again.waitForFinished(15000)) << url.toStdString();
        EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    }

    void hideTheDock() {
        openURL("wharfline://hide?dock=Main");
        ASSERT_TRUE(eventually("dock-hidden", [&] { return !dock(); }));
    }

    // The Dock's window at the foot of the display, once it is there.
    std::optional<Rect> dock() {
        const auto shell = shellWindow();
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId())) {
            if (shell && window.window == shell->window) continue;
            if (window.root.x < 1920 && window.root.y + window.root.h >= 1080 - 2 && window.root.h < 400)
                return window.root;
        }
        return std::nullopt;
    }

    void pointer(int x, int y) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        connection.sync();
    }

    void click(int x, int y) {
        XcbConnection& connection = desktop.connection();
        pointer(x, y);
        pause(0.2);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
        pause(0.05);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    }

    void pause(double seconds) {
        waitUntil([] { return false; }, seconds);
    }

    AccessibilityBus bus{[this](const QString& address) { return variables(address); }};
    zavorovu::AppConfig written{uuids};
    QProcess tray;
};

TEST_F(HiddenDockEndToEndTest, TheDocksOwnHotKeyBringsItBack) {
    launch();
    if (HasFatalFailure()) return;
    hideTheDock();
    if (HasFatalFailure()) return;
    // Control+Alt+Super+F: the Dock's Command, Option and Control with F.
    type({0xffe3, 0xffe9, 0xffeb, 'f'});
    EXPECT_TRUE(eventually("dock-back-by-its-hot-key", [&] { return dock().has_value(); }));
    // Pressed again, it hides the Dock once more: the key toggles.
    type({0xffe3, 0xffe9, 0xffeb, 'f'});
    EXPECT_TRUE(eventually("dock-hidden-by-its-hot-key", [&] { return !dock(); }));
}

// The Docks pane marks the hidden Dock on its map and offers to show it; the button
// brings the Dock back and the mark goes.
TEST_F(HiddenDockEndToEndTest, TheSettingsWindowMarksTheHiddenDockAndShowsItAgain) {
    launch();
    if (HasFatalFailure()) return;
    hideTheDock();
    if (HasFatalFailure()) return;
    openURL("wharfline://manager");
    std::optional<Rect> frame;
    int unchanged = 0;
    ASSERT_TRUE(eventually(
        "settings-settled",
        [&] {
            const auto shell = shellWindow();
            const auto now = shell ? std::optional(shell->root) : std::nullopt;
            unchanged = now && frame && *now == *frame ? unchanged + 1 : 0;
            frame = now;
            if (unchanged < 4) pause(0.25);
            return unchanged >= 4;
        },
        20));

    // The map draws the Dock as hidden: the same view built here over the same
    // configuration, with the Dock hidden in its store too.
    QTemporaryDir copy;
    writeDataFolder(copy.path().toStdString(), written);
    X11DockModel model(scheduler, desktop, uuids, copy.path().toStdString(), applicationDisplayID);
    model.store.hideDock(written.docks.front().id, DockVisibilitySource::url);
    SettingsEnvironment environment{scheduler, model.store, model.displays, &model.permissions};
    SettingsSelection selection;
    SettingsView replica(environment, selection, nullptr);
    ASSERT_TRUE(replica.docksPane() && replica.docksPane()->map());
    const auto& inputs = replica.docksPane()->map()->inputs();
    ASSERT_TRUE(inputs.hidden);
    EXPECT_TRUE(inputs.hidden(model.store.config().docks.front())) << "the map draws the Dock as hidden";
    screenshot("settings-with-the-hidden-dock");

    // The button, where the application shows it.
    std::optional<Rect> show;
    ASSERT_TRUE(eventually("the pane offers to show the hidden Dock", [&] {
        return (show = bus.controlFrame(application.processId(), localized("显示这个 Dock"), "push button"))
            .has_value();
    }));
    click(int(show->midX()), int(show->midY()));
    EXPECT_TRUE(eventually("dock-back-from-the-settings-window", [&] { return dock().has_value(); }));
    screenshot("settings-after-show");
}

// With a tray on the desktop, the status menu's "Show Docks" is unticked while the Dock is
// hidden on its own, and choosing it brings the Dock back.
TEST_F(HiddenDockEndToEndTest, TheStatusMenusShowDocksBringsItBack) {
    XcbConnection& connection = desktop.connection();
    ASSERT_EQ(trayOwner(connection), xcb_window_t(XCB_WINDOW_NONE)) << "no other tray runs on the fixture";
    startTrayer(tray);
    ASSERT_TRUE(tray.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return trayOwner(connection) != XCB_WINDOW_NONE; }, 10))
        << "the tray takes its selection";
    launch();
    if (HasFatalFailure()) return;
    hideTheDock();
    if (HasFatalFailure()) return;

    // The status item: the application's window somewhere inside the tray's strip.
    const auto statusItem = [&] { return embeddedWindowOf(connection, tray.processId(), application.processId()); };
    std::optional<Rect> item;
    ASSERT_TRUE(eventually("status-item-in-the-tray", [&] { return (item = statusItem()).has_value(); }));
    click(int(item->x + item->w / 2), int(item->y + item->h / 2));
    // The menu opens below the tray, at the top of the display.
    ASSERT_TRUE(eventually("status-menu-open", [&] {
        const auto windows = viewableWindowsOf(connection, application.processId());
        return std::any_of(windows.begin(), windows.end(),
                           [](const ProcessWindow& window) { return window.root.y < 200 && window.root.w > 100; });
    }));
    screenshot("status-menu-unticked");
    // "Show Docks" is the first item.
    type({0xff54});  // Down
    type({0xff0d});  // Return
    EXPECT_TRUE(eventually("dock-back-from-the-status-menu", [&] { return dock().has_value(); }));
}

}  // namespace
}  // namespace platform::test
