// The room a drag opens between a Dock's icons.

#include "X11/X11DockBarFixture.h"
#include "X11/X11Observation.h"

namespace platform::test {
namespace {

// While a dragged entry holds a gap open before the Dock's icon, the Dock's window is wider
// by that gap, so the end icons stay inside it; the drop keeps the width it needs.
TEST_F(X11DockBarTest, TheDocksWindowGrowsWithTheGapADragOpens) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "gap-data");
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    const std::string dropped = directory.path().toStdString() + "/Gap-report.desktop";
    std::ofstream(dropped) << "[Desktop Entry]\nType=Application\nName=Gap report\nExec=/bin/true\n";

    XcbConnection& connection = desktop.connection();
    // The window of the application's Dock that holds the icon.
    const auto dockWindow = [&]() -> std::optional<zavorovu::Rect> {
        for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId()))
            if (window.root.x <= icon.x() && icon.x() < window.root.x + window.root.w && window.root.y <= icon.y() &&
                icon.y() < window.root.y + window.root.h)
                return window.root;
        return std::nullopt;
    };
    const auto before = dockWindow();
    ASSERT_TRUE(before);
    auto moveTo = [&](int x, int y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        connection.sync();
    };
    X11TestClient client;
    const auto source = client.open("source", 300, 200, "Files");
    auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(connection.raw(), source, connection.root(), 0, 0).sequence);
    ASSERT_TRUE(corner);
    ASSERT_EQ(client.command("drag source " + dropped), "ok");
    moveTo(corner->dst_x + 40, corner->dst_y + 40);
    pressButton();
    ASSERT_TRUE(waitUntil([&] { return client.command("dragged") == "dragged running"; }));
    int moves = 0;
    std::optional<zavorovu::Rect> during;
    EXPECT_TRUE(waitUntil(
        [&] {
            moveTo(icon.x() - 20 + moves++ % 3, icon.y());
            during = dockWindow();
            return client.command("target") == "target copy" && during && during->w > before->w + 20;
        },
        10))
        << "before " << before->w << ", during " << (during ? during->w : -1);
    grabRoot().save(WHARFLINE_BUILD_DIR "/dock-drop-gap.png");
    EXPECT_LE(during ? during->w : 0, before->w + 120) << "by about one icon";
    releaseButton();
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy");
    stopApplication();
}

}  // namespace
}  // namespace platform::test
