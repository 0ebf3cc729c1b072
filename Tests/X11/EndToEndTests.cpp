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
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::Rect;

constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";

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

class EndToEndTest : public ::testing::Test {
protected:
    // DUMMY1 sits to the right of the primary display, its top edge aligned with it.
    static inline const QStringList plugSecond{"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"};
    // Where the displays are on the root; a fixture of another layout moves them.
    Rect secondRoot{1920, 0, 1280, 800};
    Rect primaryRoot{0, 0, 1920, 1080};

    EndToEndTest() {
        // Pictures an earlier run of this test kept would tell of a failure it no longer has.
        const std::string prefix = std::string(testName()) + "-";
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(artifacts, ignored))
            if (file.path().filename().string().starts_with(prefix)) std::filesystem::remove(file.path(), ignored);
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

    // A file name: a parameterized test's "/" becomes "-".
    static std::string testName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }

    std::string root() const { return directory.path().toStdString() + "/data"; }
    std::string configPath() const { return root() + "/config.json"; }

    std::optional<Screen> screenNamed(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name) return screen;
        return std::nullopt;
    }

    // Desktop entries of the helper client in a data folder of the test's own, each with
    // an icon of one flat colour in the hicolor theme.
    void writeApplications() {
        const std::string share = directory.path().toStdString() + "/home/system";
        std::filesystem::create_directories(share + "/applications");
        std::filesystem::create_directories(share + "/icons/hicolor/64x64/apps");
        std::ofstream(share + "/icons/hicolor/index.theme")
            << "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n";
        for (const auto& [id, colour] : apps) {
            QImage icon(64, 64, QImage::Format_ARGB32);
            icon.fill(colour);
            icon.save(QString::fromStdString(share + "/icons/hicolor/64x64/apps/" + id + ".png"));
            const std::string entry = share + "/applications/" + id + ".desktop";
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" WHARFLINE_X11_CLIENT
                                 << " --class " << id << " --window " << id << "\nIcon=" << id
                                 << "\nStartupWMClass=" << id << "\n";
            entries.push_back(entry);
        }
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

    // The display's UUID, which the application names it by.
    std::string displayID(const std::string& name) {
        const auto screen = screenNamed(name);
        return screen && screen->uuid ? screen->uuid->text() : std::string();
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
    void click(zavorovu::Point point) {
        movePointer(point);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10))
            << "the Dock takes the pointer; " << describeWindows();
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    bool pointerTakenByApplication() { return pointerTakenBy(desktop.connection(), application.processId()); }

    // Moves the pointer to a screen point through XTest, as the mouse would.
    void movePointer(zavorovu::Point point) {
        const Rect root = onRoot({point.x, point.y, 0, 0});
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(std::floor(root.x)),
                            static_cast<std::int16_t>(std::floor(root.y)), 0);
        ASSERT_TRUE(connection.sync());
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
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove("VESKADOCK_DATA_DIR");
        const QString home = directory.path() + "/home";
        variables.insert("HOME", home);
        variables.insert("XDG_DATA_HOME", home + "/share");
        variables.insert("XDG_DATA_DIRS", home + "/system");
        variables.insert("XDG_CONFIG_HOME", home + "/config");
        variables.insert("DBUS_SESSION_BUS_ADDRESS",
                         sessionBus.isEmpty() ? "unix:path=" + directory.path() + "/no-bus" : sessionBus);
        if (!programs.isEmpty()) variables.insert("PATH", programs + ":" + variables.value("PATH"));
        if (!systemBus.isEmpty()) variables.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
        return variables;
    }

    void launch(const QString& sessionBus = {}, const QStringList& more = {}) {
        application.setProcessEnvironment(variables(sessionBus));
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())} + more);
        ASSERT_TRUE(application.waitForStarted(10000));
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
    bool shellWindowShown() {
        const Bundle bundle(std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources");
        const std::string product = bundle.infoString("CFBundleDisplayName").value_or("Wharfline");
        XcbConnection& connection = desktop.connection();
        for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId())) {
            auto role = connection.property(window.window, connection.atom("WM_WINDOW_ROLE"), XCB_ATOM_STRING);
            const std::string named =
                role ? std::string(static_cast<const char*>(xcb_get_property_value(role.get())),
                                   static_cast<std::size_t>(xcb_get_property_value_length(role.get())))
                     : std::string();
            if (titleOf(window.window) == product && named == ReleaseShell::windowRole) return true;
        }
        return false;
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

    // A text of the application's in the language the application speaks here.
    static std::string localized(const std::string& key) {
        const Bundle bundle(std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources");
        return bundle.localizedString(key).value_or(key);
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
    LayoutRestorer layout;
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    std::vector<std::string> entries;
    std::vector<pid_t> launched;
    // A folder of programs the application finds before the machine's; none when empty.
    QString programs;
    // The system bus the application is given; empty: the machine's.
    QString systemBus;
    zavorovu::AppConfig written{uuids};
    QProcess application;
    std::string applicationLog;
    std::string secondLaunchErrors;
};

// ---- The displays wherever they are on the root ----------------------------------------

// The primary display at the root's origin with DUMMY1 to its right, and DUMMY1 to its
// left and 280 pixels lower, which puts the primary display's top-left corner away from
// the root's origin: Qt's global coordinates are then not window-server space.
enum class DisplayLayout { secondRight, secondLeftLower };

std::string describe(DisplayLayout layout) {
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

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndLayoutTest,
                         ::testing::Values(DisplayLayout::secondRight, DisplayLayout::secondLeftLower),
                         [](const auto& info) { return describe(info.param); });

TEST_P(EndToEndLayoutTest, EachDockComesUpOnItsDisplayAndEdgeWithItsIconsAndASignalEndsTheApplicationCleanly) {
    ASSERT_FALSE(displayID("DUMMY0").empty() || displayID("DUMMY1").empty()) << "both displays have a UUID";
    writeConfig(standardConfig());
    const std::string before = readConfig();
    const std::map<std::string, Resting> expected = expectedLayout(written);
    ASSERT_EQ(expected.size(), 2u) << "the disabled Dock has no panel";
    zavorovu::AppConfig allEnabled = written;
    for (auto& dock : allEnabled.docks) dock.enabled = true;
    const Rect spareFrame = expectedFrames(allEnabled).at("Spare");
    const Resting& main = expected.at("Main");
    const Resting& side = expected.at("Side");

    // Where a user looks for them: the bottom of the primary display and the left edge of
    // the second, near the edge each is on.
    const Rect mainRoot = onRoot(main.frame);
    const Rect sideRoot = onRoot(side.frame);
    EXPECT_TRUE(covers(primaryRoot, mainRoot));
    EXPECT_LT(primaryRoot.maxY() - mainRoot.maxY(), 40);
    EXPECT_NEAR(mainRoot.midX(), primaryRoot.midX(), 1);
    EXPECT_TRUE(covers(secondRoot, sideRoot));
    EXPECT_LT(sideRoot.minX() - secondRoot.minX(), 40);
    EXPECT_NEAR(sideRoot.midY(), secondRoot.midY(), 1);
    EXPECT_EQ(main.icons.size(), apps.size());
    EXPECT_EQ(side.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(main.frame) && shows(side.frame); }, 15));
    EXPECT_FALSE(shows(spareFrame)) << "the disabled Dock stays off the screen";
    EXPECT_TRUE(allWithin({primaryRoot, secondRoot})) << describeWindows();
    QImage shot;
    EXPECT_TRUE(eventually("icons-drawn", [&] {
        shot = grabScreen();
        return iconsDrawn(shot, main, zavorovu::Edge::bottom) && iconsDrawn(shot, side, zavorovu::Edge::left);
    }));
    // The desktop of two displays as a user sees it, kept whatever the outcome.
    screenshot("two-display-desktop");

    terminate();
    EXPECT_EQ(readConfig(), before) << "an unchanged configuration stays as it was written";
}

// The run of pixels of one colour through a screen point, along a line across the
// Dock's edge (vertical for a row, horizontal for a column), in pixels.
int colourRun(const QImage& shot, QPoint through, QColor colour, bool vertical) {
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

TEST_F(EndToEndTest, TheIconUnderThePointerMagnifiesAndRestsAgainWhenThePointerLeaves) {
    writeConfig(standardConfig());
    // Set after the migrations, which give a new configuration the platform's look.
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    ASSERT_TRUE(written.docks[0].style.magnification);
    writeDataFolder(root(), written);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const Rect icon = main.icons[1];
    const QColor colour = apps[1].second;

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            shot = grabScreen();
            return iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));
    // Measured up from the bottom row of the icon's picture, which stays on the plate
    // while the icon grows away from the edge.
    const Rect base = onRoot({icon.midX(), icon.minY() + 4, 0, 0});
    const QPoint foot(int(std::floor(base.x)), int(std::floor(base.y)));
    const int resting = colourRun(shot, foot, colour, true);
    EXPECT_NEAR(resting, icon.h, 4);

    // Over the icon, moving a little as a hand on the mouse does.
    int step = 0;
    EXPECT_TRUE(eventually("magnified",
                           [&] {
                               movePointer({icon.midX() + (step++ % 2), icon.midY()});
                               shot = grabScreen();
                               return colourRun(shot, foot, colour, true) > resting * 3 / 2;
                           }))
        << "resting run " << resting;
    EXPECT_TRUE(allWithin({primaryRoot, secondRoot})) << describeWindows();

    movePointer({960, 540});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("rests-again", [&] {
        shot = grabScreen();
        return std::abs(colourRun(shot, foot, colour, true) - resting) <= 1;
    }));
    terminate();
}

// The run of one colour up and down through a screen point, read from a one-pixel column
// of the screen: quick enough to see each frame of an easing.
int columnRun(XcbConnection& connection, QPoint through, QColor colour, int reach = 300) {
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

// A Dock of ten icons that magnify to twice their size.
zavorovu::AppConfig tenIconConfig(zavorovu::AppConfig config, const std::vector<std::string>& entries,
                                  zavorovu::UuidGenerator& uuids) {
    zavorovu::DockConfig& main = config.docks[0];
    for (std::size_t i = main.items.size(); i < 10; ++i) {
        const std::string& entry = entries[i % entries.size()];
        main.items.emplace_back(zavorovu::ItemKind::app, std::filesystem::path(entry).stem().string(), entry,
                                zavorovu::ItemsMode::separate, uuids);
    }
    return config;
}

TEST_F(EndToEndTest, ASweepOverTenIconsEasesTheirMagnificationFrameByFrameAndTheyRestAfterTheLeave) {
    writeConfig(tenIconConfig(standardConfig(), entries, uuids));
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    ASSERT_EQ(written.docks[0].items.size(), 10u);
    writeDataFolder(root(), written);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), 10u);
    // The frame trace, beside the folder of the executable and its resources.
    const auto traceFolder = std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path().parent_path() / "artifacts";
    const auto trace = traceFolder / (std::string(WHARFLINE_BUILD_VERSION) + "-live-hover.json");
    std::filesystem::create_directories(traceFolder);
    std::filesystem::remove(trace);

    movePointer({960, 540});
    launch({}, {QString::fromStdString("--hover-trace=" + trace.string())});
    if (HasFatalFailure()) return;
    const auto colourOf = [&](std::size_t index) { return apps[index % apps.size()].second; };
    const auto footOf = [&](std::size_t index) {
        const Rect base = onRoot({main.icons[index].midX(), main.icons[index].minY() + 4, 0, 0});
        return QPoint(int(std::floor(base.x)), int(std::floor(base.y)));
    };
    XcbConnection& connection = desktop.connection();
    ASSERT_TRUE(eventually(
        "ten-icons-drawn",
        [&] {
            for (std::size_t i = 0; i < 10; ++i)
                if (std::abs(columnRun(connection, footOf(i), colourOf(i)) - int(main.icons[i].h)) > 4) return false;
            return true;
        },
        15));
    const std::size_t first = 3;
    const int resting = columnRun(connection, footOf(first), colourOf(first));

    // The runs the icon shows from the move on, until they hold still for a while.
    struct Sample {
        int run;
        double at;
    };
    const auto follow = [&](std::size_t index, double seconds) {
        std::vector<Sample> samples;
        QElapsedTimer clock;
        clock.start();
        double still = 0;
        while (clock.elapsed() < seconds * 1000) {
            const int run = columnRun(connection, footOf(index), colourOf(index));
            const double at = double(clock.nsecsElapsed()) / 1e9;
            if (samples.empty() || samples.back().run != run) {
                samples.push_back({run, at});
                still = at;
            } else if (at - still > 0.5) {
                break;
            }
        }
        // A run seen for less than a few milliseconds is the server caught mid-paint as the
        // window takes its new size, never a frame on screen.
        std::vector<Sample> shown;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (i + 1 == samples.size() || samples[i + 1].at - samples[i].at >= 0.004) shown.push_back(samples[i]);
        return shown;
    };
    // Runs strictly between two sizes, with a pixel of slack at each end.
    const auto between = [](const std::vector<Sample>& samples, int from, int to) {
        std::set<int> seen;
        for (const Sample& s : samples)
            if (s.run > std::min(from, to) + 1 && s.run < std::max(from, to) - 1) seen.insert(s.run);
        return seen.size();
    };
    const auto describe = [](const std::vector<Sample>& samples) {
        std::string text;
        for (const Sample& s : samples) text += std::to_string(s.run) + "@" + std::to_string(int(s.at * 1000)) + " ";
        return text;
    };

    movePointer({main.icons[first].midX(), main.icons[first].midY()});
    const std::vector<Sample> growing = follow(first, 5);
    ASSERT_FALSE(growing.empty());
    const int magnified = growing.back().run;
    EXPECT_GT(magnified, resting * 3 / 2) << describe(growing);
    EXPECT_GE(between(growing, resting, magnified), 2u) << "poses between rest and magnified: " << describe(growing);
    // No pose of a growing icon is shorter than its rest: a run below it is the window caught
    // mid-paint as it takes its new size, which a loaded machine can stretch past the filter.
    std::vector<Sample> poses;
    std::copy_if(growing.begin(), growing.end(), std::back_inserter(poses),
                 [&](const Sample& s) { return s.run >= resting - 1; });
    for (std::size_t i = 1; i < poses.size(); ++i)
        EXPECT_GE(poses[i].run, poses[i - 1].run - 1) << "no step back: " << describe(growing);

    // Along the Dock, a little at a time, as a hand sweeps: the pose follows without a jump.
    const double from = main.icons[first].midX(), to = main.icons[first + 3].midX();
    for (int step = 1; step <= 12; ++step) {
        movePointer({from + (to - from) * step / 12, main.icons[first].midY()});
        if (step == 6) screenshot("mid-sweep");
    }
    const std::vector<Sample> arrived = follow(first + 3, 5);
    ASSERT_FALSE(arrived.empty());
    EXPECT_GT(arrived.back().run, resting * 3 / 2) << describe(arrived);
    EXPECT_TRUE(allWithin({primaryRoot, secondRoot})) << describeWindows();

    // The pointer leaves: the icon eases back down to rest.
    movePointer({960, 540});
    const std::vector<Sample> shrinking = follow(first + 3, 5);
    ASSERT_FALSE(shrinking.empty());
    EXPECT_NEAR(shrinking.back().run, main.icons[first + 3].h, 3) << describe(shrinking);
    EXPECT_GE(between(shrinking, arrived.back().run, resting), 1u) << describe(shrinking);
    screenshot("rested");

    // Each easing ran on the window's display frames, and the last one is summed up.
    nlohmann::json summary;
    EXPECT_TRUE(eventually("traced", [&] {
        std::ifstream in(trace);
        summary = nlohmann::json::parse(in, nullptr, false);
        return summary.is_object() && summary.contains("sessionCallbacks");
    })) << trace;
    if (summary.is_object()) {
        EXPECT_GE(summary.value("sessionCallbacks", 0), 5) << summary.dump();
        EXPECT_EQ(summary.value("clockSource", ""), "window-display-link");
        EXPECT_EQ(summary.value("version", ""), WHARFLINE_BUILD_VERSION);
        EXPECT_EQ(summary.value("pid", std::int64_t(0)), std::int64_t(application.processId()));
    }
    terminate();
}

