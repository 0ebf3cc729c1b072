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

void X11SharedDropTest::dragOfferingEveryAction(const std::string& name) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::shared, uuids)},
        "shared-drop-data", zavorovu::ItemsMode::shared);
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    const std::string dropped = directory.path().toStdString() + "/" + name;
    std::ofstream(dropped) << "[Desktop Entry]\nType=Application\nName=Quarterly report\nExec=/bin/true\n";

    X11TestClient client;
    ASSERT_FALSE(startFileDrag(client, {dropped}, "copy,move,link").isNull());
    int moves = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            moveToPixel(icon.x() - 40 + moves++ % 3, icon.y());
            return client.command("target") == "target copy";
        },
        10))
        << client.command("target");
    releaseButton();
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy");
    savedHolding(name);
    stopApplication();
}

// A document dragged from a file manager comes onto the Dock over an application that does
// not open it, where nothing would be done, and goes on to the gap before the Trash: the
// Dock still hears it there and pins it, whichever actions the drag offers.
class X11SharedDocumentDropTest : public X11DockBarTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(X11SharedDocumentDropTest, ADocumentThatCameInWhereItIsRefusedPinsFurtherOn) {
    const auto shared = [&](ItemKind kind, std::optional<std::string> name, std::string target) {
        return zavorovu::DockItem(kind, std::move(name), std::move(target), zavorovu::ItemsMode::shared, uuids);
    };
    // The tester's entry runs a program that takes no files, under the red icon.
    const QPoint icon = launchApplication({shared(ItemKind::app, "Bar Tester", desktopEntry),
                                           shared(ItemKind::divider, std::nullopt, ""),
                                           shared(ItemKind::trash, std::nullopt, "")},
                                          "shared-document-data", zavorovu::ItemsMode::shared);
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    const std::string name = "Quarterly report.txt";
    const std::string dropped = directory.path().toStdString() + "/" + name;
    std::ofstream(dropped) << "figures\n";

    // Between the divider and the Trash, right of the red icon: where its green starts.
    const QImage shot = grabRoot();
    int redEnd = icon.x(), trashStart = -1;
    while (redEnd + 1 < shot.width() && shot.pixelColor(redEnd + 1, icon.y()).red() > 200) ++redEnd;
    for (int x = redEnd + 1; x < std::min(shot.width(), redEnd + 200) && trashStart < 0; ++x) {
        const QColor c = shot.pixelColor(x, icon.y());
        if (c.green() > 150 && c.red() < 90 && c.blue() < 100) trashStart = x;
    }
    ASSERT_GT(trashStart, redEnd + 4) << "the Trash beside the icon";

    X11TestClient client;
    // Straight onto the application's icon: its first position on the Dock is refused.
    ASSERT_TRUE(dragOntoARefusingSpot(client, {dropped}, icon, GetParam()));
    int moves = 0;
    const int from = (redEnd + trashStart) / 2 + 1, span = std::max(1, trashStart - 2 - from);
    EXPECT_TRUE(waitUntil(
        [&] {
            moveToPixel(from + moves++ % span, icon.y());
            return client.command("target") == "target copy";
        },
        10))
        << "the gap before the Trash takes it";
    grabRoot().save(QString::fromStdString(WHARFLINE_BUILD_DIR "/shared-document-gap-") + GetParam() + ".png");
    releaseButton();
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy");
    EXPECT_EQ(client.command("received source"), "received none");
    savedHolding(name);
    EXPECT_TRUE(std::filesystem::exists(dropped)) << "the source keeps its file";
    stopApplication();
}

INSTANTIATE_TEST_SUITE_P(Offered, X11SharedDocumentDropTest, ::testing::Values("copy,move,link", "copy"),
                         [](const auto& info) {
                             return std::string(info.param) == "copy" ? "copyAlone" : "copyMoveAndLink";
                         });

}  // namespace
}  // namespace platform::test
