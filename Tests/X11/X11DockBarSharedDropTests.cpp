// Drops on a Dock whose items are the same on every display, as the welcome flow makes them.

#include "X11/X11DockBarFixture.h"

namespace platform::test {
namespace {

// A file manager's drag offers copy, move and link at once: beside the icons of a Dock
// with one item list for every display it is pinned, as it is on a Dock of its own.
TEST_F(X11DockBarTest, ADragOfferingEveryActionPinsOnADockWhoseItemsAreShared) {
    const std::string entry = launchedEntry();
    QProcess process;
    const QPoint icon = launchApplication(
        process, {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::shared, uuids)},
        "shared-drop-data", zavorovu::ItemsMode::shared);
    ASSERT_FALSE(icon.isNull()) << process.readAllStandardError().toStdString();
    // An application's entry, which may go before the Dock's applications.
    const std::string dropped = directory.path().toStdString() + "/Quarterly-report.desktop";
    std::ofstream(dropped) << "[Desktop Entry]\nType=Application\nName=Quarterly report\nExec=/bin/true\n";

    XcbConnection& connection = desktop.connection();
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
    ASSERT_EQ(client.command("drag source --actions=copy,move,link " + dropped), "ok");
    moveTo(corner->dst_x + 40, corner->dst_y + 40);
    pressButton();
    ASSERT_TRUE(waitUntil([&] { return client.command("dragged") == "dragged running"; }));
    int moves = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            moveTo(icon.x() - 40 + moves++ % 3, icon.y());
            return client.command("target") == "target copy";
        },
        10))
        << client.command("target");
    releaseButton();
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy");
    EXPECT_TRUE(waitUntil(
        [&] {
            std::ifstream in(applicationData + "/config.json", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return bytes.find("Quarterly-report.desktop") != std::string::npos;
        },
        10))
        << process.readAllStandardError().toStdString();
    stopApplication(process);
}

}  // namespace
}  // namespace platform::test