// The divider between the applications drags the icon size: up from the bottom edge the
// icons grow by as much, and the configuration keeps the size once the button is let go.
TEST_F(EndToEndTest, DraggingADividerAwayFromTheEdgeGrowsTheIconsAndTheConfigurationKeepsTheSize) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks[0];
    mainDock.items.insert(mainDock.items.begin() + 1, zavorovu::DockItem(zavorovu::ItemKind::divider, std::nullopt, "",
                                                                         zavorovu::ItemsMode::separate, uuids));
    writeConfig(config);
    written.docks[0].style.iconSize = 48;
    written.docks[0].style.magnification = false;
    written = written.validated();
    writeDataFolder(root(), written);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const Rect divider = main.icons[1];
    const Rect icon = main.icons[2];
    const QColor colour = apps[1].second;

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    XcbConnection& connection = desktop.connection();
    const Rect base = onRoot({icon.midX(), icon.minY() + 4, 0, 0});
    const QPoint foot(int(std::floor(base.x)), int(std::floor(base.y)));
    // The icon moves along the Dock as it grows: the tallest run a little either side.
    const auto height = [&] {
        int tallest = 0;
        for (int dx = -24; dx <= 24; dx += 6)
            tallest = std::max(tallest, columnRun(connection, foot + QPoint(dx, 0), colour));
        return tallest;
    };
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return std::abs(height() - 48) <= 3; }, 15));

    // How far above the icons' foot the plate reaches: in each column along the resting
    // icons, the first point from above that is no longer the desktop; the lowest of
    // them, since an icon sticking out of the plate reaches higher than the plate beside it.
    const QColor desktopColour = pixelAt(grabScreen(), {icon.midX(), icon.maxY() + 40});
    const auto plateTop = [&] {
        const QImage shot = grabScreen();
        double lowest = 200;
        for (double x = main.icons.front().minX(); x <= main.icons.back().maxX(); x += 2) {
            double reach = 160;
            while (reach > 0 && near(pixelAt(shot, {x, icon.minY() + reach}), desktopColour)) reach -= 1;
            lowest = std::min(lowest, reach);
        }
        return lowest;
    };
    // The plate fades in after the icons: the desktop shows through it until it is drawn.
    double restingTop = 0;
    ASSERT_TRUE(eventually("resting-plate", [&] { return (restingTop = plateTop()) > 48; }))
        << "the resting plate holds the icons: " << restingTop;
    ASSERT_LT(restingTop, 48 + 20) << "the resting plate is lower than the grown icons";

    const zavorovu::Point press{divider.midX(), divider.midY()};
    movePointer(press);
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    for (int step = 1; step <= 4; ++step) movePointer({press.x, press.y + 5 * step});
    EXPECT_TRUE(eventually("previewed", [&] { return height() > 56; }))
        << "the icons grow while the divider is dragged";
    // The plate grows with the icons while the divider is dragged, to where it will rest.
    double dragTop = restingTop;
    EXPECT_TRUE(eventually("plate-follows",
                           [&] {
                               const double before = std::exchange(dragTop, plateTop());
                               return dragTop >= restingTop + 15 && before == dragTop;
                           }))
        << "the plate's top " << dragTop << " against " << restingTop << " at rest";
    screenshot("mid-drag");
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());

    zavorovu::SequentialUuidGenerator decoding;
    std::optional<double> saved;
    EXPECT_TRUE(eventually("saved",
                           [&] {
                               try {
                                   saved = zavorovu::decodeAppConfig(readConfig(), decoding).docks[0].style.iconSize;
                                   return *saved == 68;
                               } catch (const std::exception&) {
                                   return false;
                               }
                           }))
        << "config.json holds " << (saved ? std::to_string(*saved) : "nothing");
    movePointer({960, 540});
    EXPECT_TRUE(eventually("grown", [&] { return std::abs(height() - 68) <= 3; }))
        << "the Dock shows its icons at the new size: " << height();
    double grownTop = 0;
    EXPECT_TRUE(eventually("plate-settled", [&] { return std::exchange(grownTop, plateTop()) == grownTop; }));
    EXPECT_NEAR(dragTop, grownTop, 2) << "the drag showed the plate as it rests at the new size";
    screenshot("after-drag");
    terminate();
}

TEST_F(EndToEndTest, ARunningApplicationIsMarkedUnderItsIconUntilItEnds) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            shot = grabScreen();
            return iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));
    EXPECT_TRUE(eventually("nothing-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, false, false};
    })) << "nothing runs yet";

    // The helper with the second entry's window class: that entry's application.
    auto client = std::make_unique<X11TestClient>(apps[1].first);
    client->open("main", 320, 200, "Running helper");
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, true, false};
    }));

    client->kill();
    EXPECT_TRUE(eventually("unmarked-after-exit", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, false, false};
    }));
    terminate();
}

TEST_P(EndToEndLayoutTest, ClickingAnApplicationItemLaunchesItAndMarksItRunning) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(processesOfClass(apps[0].first).empty());

    click({main.icons[0].midX(), main.icons[0].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "helper-launched",
        [&] {
            launched = processesOfClass(apps[0].first);
            return !launched.empty();
        },
        15))
        << "the desktop entry's application has a window";
    movePointer({960, 540});
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{true, false, false};
    }));
    terminate();
    // The click is in the activation log, written at quit at the latest.
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("received kind=app editing=false"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("launch display="), std::string::npos) << lines.str();
}

TEST_P(EndToEndLayoutTest, AnIconDraggedOntoAnotherDockMovesThereAndOneLetGoElsewhereStays) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    const Resting& side = expected.at("Side");
    ASSERT_EQ(main.icons.size(), apps.size());
    ASSERT_EQ(side.icons.size(), apps.size());
    const zavorovu::Uuid moving = written.docks[0].items[0].id;
    const zavorovu::Uuid mainID = written.docks[0].id, sideID = written.docks[1].id;
    const QColor amber = apps[0].second, teal = apps[1].second, rose = apps[2].second;

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            const QImage shot = grabScreen();
            return iconsDrawn(shot, main, zavorovu::Edge::bottom) && iconsDrawn(shot, side, zavorovu::Edge::left);
        },
        15));

    XcbConnection& connection = desktop.connection();
    auto button = [&](std::uint8_t type) {
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    };
    // The dragged picture follows the pointer: the press was in the middle of the icon.
    auto dragging = [&](zavorovu::Point at) {
        return eventually("picture-follows", [&] {
            movePointer(at);
            return near(pixelAt(grabScreen(), at), amber);
        });
    };
    const Rect first = main.icons[0];
    auto pressFirst = [&] {
        movePointer({first.midX(), first.midY()});
        ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
        button(XCB_BUTTON_PRESS);
        // A few points up: past the drag distance.
        for (double rise : {2.0, 5.0, 9.0}) movePointer({first.midX(), first.midY() + rise});
    };

    // Let go over the desktop: the item stays where it was.
    pressFirst();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dragging({960, 540}));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("back-in-place", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }));

    // Along its own Dock, well above it: the icon's place closes and a gap opens where
    // it would land, between the other two.
    pressFirst();
    if (HasFatalFailure()) return;
    const Rect second = main.icons[1], third = main.icons[2];
    const zavorovu::Point between{third.minX() + 2, first.maxY() + 80};
    ASSERT_TRUE(dragging(between));
    EXPECT_TRUE(eventually("gap-open", [&] {
        const QImage shot = grabScreen();
        const QColor gap = pixelAt(shot, {second.midX(), second.midY()});
        return near(pixelAt(shot, {first.midX(), first.midY()}), teal) && !near(gap, amber) && !near(gap, teal) &&
               !near(gap, rose) && near(pixelAt(shot, {third.midX(), third.midY()}), rose);
    }));
    screenshot("gap-open");

    // Over the other Dock and let go there: the item moves into it and is saved.
    const zavorovu::Point target{side.icons[1].midX(), side.icons[1].midY()};
    for (double t : {0.25, 0.5, 0.75})
        movePointer({between.x + (target.x - between.x) * t, between.y + (target.y - between.y) * t});
    ASSERT_TRUE(dragging(target));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    auto holds = [](const zavorovu::AppConfig& config, const zavorovu::Uuid& dock, const zavorovu::Uuid& item) {
        for (const zavorovu::DockConfig& each : config.docks)
            if (each.id == dock)
                return std::any_of(each.items.begin(), each.items.end(),
                                   [&](const zavorovu::DockItem& entry) { return entry.id == item; });
        return false;
    };
    zavorovu::SequentialUuidGenerator decoding;
    std::optional<zavorovu::AppConfig> saved;
    ASSERT_TRUE(eventually("saved", [&] {
        try {
            saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            return holds(*saved, sideID, moving) && !holds(*saved, mainID, moving);
        } catch (const std::exception&) {
            return false;
        }
    })) << "config.json has the item in the other Dock";
    // Both Docks show what was saved, read along each: the item let go over the other
    // Dock's middle icon went in after it.
    movePointer({960, 540});
    if (HasFatalFailure()) return;
    auto colours = [&](const QImage& shot, zavorovu::Point from, zavorovu::Point to) {
        std::vector<QColor> seen;
        for (double t = 0; t <= 1; t += 0.005) {
            const QColor here = pixelAt(shot, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            for (const QColor& app : {amber, teal, rose})
                if (near(here, app) && (seen.empty() || seen.back() != app)) seen.push_back(app);
        }
        return seen;
    };
    const std::vector<QColor> mainAfter{teal, rose}, sideAfter{amber, teal, amber, rose};
    EXPECT_TRUE(eventually("moved-over", [&] {
        const QImage shot = grabScreen();
        return colours(shot, {main.frame.minX(), first.midY()}, {main.frame.maxX(), first.midY()}) == mainAfter &&
               colours(shot, {side.icons[0].midX(), 1000}, {side.icons[0].midX(), 0}) == sideAfter;
    }));
    screenshot("dropped");
    terminate();
}

TEST_F(EndToEndTest, AnIconDraggedAlongItsDockMovesIntoTheGapItOpened) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const QColor amber = apps[0].second, teal = apps[1].second, rose = apps[2].second;
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[0].items) order.push_back(item.id);

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));

    XcbConnection& connection = desktop.connection();
    const Rect first = main.icons[0], third = main.icons[2];
    movePointer({first.midX(), first.midY()});
    ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    for (double step : {2.0, 5.0, 9.0}) movePointer({first.midX() + step, first.midY()});
    // Past the last icon on the Dock itself: the others close up, and the gap is at the end.
    const zavorovu::Point end{third.maxX() - 4, third.midY()};
    EXPECT_TRUE(eventually("gap-at-end", [&] {
        movePointer(end);
        const QImage shot = grabScreen();
        return near(pixelAt(shot, {first.midX(), first.midY()}), teal) &&
               near(pixelAt(shot, {main.icons[1].midX(), main.icons[1].midY()}), rose);
    }));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());

    zavorovu::SequentialUuidGenerator decoding;
    const std::vector<zavorovu::Uuid> moved{order[1], order[2], order[0]};
    EXPECT_TRUE(eventually("saved", [&] {
        try {
            const zavorovu::AppConfig saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            std::vector<zavorovu::Uuid> ids;
            for (const zavorovu::DockItem& item : saved.docks.at(0).items) ids.push_back(item.id);
            return ids == moved;
        } catch (const std::exception&) {
            return false;
        }
    })) << "config.json has the item at the end of its Dock";
    movePointer({960, 540});
    EXPECT_TRUE(eventually("reordered", [&] {
        const QImage shot = grabScreen();
        return near(pixelAt(shot, {first.midX(), first.midY()}), teal) &&
               near(pixelAt(shot, {main.icons[1].midX(), main.icons[1].midY()}), rose) &&
               near(pixelAt(shot, {third.midX(), third.midY()}), amber);
    }));
    terminate();
}

TEST_F(EndToEndTest, AnAutoHidingDockRevealsAtItsEdgeAndHidesAgain) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(dock("Tucked", zavorovu::Edge::right, displayID("DUMMY0")));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    // At rest where it would stay if it did not hide.
    const std::map<std::string, Resting> revealed = expectedLayout(written);
    config.docks[0].setDisplayMode(zavorovu::DockDisplayMode::automatic);
    writeConfig(config);
    ASSERT_EQ(written.docks[0].behavior.displayMode(), zavorovu::DockDisplayMode::automatic);
    const Resting& tucked = revealed.at("Tucked");
    const Resting& side = revealed.at("Side");
    ASSERT_EQ(tucked.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    ASSERT_TRUE(eventually(
        "launched",
        [&] {
            shot = grabScreen();
            return iconsDrawn(shot, side, zavorovu::Edge::left);
        },
        15));
    EXPECT_TRUE(eventually("hidden-at-launch", [&] { return iconsGone(grabScreen(), tucked); }));

    // The pointer at the very edge of the display, level with the Dock.
    movePointer({primaryRoot.maxX() - 1, tucked.frame.midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("revealed", [&] { return iconsDrawn(grabScreen(), tucked, zavorovu::Edge::right); }));

    movePointer({960, 540});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("hidden-again", [&] { return iconsGone(grabScreen(), tucked); }));
    terminate();
}

TEST_F(EndToEndTest, UnpluggingADisplayHidesItsDockInPlaceAndPluggingItBackRestoresIt) {
    ASSERT_FALSE(displayID("DUMMY0").empty() || displayID("DUMMY1").empty());
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    ASSERT_EQ(frames.size(), 2u);
    // Where the Dock of DUMMY1 would go if it moved to the primary display.
    zavorovu::AppConfig moved = written;
    moved.docks[1].displayIDs.clear();
    const Rect sideOnPrimary = expectedFrames(moved).at("Side");
    // Off the Docks: an icon under the pointer shows its name, one more window to count.
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    const std::size_t windows = viewableWindows().size();

    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
    EXPECT_TRUE(eventually("second-display-unplugged", [&] {
        return !shows(frames.at("Side")) && shows(frames.at("Main")) && allWithin({primaryRoot});
    }));
    // The Dock of the missing display did not move to the one left: it is gone.
    EXPECT_FALSE(shows(sideOnPrimary));
    EXPECT_LT(viewableWindows().size(), windows) << describeWindows();

    ASSERT_TRUE(xrandr(plugSecond));
    EXPECT_TRUE(eventually("second-display-plugged-back",
                           [&] { return shows(frames.at("Side")) && shows(frames.at("Main")); }));
    EXPECT_EQ(viewableWindows().size(), windows) << describeWindows();
    terminate();
}

// What a compositor shows of a floating Dock that goes and comes (a Dock at an edge slides
// instead): its window's opacity as the compositor reads it, sampled while the Dock fades.
TEST_F(EndToEndTest, UnderACompositorAFloatingDockFadesOutAsItHidesAndInAsItShows) {
    zavorovu::AppConfig config = standardConfig();
    // Once migrated, a Dock may float.
    config.applyWorkAreaMigration();
    config.docks[1].setDisplayMode(zavorovu::DockDisplayMode::floating);
    config.docks[1].placement.edge = zavorovu::Edge::floating;
    writeConfig(config);
    ASSERT_EQ(written.docks[1].placement.edge, zavorovu::Edge::floating);
    const std::map<std::string, Resting> atRest = expectedLayout(written);
    const std::map<std::string, Rect> frames{{"Main", atRest.at("Main").frame}, {"Side", atRest.at("Side").frame}};
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    movePointer({960, 540});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const xcb_window_t side = windowShowing(frames.at("Side"));
    ASSERT_NE(side, XCB_WINDOW_NONE);

    constexpr std::uint32_t opaque = 0xFFFFFFFF;
    auto opacity = [&] { return cardinal(side, "_NET_WM_WINDOW_OPACITY").value_or(opaque); };
    // The opacities between transparent and opaque seen until `done` holds.
    auto fadingUntil = [&](const std::string& what, auto done) {
        std::vector<std::uint32_t> between;
        EXPECT_TRUE(eventually(what, [&] {
            const std::uint32_t now = opacity();
            if (now > 0 && now < opaque && (between.empty() || between.back() != now)) between.push_back(now);
            return done();
        }));
        return between;
    };

    ASSERT_TRUE(waitUntil([&] { return opacity() == opaque; }, 10)) << "the Dock came in at launch";
    // Sampled while the second launch runs: the fade may be over before it ends.
    const auto hide = startAgain(bus.address(), {"wharfline://hide?dock=Side"});
    const auto hiding = fadingUntil("side-hidden", [&] { return !viewable(side); });
    EXPECT_TRUE(handedOver(*hide));
    EXPECT_FALSE(hiding.empty()) << "the Dock went from opaque to unmapped without fading"
                                 << application.readAllStandardError().toStdString();
    EXPECT_TRUE(std::is_sorted(hiding.rbegin(), hiding.rend())) << "it only grows more transparent";

    const auto show = startAgain(bus.address(), {"wharfline://show?dock=Side"});
    const auto showing = fadingUntil("side-shown", [&] { return viewable(side) && opacity() == opaque; });
    EXPECT_TRUE(handedOver(*show));
    EXPECT_FALSE(showing.empty()) << "the Dock came back opaque at once";
    EXPECT_TRUE(std::is_sorted(showing.begin(), showing.end())) << "it only grows more opaque";
    EXPECT_TRUE(eventually("side-drawn-again",
                           [&] { return iconsDrawn(grabScreen(), atRest.at("Side"), zavorovu::Edge::bottom); }));
    terminate();
}

// The desktop's file manager is the default application of folders; the Dock's
// file-manager item stands for it.
TEST_F(EndToEndTest, TheFileManagerItemMarksTheRunningFileManagerAndAClickBringsItForward) {
    const std::string teal = apps[1].first;
    std::filesystem::create_directories(directory.path().toStdString() + "/home/config");
    std::ofstream(directory.path().toStdString() + "/home/config/mimeapps.list")
        << "[Default Applications]\ninode/directory=" << teal << ".desktop\n";
    // This desktop opens folders in its file manager, a new window each time.
    programs = directory.path() + "/programs";
    std::filesystem::create_directories(programs.toStdString());
    const std::string opener = programs.toStdString() + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexec " WHARFLINE_X11_CLIENT " --class " << teal << " --window folder\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    // Its icon is the file manager's, between the other two: the helper's colours in order.
    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig main = dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0"));
    main.items[1] = zavorovu::DockItem(zavorovu::ItemKind::finder, "Files", "", zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(main));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    const Resting dockAtRest = expectedLayout(written).at("Main");
    ASSERT_EQ(dockAtRest.icons.size(), apps.size());

    auto files = std::make_unique<X11TestClient>(teal);
    const std::uint32_t filesWindow = files->open("main", 320, 200, "Files");
    // Another application in front, so that bringing the file manager forward shows.
    X11TestClient other(apps[2].first);
    const std::uint32_t otherWindow = other.open("main", 320, 200, "Other");
    auto active = [&] { return cardinal(desktop.connection().root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW); };
    ASSERT_TRUE(waitUntil([&] { return active() == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), dockAtRest, zavorovu::Edge::bottom); }, 15));
    EXPECT_TRUE(eventually("file-manager-marked", [&] {
        return marks(grabScreen(), dockAtRest) == std::vector<bool>{false, true, true};
    }));

    click({dockAtRest.icons[1].midX(), dockAtRest.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("file-manager-in-front", [&] { return active() == filesWindow; }));
    launched = processesOfClass(teal);
    EXPECT_EQ(launched, std::vector<pid_t>{files->pid()}) << "the click started no other file manager";
    screenshot("file-manager-in-front");
    terminate();
}

