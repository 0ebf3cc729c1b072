#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "Platform/Bundle.h"
#include "Platform/Coordinates.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/docks/DesktopPresentationMonitor.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/menus/DockOverflowBrowser.h"
#include "VeskaDock/shell/AutomationService.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"
#include "VeskaDockApp/browser/ZipNames.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::Rect;

inline constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";

// What a user sees of the application on a desktop of two displays: it runs as its own
// process on a data folder the test writes, and the test looks at the X server only
// (the windows of the process, the pixels of the screen) and drives it by XTest and the
// session bus, as a user and a script would.
// A file manager on the session bus: it answers every call and keeps it.
struct RecordingFileManager final : QDBusVirtualObject {
    std::vector<QDBusMessage> calls;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        calls.push_back(message);
        connection.send(message.createReply());
        return true;
    }
};

// Whether another client holds Alt with the left button on the root window: a grab of
// it there fails. One that succeeds is given back in the same breath, so that it stands
// in the way of a client asking for it as briefly as it can.
inline bool altClicksHeldOnRoot(XcbConnection& connection) {
    const auto cookie = xcb_grab_button_checked(connection.raw(), 0, connection.root(), XCB_EVENT_MASK_BUTTON_PRESS,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                                                XCB_CURSOR_NONE, XCB_BUTTON_INDEX_1, XCB_MOD_MASK_1);
    xcb_ungrab_button(connection.raw(), XCB_BUTTON_INDEX_1, connection.root(), XCB_MOD_MASK_1);
    return !connection.check(cookie);
}

