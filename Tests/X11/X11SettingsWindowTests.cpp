#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <nlohmann/json.hpp>

#include "Platform/Bundle.h"
#include "Platform/Coordinates.h"
#include "Platform/FilePreferences.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/X11GlobalHotKeys.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/settings/DockSettingsGroup.h"
#include "VeskaDock/settings/DocksPane.h"
#include "VeskaDock/settings/GeneralPane.h"
#include "VeskaDock/settings/MinimizeToApplicationSetting.h"
#include "VeskaDock/settings/SettingsView.h"
#include "VeskaDock/settings/ShortcutRecorder.h"
#include "VeskaDock/shell/GlobalHotKeyPlan.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "X11/MutterWindowManager.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11AccessibilityBus.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::Rect;

constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";

// The settings window of the running application on a desktop of two displays, looked
// at through the X server and driven by XTest, as a user would.
class X11SettingsWindowTest : public RunningApplicationTest {
protected:
    static inline const QStringList plugSecond{"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"};

    X11SettingsWindowTest() {
        EXPECT_TRUE(xrandr(plugSecond));
        EXPECT_TRUE(waitUntil([&] { return displayID("DUMMY1").size() > 0; }, 10)) << "DUMMY1 is plugged";
    }

    ~X11SettingsWindowTest() override {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    }