// The fixture's window manager has four desktops, the Spaces 1 to 4.
TEST_F(EndToEndTest, ADockOfOneSpaceIsOnThatDesktopAndShowsThereAlone) {
    ASSERT_GE(cardinal(desktop.connection().root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0), 2u);
    ASSERT_TRUE(switchTo(0));
    // The next test finds the first desktop current, as the desktop starts.
    const FirstDesktopAgain restore{[this] { switchTo(0); }};
    writeConfig(sideDockOnTheSecondDesktop());
    const std::map<std::string, Resting> atRest = expectedLayout(written);
    const std::map<std::string, Rect> frames{{"Main", atRest.at("Main").frame}, {"Side", atRest.at("Side").frame}};
    launch();
    if (HasFatalFailure()) return;
    // Watched from the start: before the application has read which desktop is current
    // it shows every Dock, and one pinned lands on its own desktop all the same.
    bool sideOnFirst = false;
    ASSERT_TRUE(eventually(
        "main-at-launch",
        [&] {
            sideOnFirst = sideOnFirst || shows(frames.at("Side"));
            return iconsDrawn(grabScreen(), atRest.at("Main"), zavorovu::Edge::bottom);
        },
        15));
    EXPECT_FALSE(sideOnFirst || shows(frames.at("Side"))) << "not on the first desktop";

    ASSERT_TRUE(switchTo(1));
    // The switch reaches the Docks with the next reading of the desktop, at the latest by
    // the poll of the presentation.
    // Its window is read in the same look as its showing: the Dock may be presented anew
    // once the application has read the switch.
    std::optional<std::uint32_t> desktopOfSide;
    EXPECT_TRUE(eventually(
        "side-on-second-desktop",
        [&] {
            const xcb_window_t side = windowShowing(frames.at("Side"));
            desktopOfSide = side == XCB_WINDOW_NONE ? std::nullopt : cardinal(side, "_NET_WM_DESKTOP");
            return desktopOfSide && shows(frames.at("Main"));
        },
        DesktopPresentationMonitor::pollInterval + 10));
    EXPECT_EQ(desktopOfSide, 1u) << "pinned to its desktop, not on every one";

    ASSERT_TRUE(switchTo(0));
    EXPECT_TRUE(eventually("side-gone-on-first-desktop",
                           [&] { return !shows(frames.at("Side")) && shows(frames.at("Main")); }));
    terminate();
}

// A window that goes full screen on a Dock's display takes that Dock off the screen the
// moment the window manager says so, and leaving full screen brings it back: both within
// a wait well short of the presentation's poll, back to back, so that no poll tick can
// serve both. The Dock of the other display stays.
TEST_F(EndToEndTest, AWindowInFullScreenHidesTheDockOfItsDisplayAndLeavingShowsItAgain) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].behavior.hideFullscreen = true;
    config.docks[1].behavior.hideFullscreen = true;
    writeConfig(config);
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    X11TestClient client(apps[0].first);
    client.open("main", 640, 400, "Presentation");
    ASSERT_EQ(client.command("move main 200 150"), "ok");
    ASSERT_TRUE(eventually("window-beside-the-dock", [&] { return shows(frames.at("Main")); }));
    // Two waits back to back, together shorter than the presentation's poll of 10 s.
    constexpr double prompt = 4;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(client.command("fullscreen main"), "ok");
        EXPECT_TRUE(eventually(
            "main-hidden-in-full-screen", [&] { return !shows(frames.at("Main")); }, prompt));
        EXPECT_TRUE(shows(frames.at("Side"))) << "the other display has no full-screen window";
        ASSERT_EQ(client.command("restore main"), "ok");
        EXPECT_TRUE(eventually(
            "main-back-after-full-screen", [&] { return shows(frames.at("Main")); }, prompt));
    }
    terminate();
}

// A window the window manager leaves where its application put it, sized by hand to the
// full height of the display, is shrunk to end 8 points above a reserving Dock at the
// bottom; it gets its own frame back exactly when the Dock stops reserving (hidden by a
// script), is shrunk again when the Dock comes back, and gets its frame back at quit.
TEST_F(EndToEndTest, AWindowSizedIntoTheStripOfAReservingDockEndsAboveItAndGetsItsFrameBackWhenTheDockGoes) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    // Sized before the Dock runs: the two steps of the sizing are one change to it.
    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Tall");
    ASSERT_TRUE(sizeToFullHeight(client, window));
    movePointer({960, 300});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    const auto aboveTheDock = [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1 && std::abs(now->minY() - primaryRoot.y) <= 1;
    };
    const auto fullHeight = [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->h - primaryRoot.h) <= 1 && std::abs(now->y - primaryRoot.y) <= 1;
    };
    EXPECT_TRUE(eventually("window-above-the-dock", aboveTheDock))
        << "ends at " << (frameOnRoot(window) ? frameOnRoot(window)->maxY() : -1) << ", the usable part at "
        << usableBottom;
    screenshot("window-above-the-dock");

    QDBusConnection script = bus.connect("end-to-end");
    QString service;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& name : script.interface()->registeredServiceNames().value())
                if (!name.startsWith(':') && name != "org.freedesktop.DBus") service = name;
            return !service.isEmpty();
        },
        10));
    const auto setVisibility = [&](const char* visibility) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, AutomationService::objectPath, AutomationService::interfaceName(service), "SetVisibility");
        message.setArguments({QString(visibility), QStringList{QString::fromStdString(written.docks[0].id.text())}});
        return script.call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(setVisibility("hide"));
    EXPECT_TRUE(eventually("window-back-when-the-dock-goes", fullHeight)) << "its frame from before the adjustment";
    ASSERT_TRUE(setVisibility("show"));
    EXPECT_TRUE(eventually("window-above-the-dock-again", aboveTheDock));

    terminate();
    EXPECT_TRUE(eventually("window-back-after-quit", fullHeight));
}

// A strut counts from the root's edge: the Dock on DUMMY1's left edge, the edge it shares
// with the primary display, would reserve the whole primary display through one. It has
// none, so a window maximized on the primary display keeps its width and stays clear of
// the bottom Dock alone, which keeps its strut.
TEST_F(EndToEndTest, ADockOnTheEdgeBetweenTwoDisplaysLeavesTheOtherDisplayToItsWindows) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    XcbConnection& connection = desktop.connection();
    const auto strut = [&](const Rect& frame) {
        auto reply = connection.property(windowShowing(frame), connection.ewmh()->_NET_WM_STRUT_PARTIAL);
        return reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    };
    ASSERT_TRUE(waitUntil([&] { return strut(frames.at("Main")).size() == 12; })) << "the bottom Dock's strut";
    EXPECT_TRUE(strut(frames.at("Side")).empty()) << "no strut on the inner edge";

    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Wide");
    ASSERT_EQ(client.command("move main 200 150"), "ok");
    ASSERT_EQ(client.command("maximize main"), "ok");
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    EXPECT_TRUE(eventually("maximized-on-the-primary-display",
                           [&] {
                               const auto now = frameOnRoot(window);
                               return now && std::abs(now->w - primaryRoot.w) <= 1 &&
                                      std::abs(now->x - primaryRoot.x) <= 1 &&
                                      std::abs(now->maxY() - usableBottom) <= 1;
                           }))
        << "maximized to " << (frameOnRoot(window) ? frameOnRoot(window)->w : -1) << " wide";
    screenshot("maximized");
    terminate();
}

// A crash leaves the window shrunk, but the frame it had is on disk: started again, the
// application gives it back, here with the Dock no longer reserving.
TEST_F(EndToEndTest, AfterACrashTheNextLaunchGivesAnAdjustedWindowItsFrameBack) {
    zavorovu::AppConfig config = standardConfig();
    writeConfig(config);
    const std::map<std::string, Rect> frames = expectedFrames(written);
    // Sized before the Dock runs: the two steps of the sizing are one change to it.
    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Crash");
    ASSERT_TRUE(sizeToFullHeight(client, window));
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    ASSERT_TRUE(eventually("window-above-the-dock", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1;
    }));
    const std::string record = root() + "/reservation-recovery.json";
    EXPECT_TRUE(std::filesystem::exists(record));

    application.kill();
    ASSERT_TRUE(application.waitForFinished(10000));
    const auto shrunk = frameOnRoot(window);
    ASSERT_TRUE(shrunk);
    EXPECT_LT(shrunk->h, primaryRoot.h - 1) << "nothing gave the frame back";

    config.docks[0].behavior.reserveSpace = false;
    writeConfig(config);
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("window-back-after-the-restart", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->h - primaryRoot.h) <= 1 && std::abs(now->y - primaryRoot.y) <= 1 &&
               std::abs(now->x - shrunk->x) <= 1;
    }));
    // The record goes once the frame is back, written after it.
    EXPECT_TRUE(eventually("record-gone", [&] { return !std::filesystem::exists(record); }));
    terminate();
}

// While its application shows a menu, a window is left where it is, even in the strip of
// a reserving Dock; once the menu closes it is moved out.
TEST_F(EndToEndTest, AnOpenMenuOfAWindowsApplicationHoldsItsAdjustmentUntilTheMenuCloses) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;

    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Menu");
    ASSERT_EQ(client.command("menu main"), "ok");
    ASSERT_TRUE(waitUntil([&] {
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (std::abs(shown.root.w - 160) < 1 && std::abs(shown.root.h - 200) < 1) return true;
        return false;
    })) << "the menu shows";
    ASSERT_TRUE(sizeToFullHeight(client, window));
    // Longer than a pass takes when nothing holds it.
    EXPECT_FALSE(waitUntil(
        [&] {
            const auto now = frameOnRoot(window);
            return !now || now->h < primaryRoot.h - 1;
        },
        1.5))
        << "the window stays while the menu is open";
    screenshot("menu-open");

    ASSERT_EQ(client.command("unmenu main"), "ok");
    EXPECT_TRUE(eventually("window-above-the-dock-after-the-menu", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1;
    }));
    terminate();
}

// A Dock bound to one desktop shows the moment that desktop becomes current and goes the
// moment another does: the switch reaches it from the window manager's announcement,
// back and forth within a wait well short of the presentation's poll.
TEST_F(EndToEndTest, ADockOfOneSpaceAppearsAtOnceWhenItsDesktopBecomesCurrent) {
    ASSERT_GE(cardinal(desktop.connection().root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0), 2u);
    ASSERT_TRUE(switchTo(0));
    // The next test finds the first desktop current, as the desktop starts.
    const FirstDesktopAgain restore{[this] { switchTo(0); }};
    writeConfig(sideDockOnTheSecondDesktop());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "main-at-launch", [&] { return shows(frames.at("Main")) && !shows(frames.at("Side")); }, 15));

    // Two waits back to back, together shorter than the presentation's poll of 10 s.
    constexpr double prompt = 4;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(switchTo(1));
        EXPECT_TRUE(eventually(
            "side-on-its-desktop", [&] { return shows(frames.at("Side")) && shows(frames.at("Main")); }, prompt));
        ASSERT_TRUE(switchTo(0));
        EXPECT_TRUE(eventually(
            "side-gone-elsewhere", [&] { return !shows(frames.at("Side")) && shows(frames.at("Main")); }, prompt));
    }
    terminate();
}

// The Docks of the bus, in order: (id, name) each.
std::vector<std::pair<QString, QString>> listedDocks(const QDBusMessage& reply) {
    std::vector<std::pair<QString, QString>> docks;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return docks;
    const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id;
        QString name;
        argument.beginStructure();
        argument >> id >> name;
        argument.endStructure();
        docks.emplace_back(id, name);
    }
    argument.endArray();
    return docks;
}

TEST_F(EndToEndTest, TheAutomationCallShowsAndHidesDocksAndTheConfigurationKeepsWhatItEnabled) {
    ASSERT_FALSE(displayID("DUMMY0").empty() || displayID("DUMMY1").empty());
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    zavorovu::AppConfig allEnabled = written;
    for (auto& dock : allEnabled.docks) dock.enabled = true;
    const std::map<std::string, Resting> enabled = expectedLayout(allEnabled);
    const Rect spareFrame = enabled.at("Spare").frame;

    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    // The one well-known name on the private bus is the application's.
    QDBusConnection client = bus.connect("end-to-end");
    QString service;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& name : client.interface()->registeredServiceNames().value())
                if (!name.startsWith(':') && name != "org.freedesktop.DBus") service = name;
            return !service.isEmpty();
        },
        10));
    auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, AutomationService::objectPath,
                                                              AutomationService::interfaceName(service), method);
        message.setArguments(arguments);
        return client.call(message, QDBus::Block, 10000);
    };
    auto id = [&](const std::string& name) {
        for (const auto& dock : written.docks)
            if (dock.name == name) return QString::fromStdString(dock.id.text());
        return QString();
    };

    const auto listed = listedDocks(call("ListDocks", {}));
    EXPECT_EQ(listed, (std::vector<std::pair<QString, QString>>{
                          {id("Main"), "Main"}, {id("Side"), "Side"}, {id("Spare"), "Spare"}}))
        << "every Dock, the disabled one too, in order";

    const QDBusMessage hidden = call("SetVisibility", {QStringLiteral("hide"), QStringList{id("Side")}});
    EXPECT_EQ(hidden.type(), QDBusMessage::ReplyMessage) << hidden.errorMessage().toStdString();
    EXPECT_TRUE(eventually("side-hidden", [&] {
        return !shows(frames.at("Side")) && shows(frames.at("Main")) && iconsGone(grabScreen(), enabled.at("Side"));
    }));

    const QDBusMessage shown = call("SetVisibility", {QStringLiteral("show"), QStringList{id("Spare"), id("Side")}});
    EXPECT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EXPECT_TRUE(eventually("spare-and-side-shown", [&] {
        const QImage shot = grabScreen();
        return shows(spareFrame) && shows(frames.at("Side")) && shows(frames.at("Main")) &&
               iconsDrawn(shot, enabled.at("Spare"), zavorovu::Edge::top) &&
               iconsDrawn(shot, enabled.at("Side"), zavorovu::Edge::left);
    }));
    auto spareEnabled = [&] {
        try {
            zavorovu::SequentialUuidGenerator decoding;
            for (const auto& dock : zavorovu::decodeAppConfig(readConfig(), decoding).docks)
                if (dock.name == "Spare") return dock.enabled;
        } catch (const std::exception&) {}
        return false;
    };
    EXPECT_TRUE(waitUntil(spareEnabled, 10)) << "config.json records the Dock the call enabled";

    const QDBusMessage refused = call("SetVisibility", {QStringLiteral("hide"), QStringList{"not-a-dock"}});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(shows(spareFrame) && shows(frames.at("Side")) && shows(frames.at("Main")))
        << "a refused call changes nothing";

    terminate();
    EXPECT_TRUE(spareEnabled()) << "the configuration is intact after the exit";
}

// A folder item opens its browser; the browser's file-manager button opens the folder in
// the desktop's file manager: the application the desktop names for folders, started
// with the folder.
TEST_F(EndToEndTest, ClickingAFolderItemOpensItInTheDesktopsFileManager) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Downloads";
    std::filesystem::create_directories(folder);
    // The helper stands in for a file manager: its window is titled with what it opened.
    std::filesystem::create_directories(home + "/config");
    std::ofstream(home + "/system/applications/e2e-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Files\nExec=" WHARFLINE_X11_CLIENT
           " --class e2e-files --window %f\nMimeType=inode/directory;\n";
    std::ofstream(home + "/config/mimeapps.list") << "[Default Applications]\ninode/directory=e2e-files.desktop\n";

    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig main = dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0"));
    main.items.emplace_back(zavorovu::ItemKind::folder, "Downloads", folder, zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(main));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& resting = expected.at("Main");
    ASSERT_EQ(resting.icons.size(), apps.size() + 1);

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(resting.frame); }, 15));
    ASSERT_TRUE(titlesOfClass("e2e-files").empty());

    const Rect icon = resting.icons.back();
    click({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    std::optional<Rect> browser;
    // Where it has settled: a frame read while the browser still lays itself out puts the
    // click beside the button.
    ASSERT_TRUE(eventually(
        "browser-shown",
        [&] {
            const std::optional<Rect> previous = browser;
            browser = browserFrame("Downloads");
            return browser && previous && *browser == *previous;
        },
        15));
    // The button sits at the right end of its row, above the two lines of the key hint.
    click({browser->maxX() - 18 - 24, primaryRoot.h - (browser->maxY() - 76)});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "folder-opened",
        [&] {
            const auto titles = titlesOfClass("e2e-files");
            return std::find(titles.begin(), titles.end(), folder) != titles.end();
        },
        15))
        << "the file manager shows the folder; the application said: "
        << application.readAllStandardError().toStdString();
    // Its window is there now: the helper ends with the test.
    launched = processesOfClass("e2e-files");
    EXPECT_EQ(launched.size(), 1u) << "one file manager for one click";
    terminate();
}

