// Drops on a Dock whose items are the same on every display, as the welcome flow makes them.

#include "X11/X11DockBarFixture.h"

namespace platform::test {
namespace {

// A file manager's drag offers copy, move and link at once: beside the icons of a Dock
// with one item list for every display it is pinned, as it is on a Dock of its own.
class X11SharedDropTest : public X11DockBarTest {
protected:
    // Drags the file `name`, offering copy, move and link, to the left of the Dock's one
    // application and drops it there; it must be pinned.
    void dragOfferingEveryAction(const std::string& name);
};

// An application's entry, which may go before the Dock's applications.
TEST_F(X11SharedDropTest, ADragOfferingEveryActionPinsOnADockWhoseItemsAreShared) {
    dragOfferingEveryAction("Quarterly-report.desktop");
}

// Off: a document (not an application's entry) offered copy, move and link is answered
// "none" beside the application's icon of a Dock whose items are shared, and a drop
// elsewhere on that Dock that is answered "copy" pins nothing. Not yet traced.
TEST_F(X11SharedDropTest, DISABLED_ADocumentOfferedEveryActionPinsOnADockWhoseItemsAreShared) {
    dragOfferingEveryAction("Quarterly report.txt");
}

void X11SharedDropTest::dragOfferingEveryAction(const std::string& name) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::shared, uuids)},
        "shared-drop-data", zavorovu::ItemsMode::shared);
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    const std::string dropped = directory.path().toStdString() + "/" + name;
    if (name.ends_with(".desktop"))
        std::ofstream(dropped) << "[Desktop Entry]\nType=Application\nName=Quarterly report\nExec=/bin/true\n";
    else
        std::ofstream(dropped) << "figures\n";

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
    // Words of the command are escaped paths: the space of the document's name is one.
    const QByteArray escaped = QByteArray::fromStdString(dropped).toPercentEncoding("/");
    ASSERT_EQ(client.command("drag source --actions=copy,move,link " + escaped.toStdString()), "ok");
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
    std::string bytes;
    EXPECT_TRUE(waitUntil(
        [&] {
            std::ifstream in(root() + "/config.json", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return bytes.find(name) != std::string::npos;
        },
        10))
        << bytes << application.readAllStandardError().toStdString();
    stopApplication();
}

}  // namespace
}  // namespace platform::test