// Mousepad of a test's own: its settings in memory in a home at `home`, its session on
// the bus at `bus`; ended with the object.
struct OwnMousepad {
    OwnMousepad(const std::string& home, const QString& bus) {
        std::filesystem::create_directories(home);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/.config"));
        environment.insert("GSETTINGS_BACKEND", "memory");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus);
        process.setProcessEnvironment(environment);
        process.start("mousepad", {"--disable-server"});
        started = process.waitForStarted(10'000);
    }
    ~OwnMousepad() {
        process.terminate();
        if (!process.waitForFinished(10'000)) {
            process.kill();
            process.waitForFinished(5'000);
        }
    }
    OwnMousepad(const OwnMousepad&) = delete;
    OwnMousepad& operator=(const OwnMousepad&) = delete;

    std::int64_t processId() const { return process.processId(); }

    QProcess process;
    bool started = false;
};

class EndToEndTest : public RunningApplicationTest {
protected:
    // DUMMY1 sits to the right of the primary display, its top edge aligned with it.
    static inline const QStringList plugSecond{"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"};
    // Where the displays are on the root; a fixture of another layout moves them.
    Rect secondRoot{1920, 0, 1280, 800};
    Rect primaryRoot{0, 0, 1920, 1080};

    EndToEndTest() {
        EXPECT_TRUE(xrandr(plugSecond));
        EXPECT_TRUE(waitUntil([&] { return screenNamed("DUMMY1").has_value(); }, 10)) << "DUMMY1 is plugged";
        writeApplications();
    }

    ~EndToEndTest() override {
        // A test that stopped half way through a press lets the button go: the next test
        // starts with no button held.
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
        // The helpers the application launched end with the test.
        for (const pid_t pid : launched) ::kill(pid, SIGTERM);
        endApplication(application);
    }

    std::string configPath() const { return root() + "/config.json"; }

    std::optional<Screen> screenNamed(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name) return screen;
        return std::nullopt;
    }

    // Desktop entries of the helper client in a data folder of the test's own, each with
    // an icon of one flat colour in the hicolor theme.
    void writeApplications() {
        for (const auto& [id, colour] : apps) entries.push_back(writeClientEntry(id, id, colour, "--window " + id));
    }

    zavorovu::DockConfig dock(const std::string& name, zavorovu::Edge edge, const std::string& display = {}) {
        zavorovu::DockConfig made(name, uuids);
        made.placement.edge = edge;
        if (!display.empty()) made.displayIDs = {display};
        for (const std::string& entry : entries)
            made.items.emplace_back(zavorovu::ItemKind::app, std::filesystem::path(entry).stem().string(), entry,
                                    zavorovu::ItemsMode::separate, uuids);
        return made;
    }

    // The Docks of most tests: one at the bottom of the primary display, one at the left
    // edge of DUMMY1 that hides while DUMMY1 is gone, and a disabled one at the top of
    // the primary display. Each display has a Dock of its own, so that the application
    // provisions none for it.
    zavorovu::AppConfig standardConfig() {
        zavorovu::AppConfig config(uuids);
        config.docks.push_back(dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0")));
        zavorovu::DockConfig side = dock("Side", zavorovu::Edge::left, displayID("DUMMY1"));
        side.missingDisplay = "hide";
        config.docks.push_back(std::move(side));
        zavorovu::DockConfig spare = dock("Spare", zavorovu::Edge::top);
        spare.enabled = false;
        config.docks.push_back(std::move(spare));
        return config;
    }

    void writeConfig(const zavorovu::AppConfig& config) {
        written = savedForm(config);
        writeDataFolder(root(), written);
    }

    // Makes a desktop of the window manager current, as a pager does.
    bool switchTo(std::uint32_t index) {
        XcbConnection& connection = desktop.connection();
        connection.sendRootMessage(connection.root(), connection.ewmh()->_NET_CURRENT_DESKTOP, index, XCB_CURRENT_TIME);
        return waitUntil([&] { return cardinal(connection.root(), "_NET_CURRENT_DESKTOP") == index; }, 10);
    }
    struct FirstDesktopAgain {
        std::function<void()> back;
        ~FirstDesktopAgain() { back(); }
    };
    // The standard Docks, the side one bound to the second desktop (Space 2).
    zavorovu::AppConfig sideDockOnTheSecondDesktop() {
        zavorovu::AppConfig config = standardConfig();
        config.docks[1].behavior.allSpaces = false;
        config.docks[1].behavior.spaceID = 2;
        return config;
    }

    std::string readConfig() const {
        std::ifstream file(configPath(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // What a Dock looks like at rest: its frame and the rectangles of its icons, in
    // screen space.
    struct Resting {
        Rect frame;
        std::vector<Rect> icons;
    };

    // Where the layout rules put each enabled Dock of `config` on the desktop as it is
    // now, and its icons, by Dock name: the coordinator and the bars themselves over
    // windows that only record, reading the displays as the application names them.
    std::map<std::string, Resting> expectedLayout(const zavorovu::AppConfig& config) {
        QTemporaryDir copy;
        writeDataFolder(copy.path().toStdString(), config);
        X11DockModel model(scheduler, desktop, uuids, copy.path().toStdString(), applicationDisplayID);
        Platform& platform = desktop.platform();
        // The pointer far from every Dock: nothing magnified.
        DockBarServices bars{scheduler, platform.appearance(), model.store, model.runtime, model.displays, nullptr, [] {
                                 return zavorovu::Point{-10000, -10000};
                             }};
        DockCoordinatorParts parts;
        parts.makeEntryParts = [bars](const std::string& key, DockPanel& panel, PanelState& state) {
            return DockBarContent::makeParts(bars, key, panel, state);
        };
        parts.shownItems = [&runtime = model.runtime](const zavorovu::DockConfig& dock, const DisplayInfo& display) {
            return DockBarContent::shownItems(runtime, dock, display, {display}, false);
        };
        const auto made = model.coordinator(model.recordingWindows(), std::move(parts));
        DockCoordinator& coordinator = *made;
        coordinator.reconcile();
        // Until every bar rests where its Dock does, its icons presented.
        auto settled = [&] {
            for (const auto& [key, entry] : coordinator.entries()) {
                const auto* bar = dynamic_cast<const DockBarContent*>(entry.content.get());
                if (!bar || !bar->view().plateScreenFrame()) return false;
                const Rect plate = *bar->view().plateScreenFrame();
                const Rect resting = entry.state->restingFrame;
                if (std::abs(plate.midX() - resting.midX()) > 1 || std::abs(plate.midY() - resting.midY()) > 1)
                    return false;
                if (!bar->view().presentedStripScreenFrame() || bar->view().strip()->model().cells().empty())
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(waitUntil(settled, 10)) << "the bars come to rest";
        std::map<std::string, Resting> layout;
        for (const auto& [key, entry] : coordinator.entries()) {
            Resting resting{entry.state->restingFrame, {}};
            const auto* bar = dynamic_cast<const DockBarContent*>(entry.content.get());
            if (bar) {
                // At rest the icons fill the strip: their rectangles in the strip view,
                // taken together, are the strip's screen frame.
                const auto& cells = bar->view().strip()->model().cells();
                double left = cells.front()->presentedRect.x, top = cells.front()->presentedRect.y;
                for (const auto& cell : cells) {
                    left = std::min(left, cell->presentedRect.x);
                    top = std::min(top, cell->presentedRect.y);
                }
                const Rect strip = *bar->view().presentedStripScreenFrame();
                for (const auto& cell : cells) {
                    const auto& local = cell->presentedRect;
                    resting.icons.push_back(
                        {strip.minX() + local.x - left, strip.maxY() - (local.y - top) - local.h, local.w, local.h});
                }
            }
            for (const zavorovu::DockConfig& dock : config.docks)
                if (dock.id == entry.dockID) layout[dock.name] = std::move(resting);
        }
        coordinator.shutdown();
        return layout;
    }

    std::map<std::string, Rect> expectedFrames(const zavorovu::AppConfig& config) {
        std::map<std::string, Rect> frames;
        for (const auto& [name, resting] : expectedLayout(config)) frames[name] = resting.frame;
        return frames;
    }

    // Screen space to the root window's pixels.
    Rect onRoot(const Rect& frame) {
        const auto primary = desktop.platform().displays().primaryScreen();
        const Rect server = CoordinateFlip::forPrimaryFrame(primary ? primary->frame : Rect{}).windowServerRect(frame);
        const zavorovu::Point origin = desktop.connection().rootPoint({server.x, server.y});
        return {origin.x, origin.y, server.w, server.h};
    }

    // The viewable windows of the application on the root, where the window manager's
    // frames are looked into too.
    std::vector<Rect> viewableWindows() {
        std::vector<Rect> found;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            found.push_back(window.root);
        return found;
    }

    static bool covers(const Rect& window, const Rect& wanted) {
        return window.minX() <= wanted.minX() + 0.5 && window.maxX() >= wanted.maxX() - 0.5 &&
               window.minY() <= wanted.minY() + 0.5 && window.maxY() >= wanted.maxY() - 0.5;
    }

    // Whether a viewable window of the application covers this frame (screen space).
    bool shows(const Rect& frame) {
        const Rect wanted = onRoot(frame);
        for (const Rect& window : viewableWindows())
            if (covers(window, wanted)) return true;
        return false;
    }

    // Whether every viewable window of the application lies on one of these root rects.
    bool allWithin(const std::vector<Rect>& displays) {
        for (const Rect& window : viewableWindows()) {
            bool inside = false;
            for (const Rect& display : displays) inside = inside || covers(display, window);
            if (!inside) return false;
        }
        return true;
    }

    std::string describeWindows() {
        std::ostringstream text;
        for (const Rect& window : viewableWindows())
            text << " [" << window.x << ", " << window.y << ", " << window.w << " x " << window.h << "]";
        return "the application's viewable windows:" + text.str();
    }

    // The screen as the compositor painted it.
    QImage grabScreen() { return grabRoot(desktop.connection()); }

    // The pixel of a screen point (screen space) in a picture of the screen.
    QColor pixelAt(const QImage& shot, zavorovu::Point point) {
        const Rect root = onRoot({point.x, point.y, 0, 0});
        const QPoint pixel(int(std::floor(root.x)), int(std::floor(root.y)));
        return shot.valid(pixel) ? shot.pixelColor(pixel) : QColor();
    }

    static bool near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    }

    // Whether the screen shows the Dock's icons, each in its colour at the middle of its
    // rectangle and unlike the plate beside it, the plate being sampled in the margin
    // between the icon and the Dock's edge.
    bool iconsDrawn(const QImage& shot, const Resting& dock, zavorovu::Edge edge) {
        if (shot.isNull() || dock.icons.size() != apps.size()) return false;
        for (std::size_t index = 0; index < apps.size(); ++index) {
            const Rect icon = dock.icons[index];
            const QColor middle = pixelAt(shot, {icon.midX(), icon.midY()});
            zavorovu::Point margin{icon.midX(), icon.midY()};
            switch (edge) {
                case zavorovu::Edge::left: margin.x = (dock.frame.minX() + icon.minX()) / 2; break;
                case zavorovu::Edge::right: margin.x = (dock.frame.maxX() + icon.maxX()) / 2; break;
                case zavorovu::Edge::top: margin.y = (dock.frame.maxY() + icon.maxY()) / 2; break;
                default: margin.y = (dock.frame.minY() + icon.minY()) / 2; break;
            }
            const QColor plate = pixelAt(shot, margin);
            if (!near(middle, apps[index].second) || near(middle, plate)) return false;
        }
        return true;
    }

    // Whether none of the Dock's icons shows at its rectangle.
    bool iconsGone(const QImage& shot, const Resting& dock) {
        if (shot.isNull()) return false;
        for (std::size_t index = 0; index < dock.icons.size() && index < apps.size(); ++index)
            if (near(pixelAt(shot, {dock.icons[index].midX(), dock.icons[index].midY()}), apps[index].second))
                return false;
        return true;
    }

    // Whether a mark much darker than the plate (and than the desktop behind a Dock still
    // sliding in) lies in the margin between the icon and
    // the bottom edge of its Dock, where a running application's dot goes: below the
    // middle of the icon, clear of the plate's rounded ends.
    bool marked(const QImage& shot, const Resting& dock, std::size_t index) {
        if (shot.isNull() || index >= dock.icons.size()) return false;
        const Rect icon = dock.icons[index];
        const QColor plate = pixelAt(shot, {icon.minX() + 2, (dock.frame.minY() + icon.minY()) / 2});
        for (double y = dock.frame.minY() + 1; y < icon.minY(); y += 1)
            for (double x = icon.midX() - icon.w / 6; x < icon.midX() + icon.w / 6; x += 1)
                if (pixelAt(shot, {x, y}).lightness() < std::min(plate.lightness() - 60, 90)) return true;
        return false;
    }

    // The running marks under the Dock's icons, in order.
    std::vector<bool> marks(const QImage& shot, const Resting& dock) {
        std::vector<bool> found;
        for (std::size_t index = 0; index < dock.icons.size(); ++index) found.push_back(marked(shot, dock, index));
        return found;
    }

    // The processes whose windows carry this WM_CLASS, by _NET_WM_PID, on the root and
    // in the window manager's frames.
    std::vector<pid_t> processesOfClass(const std::string& windowClass) {
        std::vector<pid_t> found;
        for (const xcb_window_t window : windowsOfClass(windowClass))
            if (const auto pid = cardinal(window, "_NET_WM_PID")) found.push_back(static_cast<pid_t>(*pid));
        return found;
    }

    // The windows whose WM_CLASS names this class, on the root and in the window
    // manager's frames.
    std::vector<xcb_window_t> windowsOfClass(const std::string& windowClass) {
        XcbConnection& connection = desktop.connection();
        std::vector<xcb_window_t> found;
        for (const xcb_window_t window : windowsAndFrames(connection)) {
            auto name = connection.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            if (!name) continue;
            // Instance and class, each ended by a null byte.
            const auto* bytes = static_cast<const char*>(xcb_get_property_value(name.get()));
            const std::string both(bytes, static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
            const std::size_t end = both.find('\0');
            if (end != std::string::npos && both.substr(end + 1, both.find('\0', end + 1) - end - 1) == windowClass)
                found.push_back(window);
        }
        return found;
    }

    // The titles of the windows of that class.
    std::vector<std::string> titlesOfClass(const std::string& windowClass) {
        std::vector<std::string> titles;
        for (const xcb_window_t window : windowsOfClass(windowClass)) titles.push_back(titleOf(window));
        return titles;
    }

    // A click of the left button at a screen point of the application's, as a user makes
    // it: the pointer comes to rest over the Dock before the press.
    void click(zavorovu::Point point) { clickWith(point, 1); }
    // The same with any button.
    void clickWith(zavorovu::Point point, std::uint8_t button) {
        movePointer(point);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10))
            << "the Dock takes the pointer; " << describeWindows();
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
    // A point of the Dock's plate beside its icons: past the last one, along the bar.
    static zavorovu::Point besideIcons(const Resting& dock, bool vertical) {
        const auto lowest = std::min_element(dock.icons.begin(), dock.icons.end(),
                                             [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
        const auto leftmost = std::min_element(dock.icons.begin(), dock.icons.end(),
                                               [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
        if (vertical) return {lowest->midX(), (lowest->minY() + dock.frame.minY()) / 2};
        return {(leftmost->minX() + dock.frame.minX()) / 2, leftmost->midY()};
    }

    bool pointerTakenByApplication() { return pointerTakenBy(desktop.connection(), application.processId()); }

    // A press and release of one key through XTest.
    void key(xcb_keysym_t keysym) { type({keysym}); }

    // Moves the pointer to a screen point through XTest, as the mouse would.
    void movePointer(zavorovu::Point point) {
        sendMotion(point);
        ASSERT_TRUE(desktop.connection().sync());
    }

    // Presses the left button where the pointer is and moves it along `path` in one burst,
    // as a quick drag's start: the application hears the moves with the press, whatever
    // holds the test up, so that the press is never taken for a long one (which opens the
    // item's menu instead of dragging it).
    void pressAndMove(std::initializer_list<zavorovu::Point> path) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        for (const zavorovu::Point& point : path) sendMotion(point);
        ASSERT_TRUE(connection.sync());
    }

    void sendMotion(zavorovu::Point point) {
        const Rect root = onRoot({point.x, point.y, 0, 0});
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(std::floor(root.x)),
                            static_cast<std::int16_t>(std::floor(root.y)), 0);
    }

    // Rests the pointer at a point of a Dock until the Dock holds Alt-clicks, as it does
    // once it has seen the pointer come in; a pixel's move now and then lets it ask again
    // where another client held them for a moment.
    bool restUntilAltClicksHeld(zavorovu::Point point) {
        int look = 0;
        return waitUntil(
            [&] {
                movePointer({point.x + (++look % 2), point.y});
                return altClicksHeldOnRoot(desktop.connection());
            },
            10);
    }

    // Saves the screen under the artifacts, named after the test and `what`; its path.
    std::string screenshot(const std::string& what) {
        std::filesystem::create_directories(artifacts);
        const std::string path = std::string(artifacts) + "/" + testName() + "-" + what + ".png";
        EXPECT_TRUE(grabScreen().save(QString::fromStdString(path))) << path;
        return path;
    }

    // Waits for what a user should come to see; when it does not come, keeps a picture
    // of the screen as it was.
    template <class Condition>
    ::testing::AssertionResult eventually(const std::string& what, Condition condition, double timeout = 10) {
        if (waitUntil(condition, timeout)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << what << " (screen kept in " << screenshot(what) << "); " << describeWindows();
    }

    // The application's environment: a home and data folders of the test's own, and a
    // session bus of its own or none.
    QProcessEnvironment variables(const QString& sessionBus = {}) const {
        QProcessEnvironment variables = launchEnvironment(true, sessionBus);
        if (!programs.isEmpty()) variables.insert("PATH", programs + ":" + variables.value("PATH"));
        if (!systemBus.isEmpty()) variables.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
        return variables;
    }

    void launch(const QString& sessionBus = {}, const QStringList& more = {}) {
        startApplication(variables(sessionBus), more);
    }

    // The title a window carries for the window manager.
    std::string titleOf(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto name = connection.property(window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
        if (!name) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    }

    // Whether the application shows its shell window: titled with the product's name
    // alone (each Dock's adds the Dock's name, and an untitled window such as a name
    // label gets the product's too) and carrying the shell's window role (its size
    // follows its page).
    bool shellWindowShown() { return shellWindow().has_value(); }
    std::optional<ProcessWindow> shellWindow() {
        const Bundle bundle(std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources");
        const std::string product = bundle.infoString("CFBundleDisplayName").value_or("Wharfline");
        const auto shell = RunningApplicationTest::shellWindow();
        if (shell && titleOf(shell->window) == product) return shell;
        return std::nullopt;
    }

    // The application started again by the user, with these arguments after its data
    // folder; started, not waited for.
    std::unique_ptr<QProcess> startAgain(const QString& sessionBus, const QStringList& arguments = {}) {
        auto again = std::make_unique<QProcess>();
        again->setProcessEnvironment(variables(sessionBus));
        again->start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())} + arguments);
        return again;
    }

    // The application started again and waited for: its exit status, -1 when it did not
    // end by itself.
    int launchAgain(const QString& sessionBus, const QStringList& arguments = {}) {
        const auto again = startAgain(sessionBus, arguments);
        if (!again->waitForFinished(15000)) {
            again->kill();
            again->waitForFinished(5000);
            return -1;
        }
        secondLaunchErrors = again->readAllStandardError().toStdString();
        return again->exitStatus() == QProcess::NormalExit ? again->exitCode() : -1;
    }

    // What the application wrote to its log (standard error) so far.
    const std::string& logged() {
        applicationLog += application.readAllStandardError().toStdString();
        return applicationLog;
    }

    // Whether a launch started again ended having handed its URL over.
    static bool handedOver(QProcess& second) {
        if (second.state() != QProcess::NotRunning) second.waitForFinished(10000);
        return second.state() == QProcess::NotRunning && second.error() != QProcess::FailedToStart &&
               second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    }

    // The window of the application that covers this frame (screen space), if one does.
    xcb_window_t windowShowing(const Rect& frame) {
        const Rect wanted = onRoot(frame);
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (covers(window.root, wanted)) return window.window;
        return XCB_WINDOW_NONE;
    }

    bool viewable(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(connection.raw(), window).sequence);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // A 32-bit property of a window, when it has one.
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const char* name, xcb_atom_t type = XCB_ATOM_CARDINAL) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.atom(name), type);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    // Gives a window the focus as a pager does, and waits until the window manager says it
    // has it: what is in front when a test clicks is what the test made so, never what
    // came up last.
    bool makeActive(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        connection.sendRootMessage(window, connection.ewmh()->_NET_ACTIVE_WINDOW, 2, XCB_CURRENT_TIME, 0);
        return waitUntil([&] { return cardinal(connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW) == window; },
                         10);
    }

    // A termination signal goes through the exit gate: a clean exit.
    void terminate() {
        // A process id of 0 would signal the test's own process group.
        ASSERT_GT(application.processId(), 0)
            << "the application ended before it was asked to; " << application.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGTERM), 0);
        ASSERT_TRUE(application.waitForFinished(10000)) << "the application did not end at SIGTERM";
        EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(application.exitCode(), 0);
    }

    // A window of the client sized by hand to the full height of the primary display,
    // decoration included, 300 pixels from its left edge; false when it did not get there.
    // Qt places a frame by the decoration it guesses: the place is corrected once by what
    // the window manager made of it.
    bool sizeToFullHeight(X11TestClient& client, xcb_window_t window) {
        x11::ClientWindows& clients = desktop.clientWindows();
        if (!waitUntil([&] {
                const auto read = clients.window(window);
                return read && read->frameExtents.size() == 4;
            }))
            return false;
        const std::vector<std::uint32_t> extents = clients.window(window)->frameExtents;
        const int height = int(primaryRoot.h) - int(extents[2] + extents[3]);
        if (client.command("resize main 700 " + std::to_string(height)) != "ok") return false;
        if (client.command("move main 300 0") != "ok") return false;
        std::optional<Rect> seen;
        if (!waitUntil([&] {
                seen = frameOnRoot(window);
                return seen && std::abs(seen->h - primaryRoot.h) <= 1;
            }))
            return false;
        waitUntil([] { return false; }, 0.2);
        seen = frameOnRoot(window);
        if (!seen) return false;
        const int shift = int(std::lround(seen->y - primaryRoot.y));
        if (shift != 0 && client.command("move main 300 " + std::to_string(-shift)) != "ok") return false;
        // The reservation may take it at once: only its top tells it got there.
        return waitUntil([&] {
            seen = frameOnRoot(window);
            return seen && std::abs(seen->y - primaryRoot.y) <= 0.5;
        });
    }

    // A client window's frame on the root, decoration included, as the window manager has it.
    std::optional<Rect> frameOnRoot(xcb_window_t window) {
        const auto read = desktop.clientWindows().window(window);
        if (!read) return std::nullopt;
        const zavorovu::Point origin = desktop.connection().rootPoint({read->frame.x, read->frame.y});
        return Rect{origin.x, origin.y, read->frame.w, read->frame.h};
    }

    // The root frame of the application's stack browser titled so, while it shows.
    std::optional<Rect> browserFrame(const std::string& title) {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window) == title) return window.root;
        return std::nullopt;
    }

    // The helper's applications by desktop id, each with the colour of its icon, in the
    // order of the Docks' items.
    const std::vector<std::pair<std::string, QColor>> apps{
        {"e2e-amber", QColor(230, 150, 20)}, {"e2e-teal", QColor(20, 160, 150)}, {"e2e-rose", QColor(210, 40, 90)}};
    std::vector<std::string> entries;
    std::vector<pid_t> launched;
    // A folder of programs the application finds before the machine's; none when empty.
    QString programs;
    // The system bus the application is given; empty: the machine's.
    QString systemBus;
    zavorovu::AppConfig written{uuids};
    std::string applicationLog;
    std::string secondLaunchErrors;
};

// The primary display at the root's origin with DUMMY1 to its right, and DUMMY1 to its
// left and 280 pixels lower, which puts the primary display's top-left corner away from
// the root's origin: Qt's global coordinates are then not window-server space.
enum class DisplayLayout { secondRight, secondLeftLower };

inline std::string describe(DisplayLayout layout) {
    return layout == DisplayLayout::secondRight ? "secondRight" : "secondLeftLower";
}

class EndToEndLayoutTest : public EndToEndTest, public ::testing::WithParamInterface<DisplayLayout> {
protected:
    EndToEndLayoutTest() {
        if (GetParam() != DisplayLayout::secondLeftLower) return;
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "0x280", "--output", "DUMMY0", "--pos",
                            "1280x0", "--primary"}));
        secondRoot = {0, 280, 1280, 800};
        primaryRoot = {1280, 0, 1920, 1080};
        // Once the displays read it so: DUMMY0 primary, DUMMY1 beside it in screen space.
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto primary = desktop.platform().displays().primaryScreen();
                const auto second = screenNamed("DUMMY1");
                return primary && primary->name == "DUMMY0" && second && second->frame == Rect{-1280, 0, 1280, 800} &&
                       desktop.connection().rootOrigin() == zavorovu::Point{1280, 0};
            },
            10))
            << "DUMMY1 is left of DUMMY0 and lower";
    }
};