// A folder stack sorted by modification shows its four newest files in its icon, not the
// first four by name: the icon lists the folder as the stack's browser does.
TEST_F(EndToEndTest, AFolderStackSortedByModificationShowsItsFourNewestFilesInItsIcon) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Recent";
    std::filesystem::create_directories(folder);
    // Six entries, each drawn in a colour of its own; by name a..f, newest last.
    const std::vector<std::pair<std::string, QColor>> files{{"a", QColor(255, 0, 0)},   {"b", QColor(0, 0, 255)},
                                                            {"c", QColor(0, 200, 0)},   {"d", QColor(255, 0, 255)},
                                                            {"e", QColor(255, 255, 0)}, {"f", QColor(0, 255, 255)}};
    const std::string icons = home + "/system/icons/hicolor/64x64/apps/";
    for (std::size_t index = 0; index < files.size(); ++index) {
        const auto& [name, colour] = files[index];
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(colour);
        icon.save(QString::fromStdString(icons + "e2e-stack-" + name + ".png"));
        const std::string entry = folder + "/" + name + ".desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\nIcon=e2e-stack-"
                             << name << "\n";
        std::filesystem::last_write_time(
            entry, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * (10 - int(index))));
    }

    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockItem stack(zavorovu::ItemKind::folderStack, "Recent", folder, zavorovu::ItemsMode::separate, uuids);
    stack.options = {{"contents", "true"}, {"sort", "modified"}};
    config.docks[0].items.push_back(std::move(stack));
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const Rect icon = main.icons.back();

    // Pixels of each entry's colour within the stack's icon. The entries behind the front
    // one show as thin strips blended with the plate, so each coloured pixel counts for the
    // entry whose colour is nearest.
    auto shown = [&](const QImage& shot) {
        std::map<std::string, int> counts;
        for (double y = icon.minY(); y < icon.maxY(); y += 1)
            for (double x = icon.minX(); x < icon.maxX(); x += 1) {
                const QColor pixel = pixelAt(shot, {x, y});
                const int red = pixel.red(), green = pixel.green(), blue = pixel.blue();
                if (std::max({red, green, blue}) - std::min({red, green, blue}) < 60) continue;
                std::string nearest;
                int best = 1 << 20;
                for (const auto& [name, colour] : files) {
                    const int distance = std::abs(red - colour.red()) + std::abs(green - colour.green()) +
                                         std::abs(blue - colour.blue());
                    if (distance < best) best = distance, nearest = name;
                }
                ++counts[nearest];
            }
        return counts;
    };
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return iconsDrawn(grabScreen(), {main.frame, {main.icons.begin(), main.icons.end() - 1}},
                              zavorovu::Edge::bottom);
        },
        15));
    // The front picture fills most of the icon.
    const int front = int(icon.w * icon.h / 2);
    std::map<std::string, int> counts;
    EXPECT_TRUE(eventually(
        "newest-four",
        [&] {
            counts = shown(grabScreen());
            return counts["c"] >= 10 && counts["d"] >= 10 && counts["e"] >= 10 && counts["f"] >= front;
        },
        15))
        << "c " << counts["c"] << ", d " << counts["d"] << ", e " << counts["e"] << ", f " << counts["f"];
    screenshot("stack-by-modification");
    // A few pixels where two strips blend may come near another colour; a file in the
    // icon shows as a whole strip.
    EXPECT_LT(counts["a"], 5) << "the oldest file is not in the icon";
    EXPECT_LT(counts["b"], 5);
    // The newest lies in front, the largest part of the picture.
    EXPECT_GT(counts["f"], counts["c"] + counts["d"] + counts["e"]);
    terminate();
}

// A script or a link hands "wharfline://manager" to the running application, by starting
// it again with the URL: the running one shows its settings window, the new one ends.
TEST_F(EndToEndTest, TheManagerURLGivenToTheRunningApplicationShowsItsSettingsWindow) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    EXPECT_FALSE(shellWindowShown()) << "set up already, the application shows no window by itself";

    EXPECT_EQ(launchAgain(bus.address(), {"wharfline://manager"}), 0) << secondLaunchErrors;
    EXPECT_TRUE(eventually("settings-window", [&] { return shellWindowShown(); })) << logged();
    screenshot("settings-window");
    terminate();
}

// With no Dock on screen and its window closed, starting the application again is the
// user's way back: the running one shows its window and the new launch ends quietly.
TEST_F(EndToEndTest, StartingTheApplicationAgainShowsTheWindowOfTheRunningOne) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    EXPECT_FALSE(shellWindowShown());

    EXPECT_EQ(launchAgain(bus.address()), 0) << secondLaunchErrors;
    EXPECT_TRUE(eventually("window-again", [&] { return shellWindowShown(); })) << logged();
    EXPECT_EQ(application.state(), QProcess::Running) << "the first one runs on";
    screenshot("window-again");
    terminate();
}

// A configuration the application cannot read is put aside and the user is told, on the
// start that found it, what happened and where the old file went.
TEST_F(EndToEndTest, AnUnreadableConfigurationIsToldOfWithWhereTheOldFileWent) {
    writeConfig(standardConfig());
    std::ofstream(configPath(), std::ios::trunc) << "{\"version\": 5, \"docks\": [";
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("told-in-window", [&] { return shellWindowShown(); })) << logged();
    std::string kept;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& file : std::filesystem::directory_iterator(root()))
            if (file.path().filename().string().starts_with("config.json.damaged-")) kept = file.path().string();
        return !kept.empty() && logged().find(kept) != std::string::npos;
    })) << "the log names "
        << kept << ": " << logged();
    std::ifstream old(kept);
    std::stringstream bytes;
    bytes << old.rdbuf();
    EXPECT_EQ(bytes.str(), "{\"version\": 5, \"docks\": [") << "the old file is kept as it was";
    screenshot("told-in-window");
    terminate();
}

// A Dock on the primary display (no display of its own) does not own it, so the display
// gets a Dock of its own on the same edge: the two stand side by side, neither over the
// other, and stay so at the next start.
TEST_F(EndToEndTest, ADisplaysOwnDockBesideADockOnTheSameEdgeStandsSideBySideWithIt) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].displayIDs.clear();
    writeConfig(config);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    zavorovu::SequentialUuidGenerator decoding;
    std::optional<zavorovu::AppConfig> saved;
    const std::string primaryID = displayID("DUMMY0");
    auto provisioned = [&]() -> const zavorovu::DockConfig* {
        if (!saved) return nullptr;
        for (const zavorovu::DockConfig& dock : saved->docks)
            if (dock.displayIDs == std::vector<std::string>{primaryID} && dock.name != "Main") return &dock;
        return nullptr;
    };
    ASSERT_TRUE(eventually("provisioned", [&] {
        try {
            saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            return provisioned() != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    })) << "config.json gains a Dock of the primary display";
    ASSERT_EQ(provisioned()->placement.edge, zavorovu::Edge::bottom);

    // The application's own windows at the bottom of the primary display, as the X
    // server has them (the layout rules would read the work area its Dock reserves).
    std::vector<Rect> bottom;
    EXPECT_TRUE(eventually("both-shown", [&] {
        bottom.clear();
        for (const Rect& window : viewableWindows())
            if (covers(primaryRoot, window) && primaryRoot.maxY() - window.maxY() < 40) bottom.push_back(window);
        return bottom.size() == 2;
    })) << describeWindows();
    if (bottom.size() == 2) {
        const Rect& a = bottom[0];
        const Rect& b = bottom[1];
        EXPECT_TRUE(a.maxX() <= b.minX() || b.maxX() <= a.minX()) << "side by side: " << describeWindows();
        EXPECT_NEAR((std::min(a.minX(), b.minX()) + std::max(a.maxX(), b.maxX())) / 2, primaryRoot.midX(), 10)
            << "the two centred together: " << describeWindows();
    }
    screenshot("docks-side-by-side");
    terminate();
}

// The README's example of a hand-written configuration starts as written: read, not set
// aside, and its magnification still on once the application saved it again (it gains a
// Dock for each display at the first start).
TEST_F(EndToEndTest, TheReadmesHandWrittenConfigurationKeepsItsMagnification) {
    std::ifstream readme(WHARFLINE_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    const std::size_t section = all.find("### A configuration written by hand");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = all.find("```json\n", section);
    const std::size_t close = all.find("```", open + 8);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    const std::string example = all.substr(open + 8, close - open - 8);

    writeConfig(standardConfig());
    std::ofstream(configPath(), std::ios::trunc) << example;
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    zavorovu::SequentialUuidGenerator decoding;
    std::optional<zavorovu::AppConfig> saved;
    ASSERT_TRUE(eventually("saved-again", [&] {
        try {
            saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            return saved->docks.size() > 1;
        } catch (const std::exception&) {
            return false;
        }
    })) << logged();
    terminate();
    for (const auto& file : std::filesystem::directory_iterator(root()))
        EXPECT_FALSE(file.path().filename().string().starts_with("config.json.damaged-")) << "the example was read";
    const zavorovu::DockConfig& main = saved->docks.front();
    EXPECT_EQ(main.name, "Main");
    EXPECT_TRUE(main.style.magnification);
    EXPECT_EQ(main.style.magnificationScale, 2.0);
}

// Drops of files that another application drags onto a Dock, as a file manager does: the
// helper's window holds them, the pointer presses there, goes over the Dock and lets go.
class EndToEndDropTest : public EndToEndTest {
protected:
    // A large file on another volume than the data folder's, dropped on a folder item so
    // that the Dock copies it.
    struct LargeDrop {
        std::string source;
        std::string folder;
        std::uintmax_t size = 0;
    };

    // Writes 640 MiB (nothing sparse) of `fill` into `elsewhere`, launches with a folder
    // item, drops the file there and waits until the copy is under way: started, not done.
    void startLargeCopy(const QTemporaryDir& elsewhere, char fill, LargeDrop& drop) {
        drop.source = elsewhere.path().toStdString() + "/large.bin";
        constexpr std::size_t chunk = 8u << 20, chunks = 80;
        {
            std::ofstream out(drop.source, std::ios::binary);
            const std::string bytes(chunk, fill);
            for (std::size_t index = 0; index < chunks; ++index) out.write(bytes.data(), std::streamsize(bytes.size()));
            ASSERT_TRUE(out.good()) << "the large file is written";
        }
        drop.size = std::filesystem::file_size(drop.source);
        drop.folder = directory.path().toStdString() + "/home/Documents";
        std::filesystem::create_directories(drop.folder);
        zavorovu::Point onFolder;
        launchWithFolderItem(drop.folder, onFolder);
        if (HasFatalFailure()) return;
        EXPECT_EQ(dropFiles({drop.source}, onFolder, "copy"), "dragged copy");
        const bool started = waitUntil([&] { return !std::filesystem::is_empty(drop.folder); }, 10);
        const bool finished = std::filesystem::exists(drop.folder + "/large.bin");
        ASSERT_TRUE(started && !finished)
            << "the copy is under way; started " << started << ", finished " << finished << "; " << logged();
    }

    void button(std::uint8_t type) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // Drags `paths` from the helper's window onto `onto` (screen space), lets go once the
    // Dock has said the drop would be `proposed`, and answers what the source was told in
    // the end ("dragged none", "dragged copy", ...). The helper's windows are of
    // `windowClass`; `actions` ("copy,move") limits what its drag offers.
    std::string dropFiles(const std::vector<std::string>& paths, zavorovu::Point onto, const std::string& proposed,
                          const std::string& windowClass = "wharfline-e2e-files", const std::string& actions = {}) {
        X11TestClient client(windowClass);
        const std::uint32_t window = client.open("files", 300, 200, "Files");
        XcbConnection& connection = desktop.connection();
        const auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
        if (!corner) return "no helper window";
        std::string line = "drag files";
        if (!actions.empty()) line += " --actions=" + actions;
        // Escaped: the helper splits its line at spaces, and a name may hold them.
        for (const std::string& path : paths)
            line += " " + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
        if (client.command(line) != "ok") return "the helper refused the drag";
        // Near the window's corner, clear of a note the window manager may show in the middle.
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(corner->dst_x + 40),
                            static_cast<std::int16_t>(corner->dst_y + 40), 0);
        connection.sync();
        button(XCB_BUTTON_PRESS);
        if (!waitUntil([&] { return client.command("dragged") == "dragged running"; })) {
            button(XCB_BUTTON_RELEASE);
            return "no drag started";
        }
        // The source sends a position for each move, once the Dock answered the last one.
        int step = 0;
        const auto proposing = [&] {
            movePointer({onto.x + step++ % 3, onto.y});
            return client.command("target") == "target " + proposed;
        };
        bool answered = eventually("drop-" + proposed, proposing);
        // The Dock answers as soon as the pointer arrives, while it still reveals and lays
        // itself out under it; let go only once its answer held for the pose it settled in.
        if (answered) {
            waitUntil([] { return false; }, 0.6);
            answered = eventually("drop-" + proposed + "-settled", proposing);
        }
        button(XCB_BUTTON_RELEASE);
        std::string result;
        waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }, 10);
        // The source stays, serving the files, until the Dock has taken the drop: a busy Dock
        // reads them after the release, as from a file manager that is still there.
        if (result != "dragged none" && !waitUntil([&] { return client.command("taken") == "taken yes"; }, 10))
            result += " but never taken";
        return answered ? result : "never proposed " + proposed + "; " + result;
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts the application on the standard Docks with a folder item for `folder` at the
    // end of Main, and waits until Main's icons are drawn; `onFolder` is the item's middle.
    void launchWithFolderItem(const std::string& folder, zavorovu::Point& onFolder) {
        zavorovu::AppConfig config = standardConfig();
        config.docks[0].items.emplace_back(zavorovu::ItemKind::folder, "Documents", folder,
                                           zavorovu::ItemsMode::separate, uuids);
        writeConfig(config);
        const Resting main = expectedLayout(written).at("Main");
        ASSERT_EQ(main.icons.size(), apps.size() + 1);
        onFolder = {main.icons.back().midX(), main.icons.back().midY()};
        movePointer({960, 540});
        launch();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "icons-drawn",
            [&] {
                return iconsDrawn(grabScreen(), {main.frame, {main.icons.begin(), main.icons.end() - 1}},
                                  zavorovu::Edge::bottom);
            },
            15));
    }
};

// Files dropped on a Dock's Trash that cannot go to the Trash: the user is told which and
// why in the application's window, which comes up for it, and the files stay where they were.
TEST_F(EndToEndDropTest, FilesTheTrashCannotTakeAreToldOfInTheApplicationsWindow) {
    // A file stands where the home Trash would be made.
    const std::string share = directory.path().toStdString() + "/home/share";
    std::filesystem::create_directories(share);
    std::ofstream(share + "/Trash") << "not a folder";
    const std::string file = directory.path().toStdString() + "/report.txt";
    std::ofstream(file) << "quarterly figures";

    zavorovu::AppConfig config = standardConfig();
    config.docks[0].items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1) << "the Trash comes last";
    const zavorovu::Point onTrash{main.icons.back().midX(), main.icons.back().midY()};

    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(main.frame); }, 15))
        << logged();
    EXPECT_FALSE(shellWindowShown());

    EXPECT_EQ(dropFiles({file}, onTrash, "copy"), "dragged copy");

    // Named, with the real reason: a file stands where the Trash's folder would be.
    std::string told = localized("无法移到废纸篓：%@");
    told.replace(told.find("%@"), 2, "report.txt：Not a directory");
    EXPECT_TRUE(eventually("message-window", [&] { return shellWindowShown(); })) << logged();
    EXPECT_TRUE(waitUntil([&] { return logged().find(told) != std::string::npos; })) << told << " in " << logged();
    screenshot("message-window");
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file stays";
    terminate();
}

// The Trash item shows the full Trash once a file went there, dropped on it or put there
// by another program, and the empty one again once it is emptied.
TEST_F(EndToEndDropTest, TheTrashItemShowsFullWhileTheHomeTrashHoldsFiles) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string icons = home + "/system/icons/hicolor/64x64/apps";
    const QColor empty(40, 90, 200), full(60, 190, 60);
    for (const auto& [name, colour] : {std::pair{"user-trash", empty}, std::pair{"user-trash-full", full}}) {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(colour);
        ASSERT_TRUE(icon.save(QString::fromStdString(icons + "/" + name + ".png")));
    }
    std::filesystem::create_directories(home + "/Downloads");
    const std::string dropped = home + "/Downloads/old-draft.txt";
    std::ofstream(dropped) << "draft";
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    config.preferences["showTrashFullIcon"] = "true";
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const zavorovu::Point onTrash{main.icons.back().midX(), main.icons.back().midY()};
    auto trashShows = [&](QColor colour) {
        return [this, colour, onTrash] { return near(pixelAt(grabScreen(), onTrash), colour); };
    };

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("trash-empty-at-launch", trashShows(empty), 15));

    EXPECT_EQ(dropFiles({dropped}, onTrash, "copy"), "dragged copy");
    const std::string files = home + "/share/Trash/files";
    EXPECT_TRUE(eventually("trashed", [&] { return std::filesystem::exists(files + "/old-draft.txt"); }));
    EXPECT_FALSE(std::filesystem::exists(dropped));
    movePointer({960, 540});
    EXPECT_TRUE(eventually("trash-full-after-drop", trashShows(full)));
    screenshot("full-after-drop");

    std::filesystem::remove_all(home + "/share/Trash");
    EXPECT_TRUE(eventually("trash-emptied", trashShows(empty)));

    // Another program puts a file in the home Trash.
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(home + "/share/Trash/info");
    std::ofstream(home + "/share/Trash/info/letter.txt.trashinfo")
        << "[Trash Info]\nPath=/tmp/letter.txt\nDeletionDate=2024-05-01T10:00:00\n";
    std::ofstream(files + "/letter.txt") << "letter";
    EXPECT_TRUE(eventually("trash-full-from-elsewhere", trashShows(full)));
    terminate();
}