    // A reserving Dock at the bottom of the primary display and one on the left of DUMMY1.
    zavorovu::AppConfig config() {
        zavorovu::AppConfig made(uuids);
        made.itemsMode = zavorovu::ItemsMode::separate;
        zavorovu::DockConfig main("Main", uuids);
        main.displayIDs = {displayID("DUMMY0")};
        main.placement.edge = zavorovu::Edge::bottom;
        main.items.emplace_back(zavorovu::ItemKind::trash, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
        zavorovu::DockConfig side("Side", uuids);
        side.displayIDs = {displayID("DUMMY1")};
        side.placement.edge = zavorovu::Edge::left;
        side.items.emplace_back(zavorovu::ItemKind::trash, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
        made.docks = {main, side};
        return savedForm(made);
    }

    QProcessEnvironment variables(const QString& bus) const { return launchEnvironment(true, bus); }

    int launchAgain(const QString& bus, const QStringList& arguments) {
        QProcess again;
        again.setProcessEnvironment(variables(bus));
        again.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())} + arguments);
        if (!again.waitForFinished(15000)) {
            again.kill();
            again.waitForFinished(5000);
            return -1;
        }
        return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
    }

    // The frame the window manager gave a window, decoration included, on the root.
    std::optional<Rect> frameOnRoot(xcb_window_t window) {
        const auto read = desktop.clientWindows().window(window);
        if (!read) return std::nullopt;
        const zavorovu::Point origin = desktop.connection().rootPoint({read->frame.x, read->frame.y});
        return Rect{origin.x, origin.y, read->frame.w, read->frame.h};
    }

    std::string screenshot(const std::string& what) {
        std::filesystem::create_directories(artifacts);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string path = std::string(artifacts) + "/" + name + "-" + what + ".png";
        EXPECT_TRUE(grabRoot(desktop.connection()).save(QString::fromStdString(path))) << path;
        return path;
    }

    template <class Condition>
    ::testing::AssertionResult eventually(const std::string& what, Condition condition, double timeout = 10) {
        if (waitUntil(condition, timeout)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " (screen kept in " << screenshot(what) << ")";
    }

    // The icon size the application saved for the Dock of that name.
    std::optional<double> savedIconSize(const std::string& name) {
        std::ifstream file(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        try {
            zavorovu::SequentialUuidGenerator unused;
            for (const zavorovu::DockConfig& dock : zavorovu::decodeAppConfig(bytes, unused).docks)
                if (dock.name == name) return dock.style.iconSize;
        } catch (const std::exception&) {}
        return std::nullopt;
    }

    // The viewable window of the application that is not the shell window, lowest on the
    // primary display: the bottom Dock's.
    std::optional<Rect> bottomDock() {
        std::optional<Rect> found;
        const auto shell = shellWindow();
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId())) {
            if (shell && window.window == shell->window) continue;
            if (window.root.x >= 1920 || window.root.y + window.root.h < 1080 - 2) continue;
            if (!found || window.root.y < found->y) found = window.root;
        }
        return found;
    }

    // A preference the application saved; none when absent or unreadable.
    std::optional<std::string> savedPreference(const std::string& key) {
        std::ifstream file(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        try {
            zavorovu::SequentialUuidGenerator unused;
            const zavorovu::AppConfig config = zavorovu::decodeAppConfig(bytes, unused);
            const auto found = config.preferences.find(key);
            if (found != config.preferences.end()) return found->second;
        } catch (const std::exception&) {}
        return std::nullopt;
    }

    // Until the shell window has kept the same frame for a second.
    std::optional<Rect> settledFrame(const std::string& what) {
        std::optional<Rect> frame;
        int unchanged = 0;
        const bool settled = eventually(
            what,
            [&] {
                const auto shell = shellWindow();
                const auto now = shell ? frameOnRoot(shell->window) : std::nullopt;
                unchanged = now && frame && *now == *frame ? unchanged + 1 : 0;
                frame = now;
                if (unchanged < 4) waitUntil([] { return false; }, 0.25);
                return unchanged >= 4;
            },
            20);
        return settled ? frame : std::nullopt;
    }

    // Starts the application with its controls on the accessibility bus, then opens the
    // settings window by its URL, as a user's link does, until the window has settled.
    void startAndOpenSettings() {
        ASSERT_FALSE(accessibility.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(accessibility.start()) << "the accessibility bus did not start";
        startApplication(accessibility.application());
        ASSERT_TRUE(eventually(
            "dock-at-launch", [&] { return bottomDock().has_value(); }, 15));
        EXPECT_EQ(launchAgain(accessibility.address(), {"wharfline://manager"}), 0);
        ASSERT_TRUE(eventually("settings-window", [&] { return shellWindow().has_value(); }));
        ASSERT_TRUE(settledFrame("docks-settled"));
    }

    // Where the application shows the control of that accessible name (and role), on the
    // root: the window finds its own controls, whatever stands above them.
    std::optional<Rect> control(const std::string& name, const std::string& role = {}) {
        std::optional<Rect> found;
        waitUntil(
            [&] {
                found = accessibility.controlFrame(application.processId(), name, role);
                return found.has_value();
            },
            20);
        if (!found) screenshot("no-control");
        return found;
    }

    // Puts the pointer on the control at `where` in its frame, once the control is there
    // with the pointer on it: the window moves as it fits each pane, so a frame read
    // before the pointer came may be gone. The point.
    std::optional<QPoint> pointOnto(const std::string& name, const std::string& role,
                                    const std::function<QPoint(const Rect&)>& where) {
        std::optional<Rect> frame = control(name, role);
        if (!frame) {
            ADD_FAILURE() << "no control named " << name;
            return std::nullopt;
        }
        QPoint at;
        const bool on = eventually("pointer-on-control", [&] {
            at = where(*frame);
            pointer(at.x(), at.y());
            const auto now = accessibility.controlFrame(application.processId(), name, role);
            const bool inside =
                now && at.x() >= now->x && at.x() < now->maxX() && at.y() >= now->y && at.y() < now->maxY();
            if (now) frame = now;
            return inside && pointerTakenBy(desktop.connection(), application.processId());
        });
        if (!on) {
            ADD_FAILURE() << "the pointer never rested on " << name;
            return std::nullopt;
        }
        return at;
    }

    // A click in the middle of that control. It is let go once the application has the
    // control held: a button shows pressed, a menu's item is the menu's current one.
    void clickControl(const std::string& name, const std::string& role = {}) {
        ASSERT_TRUE(
            pointOnto(name, role, [](const Rect& frame) { return QPoint(int(frame.midX()), int(frame.midY())); }));
        button(true);
        const std::string held = role == "menu item" ? "focused" : "pressed";
        EXPECT_TRUE(eventually("held-" + held, [&] {
            std::istringstream states(accessibility.controlStates(application.processId(), name, role));
            return std::find(std::istream_iterator<std::string>(states), std::istream_iterator<std::string>(), held) !=
                   std::istream_iterator<std::string>();
        })) << name;
        button(false);
    }

    // The window that holds the keyboard's focus: keys typed now go to it.
    xcb_window_t focusedWindow() {
        XcbConnection& connection = desktop.connection();
        auto focus = connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection.raw()).sequence);
        return focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    }

    // The window of the application that holds the keyboard's focus and is none of
    // `known`: keys typed now go to it. None while there is no such window.
    std::optional<xcb_window_t> focusedNewWindow(const std::vector<xcb_window_t>& known) {
        const xcb_window_t focus = focusedWindow();
        if (std::find(known.begin(), known.end(), focus) != known.end()) return std::nullopt;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (window.window == focus) return focus;
        return std::nullopt;
    }

    std::vector<xcb_window_t> applicationWindows() {
        std::vector<xcb_window_t> windows;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            windows.push_back(window.window);
        return windows;
    }

    // Whether another client, the application, holds the global hot key the saved
    // configuration names: a grab of the test's own that succeeds is let go at once.
    bool savedShortcutHeld() {
        std::ifstream file(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        try {
            zavorovu::SequentialUuidGenerator unused;
            const auto entries = GlobalHotKeyPlan::entries(zavorovu::decodeAppConfig(bytes, unused));
            if (entries.empty()) return false;
            x11::X11GlobalHotKeys keys(desktop.connection());
            const HotKeyID id{GlobalHotKeyPlan::signature, entries.front().id};
            if (!keys.registerHotKey(id, entries.front().hotKey())) return true;
            keys.unregisterHotKey(id);
        } catch (const std::exception&) {}
        return false;
    }

    std::optional<std::int64_t> savedShortcutKey() {
        std::ifstream file(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        try {
            zavorovu::SequentialUuidGenerator unused;
            return zavorovu::decodeAppConfig(bytes, unused).shortcutKeyCode;
        } catch (const std::exception&) {}
        return std::nullopt;
    }

    void pointer(int x, int y) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        connection.sync();
    }
    void button(bool press) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    }

    AccessibilityBus accessibility{[this](const QString& address) { return variables(address); }};
};