// The run of pixels of one colour through a screen point, along a line across the
// Dock's edge (vertical for a row, horizontal for a column), in pixels.
inline int colourRun(const QImage& shot, QPoint through, QColor colour, bool vertical) {
    auto matches = [&](QPoint pixel) {
        if (!shot.valid(pixel)) return false;
        const QColor c = shot.pixelColor(pixel);
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                   std::abs(c.blue() - colour.blue()) <
               60;
    };
    const QPoint step = vertical ? QPoint(0, 1) : QPoint(1, 0);
    if (!matches(through)) return 0;
    int run = 1;
    for (QPoint p = through - step; matches(p); p -= step) ++run;
    for (QPoint p = through + step; matches(p); p += step) ++run;
    return run;
}

// The run of one colour up and down through a screen point, read from a one-pixel column
// of the screen: quick enough to see each frame of an easing.
inline int columnRun(XcbConnection& connection, QPoint through, QColor colour, int reach = 300) {
    const int top = std::max(0, through.y() - reach);
    const int height = through.y() + 8 - top;
    auto reply = connection.reply<xcb_get_image_reply_t>(
        xcb_get_image(connection.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(),
                      static_cast<std::int16_t>(through.x()), static_cast<std::int16_t>(top), 1,
                      static_cast<std::uint16_t>(height), ~0u)
            .sequence,
        10);
    if (!reply || reply->depth != 24) return -1;
    const QImage column = QImage(xcb_get_image_data(reply.get()), 1, height, 4, QImage::Format_RGB32).copy();
    return colourRun(column, QPoint(0, through.y() - top), colour, true);
}