// ---- The pointer, however it moves ----------------------------------------------------

// The ways a desktop moves the pointer: relative motion of a device (XTest relative
// motion, as a mouse gives it), an absolute move of a synthetic device (XTest absolute
// motion, as VNC servers, input sharing tools and xdotool make it) and a warp by another
// client. Only the first comes with raw motion.
enum class PointerWay { relative, absolute, warp };

std::string describe(PointerWay way) {
    switch (way) {
        case PointerWay::relative: return "relative";
        case PointerWay::absolute: return "absolute";
        case PointerWay::warp: return "warp";
    }
    return "unknown";
}

class PointerWayTest : public EndToEndTest, public ::testing::WithParamInterface<PointerWay> {
protected:
    // The root pixel of a screen point, the one whose place it is.
    QPoint rootPixel(zavorovu::Point point) {
        const Rect root = onRoot({point.x, point.y, 0, 0});
        return {int(std::floor(root.x)), int(std::floor(root.y))};
    }

    QPoint pointerPixel() {
        XcbConnection& connection = desktop.connection();
        const auto answer = connection.reply<xcb_query_pointer_reply_t>(
            xcb_query_pointer(connection.raw(), connection.root()).sequence);
        return answer ? QPoint(answer->root_x, answer->root_y) : QPoint(-1, -1);
    }

    // Relative motion until the pointer is on the point's pixel; the server accelerates
    // long steps, so the last ones correct the overshoot (a step past the screen's edge
    // pushes into it).
    void moveRelative(zavorovu::Point point) {
        XcbConnection& connection = desktop.connection();
        const QPoint target = rootPixel(point);
        for (int step = 0; step < 40 && pointerPixel() != target; ++step) {
            const QPoint delta = target - pointerPixel();
            // Short steps are not accelerated.
            const auto clamp = [step](int d) { return step < 4 ? d : std::clamp(d, -3, 3); };
            xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                                static_cast<std::int16_t>(clamp(delta.x())),
                                static_cast<std::int16_t>(clamp(delta.y())), 0);
            ASSERT_TRUE(connection.sync());
        }
        ASSERT_EQ(pointerPixel(), target) << "relative motion reaches the pixel";
    }

    // This test's connection is another client of the server: its warp moves the pointer
    // of every application.
    void warp(zavorovu::Point point) {
        XcbConnection& connection = desktop.connection();
        const QPoint target = rootPixel(point);
        xcb_warp_pointer(connection.raw(), XCB_WINDOW_NONE, connection.root(), 0, 0, 0, 0,
                         static_cast<std::int16_t>(target.x()), static_cast<std::int16_t>(target.y()));
        ASSERT_TRUE(connection.sync());
        ASSERT_EQ(pointerPixel(), target);
    }

    // Moves the pointer to a screen point the way of this test.
    void moveThere(zavorovu::Point point) {
        switch (GetParam()) {
            case PointerWay::relative: moveRelative(point); break;
            case PointerWay::absolute: movePointer(point); break;
            case PointerWay::warp: warp(point); break;
        }
    }

    // A Dock on the left edge of DUMMY1, so that the application provisions none there.
    zavorovu::DockConfig sideDock() { return dock("Side", zavorovu::Edge::left, displayID("DUMMY1")); }

    // The layout of the Docks as they would rest revealed; then the Docks named auto-hide.
    std::map<std::string, Resting> writeAutoHiding(zavorovu::AppConfig config, const std::vector<std::string>& names) {
        writeConfig(config);
        const std::map<std::string, Resting> revealed = expectedLayout(written);
        for (zavorovu::DockConfig& each : config.docks)
            if (std::find(names.begin(), names.end(), each.name) != names.end())
                each.setDisplayMode(zavorovu::DockDisplayMode::automatic);
        writeConfig(config);
        return revealed;
    }

    // Launches with the pointer in the middle of the primary display and waits for the
    // Dock of DUMMY1 and for the hidden ones to be gone.
    void launchHidden(const Resting& side, const std::vector<Resting>& hidden) {
        moveThere({960, 540});
        if (HasFatalFailure()) return;
        launch();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "launched", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
        for (const Resting& each : hidden)
            ASSERT_TRUE(eventually("hidden-at-launch", [&] { return iconsGone(grabScreen(), each); }));
    }
};

TEST_P(PointerWayTest, AutoHidingDocksRevealAtTheBottomAndTopEdgesAndHideAgain) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(dock("Low", zavorovu::Edge::bottom, displayID("DUMMY0")));
    config.docks.push_back(dock("High", zavorovu::Edge::top, displayID("DUMMY0")));
    config.docks.push_back(sideDock());
    const std::map<std::string, Resting> revealed = writeAutoHiding(config, {"Low", "High"});
    const Resting& low = revealed.at("Low");
    const Resting& high = revealed.at("High");
    ASSERT_EQ(low.icons.size(), apps.size());
    ASSERT_EQ(high.icons.size(), apps.size());
    launchHidden(revealed.at("Side"), {low, high});
    if (HasFatalFailure()) return;

    // The pointer on the outermost row of the display, level with each Dock.
    const struct {
        const char* name;
        const Resting& dock;
        zavorovu::Edge edge;
        double y;
    } edges[] = {{"bottom", low, zavorovu::Edge::bottom, primaryRoot.minY() + 1},
                 {"top", high, zavorovu::Edge::top, primaryRoot.maxY()}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.name);
        moveThere({edge.dock.frame.midX(), edge.y});
        if (HasFatalFailure()) return;
        EXPECT_TRUE(eventually(std::string(edge.name) + "-revealed",
                               [&] { return iconsDrawn(grabScreen(), edge.dock, edge.edge); }));
        moveThere({960, 540});
        if (HasFatalFailure()) return;
        EXPECT_TRUE(
            eventually(std::string(edge.name) + "-hidden-again", [&] { return iconsGone(grabScreen(), edge.dock); }));
    }
    terminate();
}

// DUMMY1 sits right of DUMMY0: a Dock on DUMMY0's right edge reveals only after the
// pointer rested on the shared edge.
TEST_P(PointerWayTest, ADockOnTheEdgeSharedWithTheOtherDisplayRevealsAndHidesAgain) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(dock("Tucked", zavorovu::Edge::right, displayID("DUMMY0")));
    config.docks.push_back(sideDock());
    const std::map<std::string, Resting> revealed = writeAutoHiding(config, {"Tucked"});
    const Resting& tucked = revealed.at("Tucked");
    ASSERT_EQ(tucked.icons.size(), apps.size());
    launchHidden(revealed.at("Side"), {tucked});
    if (HasFatalFailure()) return;

    moveThere({primaryRoot.maxX() - 1, tucked.frame.midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("revealed", [&] { return iconsDrawn(grabScreen(), tucked, zavorovu::Edge::right); }));
    moveThere({960, 540});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("hidden-again", [&] { return iconsGone(grabScreen(), tucked); }));
    terminate();
}

TEST_P(PointerWayTest, TheMagnifiedIconRestsAgainWhenThePointerLeavesTheDockUpward) {
    writeConfig(standardConfig());
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    writeDataFolder(root(), written);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const Rect icon = main.icons[1];
    const QColor colour = apps[1].second;

    moveThere({960, 540});
    if (HasFatalFailure()) return;
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            shot = grabScreen();
            return iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));
    const Rect base = onRoot({icon.midX(), icon.minY() + 4, 0, 0});
    const QPoint foot(int(std::floor(base.x)), int(std::floor(base.y)));
    const int resting = colourRun(shot, foot, colour, true);
    ASSERT_NEAR(resting, icon.h, 4);

    // A hand brings the pointer over the icon; it moves on there and away the way of the
    // test, last seen over the Dock by anything but the Dock's own window.
    moveRelative({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    int step = 0;
    ASSERT_TRUE(eventually("magnified",
                           [&] {
                               moveThere({icon.midX() + (++step % 2), icon.midY()});
                               shot = grabScreen();
                               return colourRun(shot, foot, colour, true) > resting * 3 / 2;
                           }))
        << "resting run " << resting;

    // Straight up, past the magnified icon, the pointer comes to rest over the desktop.
    moveThere({icon.midX(), main.frame.maxY() + 3 * icon.h});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("rests-again", [&] {
        shot = grabScreen();
        return std::abs(colourRun(shot, foot, colour, true) - resting) <= 1;
    }));
    terminate();
}

INSTANTIATE_TEST_SUITE_P(Ways, PointerWayTest,
                         ::testing::Values(PointerWay::relative, PointerWay::absolute, PointerWay::warp),
                         [](const auto& info) { return describe(info.param); });

// The window that has the focus, as the window manager says.
xcb_window_t activeWindow(XcbConnection& connection) {
    auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    return values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values.front();
}

// Whether the window manager shows the window as minimized.
bool minimized(XcbConnection& connection, xcb_window_t window) {
    auto reply = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
    const auto states = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    return std::find(states.begin(), states.end(), connection.ewmh()->_NET_WM_STATE_HIDDEN) != states.end();
}

TEST_F(EndToEndTest, ClickingTheIconOfAnApplicationWhoseOnlyWindowIsMinimizedRestoresAndFocusesIt) {
    writeConfig(standardConfig());
    minimizeIntoApplications(root());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const xcb_window_t window = client.open("main", 320, 200, "Teal document");
    client.command("minimize main");
    ASSERT_TRUE(waitUntil([&] { return minimized(desktop.connection(), window); }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, true, false};
    }));

    click({main.icons[1].midX(), main.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "restored-and-focused",
        [&] {
            return viewable(window) && !minimized(desktop.connection(), window) &&
                   activeWindow(desktop.connection()) == window;
        },
        10))
        << "the click restores the only window and gives it the focus";
    movePointer({960, 540});
    // The compositor fades a window in once it is mapped again: its own blue at its middle.
    EXPECT_TRUE(eventually("window-drawn", [&] {
        const auto shown = viewableWindowsOf(desktop.connection(), client.pid());
        if (shown.empty()) return false;
        const QImage shot = grabScreen();
        const QPoint middle(int(shown.front().root.midX()), int(shown.front().root.midY()));
        return shot.valid(middle) && near(shot.pixelColor(middle), QColor(70, 110, 160));
    }));
    screenshot("restored");
    terminate();
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    const std::string pid = std::to_string(client.pid());
    EXPECT_NE(lines.str().find("snapshot trusted=true readable=true windows=1"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("activate-request pid=" + pid + " accepted=true"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("completed pid=" + pid + " result=performed"), std::string::npos) << lines.str();
}

// Windows come to the display of the Dock that was clicked, as the preference has it by
// default.
TEST_F(EndToEndTest, ClickingAnIconOnTheSecondDisplaysDockBringsTheApplicationsWindowThere) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const xcb_window_t window = client.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));
    const auto inside = [](const Rect& frame, const Rect& display) {
        return frame.minX() >= display.minX() && frame.maxX() <= display.maxX() && frame.minY() >= display.minY() &&
               frame.maxY() <= display.maxY();
    };
    const auto frameOf = [&]() -> std::optional<Rect> {
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (shown.window == window) return shown.root;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return frameOf() && inside(*frameOf(), primaryRoot); }, 10)) << "starts on DUMMY0";

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    click({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "moved-to-second-display",
        [&] {
            const auto frame = frameOf();
            return frame && inside(*frame, secondRoot) && activeWindow(desktop.connection()) == window;
        },
        10))
        << "the window comes to DUMMY1 and has the focus; " << describeWindows();
    movePointer({960, 540});
    EXPECT_TRUE(eventually("window-drawn", [&] {
        const auto frame = frameOf();
        if (!frame) return false;
        const QImage shot = grabScreen();
        const QPoint middle(int(frame->midX()), int(frame->midY()));
        return shot.valid(middle) && near(shot.pixelColor(middle), QColor(70, 110, 160));
    }));
    screenshot("moved");
    // The request ends once the window has settled where it was put.
    const auto logText = [&] {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    };
    const std::string completed = "completed pid=" + std::to_string(client.pid()) + " result=performed";
    EXPECT_TRUE(eventually("request-completed", [&] { return logText().find(completed) != std::string::npos; }))
        << logText();
    terminate();
    EXPECT_NE(logText().find("placement "), std::string::npos) << logText();
}

// A hung application: the click on its icon asks it first, as the window is to come to the
// clicked display, and the log tells that it did not answer; once it thaws it is itself
// again.
TEST_F(EndToEndTest, ClickingTheIconOfAFrozenApplicationFailsItsFirstPing) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    client.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    ASSERT_EQ(client.command("freeze 6"), "ok");
    click({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    const auto logText = [&] {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    };
    const std::string unanswered = "waited for app answered=false ms=";
    EXPECT_TRUE(eventually(
        "ping-failed", [&] { return logText().find(unanswered) != std::string::npos; }, 15))
        << logText();
    movePointer({960, 540});
    screenshot("frozen");
    // The first wait of the request is the one that failed, and it lasted the ping's time-out.
    const std::string text = logText();
    const auto first = text.find("waited for app answered=");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.compare(first, unanswered.size(), unanswered), 0) << text;
    const int ms = std::atoi(text.c_str() + first + unanswered.size());
    EXPECT_GE(ms, 1400) << text;
    EXPECT_LT(ms, 6000) << text;
    // Thawed, it answers its commands again.
    EXPECT_EQ(client.command("pid"), "pid " + std::to_string(client.pid()));
    terminate();
}

// A folder item is shown by the desktop's file manager through its bus interface: the
// call carries the folder's URI to the file manager's name and path.
TEST_F(EndToEndTest, OpenInFileManagerOfAFolderItemAsksTheFileManagerOnTheSessionBusToShowIt) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    const std::string folder = directory.path().toStdString() + "/home/Old Downloads";
    std::filesystem::create_directories(folder);
    RecordingFileManager files;
    QDBusConnection fileManager = bus.connect(QStringLiteral("file manager"));
    ASSERT_TRUE(fileManager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(fileManager.registerVirtualObject(QStringLiteral("/"), &files, QDBusConnection::SubPath));

    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig main = dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0"));
    main.items.emplace_back(zavorovu::ItemKind::folder, "Downloads", folder, zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(main));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& resting = expected.at("Main");
    ASSERT_EQ(resting.icons.size(), apps.size() + 1);

    movePointer({960, 540});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(resting.frame); }, 15));
    // A click opens the folder's own browser; its menu's last row, "Open in File Manager",
    // hands it to the file manager.
    const Rect icon = resting.icons.back();
    const std::vector<Rect> before = viewableWindows();
    movePointer({icon.midX(), icon.midY()});
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    std::optional<Rect> menu;
    // The tallest new window, once it has settled: the item's name label may come up too,
    // and the menu may still be laying itself out.
    ASSERT_TRUE(eventually(
        "menu-shown",
        [&] {
            const std::optional<Rect> previous = menu;
            menu.reset();
            for (const Rect& window : viewableWindows())
                if (std::find(before.begin(), before.end(), window) == before.end() && (!menu || window.h > menu->h))
                    menu = window;
            return menu && previous && *menu == *previous && menu->h > 100;
        },
        10));
    click({menu->midX(), primaryRoot.h - (menu->maxY() - 16)});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "folder-shown", [&] { return !files.calls.empty(); }, 15))
        << "the application said: " << application.readAllStandardError().toStdString();
    const QDBusMessage& call = files.calls.front();
    EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/FileManager1"));
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.member(), QStringLiteral("ShowFolders"));
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toStringList(),
              QStringList{QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(files.calls.size(), 1u) << "one call for one choice";
    terminate();
}

// A Dock whose front click cycles: each click on the icon of the application in front
// brings its next window forward, until each of its three had its turn.
TEST_F(EndToEndTest, ClickingTheIconOfTheFrontApplicationCyclesItsWindows) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].behavior.frontClick = "cycle";
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const xcb_window_t one = client.open("one", 320, 200, "Teal one"), two = client.open("two", 320, 200, "Teal two"),
                       three = client.open("three", 320, 200, "Teal three");
    const std::set<xcb_window_t> windows{one, two, three};
    // The window manager gives each new window the focus; it ends on the last.
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == three; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(three)) << "the application is in front";
    std::set<xcb_window_t> fronted;
    xcb_window_t before = activeWindow(desktop.connection());
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        this->click({main.icons[1].midX(), main.icons[1].midY()});
        if (HasFatalFailure()) return;
        // Raising activates the application's windows back to front before the chosen one:
        // the focus passes over the others first, so the one it rests on is the answer.
        xcb_window_t resting = XCB_WINDOW_NONE;
        QElapsedTimer still;
        EXPECT_TRUE(eventually(
            "next-window",
            [&] {
                const xcb_window_t now = activeWindow(desktop.connection());
                if (now != resting) {
                    resting = now;
                    still.start();
                }
                return now != before && windows.contains(now) && still.elapsed() > 500;
            },
            10))
            << describeWindows();
        before = activeWindow(desktop.connection());
        fronted.insert(before);
    }
    movePointer({960, 540});
    screenshot("cycled");
    EXPECT_EQ(fronted, windows) << "three clicks bring each of the three windows forward once";
    terminate();
}