// "wharfline://manager" opens the settings window on the Docks pane above the reserving
// bottom Dock; dragging "Size" resizes that Dock, and one undo takes the whole drag back.
TEST_F(X11SettingsWindowTest, TheManagerURLOpensTheDocksPaneAboveTheDockAndASizeDragIsOneUndoStep) {
    const zavorovu::AppConfig written = config();
    writeDataFolder(root(), written);
    const double startSize = written.docks.front().style.iconSize;
    ASSERT_FALSE(accessibility.address().isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(accessibility.start()) << "the accessibility bus did not start";
    startApplication(accessibility.application());
    ASSERT_TRUE(eventually(
        "dock-at-launch", [&] { return bottomDock().has_value(); }, 15));
    const Rect dockBefore = *bottomDock();

    EXPECT_EQ(launchAgain(accessibility.address(), {"wharfline://manager"}), 0);
    ASSERT_TRUE(eventually("settings-window", [&] { return shellWindow().has_value(); }));
    // Until the window has taken its fitted size.
    const std::optional<Rect> frame = settledFrame("settings-settled");
    ASSERT_TRUE(frame);
    screenshot("settings-window");
    EXPECT_LE(frame->h, 640 + 0.5) << "with the toolbar the window is at most 640 pt tall";
    EXPECT_LE(frame->y + frame->h, dockBefore.y) << "the window stays above the reserving Dock";
    // Centred on the primary display, whatever the window manager would have chosen.
    EXPECT_NEAR(frame->x + frame->w / 2, 960, 2);

    // The Size slider's range and handle: the same view built here over the same
    // configuration. Where it is: the application's own slider.
    QTemporaryDir copy;
    writeDataFolder(copy.path().toStdString(), written);
    X11DockModel model(scheduler, desktop, uuids, copy.path().toStdString(), applicationDisplayID);
    SettingsEnvironment environment{scheduler, model.store, model.displays, &model.permissions};
    SettingsSelection selection;
    SettingsView replica(environment, selection, nullptr);
    replica.resize(680, 2000);
    replica.show();
    ASSERT_TRUE(waitUntil([&] { return replica.windowHandle() && replica.windowHandle()->isExposed(); }, 10));
    QSlider* slider = replica.docksPane() && replica.docksPane()->dockGroup()
                          ? replica.docksPane()->dockGroup()->sizeSlider()
                          : nullptr;
    ASSERT_TRUE(slider);
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const double fraction = (startSize - slider->minimum()) / double(slider->maximum() - slider->minimum());
    replica.hide();
    const std::string size = localized("Dock size");
    const auto handleAt = [&](const Rect& shown) {
        return QPoint(int(shown.x) + int(fraction * (shown.w - handle)) + handle / 2, int(shown.midY()));
    };
    const std::optional<QPoint> grip = pointOnto(size, "slider", handleAt);
    ASSERT_TRUE(grip) << "the Size slider shows";
    const std::int64_t pid = application.processId();
    std::optional<double> value = accessibility.controlValue(pid, size, "slider");
    ASSERT_TRUE(value);
    button(true);
    // Each step moves the slider before the next: the drag is many changes, undone as one.
    for (int step = 1; step <= 12; ++step) {
        pointer(grip->x() + step * 6, grip->y());
        const double was = *value;
        ASSERT_TRUE(eventually("slider-step",
                               [&] {
                                   value = accessibility.controlValue(pid, size, "slider");
                                   return value && *value != was;
                               }))
            << "step " << step;
    }
    button(false);
    ASSERT_TRUE(eventually("size-saved", [&] {
        const auto saved = savedIconSize("Main");
        return saved && *saved > startSize + 5;
    }));
    const double dragged = *savedIconSize("Main");
    EXPECT_EQ(dragged, std::round(dragged)) << "whole sizes only";
    EXPECT_TRUE(eventually("dock-resized", [&] {
        const auto dock = bottomDock();
        return dock && dock->h > dockBefore.h;
    }));
    screenshot("after-drag");

    // One undo in the settings window: the size from before the drag.
    XcbConnection& connection = desktop.connection();
    const auto control = keycodeOf(connection, 0xffe3);  // Control_L
    const auto z = keycodeOf(connection, 'z');
    ASSERT_TRUE(control && z);
    xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *z, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *z, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    connection.sync();
    EXPECT_TRUE(eventually("undone", [&] { return savedIconSize("Main") == startSize; }))
        << "saved " << savedIconSize("Main").value_or(-1);

    ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGTERM), 0);
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitCode(), 0);
}

