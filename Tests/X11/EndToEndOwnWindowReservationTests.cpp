#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- The application's own windows beside a reserving Dock -------------------------------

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

    // The settings window's client window: the one the window manager lists of ours.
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
    std::optional<Rect> before;
    ASSERT_TRUE(waitUntil([&] { return (before = frameOnRoot(settings)).has_value(); }));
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
        return now && std::abs(now->maxY() - usableBottom) <= 1;
    };
    EXPECT_TRUE(eventually("settings-window-above-the-dock", aboveTheDock))
        << "ends at " << (frameOnRoot(settings) ? frameOnRoot(settings)->maxY() : -1) << ", the usable part at "
        << usableBottom;
    screenshot("settings-window-above-the-dock");
    terminate();
}

}  // namespace
}  // namespace platform::test