// A Dock whose front click minimizes: a click on the icon of the application in front
// minimizes its window, and the next click restores it and gives it the focus.
TEST_F(EndToEndTest, ClickingTheIconOfTheFrontApplicationMinimizesItsWindowAndTheNextClickRestoresIt) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].behavior.frontClick = "minimize";
    writeConfig(config);
    // Into its application's icon: a tile of its own would widen the Dock and move the
    // icon the second click is for.
    minimizeIntoApplications(root());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");

    X11TestClient client(apps[1].first);
    const xcb_window_t window = client.open("main", 320, 200, "Teal document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == window; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(window)) << "the application is in front";
    click({main.icons[1].midX(), main.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "minimized", [&] { return minimized(desktop.connection(), window) && !viewable(window); }, 10))
        << describeWindows();
    movePointer({960, 540});
    screenshot("minimized");
    // The minimized window's tile widens the Dock, which centres again: the icon moves
    // along it, and the next click goes where it settled.
    const Rect rest = onRoot(main.icons[1]);
    const Rect around{rest.minX() - 80, rest.minY() - 8, rest.w + 130, rest.h + 16};
    std::optional<Rect> teal, last;
    ASSERT_TRUE(eventually("icon-settled", [&] {
        last = std::exchange(teal, evidence::painted(grabScreen(), around, apps[1].second, 300, 24));
        return teal && last && *teal == *last;
    })) << "the icon near where it rested";
    click({main.icons[1].midX() + (teal->midX() - rest.midX()), main.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "restored",
        [&] {
            return viewable(window) && !minimized(desktop.connection(), window) &&
                   activeWindow(desktop.connection()) == window;
        },
        10))
        << describeWindows();
    movePointer({960, 540});
    screenshot("restored");
    terminate();
}

// Most GNOME and Xfce applications name their entries the reverse-DNS way and set no
// StartupWMClass: the entry's id ends in their WM_CLASS, and GTK names the entry on every
// window. Every entry of the fixture runs the same program, so the program names none.
TEST_F(EndToEndTest, AnApplicationNamedTheReverseDnsWayIsMarkedUnderItsPinnedIconAndAClickActivatesIt) {
    const std::string id = "org.example.e2e-violet";
    const std::string windowClass = "E2E-Violet";
    const QColor violet(120, 60, 200);
    const std::string share = directory.path().toStdString() + "/home/system";
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(violet);
    picture.save(QString::fromStdString(share + "/icons/hicolor/64x64/apps/" + id + ".png"));
    const std::string entry = share + "/applications/" + id + ".desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Violet\nExec=" WHARFLINE_X11_CLIENT " --class "
                         << windowClass << " --gtk-application-id " << id << " --window Violet\nIcon=" << id << "\n";
    entries.push_back(entry);
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);

    // It runs already, and another application has the focus.
    X11TestClient running(windowClass, {"--gtk-application-id", id});
    const xcb_window_t window = running.open("main", 320, 200, "Violet document");
    X11TestClient other(apps[1].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Teal document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    auto drawn = [&](const QImage& shot) {
        for (std::size_t index = 0; index < main.icons.size(); ++index) {
            const QColor colour = index < apps.size() ? apps[index].second : violet;
            if (!near(pixelAt(shot, {main.icons[index].midX(), main.icons[index].midY()}), colour)) return false;
        }
        return true;
    };
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return drawn(grabScreen()); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "another application is in front";
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, true, false, true};
    })) << "the running application is marked under its own icon, and no other";

    click({main.icons[3].midX(), main.icons[3].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "activated", [&] { return activeWindow(desktop.connection()) == window; }, 10))
        << "the click brings the running application's window forward";
    movePointer({960, 540});
    screenshot("activated");
    std::vector<pid_t> pids = processesOfClass(windowClass);
    launched.insert(launched.end(), pids.begin(), pids.end());
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    EXPECT_EQ(pids, std::vector<pid_t>{running.pid()}) << "no second process of it was started";
    terminate();
}

// The run of pixels of one colour through a screen row, counted as icons: runs of at
// least `least` pixels across the primary display at height `y` (screen space).
int iconsInRow(const QImage& shot, const QRect& rootRow, QColor colour, int least) {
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

// Eleven terminals are one terminal: the running-applications group shows one icon for
// an application however many of its processes run.
TEST_F(EndToEndTest, TwoProcessesOfOneApplicationShowOneIconInTheRunningApplicationsGroup) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks.front();
    mainDock.items.resize(1);  // the first application pinned
    zavorovu::DockItem& group = mainDock.items.emplace_back(zavorovu::ItemKind::runningApps, "Running", "",
                                                            zavorovu::ItemsMode::separate, uuids);
    group.options["displayOnly"] = "false";
    writeConfig(config);
    // Where the icons lie across the Dock: its pinned one, before anything runs.
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), 1u);
    const Rect icon = onRoot(main.icons.front());
    const QRect row(0, int(std::floor(icon.midY())), int(primaryRoot.w), 1);
    const int least = int(icon.w / 2);

    // Two processes of the second application and one of the third, running before the
    // Dock comes up.
    X11TestClient first(apps[1].first);
    first.open("main", 320, 200, "Teal one");
    X11TestClient second(apps[1].first);
    second.open("main", 320, 200, "Teal two");
    X11TestClient third(apps[2].first);
    third.open("main", 320, 200, "Rose");

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    auto counts = [&](const QImage& shot) {
        return std::vector<int>{iconsInRow(shot, row, apps[0].second, least),
                                iconsInRow(shot, row, apps[1].second, least),
                                iconsInRow(shot, row, apps[2].second, least)};
    };
    std::vector<int> seen;
    EXPECT_TRUE(eventually(
        "one-icon-per-application",
        [&] {
            seen = counts(grabScreen());
            return seen == std::vector<int>{1, 1, 1};
        },
        15))
        << "icons of the pinned, the two-process and the one-process application: " << seen[0] << ", " << seen[1]
        << ", " << seen[2];
    screenshot("one-icon-per-application");
    terminate();
}

// `scripts/run --xvfb` as a developer tries the application: started from a home of the
// user's own, it runs on a virtual desktop of its own, which the test reaches through
// the display the script names.
class RunScriptTest : public ::testing::Test {
protected:
    RunScriptTest() {
        for (const char* folder : {"/.config/autostart", "/.local/share"})
            std::filesystem::create_directories(userHome() + folder);
    }
    ~RunScriptTest() override {
        // The script stops its desktop on SIGTERM; a kill would leave it running.
        if (script.state() == QProcess::NotRunning) return;
        script.terminate();
        if (!script.waitForFinished(20000)) script.kill();
    }

    std::string userHome() const { return directory.path().toStdString() + "/home"; }
    std::string session() const { return directory.path().toStdString() + "/session"; }

    // The home as the user has it, the default data folder in it, no display.
    void start() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(userHome());
        variables.insert("HOME", home);
        variables.insert("XDG_CONFIG_HOME", home + "/.config");
        variables.insert("XDG_DATA_HOME", home + "/.local/share");
        variables.remove("VESKADOCK_DATA_DIR");
        variables.remove("DISPLAY");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        variables.insert("WHARFLINE_RUN_EXECUTABLE", VESKADOCK_EXECUTABLE);
        variables.insert("WHARFLINE_RUN_SESSION", QString::fromStdString(session()));
        script.setProcessEnvironment(variables);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(WHARFLINE_SOURCE_DIR "/scripts/run", {"--xvfb"});
        ASSERT_TRUE(script.waitForStarted(10000));
    }

    // What the script said so far.
    const std::string& said() {
        output += script.readAll().toStdString();
        return output;
    }
    // The word after `prefix` in what the script said, up to a space, a newline or one of
    // `stops`; empty until it says it.
    std::string saidAfter(const std::string& prefix, const std::string& stops = {}) {
        const std::string& text = said();
        const std::size_t at = text.find(prefix);
        if (at == std::string::npos) return {};
        const std::size_t end = text.find_first_of(" \n" + stops, at + prefix.size());
        if (end == std::string::npos) return {};
        return text.substr(at + prefix.size(), end - at - prefix.size());
    }

    // Every file and folder under the user's home, as paths below it.
    std::vector<std::string> userFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(userHome()))
            files.push_back(std::filesystem::relative(entry.path(), userHome()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    QTemporaryDir directory;
    QProcess script;
    std::string output;
};

TEST_F(RunScriptTest, TheVirtualDesktopRunWritesItsLoginItemAndDataIntoAHomeOfItsOwn) {
    const std::vector<std::string> before = userFiles();
    start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !saidAfter("DISPLAY=").empty(); }, 60)) << said();
    XcbConnection connection(saidAfter("DISPLAY="));
    ASSERT_TRUE(connection.isConnected());

    // The first start: the welcome window, the desktop's only one of its size, and the
    // screenshot of it.
    std::optional<Rect> welcome;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const xcb_window_t window : windowsAndFrames(connection)) {
                auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(
                    xcb_get_window_attributes(connection.raw(), window).sequence);
                auto geometry =
                    connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), window).sequence);
                auto origin = connection.reply<xcb_translate_coordinates_reply_t>(
                    xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry && origin &&
                    geometry->width == 600 && geometry->height == 560)
                    welcome = Rect{double(origin->dst_x), double(origin->dst_y), 600, 560};
            }
            return welcome.has_value();
        },
        20))
        << said();
    ASSERT_TRUE(waitUntil([&] { return said().find("Screenshot of the desktop: ") != std::string::npos; }, 20))
        << said();

    // Its defaults taken: a click to focus it, then Return to the second step and to create.
    const auto atRoot = [&](double x, double y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    };
    atRoot(welcome->x + 12, welcome->y + 120);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const xcb_setup_t* setup = xcb_get_setup(connection.raw());
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto mapping = connection.reply<xcb_get_keyboard_mapping_reply_t>(
        xcb_get_keyboard_mapping(connection.raw(), setup->min_keycode, count).sequence);
    ASSERT_TRUE(mapping);
    std::optional<xcb_keycode_t> returnKey;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int code = 0; code < count * mapping->keysyms_per_keycode && !returnKey; ++code)
        if (symbols[code] == 0xff0d)
            returnKey = static_cast<xcb_keycode_t>(setup->min_keycode + code / mapping->keysyms_per_keycode);
    ASSERT_TRUE(returnKey);
    for (int press = 0; press < 2; ++press) {
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *returnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *returnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    ASSERT_TRUE(connection.sync());

    // The Docks it created are kept in its own data folder, and the login item it asked
    // for in its own home starts the application on that folder.
    const std::string data = session() + "/data";
    const std::string userData = userHome() + "/.local/share/Wharfline";
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::filesystem::exists(data + "/config.json") || std::filesystem::exists(userData + "/config.json");
        },
        15))
        << said();
    EXPECT_TRUE(std::filesystem::exists(data + "/config.json"));
    const std::string entry = session() + "/home/.config/autostart/wharfline.desktop";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(entry); }, 10));
    std::ifstream file(entry);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" --background-launch --data-dir "), std::string::npos) << text;
    EXPECT_NE(text.find(data + "\n"), std::string::npos) << text;

    // Ended as a user ends it from the terminal: the desktop goes, the user's home is as it was.
    ASSERT_EQ(::kill(static_cast<pid_t>(script.processId()), SIGTERM), 0);
    ASSERT_TRUE(script.waitForFinished(20000)) << said();
    EXPECT_EQ(userFiles(), before) << said();
    EXPECT_FALSE(std::filesystem::exists(userData));
    EXPECT_TRUE(std::filesystem::is_empty(userHome() + "/.config/autostart"));
}

// A desktop whose icon theme, named in its GTK settings as Debian's Adwaita is, has only
// symbolic icons for the Trash, folders and the file manager.
class EndToEndSymbolicThemeTest : public EndToEndTest {
protected:
    void writeSymbolicTheme() {
        const std::string home = directory.path().toStdString() + "/home";
        const std::string theme = home + "/system/icons/SymbolicOnly";
        std::filesystem::create_directories(theme + "/scalable/places");
        std::ofstream(theme + "/index.theme")
            << "[Icon Theme]\nName=Symbolic only\nInherits=hicolor\nDirectories=scalable/places\n\n"
               "[scalable/places]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n";
        for (const char* name :
             {"user-trash-symbolic", "user-trash-full-symbolic", "folder-symbolic", "system-file-manager-symbolic"})
            std::ofstream(theme + "/scalable/places/" + name + ".svg")
                << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
                   "<path d=\"M3 4h10v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z M2 2h12v1H2z\" fill=\"#2e3436\"/></svg>\n";
        std::filesystem::create_directories(home + "/config/gtk-3.0");
        std::ofstream(home + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-icon-theme-name=SymbolicOnly\n";
        std::filesystem::create_directories(home + "/Projects");
    }
};

// The Trash, a folder and the file manager show the theme's symbolic pictures in the
// plate's text colour, not the outline of an item without a picture.
TEST_F(EndToEndSymbolicThemeTest, TheTrashFolderAndFileManagerOfASymbolicThemeAreDrawn) {
    writeSymbolicTheme();
    const std::string home = directory.path().toStdString() + "/home";
    zavorovu::AppConfig config = standardConfig();
    auto& items = config.docks[0].items;
    items.emplace_back(zavorovu::ItemKind::finder, "Files", "", zavorovu::ItemsMode::separate, uuids);
    items.emplace_back(zavorovu::ItemKind::folder, "Projects", home + "/Projects", zavorovu::ItemsMode::separate,
                       uuids);
    items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 3);

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    // In the middle of each of the three: the shape, far from the plate beside the icon.
    auto drawn = [&](std::size_t index) {
        const QImage shot = grabScreen();
        const Rect icon = main.icons[index];
        const QColor middle = pixelAt(shot, {icon.midX(), icon.midY() - icon.h * 0.1});
        const QColor plate = pixelAt(shot, {icon.midX(), (main.frame.minY() + icon.minY()) / 2});
        return std::abs(middle.lightness() - plate.lightness()) > 80;
    };
    EXPECT_TRUE(eventually(
        "symbolic-items-drawn", [&] { return drawn(apps.size()) && drawn(apps.size() + 1) && drawn(apps.size() + 2); },
        15));
    screenshot("symbolic-theme");
    terminate();
}

// What a Dock launches starts in the home folder, whatever folder the Dock runs in.
TEST_F(EndToEndTest, AnApplicationLaunchedFromADockStartsInTheHomeFolder) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string told = directory.path().toStdString() + "/launched-in.txt";
    const std::string entry = home + "/system/applications/e2e-where.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Where\nIcon=" << apps[0].first
                         << "\nExec=/bin/sh -c \"pwd -P > '" << told << ".part' && mv '" << told << ".part' '" << told
                         << "'\"\n";
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].items.emplace_back(zavorovu::ItemKind::app, "Where", entry, zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);

    // The Dock itself runs elsewhere.
    const std::string elsewhere = directory.path().toStdString() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    application.setWorkingDirectory(QString::fromStdString(elsewhere));
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    const Rect where = main.icons.back();
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return near(pixelAt(grabScreen(), {where.midX(), where.midY()}), apps[0].second);
        },
        15));
    click({where.midX(), where.midY()});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "helper-ran", [&] { return std::filesystem::exists(told); }, 15));
    std::ifstream file(told);
    std::string folder;
    std::getline(file, folder);
    EXPECT_EQ(folder, std::filesystem::canonical(home).string());
    terminate();
}

// Without a session bus only the data folder tells a second launch of the running one:
// the second says so and ends, and leaves the first and its configuration alone.
TEST_F(EndToEndTest, ASecondLaunchOnTheDataFolderOfARunningOneWithoutASessionBusSaysSoAndEnds) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    const std::string before = readConfig();
    const auto writtenAt = std::filesystem::last_write_time(configPath());

    EXPECT_EQ(launchAgain({}), 0) << secondLaunchErrors;
    EXPECT_NE(secondLaunchErrors.find("already running on the data folder " + root()), std::string::npos)
        << secondLaunchErrors;
    EXPECT_EQ(application.state(), QProcess::Running) << "the first one runs on";
    EXPECT_TRUE(shows(frames.at("Main"))) << describeWindows();
    EXPECT_EQ(readConfig(), before);
    EXPECT_EQ(std::filesystem::last_write_time(configPath()), writtenAt) << "the second launch wrote no configuration";
    screenshot("first-runs-on");
    terminate();
}

// A platform plugin other than X11's, named in the environment, is set aside and said
// so: the Docks show on the X server all the same.
TEST_F(EndToEndTest, APlatformPluginOtherThanX11sIsSetAsideAndTheDocksShowOnTheXServer) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    for (const std::string plugin : {"offscreen", "wayland"}) {
        SCOPED_TRACE(plugin);
        QProcessEnvironment environment = variables();
        environment.insert("QT_QPA_PLATFORM", QString::fromStdString(plugin));
        applicationLog.clear();
        application.setProcessEnvironment(environment);
        application.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
        EXPECT_TRUE(eventually(
            "docks-" + plugin, [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15))
            << logged();
        EXPECT_NE(logged().find("needs X11"), std::string::npos) << logged();
        EXPECT_NE(logged().find("QT_QPA_PLATFORM=\"" + plugin + "\""), std::string::npos);
        screenshot("docks-" + plugin);
        if (application.state() == QProcess::Running) terminate();
    }
}

