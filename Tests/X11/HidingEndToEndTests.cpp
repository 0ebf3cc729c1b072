#include "X11/HidingEndToEndFixture.h"

namespace platform::test {
namespace {

using hiding::HidingEndToEndTest;
using x11::XcbConnection;
using zavorovu::Rect;

// A click on the icon brings the application forward with what it shows, and a click on
// one minimized window's tile brings back that window: neither restores a window the user
// minimized and did not ask for.
TEST_F(HidingEndToEndTest, AClickRestoresOnlyTheWindowItChoseAndLeavesTheOtherMinimizedWindowDown) {
    X11TestClient client(appClass);
    const std::uint32_t ruby = client.open("ruby", 480, 320, "Ruby");
    const std::uint32_t jade = client.open("jade", 480, 320, "Jade");
    EXPECT_EQ(client.command("paint ruby #c81e28"), "ok");
    EXPECT_EQ(client.command("paint jade #1eaa3c"), "ok");
    EXPECT_EQ(client.command("move ruby 120 120"), "ok");
    EXPECT_EQ(client.command("move jade 720 220"), "ok");
    X11TestClient other(otherClass);
    const std::uint32_t slate = other.open("slate", 400, 300, "Slate");
    EXPECT_EQ(other.command("move slate 1300 120"), "ok");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(restingIcon());

    ASSERT_EQ(client.command("minimize jade"), "ok");
    ASSERT_TRUE(eventually("jade-minimized", [&] { return iconified(jade); }));
    // The Dock widens for Jade's tile and centres again: the icon moves too.
    std::optional<Rect> greenTile;
    ASSERT_TRUE(eventually("jade-tile", [&] {
        const auto before = std::exchange(greenTile, painted(grab(), dockBand(), greenWindow));
        return greenTile && before && *before == *greenTile;
    }));
    const auto icon = restingIcon(greenTile);
    ASSERT_TRUE(icon);
    EXPECT_EQ(other.command("activate slate"), "ok");
    ASSERT_TRUE(eventually("slate-active", [&] { return activeWindow() == slate; }));

    click(icon->midX(), icon->midY());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("ruby-active", [&] { return activeWindow() == ruby; })) << activationLog();
    // The activation names the windows to bring up before it raises the one chosen: once
    // that one is in front, the window manager has had every request of the click.
    EXPECT_TRUE(eventually("click-done", [&] { return logged("activate-request pid=") >= 1; }));
    EXPECT_FALSE(waitUntil([&] { return !iconified(jade); }, 1.5)) << "the minimized window stays down";
    screenshot("activated");

    // Both minimized, each with its tile; a click on Ruby's brings back Ruby alone.
    ASSERT_EQ(client.command("minimize ruby"), "ok");
    ASSERT_TRUE(eventually("ruby-minimized", [&] { return iconified(ruby); }));
    std::optional<Rect> redTile;
    ASSERT_TRUE(eventually("tiles-shown", [&] {
        const QImage shot = grab();
        const auto before = std::exchange(redTile, painted(shot, dockBand(), redWindow));
        return redTile && painted(shot, dockBand(), greenWindow) && before && std::abs(before->x - redTile->x) < 1 &&
               std::abs(before->y - redTile->y) < 1;
    }));
    screenshot("tiles");
    click(redTile->midX(), redTile->midY());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("ruby-back", [&] { return !iconified(ruby) && activeWindow() == ruby; }));
    EXPECT_FALSE(waitUntil([&] { return !iconified(jade); }, 1.5)) << "Jade was not the tile clicked";
    pointerTo(screen.midX(), 300);
    screenshot("restored");
}

// The front click that hides the application takes its windows away without a tile for
// any of them, and the next click brings back what it took, not the window the user had
// minimized before, whose tile stays.
TEST_F(HidingEndToEndTest, AHiddenApplicationGetsNoTilesAndShowingItLeavesItsMinimizedWindowDown) {
    X11TestClient client(appClass);
    const std::uint32_t ruby = client.open("ruby", 480, 320, "Ruby");
    const std::uint32_t jade = client.open("jade", 480, 320, "Jade");
    const std::uint32_t cobalt = client.open("cobalt", 480, 320, "Cobalt");
    EXPECT_EQ(client.command("paint ruby #c81e28"), "ok");
    EXPECT_EQ(client.command("paint jade #1eaa3c"), "ok");
    EXPECT_EQ(client.command("paint cobalt #283cd2"), "ok");
    EXPECT_EQ(client.command("move ruby 120 120"), "ok");
    EXPECT_EQ(client.command("move jade 720 220"), "ok");
    writeConfig("hide");
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(restingIcon());
    ASSERT_EQ(client.command("minimize cobalt"), "ok");
    ASSERT_TRUE(eventually("cobalt-minimized", [&] { return iconified(cobalt); }));
    // Cobalt's tile, settled where it is.
    std::optional<Rect> blueTile;
    ASSERT_TRUE(eventually("cobalt-tile", [&] {
        const auto before = std::exchange(blueTile, painted(grab(), dockBand(), blueWindow));
        return blueTile && before && *before == *blueTile;
    }));
    const auto icon = restingIcon(blueTile);
    ASSERT_TRUE(icon);
    EXPECT_EQ(client.command("activate ruby"), "ok");
    ASSERT_TRUE(eventually("ruby-active", [&] { return activeWindow() == ruby; }));

    click(icon->midX(), icon->midY());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("hidden", [&] { return iconified(ruby) && iconified(jade); }));
    pointerTo(screen.midX(), 300);
    // Tiles would come with the runtime's next look at the windows, well within this.
    EXPECT_FALSE(waitUntil(
        [&] {
            const QImage shot = grab();
            return painted(shot, dockBand(), redWindow) || painted(shot, dockBand(), greenWindow);
        },
        2))
        << "no tiles for the windows of a hidden application";
    screenshot("hidden");
    EXPECT_TRUE(painted(grab(), dockBand(), blueWindow)) << "the minimized window keeps its tile";

    click(icon->midX(), icon->midY());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("shown-again", [&] { return !iconified(ruby) && !iconified(jade); }));
    EXPECT_FALSE(waitUntil([&] { return !iconified(cobalt); }, 1.5)) << "the minimized window stays down";
    pointerTo(screen.midX(), 300);
    screenshot("shown");
}

}  // namespace
}  // namespace platform::test