// The window manager's maximize is the settings window's zoom: the window keeps its width
// and centre and becomes as tall as the area beside the Docks, not the whole screen.
TEST_F(X11SettingsWindowTest, AMaximizeRequestZoomsTheSettingsWindowToTheWorkAreasHeight) {
    writeDataFolder(root(), config());
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    startApplication(variables(bus.address()));
    ASSERT_TRUE(eventually(
        "dock-at-launch", [&] { return bottomDock().has_value(); }, 15));
    const Rect dock = *bottomDock();
    EXPECT_EQ(launchAgain(bus.address(), {"wharfline://manager"}), 0);
    ASSERT_TRUE(eventually("settings-window", [&] { return shellWindow().has_value(); }));
    const std::optional<Rect> before = settledFrame("settings-settled");
    ASSERT_TRUE(before);

    XcbConnection& connection = desktop.connection();
    const xcb_window_t window = shellWindow()->window;
    const xcb_ewmh_connection_t& ewmh = *connection.ewmh();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = ewmh._NET_WM_STATE;
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = ewmh._NET_WM_STATE_MAXIMIZED_VERT;
    message.data.data32[2] = ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
    message.data.data32[3] = 1;  // from an application
    xcb_send_event(connection.raw(), 0, connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    connection.sync();
    ASSERT_TRUE(eventually("zoomed", [&] {
        const auto shell = shellWindow();
        const auto now = shell ? frameOnRoot(shell->window) : std::nullopt;
        return now && now->h > before->h + 10;
    }));
    const std::optional<Rect> zoomed = settledFrame("zoom-settled");
    ASSERT_TRUE(zoomed);
    screenshot("zoomed");
    EXPECT_NEAR(zoomed->w, before->w, 1) << "the width stays";
    EXPECT_NEAR(zoomed->midX(), before->midX(), 1) << "and so does the centre";
    EXPECT_LE(zoomed->maxY(), dock.y + 0.5) << "the window stays above the reserving Dock";
    EXPECT_GT(zoomed->h, 640) << "as tall as the work area, past the cap of a fitted page";
    auto state = connection.property(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM);
    const auto states = state ? XcbConnection::values32(state.get()) : std::vector<std::uint32_t>{};
    EXPECT_EQ(std::count(states.begin(), states.end(), ewmh._NET_WM_STATE_MAXIMIZED_VERT), 0)
        << "the window is not left maximized";
}

// In the settings window's General pane, the previews switch turns window previews on
// in the saved configuration and brings the delay row; the About pane shows.
TEST_F(X11SettingsWindowTest, TheGeneralPaneTurnsWindowPreviewsOnInTheSavedConfiguration) {
    const zavorovu::AppConfig written = config();
    writeDataFolder(root(), written);
    startAndOpenSettings();
    // The window moves as it fits each pane: each control is found where it is at the click.
    clickControl(localized("General"));
    ASSERT_TRUE(settledFrame("general-settled"));
    screenshot("general-pane");

    // Recording Ctrl+Shift+Left, then pressing it: the Docks hide and come back.
    const std::vector<xcb_keysym_t> combination{0xffe3, 0xffe1, 0xff51};
    clickControl(localized("Show or hide all Docks"), "push button");
    ASSERT_TRUE(eventually("keys-to-settings", [&] {
        const auto shell = shellWindow();
        return shell && focusedWindow() == shell->window;
    }));
    // Keys are handled in the order typed, after the click that starts the listening. Shift
    // alone makes no shortcut and the listening goes on: the combination after it is the
    // one saved.
    type({0xffe1, 'a'});
    type(combination);
    EXPECT_TRUE(eventually("shortcut-saved", [&] {
        return savedShortcutKey() == 123 && savedPreference("globalShortcutModifiers") == "768";
    }));
    screenshot("general-pane-recorded");
    // The application took the combination back as its hot key as the listening ended,
    // before the configuration was written.
    EXPECT_FALSE(keyboardHeldElsewhere(desktop.connection())) << "the recorder let the keyboard go";
    EXPECT_TRUE(savedShortcutHeld()) << "the application holds the recorded shortcut";
    type(combination);
    EXPECT_TRUE(eventually("docks-hidden", [&] { return !bottomDock(); }));
    type(combination);
    EXPECT_TRUE(eventually("docks-shown", [&] { return bottomDock().has_value(); }));
    EXPECT_EQ(savedPreference("windowPreviews"), std::nullopt);
    clickControl(localized("Window previews when you hover an app"), "check box");
    EXPECT_TRUE(eventually("previews-saved", [&] { return savedPreference("windowPreviews") == "true"; }));
    ASSERT_TRUE(settledFrame("general-with-delay"));
    screenshot("general-pane-previews-on");

    clickControl(localized("About"));
    ASSERT_TRUE(settledFrame("about-settled"));
    screenshot("about-pane");

    ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGTERM), 0);
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_EQ(savedPreference("windowPreviews"), "true");
}