// The longest run of pixels of one colour across a screen row, in pixels.
int longestRun(const QImage& shot, const QRect& rootRow, QColor colour) {
    int longest = 0, run = 0;
    for (int x = rootRow.left(); x <= rootRow.right(); ++x) {
        const QPoint pixel(x, rootRow.top());
        const QColor c = shot.valid(pixel) ? shot.pixelColor(pixel) : QColor();
        const bool same = c.isValid() && std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                                 std::abs(c.blue() - colour.blue()) <
                                             60;
        run = same ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A quit that comes while the icon of an application that ended is still leaving its
// Dock ends the application cleanly, every time.
TEST_F(EndToEndTest, QuittingWhileAnIconLeavesItsDockEndsTheApplicationCleanly) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks.front();
    mainDock.items.resize(1);
    zavorovu::DockItem& group = mainDock.items.emplace_back(zavorovu::ItemKind::runningApps, "Running", "",
                                                            zavorovu::ItemsMode::separate, uuids);
    group.options["displayOnly"] = "false";
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), 1u);
    const Rect icon = onRoot(main.icons.front());
    const QRect row(0, int(std::floor(icon.midY())), int(primaryRoot.w), 1);
    const int least = int(icon.w / 2);
    const QColor teal = apps[1].second;

    movePointer({960, 540});
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        launch();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "pinned-icon-" + std::to_string(round),
            [&] { return iconsInRow(grabScreen(), row, apps[0].second, least) == 1; }, 15));
        X11TestClient client(apps[1].first);
        client.open("main", 320, 200, "Teal");
        int resting = 0;
        ASSERT_TRUE(eventually("running-icon-" + std::to_string(round), [&] {
            resting = longestRun(grabScreen(), row, teal);
            return resting >= least;
        }));
        client.kill();
        // The icon starts to leave: the user quits the Dock there.
        EXPECT_TRUE(eventually("leaving-" + std::to_string(round),
                               [&] { return longestRun(grabScreen(), row, teal) < resting - 2; }));
        terminate();
        if (HasFailure()) return;
    }
}

// A large file dropped on a folder from another volume is being copied when the user
// quits: the copy is stopped, the application ends at once and cleanly, the folder holds
// no part of it, and the dropped file stays as it was.
TEST_F(EndToEndDropTest, QuittingDuringALargeFolderDropStopsTheCopyAndEndsCleanly) {
    // Another volume than the data folder's, so that the drop copies.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/wharfline-e2e-XXXXXX"));
    if (!elsewhere.isValid()) GTEST_SKIP() << "no memory file system to drop from";
    LargeDrop drop;
    startLargeCopy(elsewhere, '\x5a', drop);
    if (HasFatalFailure()) return;
    const std::string &source = drop.source, &folder = drop.folder;
    const std::uintmax_t size = drop.size;

    terminate();
    EXPECT_FALSE(std::filesystem::exists(folder + "/large.bin")) << "no part of the copy under the file's name";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing of the stopped copy is left in the folder";
    EXPECT_EQ(std::filesystem::file_size(source), size) << "the dropped file stays as it was";
    std::ifstream in(source, std::ios::binary);
    in.seekg(std::streamoff(size - 1));
    EXPECT_EQ(in.get(), 0x5a);
}

// The application is killed while it copies a large dropped file into a folder; at the
// next start it removes the unfinished copy, tells the user in its window, and the
// dropped file stays as it was.
TEST_F(EndToEndDropTest, ACopyCutShortByACrashIsCleanedUpAndToldOfAtTheNextStart) {
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/wharfline-e2e-XXXXXX"));
    if (!elsewhere.isValid()) GTEST_SKIP() << "no memory file system to drop from";
    LargeDrop drop;
    startLargeCopy(elsewhere, '\x3c', drop);
    if (HasFatalFailure()) return;
    const std::string &source = drop.source, &folder = drop.folder;
    const std::uintmax_t size = drop.size;
    application.kill();
    ASSERT_TRUE(application.waitForFinished(10000));
    ASSERT_FALSE(std::filesystem::is_empty(folder)) << "the crash left the unfinished copy behind";
    ASSERT_FALSE(std::filesystem::is_empty(root() + "/PendingCopies")) << "and its record";

    applicationLog.clear();
    launch();
    if (HasFatalFailure()) return;
    std::string told = localized("已清理 %@ 个未完成副本，原文件保留。");
    told.replace(told.find("%@"), 2, "1");
    EXPECT_TRUE(eventually("unfinished-copy-removed", [&] { return std::filesystem::is_empty(folder); })) << logged();
    EXPECT_TRUE(eventually("message-window", [&] { return shellWindowShown(); })) << logged();
    EXPECT_TRUE(waitUntil([&] { return logged().find(told) != std::string::npos; })) << told << " in " << logged();
    screenshot("recovery-told");
    EXPECT_TRUE(!std::filesystem::exists(root() + "/PendingCopies") ||
                std::filesystem::is_empty(root() + "/PendingCopies"))
        << "the record goes with the copy";
    EXPECT_EQ(std::filesystem::file_size(source), size) << "the dropped file stays as it was";
    terminate();
}

// A file whose name is no UTF-8 (the byte 0xE9 of Latin-1) dropped on a folder item moves
// in under its exact name, and its source hears of a copy, never of a move.
TEST_F(EndToEndDropTest, AFileWhoseNameIsNoTextDroppedOnAFolderMovesInUnderItsExactName) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Documents", downloads = home + "/Downloads";
    const std::string name = "caf\xE9.txt";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(downloads);
    std::ofstream(downloads + "/" + name) << "in Latin-1";
    zavorovu::Point onFolder;
    launchWithFolderItem(folder, onFolder);
    if (HasFatalFailure()) return;

    EXPECT_EQ(dropFiles({downloads + "/" + name}, onFolder, "copy"), "dragged copy");
    EXPECT_TRUE(eventually("moved-in", [&] { return std::filesystem::exists(folder + "/" + name); }));
    EXPECT_EQ(contents(folder + "/" + name), "in Latin-1");
    EXPECT_FALSE(std::filesystem::exists(downloads + "/" + name));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{name});
    terminate();
}

// ---- Dock menus ---------------------------------------------------------------------------

constexpr xcb_keysym_t shiftLeft = 0xffe1, controlLeft = 0xffe3, altLeft = 0xffe9;

// A click with modifier keys held, as the keyboard would hold them.
void clickHolding(XcbConnection& connection, const std::vector<xcb_keysym_t>& keys,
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

// A Shift-click on an icon of the second display's Dock brings the application's three
// windows over from the first display, cascaded.
TEST_F(EndToEndTest, AShiftClickGathersTheApplicationsWindowsOntoTheClickedDisplayCascaded) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const std::vector<xcb_window_t> windows{client.open("one", 320, 200, "Teal one"),
                                            client.open("two", 320, 200, "Teal two"),
                                            client.open("three", 320, 200, "Teal three")};
    const auto frames = [&] {
        std::map<xcb_window_t, Rect> found;
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (std::find(windows.begin(), windows.end(), shown.window) != windows.end())
                found[shown.window] = shown.root;
        return found;
    };
    const auto allWithin = [&](const Rect& display) {
        const auto found = frames();
        if (found.size() != windows.size()) return false;
        return std::all_of(found.begin(), found.end(), [&](const auto& entry) {
            const Rect& frame = entry.second;
            return frame.minX() >= display.minX() && frame.maxX() <= display.maxX() && frame.minY() >= display.minY() &&
                   frame.maxY() <= display.maxY();
        });
    };
    ASSERT_TRUE(waitUntil([&] { return allWithin(primaryRoot); }, 10)) << "they start on DUMMY0";

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    clickHolding(desktop.connection(), {shiftLeft}, [&] { click({side.icons[1].midX(), side.icons[1].midY()}); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "gathered", [&] { return allWithin(secondRoot); }, 15))
        << describeWindows();
    movePointer({960, 540});
    screenshot("gathered");
    std::vector<Rect> placed;
    for (const auto& [window, frame] : frames()) placed.push_back(frame);
    ASSERT_EQ(placed.size(), 3u);
    std::sort(placed.begin(), placed.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    // Each window's area starts 26 pt further in than the one before, and the window sits
    // centred in it: 13 pt further right and lower.
    for (std::size_t i = 1; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(placed[i].x - placed[i - 1].x, 13, 1);
        EXPECT_NEAR(placed[i].y - placed[i - 1].y, 13, 1);
    }
    const auto logText = [&] {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    };
    const std::string gathered = "gather pid=" + std::to_string(client.pid()) + " moved=3 failed=0";
    EXPECT_TRUE(eventually("logged", [&] { return logText().find(gathered) != std::string::npos; })) << logText();
    terminate();
}

// Command-Option (Control+Alt here) on an icon activates its application and hides the
// other one once it is in front.
TEST_F(EndToEndTest, AControlAltClickActivatesTheApplicationAndHidesTheOtherOne) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");

    X11TestClient clicked(apps[1].first);
    const xcb_window_t window = clicked.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    clickHolding(desktop.connection(), {controlLeft, altLeft}, [&] {
        click({main.icons[1].midX(), main.icons[1].midY()});
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "others-hidden",
        [&] {
            return activeWindow(desktop.connection()) == window && minimized(desktop.connection(), otherWindow) &&
                   !minimized(desktop.connection(), window);
        },
        10))
        << describeWindows();
    movePointer({960, 540});
    screenshot("others-hidden");
    terminate();
}

class EndToEndMenuTest : public EndToEndLayoutTest {
protected:
    // A click of a button at a screen point of the application's, the pointer at rest there first.
    void clickWith(zavorovu::Point point, std::uint8_t button) {
        movePointer(point);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    void key(xcb_keysym_t keysym) {
        XcbConnection& connection = desktop.connection();
        const auto code = keycodeOf(connection, keysym);
        ASSERT_TRUE(code) << keysym;
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // The application's pop-up windows that show now (bubbles and popovers, of the
    // window manager's tooltip type): none of the Docks' own.
    std::vector<Rect> newWindows(const std::vector<Rect>& = {}) {
        return framesOf(viewableWindowsOfType(desktop.connection(), application.processId(),
                                              {"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}));
    }

    // Clicks the overflow control of a full bottom Dock's bar, found along the rightmost
    // part of the bar past the last icon that fits; the pop-ups that show then.
    std::vector<Rect> openOverflow(const Rect& bar) {
        std::vector<Rect> browser;
        for (double x = bar.maxX() - 6; x > bar.maxX() - 140 && browser.empty(); x -= 8) {
            XcbConnection& connection = desktop.connection();
            xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(bar.midY()), 0);
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            connection.sync();
            waitUntil([&] { return !(browser = newWindows()).empty(); }, 1.5);
        }
        return browser;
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

    static std::size_t dividers(const zavorovu::DockConfig& dock) {
        return static_cast<std::size_t>(std::count_if(dock.items.begin(), dock.items.end(), [](const auto& item) {
            return item.kind == zavorovu::ItemKind::divider;
        }));
    }

    zavorovu::AppConfig savedConfig() {
        zavorovu::SequentialUuidGenerator unused;
        return zavorovu::decodeAppConfig(readConfig(), unused);
    }
};

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndMenuTest,
                         ::testing::Values(DisplayLayout::secondRight, DisplayLayout::secondLeftLower),
                         [](const auto& info) { return describe(info.param); });

TEST_P(EndToEndMenuTest, ASecondaryClickOnADocksBackgroundOpensItsMenuBesideTheClickAndAChosenEntryActs) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    const Resting& main = expected.at("Main");
    ASSERT_EQ(side.icons.size(), apps.size());
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            const QImage shot = grabScreen();
            return iconsDrawn(shot, side, zavorovu::Edge::left) && iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));

    // The side Dock hugs the left edge of the second display: the bubble opens to its
    // right, inside that display, its tail at the click.
    std::vector<Rect> before = viewableWindows();
    const zavorovu::Point at = besideIcons(side, true);
    clickWith(at, 3);
    if (HasFatalFailure()) return;
    std::vector<Rect> bubble;
    ASSERT_TRUE(eventually("menu-shown", [&] { return !(bubble = newWindows(before)).empty(); }));
    screenshot("side-menu");
    ASSERT_EQ(bubble.size(), 1u) << describeWindows();
    const Rect clickRoot = onRoot({at.x, at.y, 0, 0});
    EXPECT_TRUE(covers(secondRoot, bubble.front())) << "not clipped at the display's edge";
    EXPECT_GE(bubble.front().minX(), onRoot(side.frame).maxX()) << "right of the Dock";
    EXPECT_LE(bubble.front().minY(), clickRoot.y);
    EXPECT_GE(bubble.front().maxY(), clickRoot.y) << "beside the click";
    EXPECT_GE(bubble.front().w, 180);

    // Up from nothing highlights the last entry, "Add Separator"; Return chooses it.
    const std::size_t dividersBefore = dividers(written.docks[1]);
    key(0xff52);
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("menu-closed", [&] { return newWindows(before).empty(); }));
    EXPECT_TRUE(eventually("separator-saved", [&] {
        const auto saved = savedConfig();
        return saved.docks.size() == 3 && dividers(saved.docks[1]) == dividersBefore + 1;
    }));
    EXPECT_EQ(dividers(savedConfig().docks[0]), dividers(written.docks[0])) << "only the clicked Dock";

    // The grip of the primary display's Dock: the Dock's operations, above it.
    X11TestClient client;
    client.open("below", 300, 200, "Below");
    ASSERT_EQ(client.command("move below " + std::to_string(int(primaryRoot.x) + 800) + " 300"), "ok");
    std::optional<Rect> clientWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = viewableWindowsOf(desktop.connection(), client.pid());
            if (windows.empty() || !covers(primaryRoot, windows.front().root)) return false;
            clientWindow = windows.front().root;
            return true;
        },
        10));
    before = viewableWindows();
    clickWith(besideIcons(main, false), 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("main-menu-shown", [&] { return !(bubble = newWindows(before)).empty(); }));
    screenshot("main-menu");
    EXPECT_TRUE(covers(primaryRoot, bubble.front())) << "on the primary display";
    EXPECT_LE(bubble.front().maxY(), onRoot(main.frame).minY()) << "above the Dock";

    // A click in another application closes the menu and reaches that application.
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(clientWindow->midX()),
                        static_cast<std::int16_t>(clientWindow->midY()), 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    EXPECT_TRUE(eventually("closed-by-click", [&] { return newWindows(before).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return client.command("clicks below").rfind("clicks 1 ", 0) == 0; }, 5))
        << client.command("clicks below");
    terminate();
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("menu-shown frame="), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("menu-close reason=chosen"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("menu-close reason=global-click"), std::string::npos) << lines.str();
}

TEST_P(EndToEndMenuTest, TheOverflowControlOfAFullDockShowsItsHiddenItems) {
    zavorovu::AppConfig config = standardConfig();
    // The three applications many times over: more than the display holds.
    zavorovu::DockConfig& main = config.docks[0];
    const std::vector<zavorovu::DockItem> three = main.items;
    for (int copy = 0; copy < 33; ++copy)
        for (const auto& item : three)
            main.items.emplace_back(zavorovu::ItemKind::app, item.name, item.target, zavorovu::ItemsMode::separate,
                                    uuids);
    writeConfig(config);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    // The bar of the full Dock, at rest on the primary display.
    Rect bar{};
    ASSERT_TRUE(eventually(
        "bar-at-rest",
        [&] {
            for (const Rect& window : viewableWindows())
                if (covers(primaryRoot, window) && window.w > 1000) bar = window;
            return bar.w > 1000;
        },
        15));
    QImage shot;
    const std::vector<Rect> browser = openOverflow(bar);
    ASSERT_EQ(browser.size(), 1u) << "the overflow browser opened; " << describeWindows();
    {
        const auto dropdowns =
            viewableWindowsOfType(desktop.connection(), application.processId(), {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
        ASSERT_EQ(dropdowns.size(), 1u) << "the overflow browser is a drop-down menu for the desktop";
        EXPECT_EQ(windowTypesOf(desktop.connection(), dropdowns.front().window),
                  std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
    }
    const Rect popover = browser.front();
    EXPECT_EQ(popover.w, 400);
    EXPECT_TRUE(covers(primaryRoot, popover));
    EXPECT_LE(popover.maxY(), bar.minY() + 1) << "above the bar";
    // Its entries are the applications' icons, each in its colour.
    ASSERT_TRUE(eventually("entries-drawn", [&] {
        shot = grabScreen();
        std::set<std::size_t> colours;
        for (double y = popover.minY() + 50; y < popover.maxY() - 20; y += 6)
            for (double x = popover.minX() + 20; x < popover.maxX() - 20; x += 6)
                for (std::size_t index = 0; index < apps.size(); ++index)
                    if (near(shot.pixelColor(int(x), int(y)), apps[index].second)) colours.insert(index);
        return colours.size() == apps.size();
    }));
    screenshot("overflow-browser");

    // An entry is clicked as the bar's icon would be: its application starts.
    for (const auto& [id, colour] : apps) ASSERT_TRUE(processesOfClass(id).empty());
    XcbConnection& connection = desktop.connection();
    const ViewRect first = DockOverflowBrowser::entryFrame(0);
    xcb_test_fake_input(
        connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
        static_cast<std::int16_t>(popover.minX() + DockOverflowBrowser::padding + first.x + first.w / 2),
        static_cast<std::int16_t>(popover.minY() + DockOverflowBrowser::gridTop + DockOverflowBrowser::cellSide / 2),
        0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    EXPECT_TRUE(eventually(
        "entry-launched",
        [&] {
            for (const auto& [id, colour] : apps)
                for (const pid_t pid : processesOfClass(id)) launched.push_back(pid);
            return !launched.empty();
        },
        15));
    terminate();
}

// ---- The window switcher ----------------------------------------------------------------

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// openbox holds Alt+Tab for its own cycling: with the takeover chosen the application
// turns openbox's binding off, holds Alt+Tab itself, and gives the binding back when it
// ends, however it ends.
class EndToEndSwitcherTest : public EndToEndTest {
protected:
    EndToEndSwitcherTest() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.atom("_OB_CONFIG_FILE"));
        std::optional<std::string> named;
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            named = std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        rc = veskadock::OpenboxSwitcherTakeover::configFile(named, std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                 .value_or("");
        original = fileText(rc);
        zavorovu::AppConfig config = standardConfig();
        config.preferences["displaySwitcher"] = "command";
        writeConfig(config);
    }
    ~EndToEndSwitcherTest() override {
        // A failed test leaves openbox as it found it.
        if (!rc.empty() && fileText(rc) != original) {
            std::ofstream(rc) << original;
            QProcess::execute("openbox", {"--reconfigure"});
        }
        std::filesystem::remove(rc + veskadock::OpenboxSwitcherTakeover::recordSuffix);
    }

    bool cyclingBound() { return fileText(rc).find("key=\"A-Tab\"") != std::string::npos; }
    static bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }
    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        return cardinal(connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    }
    xcb_window_t panel() {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window) == "Switch windows") return window.window;
        return XCB_WINDOW_NONE;
    }

    std::string rc;
    std::string original;
};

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
    // The keys are the application's a moment after openbox let go of them.
    ASSERT_TRUE(eventually("Alt+Tab opens the switcher", [&] {
        if (panel() != XCB_WINDOW_NONE) return true;
        xdotool({"keyup", "alt"});
        xdotool({"keydown", "alt", "key", "Tab"});
        return waitUntil([&] { return panel() != XCB_WINDOW_NONE; }, 1);
    }));
    EXPECT_EQ(activeWindow(), front) << "the switcher takes no focus";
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
    // Alt stays held: the switcher is up on the pointer's display.
    bool openSwitcher() {
        return eventually("Alt+Tab opens the switcher", [&] {
            if (panel() != XCB_WINDOW_NONE) return true;
            xdotool({"keyup", "alt"});
            xdotool({"keydown", "alt", "key", "Tab"});
            return waitUntil([&] { return panel() != XCB_WINDOW_NONE; }, 1);
        });
    }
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

