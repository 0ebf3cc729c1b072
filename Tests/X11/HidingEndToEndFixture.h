/*
 * Builds a private home folder and data folder, runs the application on them as a separate
 * process, and lets a test drive it with synthetic X11 input and judge it by screen pictures,
 * window properties and its activation log. The constructor lays out the icon and desktop entries,
 * writeConfig saves a one-Dock configuration that refers to them, and launch starts the process on
 * that folder, so writeConfig has to come before launch. After that, restingIcon finds where to
 * click and click presses there. One X11 connection, held by desktop, serves pictures, property
 * reads and input alike.
 */
#pragma once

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
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test::hiding {

using x11::XcbConnection;
using zavorovu::ItemKind;
using zavorovu::Rect;

inline constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";

// Windows of one application that the user minimized, and the application hidden, as a
// user meets them on X11, where both are iconified windows: the application runs as its
// own process with one Dock at the bottom of the primary display holding a test client's
// application, whose windows the test tells apart on the screen by their flat colours.
class HidingEndToEndTest : public ::testing::Test {
protected:
    static inline const QColor appColour{230, 150, 20};
    // The window colours equal what the tests have their client paint: #c81e28 is 200, 30, 40,
    // #1eaa3c is 30, 170, 60 and #283cd2 is 40, 60, 210. Change both sides together, or the tiles
    // are not found.
    static inline const QColor redWindow{200, 30, 40};
    static inline const QColor greenWindow{30, 170, 60};
    static inline const QColor blueWindow{40, 60, 210};
    static constexpr const char* appClass = "e2e-hiding-amber";
    static constexpr const char* otherClass = "e2e-hiding-slate";

    const Rect screen{0, 0, 1920, 1080};

    HidingEndToEndTest() {
        const std::string prefix = testName() + "-";
        std::error_code ignored;
        // The dash in the prefix keeps a test from deleting the files of another whose name merely
        // begins with its own. A folder that does not exist yet gives an empty loop, as the error
        // goes into the code instead of being thrown.
        for (const auto& file : std::filesystem::directory_iterator(artifacts, ignored))
            if (file.path().filename().string().starts_with(prefix)) std::filesystem::remove(file.path(), ignored);
        // The same path that launch puts into XDG_DATA_DIRS. The folders must exist before the
        // streams below open, since std::ofstream creates files but no directories.
        const std::string share = home() + "/system";
        std::filesystem::create_directories(share + "/applications");
        std::filesystem::create_directories(share + "/icons/hicolor/64x64/apps");
        std::ofstream(share + "/icons/hicolor/index.theme")
            << "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n";
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(appColour);
        icon.save(QString::fromStdString(share + "/icons/hicolor/64x64/apps/" + appClass + ".png"));
        entry = share + "/applications/" + appClass + ".desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Amber\nExec=" WHARFLINE_X11_CLIENT
                             << " --class " << appClass << " --window Amber\nIcon=" << appClass
                             << "\nStartupWMClass=" << appClass << "\n";
        // The other application runs the same program: its own entry tells it apart.
        std::ofstream(share + "/applications/" + otherClass + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=Slate\nExec=" WHARFLINE_X11_CLIENT << " --class " << otherClass
            << "\nStartupWMClass=" << otherClass << "\n";
    }

    // This body runs before the members are destroyed, so the process is stopped while its data
    // folder and the desktop connection still exist.
    ~HidingEndToEndTest() override {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(5000);
        }
    }

    static std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    std::string home() const { return directory.path().toStdString() + "/home"; }
    std::string root() const { return directory.path().toStdString() + "/data"; }

    // An unknown name, or a screen without a uuid, gives an empty string.
    std::string displayID(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name && screen.uuid) return screen.uuid->text();
        return {};
    }

    // Uses the entry path set by the constructor, and takes its identifiers from the fixture's
    // single generator, so config, Dock and item draw from one sequence.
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

    // A failed start ends only this function, as ASSERT does, so the caller has to check
    // HasFatalFailure before it goes on.
    void launch() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // An inherited value must not compete with the folder given by --data-dir.
        variables.remove("VESKADOCK_DATA_DIR");
        const QString folder = QString::fromStdString(home());
        variables.insert("HOME", folder);
        variables.insert("XDG_DATA_HOME", folder + "/share");
        // Replaces the system's data folders, so lookups through this variable meet just the two
        // entries and the icon written by the constructor.
        variables.insert("XDG_DATA_DIRS", folder + "/system");
        variables.insert("XDG_CONFIG_HOME", folder + "/config");
        // Nothing in the fixture creates this socket, which keeps the application off the session
        // bus of whoever runs the tests.
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        application.setProcessEnvironment(variables);
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }

    QImage grab() { return grabRoot(desktop.connection()); }
    std::string screenshot(const std::string& what) { return evidence::keep(grab(), what); }

    template <class Condition>
    ::testing::AssertionResult eventually(const std::string& what, Condition condition, double timeout = 10) {
        return evidence::eventually(
            what, condition, [this] { return grab(); }, timeout);
    }

    // The lowest 180 pixels: on the 1920 by 1080 screen, y runs from 900 to 1080.
    Rect dockBand() const { return {screen.minX(), screen.maxY() - 180, screen.w, 180}; }

    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour, int least = 150) {
        return evidence::painted(shot, area, colour, least, 12);
    }

    // The item's icon once the Dock has slid in and settled; left of `tile`, whose face
    // carries the application's icon too.
    std::optional<Rect> restingIcon(std::optional<Rect> tile = std::nullopt) {
        std::optional<Rect> found, last;
        Rect area = dockBand();
        // Cuts the search off at the tile's left edge: with a tile at x 1000 and the band starting
        // at 0, the width becomes 1000.
        if (tile) area.w = tile->minX() - area.minX();
        EXPECT_TRUE(eventually(
            "icon-drawn",
            [&] {
                // Shifts the previous sighting into last, so success takes at least two pictures.
                last = std::exchange(found, painted(grab(), area, appColour));
                // The shape must be nearly square and move less than a pixel between pictures. A
                // patch 64 wide and 50 high fails, as 50 is below 51.2; 52 high passes. On a
                // timeout the failure is recorded, yet the latest sighting is still returned.
                return found && found->h >= found->w * 0.8 && found->w >= found->h * 0.8 && last &&
                       std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    // A property that cannot be read counts as not iconified.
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

    void pointerTo(double x, double y) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        EXPECT_TRUE(connection.sync());
    }

    // A click once the Dock takes the pointer there.
    void click(double x, double y) {
        // The ASSERTs here return from click alone, so callers check HasFatalFailure afterwards.
        XcbConnection& connection = desktop.connection();
        pointerTo(x, y);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        // One pixel aside and back gives the Dock pointer motion after it has begun to take the
        // pointer, and ends on the requested point, where the press then lands.
        pointerTo(x + 1, y);
        pointerTo(x, y);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // A log that does not exist yet reads as an empty string.
    std::string activationLog() const {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    }

    // The count of lines of the activation log that hold `text`.
    std::size_t logged(const std::string& text) const {
        const std::string log = activationLog();
        std::size_t count = 0;
        // Steps past each match, so matches never overlap. The text must not be empty, or the
        // search would stay at the same place forever.
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
        return count;
    }

    // Members are destroyed in reverse order: the process goes first and the layout last, after
    // the desktop. The scheduler has to stay above the desktop, which is constructed with it.
    LayoutRestorer layout;
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    std::string entry;
    QProcess application;
};

}  // namespace platform::test::hiding
