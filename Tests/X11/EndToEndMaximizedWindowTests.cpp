#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- Maximized windows beside a Dock ----------------------------------------------------

// The window manager has the window maximized both ways.
bool maximized(XcbConnection& connection, xcb_window_t window) {
    auto state = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
    if (!state) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
    const int count = xcb_get_property_value_length(state.get()) / int(sizeof(xcb_atom_t));
    return std::count(atoms, atoms + count, connection.ewmh()->_NET_WM_STATE_MAXIMIZED_VERT) == 1 &&
           std::count(atoms, atoms + count, connection.ewmh()->_NET_WM_STATE_MAXIMIZED_HORZ) == 1;
}

// A window maximized on the display of a Dock at the edge it shares with the other display
// fills that display, yet is not in full screen: the Dock stays. Going full screen, which the
// presentation reads at once, hides it as ever, so the maximized window was read as well.
TEST_F(EndToEndTest, AMaximizedWindowOnTheDisplayOfAnInnerEdgeDockLeavesItShown) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[1].behavior.hideFullscreen = true;
    writeConfig(config);
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    X11TestClient client(apps[0].first);
    const std::uint32_t window = client.open("main", 640, 400, "Maximized");
    ASSERT_EQ(client.command("move main " + std::to_string(int(secondRoot.x) + 300) + " 150"), "ok");
    ASSERT_EQ(client.command("maximize main"), "ok");
    ASSERT_TRUE(eventually("window-maximized", [&] { return maximized(desktop.connection(), window); }));
    screenshot("maximized-beside-side");
    // The presentation reads a window's state change at once: a Dock that went would be
    // gone well within this.
    constexpr double prompt = 4;
    EXPECT_FALSE(waitUntil([&] { return !shows(frames.at("Side")); }, prompt)) << "the Side Dock stays";
    EXPECT_TRUE(shows(frames.at("Side"))) << logged();

    ASSERT_EQ(client.command("fullscreen main"), "ok");
    EXPECT_TRUE(eventually(
        "side-hidden-in-full-screen", [&] { return !shows(frames.at("Side")); }, prompt));
    terminate();
}

// How the Dock lets go of the space beside it: the application quits by a termination
// signal or by Quit in its status menu, the Dock hides (and comes back) by its URL, the
// user moves it to the display's bottom edge from its menu, or the application crashes
// and the next launch, whose Dock reserves nothing, gives the window back.
enum class LettingGo { terminated, quitFromTheStatusMenu, dockHidden, dockMoved, crashed };

std::string describe(LettingGo way) {
    switch (way) {
        case LettingGo::terminated: return "terminated";
        case LettingGo::quitFromTheStatusMenu: return "quitFromTheStatusMenu";
        case LettingGo::dockHidden: return "dockHidden";
        case LettingGo::dockMoved: return "dockMoved";
        case LettingGo::crashed: return "crashed";
    }
    return {};
}

class MaximizedWindowGivenBackTest : public EndToEndTest, public ::testing::WithParamInterface<LettingGo> {
protected:
    ~MaximizedWindowGivenBackTest() override {
        if (tray.state() != QProcess::NotRunning) {
            tray.kill();
            tray.waitForFinished(5000);
        }
    }

    void startTray() {
        XcbConnection& connection = desktop.connection();
        ASSERT_EQ(trayOwner(connection), xcb_window_t(XCB_WINDOW_NONE)) << "no other tray runs on the fixture";
        startTrayer(tray);
        ASSERT_TRUE(tray.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return trayOwner(connection) != XCB_WINDOW_NONE; }, 10))
            << "the tray takes its selection";
    }

    // Quit, the status menu's last row, chosen from the keyboard once the menu is open.
    void quitFromTheStatusMenu() {
        XcbConnection& connection = desktop.connection();
        std::optional<Rect> item;
        ASSERT_TRUE(eventually("status-item-in-the-tray", [&] {
            return (item = embeddedWindowOf(connection, tray.processId(), application.processId())).has_value();
        }));
        // The tray's item is found on the root.
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(item->midX()), static_cast<std::int16_t>(item->midY()), 0);
        ASSERT_TRUE(connection.sync());
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
        // The menu opens below the tray, at the top of the display.
        ASSERT_TRUE(eventually("status-menu-open", [&] {
            const auto windows = viewableWindowsOf(connection, application.processId());
            return std::any_of(windows.begin(), windows.end(),
                               [](const ProcessWindow& window) { return window.root.y < 200 && window.root.w > 100; });
        }));
        key(0xff52);  // Up: the last row
        key(0xff0d);  // Return
        ASSERT_TRUE(application.waitForFinished(10000)) << "the application did not end at Quit";
        EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(application.exitCode(), 0);
    }

    // "Position on Screen" → "Bottom" in the menu of the Dock's plate, from the keyboard.
    void moveToTheBottom(const Resting& dock) {
        XcbConnection& connection = desktop.connection();
        const auto menus = [&] { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}).size(); };
        clickWith(besideIcons(dock, true), 3);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually("dock-menu-shown", [&] { return menus() == 1; }));
        ASSERT_TRUE(eventually("menu-takes-keys", [&] { return keyboardHeldElsewhere(connection); }));
        // Turn Hiding On, Turn Magnification On, then Position on Screen, whose submenu opens
        // on its first row, "Left".
        for (const xcb_keysym_t pressed : {0xff54u, 0xff54u, 0xff54u, 0xff53u}) key(pressed);
        ASSERT_TRUE(eventually("positions-shown", [&] { return menus() == 2; }));
        ASSERT_TRUE(eventually("submenu-takes-keys", [&] { return keyboardHeldElsewhere(connection); }));
        key(0xff54);
        key(0xff0d);
        ASSERT_TRUE(eventually("menu-closed", [&] { return menus() == 0; }));
    }

    void openURL(const QString& url, const QString& sessionBus) {
        EXPECT_EQ(launchAgain(sessionBus, {url}), 0) << secondLaunchErrors;
    }

    QProcess tray;
};

