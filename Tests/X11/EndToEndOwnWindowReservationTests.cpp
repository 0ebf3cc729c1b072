// The reservation beside the application's own windows and under the user's hand.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// The settings window is kept clear of a reserving Dock like another application's window:
// sized to the display's full height, it is shrunk to end 8 points above the bottom Dock.
TEST_F(EndToEndTest, TheSettingsWindowSizedToTheFullHeightEndsAboveAReservingDock) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    movePointer({960, 300});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    EXPECT_EQ(launchAgain(bus.address(), {"wharfline://manager"}), 0) << secondLaunchErrors;
    ASSERT_TRUE(eventually("settings-window", [&] { return shellWindowShown(); })) << logged();

    // The settings window's client window: the one of ours the window manager decorates.
    XcbConnection& connection = desktop.connection();
    x11::ClientWindows& clients = desktop.clientWindows();
    xcb_window_t settings = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitUntil([&] {
        for (const x11::ClientWindow& client : clients.windows())
            if (client.pid == application.processId() && client.named && client.frameExtents.size() == 4 &&
                client.frameExtents[2] > 0)
                settings = client.id;
        return settings != XCB_WINDOW_NONE;
    }));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    // The window grows to its page as it comes up: it is sized once it has stood still for
    // longer than that takes.
    std::optional<Rect> before;
    auto stillSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually("settings-window-settled", [&] {
        const std::optional<Rect> previous = std::exchange(before, frameOnRoot(settings));
        if (!before || !previous || *before != *previous) stillSince = std::chrono::steady_clock::now();
        return before && std::chrono::steady_clock::now() - stillSince > std::chrono::milliseconds(500);
    }));
    const std::vector<std::uint32_t> extents = clients.window(settings)->frameExtents;

    // From the top of the display to its foot, as a pager sizes it.
    connection.sendRootMessage(
        settings, connection.ewmh()->_NET_MOVERESIZE_WINDOW,
        1 | XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT | (2 << 12),
        std::uint32_t(std::lround(before->x)), std::uint32_t(std::lround(primaryRoot.y)), 0,
        std::uint32_t(primaryRoot.h) - extents[2] - extents[3]);
    connection.flush();
    const auto aboveTheDock = [&] {
        const auto now = frameOnRoot(settings);
        return now && std::abs(now->maxY() - usableBottom) <= 1 && std::abs(now->minY() - primaryRoot.y) <= 1;
    };
    EXPECT_TRUE(eventually("settings-window-above-the-dock", aboveTheDock))
        << "ends at " << (frameOnRoot(settings) ? frameOnRoot(settings)->maxY() : -1) << ", the usable part at "
        << usableBottom;
    screenshot("settings-window-above-the-dock");
    terminate();
}

// A window the reservation shrank, dragged by its title bar with the button held, follows
// the pointer whole all the way: nothing is written under the user's hand. Where the user
// lets go is the window's frame from then on, kept after quit.
TEST_F(EndToEndTest, AShrunkWindowDraggedByTheUserIsLeftWhereTheUserPutsIt) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    // Sized before the Dock runs: the two steps of the sizing are one change to it.
    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Dragged");
    ASSERT_TRUE(sizeToFullHeight(client, window));
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    ASSERT_TRUE(eventually("window-above-the-dock", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1 && std::abs(now->minY() - primaryRoot.y) <= 1;
    }));
    const Rect shrunk = *frameOnRoot(window);
    const std::vector<std::uint32_t> extents = desktop.clientWindows().window(window)->frameExtents;

    XcbConnection& connection = desktop.connection();
    // While it moves a window under the user's hand the window manager tells only where the
    // client stands: the frame is read from the server, around the client.
    const auto frameFromTheServer = [&](xcb_window_t client) -> std::optional<Rect> {
        auto at = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), client, connection.root(), 0, 0).sequence);
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), client).sequence);
        if (!at || !geometry) return std::nullopt;
        return Rect{double(at->dst_x) - extents[0], double(at->dst_y) - extents[2],
                    double(geometry->width) + extents[0] + extents[1],
                    double(geometry->height) + extents[2] + extents[3]};
    };
    const auto pointerAt = [&](double x, double y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        connection.sync();
    };
    const double grabX = shrunk.x + 120;
    const double grabY = shrunk.y + extents[2] / 2.0;
    pointerAt(grabX, grabY);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    connection.sync();
    // Past the window manager's threshold the move starts; the window follows from the next
    // motion on, and the first step may be taken together with the start.
    pointerAt(grabX + 10, grabY);
    // In steps, each once the window has followed: the whole frame moves with the pointer.
    constexpr double step = 25;
    constexpr int steps = 8;
    for (int taken = 1; taken <= steps; ++taken) {
        pointerAt(grabX + step * taken, grabY);
        const double wanted = shrunk.x + step * taken;
        const bool followed = waitUntil([&] {
            const auto now = frameFromTheServer(window);
            return now && std::abs(now->x - wanted) <= 1;
        });
        if (taken > 1) {
            EXPECT_TRUE(followed) << "step " << taken << " at " << frameFromTheServer(window).value_or(Rect{}).x;
        }
        const auto now = frameFromTheServer(window);
        ASSERT_TRUE(now);
        EXPECT_NEAR(now->y, shrunk.y, 1) << "step " << taken;
        EXPECT_NEAR(now->w, shrunk.w, 1) << "step " << taken;
        EXPECT_NEAR(now->h, shrunk.h, 1) << "step " << taken;
    }
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    connection.sync();
    const Rect dropped{shrunk.x + step * steps, shrunk.y, shrunk.w, shrunk.h};
    const auto whereDropped = [&] {
        const auto now = frameOnRoot(window);
        return now && zavorovu::DockWorkArea::approximatelyEqual(*now, dropped, 1);
    };
    EXPECT_TRUE(eventually("where-dropped", whereDropped))
        << "at " << (frameOnRoot(window) ? frameOnRoot(window)->x : -1) << ", on the server "
        << frameFromTheServer(window).value_or(Rect{}).x;
    screenshot("dropped");

    terminate();
    // Quitting gives back only what the reservation changed; the move was the user's.
    EXPECT_FALSE(waitUntil([&] { return !whereDropped(); }, 1.5))
        << "moved to " << (frameOnRoot(window) ? frameOnRoot(window)->x : -1) << ", "
        << (frameOnRoot(window) ? frameOnRoot(window)->h : -1) << " high";
}

}  // namespace
}  // namespace platform::test