// The main menu is the settings window's menu bar. Edit › Undo, chosen with the pointer,
// takes back the last change of the configuration and Ctrl+Shift+Z makes it again; Window
// › Close closes the window.
TEST_F(X11SettingsWindowTest, TheMenuBarsUndoTakesBackTheLastChangeAndItsCloseClosesTheWindow) {
    writeDataFolder(root(), config());
    startAndOpenSettings();
    clickControl(localized("General"));
    ASSERT_TRUE(settledFrame("general-settled"));
    clickControl(localized("Window previews when you hover an app"), "check box");
    ASSERT_TRUE(eventually("previews-saved", [&] { return savedPreference("windowPreviews") == "true"; }));

    clickControl(localized("Edit"), "menu item");
    clickControl(localized("Undo"), "menu item");
    EXPECT_TRUE(eventually("undone", [&] { return savedPreference("windowPreviews") == std::nullopt; }));
    screenshot("undone");
    type({0xffe3, 0xffe1, 'z'});  // Control, Shift and Z
    EXPECT_TRUE(eventually("redone", [&] { return savedPreference("windowPreviews") == "true"; }));

    clickControl(localized("Window"), "menu item");
    clickControl(localized("Close"), "menu item");
    EXPECT_TRUE(eventually("closed", [&] { return !shellWindow(); }));
    EXPECT_EQ(application.state(), QProcess::Running) << "closing the window quits nothing";

    ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGTERM), 0);
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_EQ(savedPreference("windowPreviews"), "true");
}