// No strut can keep a maximized window clear of a Dock on the edge between two displays:
// the reservation lets it out of its maximized state and shrinks it to start 8 points
// beside the Dock and end at the display's edge, and the Dock stays. When the Dock lets
// go of that space the window is maximized again, as the user left it.
TEST_P(MaximizedWindowGivenBackTest, AWindowMaximizedBesideAnInnerEdgeDockIsShrunkClearOfItAndMaximizedAgain) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    if (GetParam() == LettingGo::quitFromTheStatusMenu) startTray();
    if (HasFatalFailure()) return;
    movePointer({960, 300});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    XcbConnection& connection = desktop.connection();
    X11TestClient client(apps[0].first);
    const std::uint32_t window = client.open("main", 640, 400, "Beside");
    ASSERT_EQ(client.command("move main " + std::to_string(int(secondRoot.x) + 300) + " 150"), "ok");
    ASSERT_EQ(client.command("maximize main"), "ok");
    const double usableLeft = onRoot(frames.at("Side")).maxX() + 8;
    const auto clearOfTheDock = [&] {
        const auto now = frameOnRoot(window);
        return now && !maximized(connection, window) && std::abs(now->minX() - usableLeft) <= 1 &&
               std::abs(now->maxX() - secondRoot.maxX()) <= 1 && std::abs(now->minY() - secondRoot.minY()) <= 1 &&
               std::abs(now->maxY() - secondRoot.maxY()) <= 1;
    };
    const auto maximizedAgain = [&] {
        const auto now = frameOnRoot(window);
        return now && maximized(connection, window) && std::abs(now->minX() - secondRoot.minX()) <= 1 &&
               std::abs(now->w - secondRoot.w) <= 1 && std::abs(now->h - secondRoot.h) <= 1;
    };
    const auto spans = [&] {
        const auto now = frameOnRoot(window);
        if (!now) return std::string("gone");
        return "spans " + std::to_string(now->minX()) + " to " + std::to_string(now->maxX()) + ", " +
               std::to_string(now->minY()) + " to " + std::to_string(now->maxY()) +
               (maximized(connection, window) ? ", maximized" : "");
    };
    EXPECT_TRUE(eventually("maximized-window-clear-of-the-side-dock", clearOfTheDock))
        << spans() << "; the usable part " << usableLeft << " to " << secondRoot.maxX();
    screenshot("maximized-clear-of-the-side-dock");
    EXPECT_TRUE(shows(frames.at("Side")));

    switch (GetParam()) {
        case LettingGo::terminated: terminate(); break;
        case LettingGo::quitFromTheStatusMenu: quitFromTheStatusMenu(); break;
        case LettingGo::dockHidden:
            openURL("wharfline://hide?dock=Side", bus.address());
            EXPECT_TRUE(eventually("maximized-while-the-dock-is-hidden", maximizedAgain)) << spans();
            openURL("wharfline://show?dock=Side", bus.address());
            EXPECT_TRUE(eventually("clear-of-the-dock-shown-again", clearOfTheDock)) << spans();
            terminate();
            break;
        case LettingGo::dockMoved: {
            moveToTheBottom(expectedLayout(written).at("Side"));
            if (HasFatalFailure()) return;
            zavorovu::AppConfig moved{uuids};
            ASSERT_TRUE(eventually("bottom-edge-saved", [&] {
                zavorovu::SequentialUuidGenerator unused;
                moved = zavorovu::decodeAppConfig(readConfig(), unused);
                const zavorovu::DockConfig& side = moved.docks[1];
                const auto placed = side.screenPlacements.find(displayID("DUMMY1"));
                return (placed != side.screenPlacements.end() ? placed->second.edge : side.placement.edge) ==
                       zavorovu::Edge::bottom;
            }));
            // The left edge is the window's again; the bottom Dock's strip, an icon high and
            // more, is not.
            const auto besideTheMovedDock = [&] {
                const auto now = frameOnRoot(window);
                return now && std::abs(now->minX() - secondRoot.minX()) <= 1 &&
                       std::abs(now->w - secondRoot.w) <= 1 && std::abs(now->minY() - secondRoot.minY()) <= 1 &&
                       now->maxY() <= secondRoot.maxY() - 48 && now->maxY() >= secondRoot.maxY() - 160;
            };
            EXPECT_TRUE(eventually("window-given-the-left-edge-and-clear-of-the-bottom", besideTheMovedDock))
                << spans();
            screenshot("maximized-beside-the-moved-dock");
            terminate();
            break;
        }
        case LettingGo::crashed: {
            const std::string record = root() + "/reservation-recovery.json";
            ASSERT_TRUE(std::filesystem::exists(record));
            application.kill();
            ASSERT_TRUE(application.waitForFinished(10000));
            EXPECT_TRUE(clearOfTheDock()) << "nothing gave it back yet: " << spans();
            zavorovu::AppConfig unreserved = standardConfig();
            unreserved.docks[1].behavior.reserveSpace = false;
            writeConfig(unreserved);
            launch(bus.address());
            if (HasFatalFailure()) return;
            EXPECT_TRUE(eventually("maximized-again-after-the-restart", maximizedAgain)) << spans();
            EXPECT_TRUE(eventually("record-gone", [&] { return !std::filesystem::exists(record); }));
            terminate();
            break;
        }
    }
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("maximized-again-after-quit", maximizedAgain)) << spans();
}