// ---- The stack browser ------------------------------------------------------------------

// A folder of eight entries, each drawn in a colour of its own, on a folder item of the
// Main Dock.
class EndToEndStackBrowserTest : public EndToEndTest, public ::testing::WithParamInterface<const char*> {
protected:
    const std::vector<std::pair<std::string, QColor>> files{
        {"a", QColor(255, 0, 0)},   {"b", QColor(0, 0, 255)},   {"c", QColor(0, 200, 0)},   {"d", QColor(255, 0, 255)},
        {"e", QColor(255, 255, 0)}, {"f", QColor(0, 255, 255)}, {"g", QColor(255, 128, 0)}, {"h", QColor(128, 0, 255)}};

    std::string makeFolder() {
        const std::string home = directory.path().toStdString() + "/home";
        const std::string folder = home + "/Eight";
        std::filesystem::create_directories(folder);
        const std::string icons = home + "/system/icons/hicolor/64x64/apps/";
        std::filesystem::create_directories(icons);
        for (const auto& [name, colour] : files) {
            QImage icon(64, 64, QImage::Format_ARGB32);
            icon.fill(colour);
            icon.save(QString::fromStdString(icons + "e2e-browser-" + name + ".png"));
            std::ofstream(folder + "/" + name + ".desktop") << "[Desktop Entry]\nType=Application\nName=" << name
                                                            << "\nExec=true\nIcon=e2e-browser-" << name << "\n";
        }
        return folder;
    }

    // The entries whose colour fills a patch of the browser: each counted where at least
    // a 6 by 6 block of its colour shows.
    std::set<std::string> entriesShown(const QImage& shot, const Rect& frame) {
        std::set<std::string> found;
        for (int y = int(frame.minY()); y + 6 < int(frame.maxY()); y += 3)
            for (int x = int(frame.minX()); x + 6 < int(frame.maxX()); x += 3)
                for (const auto& [name, colour] : files) {
                    if (found.contains(name)) continue;
                    bool block = true;
                    for (int dy = 0; dy < 6 && block; dy += 2)
                        for (int dx = 0; dx < 6 && block; dx += 2)
                            block = shot.valid(x + dx, y + dy) && near(shot.pixelColor(x + dx, y + dy), colour);
                    if (block) found.insert(name);
                }
        return found;
    }

    void type(xcb_keysym_t keysym) {
        XcbConnection& connection = desktop.connection();
        const auto code = keycodeOf(connection, keysym);
        ASSERT_TRUE(code) << keysym;
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
};

// A click on the folder item opens its browser above the Dock, on the screen, with all
// eight entries drawn in the layout the item asks for; typing over the entries filters
// them.
TEST_P(EndToEndStackBrowserTest, ClickingAFolderItemOpensItsEntriesAboveItInTheItemsLayout) {
    const std::string folder = makeFolder();
    const char* layout = GetParam();
    {
        zavorovu::AppConfig config = standardConfig();
        zavorovu::DockItem item(zavorovu::ItemKind::folder, "Eight", folder, zavorovu::ItemsMode::separate, uuids);
        item.options = {{"layout", layout}};
        config.docks[0].items.push_back(std::move(item));
        writeConfig(config);
        const Resting main = expectedLayout(written).at("Main");
        ASSERT_EQ(main.icons.size(), apps.size() + 1);
        const Rect icon = main.icons.back();
        const Rect dockOnRoot = onRoot(main.frame);

        movePointer({960, 540});
        launch();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "dock-shown", [&] { return shows(main.frame); }, 15));
        click({icon.midX(), icon.midY()});
        if (HasFatalFailure()) return;
        std::optional<Rect> browser;
        std::set<std::string> shown;
        EXPECT_TRUE(eventually(
            std::string("entries-drawn-") + layout,
            [&] {
                browser = browserFrame("Eight");
                shown = browser ? entriesShown(grabScreen(), *browser) : std::set<std::string>{};
                return shown.size() == files.size();
            },
            15))
            << shown.size() << " of " << files.size() << " entries drawn";
        screenshot(std::string("browser-") + layout);
        ASSERT_TRUE(browser);
        EXPECT_LE(browser->maxY(), dockOnRoot.minY()) << "the browser opens above its Dock";
        EXPECT_TRUE(browser->minX() >= primaryRoot.minX() && browser->maxX() <= primaryRoot.maxX() &&
                    browser->minY() >= primaryRoot.minY())
            << "the whole browser is on the display";
        EXPECT_NEAR(browser->w, std::string(layout) == "grid" ? 400 : 430, 1);
        // Over the entries, typing searches: only "c.desktop" holds a "c".
        type('c');
        if (HasFatalFailure()) return;
        EXPECT_TRUE(eventually(
            std::string("filtered-") + layout,
            [&] {
                const auto frame = browserFrame("Eight");
                return frame && entriesShown(grabScreen(), *frame) == std::set<std::string>{"c"};
            },
            10));
        terminate();
    }
}
INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndStackBrowserTest, ::testing::Values("fan", "grid", "list"));

// Quitting while the browser compresses a large file stops the archive: no zip appears,
// no hidden staging folder stays beside the file, and the file is as it was.
TEST_F(EndToEndTest, QuittingWhileTheBrowserCompressesLeavesNoArchiveAndNoStagingFolder) {
    const std::string folder = directory.path().toStdString() + "/home/Big";
    std::filesystem::create_directories(folder);
    constexpr std::size_t bytes = std::size_t{200} << 20;
    {
        // Bytes that do not compress, so the archive takes its time.
        std::vector<std::uint32_t> block(1 << 18);
        std::uint32_t state = 7;
        std::ofstream file(folder + "/big.bin", std::ios::binary);
        for (std::size_t written = 0; written < bytes; written += block.size() * 4) {
            for (auto& word : block) word = state = state * 1664525u + 1013904223u;
            file.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
        }
    }
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockItem item(zavorovu::ItemKind::folder, "Big", folder, zavorovu::ItemsMode::separate, uuids);
    item.options = {{"layout", "list"}};
    config.docks[0].items.push_back(std::move(item));
    // The switcher's tip, which would come up over the menu, was shown before.
    config.preferences.insert_or_assign("displaySwitcherCoachShown", "1");
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    const Rect icon = main.icons.back();
    const auto staging = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".veskadock-archive-"))
                found.push_back(entry.path().filename().string());
        return found;
    };
    XcbConnection& connection = desktop.connection();

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(main.frame); }, 15));
    click({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    // Listed: the file area is as high as a list's, no longer the empty one's 180.
    ASSERT_TRUE(eventually(
        "browser-shown",
        [&] {
            const auto frame = browserFrame("Big");
            return frame && frame->h > 450;
        },
        15));
    const std::vector<Rect> before = viewableWindows();
    // A secondary click on the file's row, the first of the list below the header and
    // the search field, selects it and opens its menu; Compress is the tenth of its twelve
    // rows of one height, clicked as a user would.
    const Rect browser = *browserFrame("Big");
    const zavorovu::Point row{browser.minX() + 80, primaryRoot.h - (browser.minY() + 110)};
    movePointer(row);
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    std::optional<Rect> menu;
    ASSERT_TRUE(eventually(
        "menu-shown",
        [&] {
            for (const Rect& window : viewableWindows())
                if (std::find(before.begin(), before.end(), window) == before.end()) menu = window;
            return menu.has_value();
        },
        10));
    click({menu->midX(), primaryRoot.h - (menu->minY() + menu->h * 9.5 / 12)});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "compressing", [&] { return !staging().empty(); }, 15))
        << "the archive is being written in its staging folder";
    screenshot("compressing");
    terminate();
    EXPECT_EQ(staging(), std::vector<std::string>{}) << "the stopped archive's staging folder is gone";
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.zip"));
    EXPECT_EQ(std::filesystem::file_size(folder + "/big.bin"), bytes);
    std::error_code missing;
    EXPECT_TRUE(std::filesystem::is_empty(root() + "/PendingArchives", missing) || missing)
        << "no record of it is left for the next start";
}

// Space shows the selected picture in a preview window beside the browser; Escape
// closes the preview and leaves the browser open.
TEST_F(EndToEndTest, SpaceShowsTheSelectedPictureInAPreviewBesideTheBrowser) {
    const std::string folder = directory.path().toStdString() + "/home/Pictures";
    std::filesystem::create_directories(folder);
    QImage picture(240, 180, QImage::Format_RGB32);
    picture.fill(QColor(220, 20, 60));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/crimson.png")));
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockItem item(zavorovu::ItemKind::folder, "Pictures", folder, zavorovu::ItemsMode::separate, uuids);
    item.options = {{"layout", "list"}};
    config.docks[0].items.push_back(std::move(item));
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    const Rect icon = main.icons.back();
    XcbConnection& connection = desktop.connection();
    const auto press = [&](xcb_keysym_t keysym) {
        const auto code = keycodeOf(connection, keysym);
        ASSERT_TRUE(code) << keysym;
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    };
    // A window of the application showing the picture's colour across a 100 by 100 block.
    const auto previewShown = [&](const std::vector<Rect>& before) {
        const QImage shot = grabScreen();
        for (const Rect& window : viewableWindows()) {
            if (std::find(before.begin(), before.end(), window) != before.end()) continue;
            const int x = int(window.midX()), y = int(window.midY());
            bool filled = true;
            for (int dy = -50; dy <= 50 && filled; dy += 10)
                for (int dx = -50; dx <= 50 && filled; dx += 10)
                    filled = shot.valid(x + dx, y + dy) && near(shot.pixelColor(x + dx, y + dy), QColor(220, 20, 60));
            if (filled) return true;
        }
        return false;
    };

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(main.frame); }, 15));
    click({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "browser-listed",
        [&] {
            const auto frame = browserFrame("Pictures");
            return frame && frame->h > 450;
        },
        15));
    const Rect browser = *browserFrame("Pictures");
    const std::vector<Rect> before = viewableWindows();
    // The picture's row, the first of the list, selected by a click.
    click({browser.minX() + 80, primaryRoot.h - (browser.minY() + 110)});
    if (HasFatalFailure()) return;
    press(0x20);  // space
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "preview-shown", [&] { return previewShown(before); }, 10));
    screenshot("preview");
    press(0xff1b);  // Escape
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "preview-closed", [&] { return !previewShown(before); }, 10));
    EXPECT_TRUE(browserFrame("Pictures").has_value()) << "the browser stays open";
    terminate();
}

// The browser's Open With lists the applications whose desktop entries take the file's
// type; the one chosen starts with the file as its own argument.
TEST_F(EndToEndTest, OpenWithStartsTheChosenApplicationOnTheSelectedFile) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Notes";
    std::filesystem::create_directories(folder);
    // A name a shell would split and expand: it must reach the program whole.
    const std::string note = folder + "/my $HOME note.txt";
    std::ofstream(note) << "a note";
    // The desktop's MIME database, which the test's own data folders leave out otherwise.
    ASSERT_TRUE(std::filesystem::exists("/usr/share/mime/mime.cache")) << "shared-mime-info is installed";
    std::filesystem::create_directory_symlink("/usr/share/mime", home + "/system/mime");
    std::ofstream(home + "/system/applications/e2e-editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=" WHARFLINE_X11_CLIENT
           " --class e2e-editor --window %f\nMimeType=text/plain;\n";
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockItem item(zavorovu::ItemKind::folder, "Notes", folder, zavorovu::ItemsMode::separate, uuids);
    item.options = {{"layout", "list"}};
    config.docks[0].items.push_back(std::move(item));
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    const Rect icon = main.icons.back();
    XcbConnection& connection = desktop.connection();
    const auto newWindow = [&](const std::vector<Rect>& before, std::optional<Rect>& found) {
        for (const Rect& window : viewableWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) found = window;
        return found.has_value();
    };

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(main.frame); }, 15));
    click({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "browser-listed",
        [&] {
            const auto frame = browserFrame("Notes");
            return frame && frame->h > 450;
        },
        15));
    const Rect browser = *browserFrame("Notes");
    std::vector<Rect> before = viewableWindows();
    // The note's row, the first of the list: a secondary click opens its menu.
    movePointer({browser.minX() + 80, primaryRoot.h - (browser.minY() + 110)});
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    std::optional<Rect> menu;
    ASSERT_TRUE(eventually(
        "menu-shown", [&] { return newWindow(before, menu); }, 10));
    // Open With… is the second entry: it opens the sheet that lists the applications by
    // name, the first of them after the sheet's Done button in the keyboard's order.
    before = viewableWindows();
    click({menu->midX(), primaryRoot.h - (menu->minY() + 32)});
    if (HasFatalFailure()) return;
    std::optional<Rect> sheet;
    ASSERT_TRUE(eventually(
        "applications-listed", [&] { return newWindow(before, sheet) && sheet->h >= 300; }, 10));
    screenshot("open-with-sheet");
    for (const xcb_keysym_t key : {xcb_keysym_t(0xff09), xcb_keysym_t(0x20)}) {  // Tab, Space
        const auto code = keycodeOf(connection, key);
        ASSERT_TRUE(code) << key;
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
    EXPECT_TRUE(eventually(
        "opened-with",
        [&] {
            const auto titles = titlesOfClass("e2e-editor");
            return std::find(titles.begin(), titles.end(), note) != titles.end();
        },
        15))
        << "the editor shows the note, its path one argument";
    screenshot("opened-with");
    launched = processesOfClass("e2e-editor");
    EXPECT_EQ(launched.size(), 1u);
    terminate();
}

// The settings row of a Dock's menu (of its grip) opens the settings window.
TEST_P(EndToEndMenuTest, TheSettingsRowOfADocksMenuOpensTheSettingsWindow) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    EXPECT_FALSE(shellWindowShown());

    const std::vector<Rect> before = viewableWindows();
    clickWith(besideIcons(main, false), 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("menu-shown", [&] { return !newWindows(before).empty(); }));
    // Beside its icons is the grip, whose menu holds the Dock's operations: down from
    // nothing highlights the first, "Edit Dock", and once more "Manage This Dock…".
    for (int step = 0; step < 2; ++step) key(0xff54);
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("settings-window", [&] { return shellWindowShown(); })) << logged();
    screenshot("settings-window");
    terminate();
}

// ---- New windows from a Dock -----------------------------------------------------------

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

#include "EndToEndApplicationDropTests.inc"
#include "EndToEndDropNoticeTests.inc"
#include "EndToEndEditingTests.inc"
#include "EndToEndEditingWindowsTests.inc"
#include "EndToEndFolderDropSpaceTests.inc"
#include "EndToEndLockedDockTests.inc"
#include "EndToEndMaximizedWindowTests.inc"
#include "EndToEndNearbyShareTests.inc"
#include "EndToEndOverflowTests.inc"
#include "EndToEndOwnWindowReservationTests.inc"
#include "EndToEndSaveTests.inc"
#include "EndToEndStackBrowserTests.inc"
#include "EndToEndStackBrowserWhenHiddenTests.inc"
#include "EndToEndStackBrowserWindowsTests.inc"
#include "EndToEndSwitcherTakeoverTests.inc"
#include "EndToEndTrashEjectTests.inc"

}  // namespace
}  // namespace platform::test