// The About pane's "Export Diagnostics…" shows the report, and Save writes it where the
// save panel was pointed: a JSON file that names no display.
TEST_F(X11SettingsWindowTest, TheAboutPanesExportShowsTheReportAndWritesAFileThatParses) {
    const zavorovu::AppConfig written = config();
    writeDataFolder(root(), written);
    const std::string home = directory.path().toStdString() + "/home";
    std::filesystem::create_directories(home);
    const std::string saved = home + "/Wharfline Diagnostics.json";
    startAndOpenSettings();
    clickControl(localized("About"));
    ASSERT_TRUE(settledFrame("about-settled"));
    screenshot("about-pane");
    std::vector<xcb_window_t> known = applicationWindows();
    const std::size_t before = known.size();
    clickControl(localized("Export Diagnostics…"), "push button");
    // Each Return goes to the window that has just come up and holds the keyboard.
    std::optional<xcb_window_t> shown;
    ASSERT_TRUE(eventually("report-shown", [&] { return (shown = focusedNewWindow(known)).has_value(); }));
    screenshot("report-shown");
    EXPECT_FALSE(std::filesystem::exists(saved)) << "nothing is written before Save";
    type({0xff0d});  // Return: Save…
    known.push_back(*shown);
    ASSERT_TRUE(eventually("save-panel", [&] { return focusedNewWindow(known).has_value(); }));
    screenshot("save-panel");
    type({0xff0d});  // Return: the preset name in the home folder
    ASSERT_TRUE(eventually("report-saved", [&] { return std::filesystem::exists(saved); }));
    EXPECT_TRUE(eventually("save-panel-closed", [&] { return applicationWindows().size() == before; }));
    screenshot("report-saved");

    std::ifstream file(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const nlohmann::json report = nlohmann::json::parse(bytes, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << bytes;
    EXPECT_EQ(report["schemaVersion"], 1);
    EXPECT_EQ(report["displayCount"], 2);
    EXPECT_EQ(report["docks"].size(), 2u);
    EXPECT_EQ(report["appVersion"], WHARFLINE_BUILD_VERSION);
    EXPECT_EQ(bytes.find(displayID("DUMMY1")), std::string::npos) << "display identities are digests";
    EXPECT_EQ(bytes.find("Side"), std::string::npos) << "no Dock names";
    ASSERT_FALSE(report["logLines"].empty());
    EXPECT_EQ(report["logLines"][0]["kind"], "launch");

    ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGTERM), 0);
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitCode(), 0);
}

// The About pane's "Uninstall Wharfline…" asks first; Cancel changes nothing, and
// Uninstall takes the login entry away and quits. A data folder of the test's own offers
// no removal of the settings, so they stay.
TEST_F(X11SettingsWindowTest, TheAboutPanesUninstallAsksThenDropsTheLoginEntryAndQuits) {
    const zavorovu::AppConfig written = config();
    writeDataFolder(root(), written);
    const std::string autostart = directory.path().toStdString() + "/home/config/autostart";
    std::filesystem::create_directories(autostart);
    const std::string entry = autostart + "/wharfline.desktop";
    {
        std::ofstream file(entry);
        file << "[Desktop Entry]\nType=Application\nExec=wharfline --background-launch\n";
    }
    startAndOpenSettings();
    clickControl(localized("About"));
    ASSERT_TRUE(settledFrame("about-settled"));
    const std::vector<xcb_window_t> before = applicationWindows();
    // Each key goes to the question once it is up and holds the keyboard.
    const auto asked = [&] { return focusedNewWindow(before).has_value(); };
    clickControl(localized("Uninstall Wharfline…"), "push button");
    ASSERT_TRUE(eventually("asked", asked));
    screenshot("asked");
    type({0xff1b});  // Escape: Cancel
    ASSERT_TRUE(eventually("cancelled", [&] { return applicationWindows().size() == before.size(); }));

    clickControl(localized("Uninstall Wharfline…"), "push button");
    ASSERT_TRUE(eventually("asked-again", asked));
    // The cancel was handled whole before the second question came.
    EXPECT_EQ(application.state(), QProcess::Running);
    EXPECT_TRUE(std::filesystem::exists(entry)) << "Cancel changed nothing";
    type({0xff0d});  // Return: Uninstall
    ASSERT_TRUE(application.waitForFinished(15000)) << screenshot("still-running");
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(entry)) << "no longer opens at login";
    EXPECT_TRUE(std::filesystem::exists(root() + "/config.json")) << "the settings stay";
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

