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
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test::hiding {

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

}  // namespace platform::test::hiding