INSTANTIATE_TEST_SUITE_P(WaysToLetGo, MaximizedWindowGivenBackTest,
                         ::testing::Values(LettingGo::terminated, LettingGo::quitFromTheStatusMenu,
                                           LettingGo::dockHidden, LettingGo::dockMoved, LettingGo::crashed),
                         [](const auto& info) { return describe(info.param); });

// An editor the user maximizes with a double click on its title bar, on the display of the
// inner-edge Dock: it is shrunk clear of the Dock, and maximized again at quit.
TEST_F(EndToEndTest, AnEditorMaximizedFromItsTitleBarBesideAnInnerEdgeDockIsShrunkAndMaximizedAgainAtQuit) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    // Mousepad of its own: its settings in memory, its session on a bus of its own.
    veskadock::testing::PrivateSessionBus editorBus;
    ASSERT_TRUE(editorBus.isRunning()) << "dbus-daemon did not start";
    const std::string home = root() + "/editor-home";
    const OwnMousepad editor(home, editorBus.address());
    ASSERT_TRUE(editor.started) << "mousepad is installed by scripts/setup";
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually(
        "editor-window",
        [&] {
            for (const x11::ClientWindow& client : desktop.clientWindows().windows())
                if (client.pid == editor.processId() && client.mapped && client.frameExtents.size() == 4)
                    window = client.id;
            return window != XCB_WINDOW_NONE;
        },
        20));
    XcbConnection& connection = desktop.connection();
    // On the second display, as a pager puts it there.
    connection.sendRootMessage(window, connection.ewmh()->_NET_MOVERESIZE_WINDOW,
                               1 | XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y |
                                   XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT | (2 << 12),
                               std::uint32_t(secondRoot.x) + 300, 150, 500, 400);
    connection.flush();
    std::optional<Rect> placed;
    ASSERT_TRUE(eventually("editor-on-the-second-display", [&] {
        placed = frameOnRoot(window);
        return placed && std::abs(placed->x - (secondRoot.x + 300)) <= 1 && std::abs(placed->y - 150) <= 1;
    }));

    // A double click on the middle of its title bar.
    const std::vector<std::uint32_t> extents = desktop.clientWindows().window(window)->frameExtents;
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(placed->midX()),
                        static_cast<std::int16_t>(placed->y + extents[2] / 2.0), 0);
    for (int click = 0; click < 2; ++click) {
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    ASSERT_TRUE(connection.sync());

    const double usableLeft = onRoot(frames.at("Side")).maxX() + 8;
    const auto spans = [&] {
        const auto now = frameOnRoot(window);
        if (!now) return std::string("gone");
        return "spans " + std::to_string(now->minX()) + " to " + std::to_string(now->maxX()) +
               (maximized(connection, window) ? ", maximized" : "");
    };
    EXPECT_TRUE(eventually("editor-clear-of-the-side-dock", [&] {
        const auto now = frameOnRoot(window);
        return now && !maximized(connection, window) && std::abs(now->minX() - usableLeft) <= 1 &&
               std::abs(now->maxX() - secondRoot.maxX()) <= 1 && std::abs(now->h - secondRoot.h) <= 1;
    })) << spans();
    screenshot("editor-clear-of-the-side-dock");

    terminate();
    EXPECT_TRUE(eventually("editor-maximized-again-after-quit", [&] {
        const auto now = frameOnRoot(window);
        return now && maximized(connection, window) && std::abs(now->minX() - secondRoot.minX()) <= 1 &&
               std::abs(now->w - secondRoot.w) <= 1 && std::abs(now->h - secondRoot.h) <= 1;
    })) << spans();
}

}  // namespace
}  // namespace platform::test