// The About pane's "Relaunch Wharfline": the application quits the usual way and a new
// process takes the session bus name as an ordinary start does, with the same Docks on
// the same data folder.
TEST_F(X11SettingsWindowTest, TheAboutPanesRelaunchStartsANewInstanceWithTheSameDocks) {
    const zavorovu::AppConfig written = config();
    writeDataFolder(root(), written);
    std::filesystem::create_directories(directory.path().toStdString() + "/home");
    ASSERT_FALSE(accessibility.address().isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(accessibility.start()) << "the accessibility bus did not start";
    QDBusConnection watcher =
        QDBusConnection::connectToBus(accessibility.address(), QStringLiteral("relaunch-watcher"));
    // A repeat of the test gets a connection of its own to its own bus.
    const std::shared_ptr<void> watching(
        nullptr, [](void*) { QDBusConnection::disconnectFromBus(QStringLiteral("relaunch-watcher")); });
    ASSERT_TRUE(watcher.isConnected());
    startApplication(accessibility.application());
    const auto docksOf = [&](std::int64_t pid) {
        std::size_t count = 0;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), pid))
            if (!(shellWindow() && window.window == shellWindow()->window)) ++count;
        return count;
    };
    // Both Docks: the one on DUMMY1 may show a moment after the bottom one.
    const std::size_t docks = 2;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return bottomDock().has_value() && docksOf(application.processId()) == docks; }, 15));

    // The name the running instance holds, and its owner's process.
    QString name;
    for (const QString& registered : watcher.interface()->registeredServiceNames().value())
        if (registered.startsWith(QStringLiteral("app.wharfline"))) name = registered;
    ASSERT_FALSE(name.isEmpty());
    const auto owner = [&]() -> std::int64_t {
        const QDBusReply<uint> pid = watcher.interface()->servicePid(name);
        return pid.isValid() ? pid.value() : 0;
    };
    ASSERT_EQ(owner(), application.processId());

    EXPECT_EQ(launchAgain(accessibility.address(), {"wharfline://manager"}), 0);
    ASSERT_TRUE(eventually("settings-window", [&] { return shellWindow().has_value(); }));
    ASSERT_TRUE(settledFrame("docks-settled"));
    clickControl(localized("About"));
    ASSERT_TRUE(settledFrame("about-settled"));
    screenshot("about-pane");
    const std::int64_t first = application.processId();
    clickControl(localized("Relaunch Wharfline"), "push button");
    ASSERT_TRUE(application.waitForFinished(15000)) << "the first instance quits";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);

    std::int64_t second = 0;
    ASSERT_TRUE(eventually(
        "new-instance-owns-the-name",
        [&] {
            second = owner();
            return second != 0 && second != first;
        },
        20));
    ASSERT_TRUE(eventually(
        "new-instance-docks", [&] { return docksOf(second) == docks; }, 20));
    screenshot("relaunched");
    std::ifstream file(root() + "/config.json", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    zavorovu::SequentialUuidGenerator unused;
    const zavorovu::AppConfig kept = zavorovu::decodeAppConfig(bytes, unused);
    ASSERT_EQ(kept.docks.size(), written.docks.size());
    for (std::size_t index = 0; index < kept.docks.size(); ++index) {
        EXPECT_EQ(kept.docks[index].id, written.docks[index].id);
        EXPECT_EQ(kept.docks[index].name, written.docks[index].name);
    }

    // The new instance is this test's too: it ends here, as any instance ends.
    ASSERT_EQ(::kill(static_cast<pid_t>(second), SIGTERM), 0);
    EXPECT_TRUE(eventually(
        "new-instance-ended", [&] { return owner() == 0; }, 15));
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

// ---- A drag of the frame during a fit, under GNOME's window manager ------------------------

// The settings window under mutter, which takes a client's own resizes while the user drags
// the frame, where openbox holds them back until the drag ends: a fit that went on would
// undo the user's drag.
class X11SettingsWindowMutterTest : public X11SettingsWindowTest {
protected:
    X11SettingsWindowMutterTest() {
        QProcessEnvironment environment = variables(session.address());
        environment.insert("XDG_DATA_DIRS", environment.value("XDG_DATA_DIRS") + ":/usr/local/share:/usr/share");
        std::filesystem::create_directories(home() + "/config");
        mutter = std::make_unique<MutterWindowManager>(desktop.connection(), environment);
    }
    ~X11SettingsWindowMutterTest() override {
        if (stopped) ::kill(static_cast<pid_t>(application.processId()), SIGCONT);
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
        endApplication(application);
        mutter.reset();
    }

    // The inside of the window as the X server has it.
    std::optional<QSize> serverSize(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), window).sequence);
        if (!geometry) return std::nullopt;
        return QSize(geometry->width, geometry->height);
    }

    // The window's frame on the root, decoration included, read from the X server now: the
    // desktop's record of it follows the server's events only as the test reads them.
    std::optional<Rect> serverFrame(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), window).sequence);
        auto at = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
        auto extents = connection.property(window, connection.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> around =
            extents ? XcbConnection::values32(extents.get()) : std::vector<std::uint32_t>{};
        if (!geometry || !at || around.size() != 4) return std::nullopt;
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        const zavorovu::Point origin =
            connection.rootPoint({double(at->dst_x) - around[0], double(at->dst_y) - around[2]});
        return Rect{origin.x, origin.y, double(geometry->width + around[0] + around[1]),
                    double(geometry->height + around[2] + around[3])};
    }

    // The user drags the window's bottom edge `by` px down, in the border mutter gives the
    // frame below what it draws, until mutter has resized the window from `from`.
    bool dragBottomEdge(xcb_window_t window, const QSize& from, int by) {
        const std::optional<Rect> frame = serverFrame(window);
        if (!frame) return false;
        const Rect outer = *frame;
        const QPoint edge(int(outer.midX()), int(outer.maxY()) + 3);
        pointer(edge.x(), edge.y());
        button(true);
        pointer(edge.x(), edge.y() + by);
        const bool dragged =
            eventually("dragged", [&] { return serverSize(window) == QSize(from.width(), from.height() + by); });
        button(false);
        return dragged;
    }

    veskadock::testing::PrivateSessionBus session;
    std::unique_ptr<MutterWindowManager> mutter;
    bool stopped = false;
};

