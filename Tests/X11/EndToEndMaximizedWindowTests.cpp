#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- Maximized windows beside a Dock ----------------------------------------------------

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
    XcbConnection& connection = desktop.connection();
    const auto maximized = [&] {
        auto state = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
        if (!state) return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
        const int count = xcb_get_property_value_length(state.get()) / int(sizeof(xcb_atom_t));
        return std::count(atoms, atoms + count, connection.ewmh()->_NET_WM_STATE_MAXIMIZED_VERT) == 1 &&
               std::count(atoms, atoms + count, connection.ewmh()->_NET_WM_STATE_MAXIMIZED_HORZ) == 1;
    };
    ASSERT_TRUE(eventually("window-maximized", maximized));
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

}  // namespace
}  // namespace platform::test