inline constexpr xcb_keysym_t shiftLeft = 0xffe1, controlLeft = 0xffe3, altLeft = 0xffe9;

// A click (or a drag) with modifier keys held, as the keyboard would hold them.
inline void clickHolding(XcbConnection& connection, const std::vector<xcb_keysym_t>& keys,
                         const std::function<void()>& click) {
    std::vector<xcb_keycode_t> codes;
    for (const xcb_keysym_t keysym : keys) {
        const auto code = keycodeOf(connection, keysym);
        ASSERT_TRUE(code) << keysym;
        codes.push_back(*code);
    }
    for (const xcb_keycode_t code : codes)
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    click();
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
}

// The window that has the focus, as the window manager says.
inline xcb_window_t activeWindow(XcbConnection& connection) {
    auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    return values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values.front();
}

// The run of pixels of one colour through a screen row, counted as icons: runs of at
// least `least` pixels across the primary display at height `y` (screen space).
inline int iconsInRow(const QImage& shot, const QRect& rootRow, QColor colour, int least) {
    int icons = 0, run = 0;
    for (int x = rootRow.left(); x <= rootRow.right() + 1; ++x) {
        const QPoint pixel(x, rootRow.top());
        const QColor c = shot.valid(pixel) && x <= rootRow.right() ? shot.pixelColor(pixel) : QColor();
        const bool same = c.isValid() && std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                                 std::abs(c.blue() - colour.blue()) <
                                             60;
        if (same) {
            ++run;
            continue;
        }
        if (run >= least) ++icons;
        run = 0;
    }
    return icons;
}

}  // namespace platform::test