// mutter frames the window where it stands, which tells Qt's widget nothing of the
// decoration until the frame is dragged: the window is fitted with the decoration before
// the user's first drag of its bottom edge, the drag refits nothing, and the window keeps
// the height it was given.
TEST_F(X11SettingsWindowMutterTest, TheFirstDragOfTheFrameLeavesTheWindowWhereTheUserLeftIt) {
    ASSERT_TRUE(session.isRunning()) << "dbus-daemon did not start";
    ASSERT_TRUE(mutter->running()) << "mutter took the screen";
    writeDataFolder(root(), config());
    startAndOpenSettings();
    if (HasFatalFailure()) return;
    const xcb_window_t window = shellWindow()->window;
    const std::optional<Rect> fitted = frameOnRoot(window);
    ASSERT_TRUE(fitted);
    EXPECT_LE(fitted->h, 640 + 0.5) << "with mutter's decoration the window is at most 640 pt tall";
    const QSize before = *serverSize(window);
    ASSERT_TRUE(dragBottomEdge(window, before, 40)) << "mutter resizes the window as the user drags its edge";
    ASSERT_TRUE(settledFrame("settled"));
    const std::optional<QSize> last = serverSize(window);
    ASSERT_TRUE(last);
    screenshot("first-drag");
    EXPECT_EQ(*last, QSize(before.width(), before.height() + 40)) << "the window ends where the user left it";

    // A pane's own fit still holds after the user's size.
    ASSERT_TRUE(
        pointOnto(localized("About"), {}, [](const Rect& tab) { return QPoint(int(tab.midX()), int(tab.midY())); }));
    button(true);
    button(false);
    ASSERT_TRUE(eventually("about-pane", [&] {
        return accessibility.controlFrame(application.processId(), localized("Relaunch Wharfline"), "push button")
            .has_value();
    })) << "the click chose About";
    ASSERT_TRUE(settledFrame("about-settled"));
    const std::optional<QSize> about = serverSize(window);
    ASSERT_TRUE(about);
    EXPECT_LT(about->height(), before.height()) << "the window fits the shorter page";
}

// The user picks About and drags the window's bottom edge at once, while the window's fit
// to the shorter page is on its way: the fit stops, and the window keeps the height the
// user gave it. The application is held stopped while the click and the drag reach it, so
// that it meets them one right after the other, as a quick user's come, whatever the load.
TEST_F(X11SettingsWindowMutterTest, ADragOfTheFrameDuringAFitLeavesTheWindowWhereTheUserLeftIt) {
    ASSERT_TRUE(session.isRunning()) << "dbus-daemon did not start";
    ASSERT_TRUE(mutter->running()) << "mutter took the screen";
    writeDataFolder(root(), config());
    startAndOpenSettings();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        pointOnto(localized("About"), {}, [](const Rect& tab) { return QPoint(int(tab.midX()), int(tab.midY())); }));
    const xcb_window_t window = shellWindow()->window;
    const QSize before = *serverSize(window);
    const pid_t pid = static_cast<pid_t>(application.processId());

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    stopped = true;
    button(true);
    button(false);
    // The settled page holds the window's width, so the bottom edge is all there is to drag.
    ASSERT_TRUE(dragBottomEdge(window, before, 40)) << "mutter resizes the window as the user drags its edge";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    stopped = false;

    ASSERT_TRUE(eventually("about-pane", [&] {
        return accessibility.controlFrame(pid, localized("Relaunch Wharfline"), "push button").has_value();
    })) << "the click chose About";
    ASSERT_TRUE(settledFrame("settled"));
    const std::optional<QSize> last = serverSize(window);
    ASSERT_TRUE(last);
    screenshot("dragged");
    EXPECT_EQ(last->height(), before.height() + 40) << "the window ends where the user left it";
    EXPECT_EQ(last->width(), before.width());
}

}  // namespace
}  // namespace platform::test
