#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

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
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::Rect;

// The activation log as a user's report would have it: the application runs as its own
// process with one hiding Dock at the bottom of the primary display, the test clicks,
// right-clicks and leaves it, quits an application, and reads "Diagnostics/activation.log".
class ActivationLogEndToEndTest : public ::testing::Test {
protected:
    const QColor itemColour{40, 170, 90};
    const Rect screen{0, 0, 1920, 1080};

    ActivationLogEndToEndTest() { std::filesystem::create_directories(home()); }

    ~ActivationLogEndToEndTest() override {
        XcbConnection& connection = desktop.connection();
        for (const std::uint8_t button : {1, 3})
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        connection.sync();
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(5000);
        }
    }

    std::string home() const { return directory.path().toStdString() + "/home"; }
    std::string root() const { return directory.path().toStdString() + "/data"; }

    std::string displayID(const std::string& name) {
        for (const Screen& shown : desktop.platform().displays().screens())
            if (shown.name == name && shown.uuid) return shown.uuid->text();
        return {};
    }

    // A folder item with a picture of its own, and the open applications after it.
    void writeConfig() {
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Main", uuids);
        dock.placement.edge = Edge::bottom;
        dock.displayIDs = {displayID("DUMMY0")};
        dock.behavior.autoHide = true;
        const std::string folder = directory.path().toStdString() + "/Papers";
        std::filesystem::create_directories(folder);
        const std::string icon = directory.path().toStdString() + "/Papers.png";
        QImage face(64, 64, QImage::Format_ARGB32);
        face.fill(itemColour);
        face.save(QString::fromStdString(icon));
        DockItem item(ItemKind::folder, "Papers", folder, zavorovu::ItemsMode::separate, uuids);
        item.icon = icon;
        dock.items.push_back(item);
        dock.items.emplace_back(ItemKind::runningApps, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
        config.docks.push_back(dock);
        writeDataFolder(root(), savedForm(config));
    }

    void launch() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove("VESKADOCK_DATA_DIR");
        const QString folder = QString::fromStdString(home());
        variables.insert("HOME", folder);
        variables.insert("XDG_DATA_HOME", folder + "/share");
        variables.insert("XDG_CONFIG_HOME", folder + "/config");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        application.setProcessEnvironment(variables);
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }

    QImage grab() { return grabRoot(desktop.connection()); }

    template <class Condition>
    ::testing::AssertionResult eventually(const std::string& what, Condition condition, double timeout = 10) {
        return evidence::eventually(
            what, condition, [this] { return grab(); }, timeout);
    }

    // The bounds of the item's picture in the band at the bottom of the display.
    std::optional<Rect> item() {
        return evidence::painted(grab(), {screen.minX(), screen.maxY() - 160, screen.w, 160}, itemColour, 300);
    }

    void pointerTo(double x, double y) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        EXPECT_TRUE(connection.sync());
    }

    // The Dock slid in at the bottom edge, its item still where it was a moment before.
    // Along the bottom edge, as a hand does: a Dock that came up after the pointer got there
    // is revealed by its next move.
    std::optional<Rect> reveal() {
        std::optional<Rect> found, last;
        int nudge = 0;
        const bool shown = eventually(
            "revealed",
            [&] {
                pointerTo(screen.midX() + nudge++ % 2, screen.maxY() - 1);
                last = std::exchange(found, item());
                return found && last && std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15);
        return shown ? found : std::nullopt;
    }

    // A press and release of that button once the Dock takes the pointer there.
    void click(const Rect& at, std::uint8_t button) {
        XcbConnection& connection = desktop.connection();
        pointerTo(at.midX(), at.midY());
        ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        pointerTo(at.midX() + 1, at.midY());
        pointerTo(at.midX(), at.midY());
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    void press(xcb_keysym_t key) {
        XcbConnection& connection = desktop.connection();
        const auto code = keycodeOf(connection, key);
        ASSERT_TRUE(code);
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    std::string activationLog() const {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    }

    ::testing::AssertionResult logged(const std::string& line, double timeout = 10) {
        if (waitUntil([&] { return activationLog().find(line) != std::string::npos; }, timeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << line << "\" in:\n" << activationLog();
    }

    LayoutRestorer layout;
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    QProcess application;
};

// A click, a secondary click, the Dock tucking away and an application's quit each write
// their lines, in the catalogue's words.
TEST_F(ActivationLogEndToEndTest, AClickASecondaryClickATuckAndAQuitAreInTheLog) {
    writeConfig();
    X11TestClient client("Reports");
    client.open("main", 400, 300, "Blue report");
    pointerTo(screen.midX(), screen.midY());
    launch();
    if (HasFatalFailure()) return;

    std::optional<Rect> shown = reveal();
    ASSERT_TRUE(shown);
    click(*shown, 3);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(logged("dock-secondary-routed by=drawn at={"));
    EXPECT_TRUE(logged("menu-request background=false"));
    press(0xff1b);  // Escape closes the menu
    if (HasFatalFailure()) return;
    EXPECT_TRUE(logged("menu-close reason="));

    // Away from the Dock, it hides again.
    pointerTo(screen.midX(), screen.midY());
    EXPECT_TRUE(logged("dock-tucked pointer={960, 540}", 15));
    EXPECT_TRUE(eventually(
        "tucked", [&] { return !item(); }, 15));

    shown = reveal();
    ASSERT_TRUE(shown);
    click(*shown, 1);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(logged("native-primary kind=folder"));
    EXPECT_TRUE(logged(" received kind=folder editing=false"));
    press(0xff1b);  // and the folder's stack
    if (HasFatalFailure()) return;

    const std::string pid = std::to_string(client.pid());
    client.kill();
    EXPECT_TRUE(logged("quit-notified pid=" + pid + " listed="));
    // Its icon's departure plays to its end.
    EXPECT_TRUE(logged("quit-start pid=" + pid + " tile="));
    EXPECT_TRUE(logged("quit-end remaining=false"));
    evidence::keep(grab(), "after");
}

}  // namespace
}  // namespace platform::test
