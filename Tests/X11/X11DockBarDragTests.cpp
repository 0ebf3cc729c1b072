// Drops of files on a Dock's bar and the drag of its handle.

#include "X11/X11DockBarFixture.h"

namespace platform::test {
namespace {

TEST_F(X11DockBarTest, AFileDraggedFromAnotherApplicationOntoAFolderItemIsCopiedIntoIt) {
    // The file lies on another volume than the folder, so the drop copies it.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/wharfline-drag-XXXXXX"));
    struct stat here {
    }, there{};
    if (!elsewhere.isValid() || ::stat(directory.path().toUtf8().constData(), &here) != 0 ||
        ::stat(elsewhere.path().toUtf8().constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume beside the test folder";
    X11TestClient client("wharfline-bar-drag-source");
    const std::uint32_t source = client.open("source", 300, 200, "Files");
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    const std::string file = elsewhere.path().toStdString() + "/report.txt";
    std::ofstream(file) << "quarterly figures";

    std::optional<Rect> target;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& [kind, rect] : iconRects())
                if (kind == ItemKind::folder && rect.w > 0) target = rect;
            const auto& entry = coordinator->entries().begin()->second;
            return target && !entry.animation->isAnimating() && content()->view().isVisible();
        },
        10));
    XcbConnection& connection = desktop.connection();
    const auto geometry =
        connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), source).sequence);
    const auto translated = connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(connection.raw(), source, connection.root(), 0, 0).sequence);
    ASSERT_TRUE(geometry && translated);
    const auto primary = desktop.platform().displays().primaryScreen();
    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);
    // Near the window's corner: the middle of the screen may still hold the window
    // manager's note of a desktop switched to just before.
    const zavorovu::Point from =
        flip.screenPoint(connection.windowServerPoint({translated->dst_x + 40.0, translated->dst_y + 40.0}));

    ASSERT_EQ(client.command("drag source " + file), "ok");
    movePointer(from);
    pressButton();
    ASSERT_TRUE(waitUntil([&] { return client.command("dragged") == "dragged running"; }));
    // The source sends a position for each move it sees, once its target answered the last.
    int step = 0;
    const zavorovu::Point onFolder{target->midX(), target->midY()};
    // The source drops only on a target whose answer to its last position it has: a few
    // more positions are answered after the folder shows as the target.
    std::optional<int> dimmedAt;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& drop = content()->view().strip()->model();
            for (const auto& cell : drop.cells())
                if (cell->entry.item.kind == ItemKind::folder && cell->dropDimmed && !dimmedAt) dimmedAt = step;
            if (dimmedAt && step >= *dimmedAt + 6) return true;
            movePointer({onFolder.x + (++step % 3), onFolder.y});
            return false;
        },
        10))
        << "the folder is the hovered target";
    // The hovered folder is drawn dimmed while the drag stays over it.
    QImage hovered;
    const QPoint folderCorner = pixel({target->minX() + 6, target->maxY() - 6});
    const bool drawnDimmed = waitUntil(
        [&] {
            hovered = grabRoot();
            return !hovered.isNull() && hovered.pixelColor(folderCorner).blue() < 190;
        },
        5);
    hovered.save(WHARFLINE_BUILD_DIR "/dock-bar-drop-hover.png");
    EXPECT_TRUE(drawnDimmed) << "the folder's blue is darkened";
    releaseButton();

    const std::string copied = folder + "/report.txt";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(copied); }, 10)) << "the file reached the folder";
    std::ifstream in(copied);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "quarterly figures");
    EXPECT_TRUE(std::filesystem::exists(file)) << "the source stays";
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy");
    for (const auto& cell : content()->view().strip()->model().cells()) EXPECT_FALSE(cell->dropDimmed);
}

// Files another application drags onto the empty part of a Dock become its items, and
// the saved configuration holds them. An application's entry may go before the Dock's
// applications (a document goes after them, and this Dock has no room there). Each entry
// is called what it calls its application in the user's language, else by its own name.
TEST_F(X11DockBarTest, FilesDroppedBesideTheIconsOfADockBecomeItsItems) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "drop-data", zavorovu::ItemsMode::separate, "zh_CN.UTF-8");
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    const std::string dropped = directory.path().toStdString() + "/Quarterly-report.desktop";
    std::ofstream(dropped) << "[Desktop Entry]\nType=Application\nName=Quarterly report\nExec=/bin/true\n";
    const std::string translated = directory.path().toStdString() + "/ledger.desktop";
    std::ofstream(translated) << "[Desktop Entry]\nType=Application\nName=Ledger\nName[de]=Kassenbuch\n"
                                 "Name[zh_CN]=\xe8\xb4\xa6\xe6\x9c\xac\nName[zh]=\xe8\xb4\xa6\nExec=/bin/true\n";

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
    ASSERT_EQ(client.command("drag source " + dropped + " " + translated), "ok");
    // Near the window's corner, clear of a note the window manager may show in the middle.
    moveTo(corner->dst_x + 40, corner->dst_y + 40);
    pressButton();
    ASSERT_TRUE(waitUntil([&] { return client.command("dragged") == "dragged running"; }));
    // Over the plate before the icon, where the grip is and no item is drawn, until the
    // Dock says it would take the files.
    int moves = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            moveTo(icon.x() - 40 + moves++ % 3, icon.y());
            return client.command("target") == "target copy";
        },
        10));
    releaseButton();
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy") << "a pin is proposed as a copy";
    auto saved = [&] {
        std::ifstream in(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find("Quarterly-report.desktop") != std::string::npos;
    };
    EXPECT_TRUE(waitUntil(saved, 10)) << application.readAllStandardError().toStdString();
    // The entry is called what it calls its application, not by its file's name.
    std::ifstream in(root() + "/config.json", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("\"Quarterly report\""), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("\"Quarterly-report\""), std::string::npos);
    EXPECT_NE(bytes.find("\"\xe8\xb4\xa6\xe6\x9c\xac\""), std::string::npos) << "the entry's Chinese name";
    EXPECT_EQ(bytes.find("\"ledger\""), std::string::npos);
    EXPECT_EQ(bytes.find("\"Ledger\""), std::string::npos);
    stopApplication();
}

// A user drags a bottom Dock by its handle to the left edge of the screen: it lands
// there, stands along that edge, and the saved configuration holds the new place.
TEST_F(X11DockBarTest, DraggingTheHandleMovesTheWholeDockToAnotherEdge) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "move-data");
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();

    XcbConnection& connection = desktop.connection();
    auto moveTo = [&](int x, int y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        connection.sync();
    };
    auto button = [&](std::uint8_t type) {
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    };
    auto placedEdge = [&]() -> std::string {
        QFile file(QString::fromStdString(root() + "/config.json"));
        if (!file.open(QIODevice::ReadOnly)) return "";
        const QJsonObject dock = QJsonDocument::fromJson(file.readAll()).object()["docks"].toArray().first().toObject();
        const QJsonObject placements = dock["screenPlacements"].toObject();
        if (placements.isEmpty()) return "";
        return placements.begin()->toObject()["edge"].toString().toStdString();
    };
    // The handle sits on the plate before the only icon.
    const int height = connection.screen().height_in_pixels;
    moveTo(icon.x() - 40, icon.y());
    ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
        << "the Dock takes the pointer";
    button(XCB_BUTTON_PRESS);
    // In small steps, as a hand moves: the drag starts past its threshold and follows.
    const QPoint target(12, height / 2);
    for (int step = 1; step <= 30; ++step) {
        moveTo(icon.x() - 40 + (target.x() - icon.x() + 40) * step / 30,
               icon.y() + (target.y() - icon.y()) * step / 30);
    }
    button(XCB_BUTTON_RELEASE);
    EXPECT_TRUE(waitUntil([&] { return placedEdge() == "left"; }, 10)) << "edge " << placedEdge() << "\n"
                                                                       << application.readAllStandardError().toStdString();
    // The red icon rests at the left edge, half way up, and no longer at the bottom.
    moveTo(connection.screen().width_in_pixels / 2, 10);
    std::optional<QPoint> previous, now;
    auto leftIcon = [&](const QImage& shot) -> std::optional<QPoint> {
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < std::min(shot.width(), 160); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 70 && c.blue() < 70) sumX += x, sumY += y, ++count;
            }
        if (count < 100) return std::nullopt;
        return QPoint(int(sumX / count), int(sumY / count));
    };
    QImage shot;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = grabRoot();
            previous = std::exchange(now, leftIcon(shot));
            // Steady, once it has glided in to the edge.
            return now && previous == now && now->x() < 100;
        },
        10))
        << "icon at " << (now ? now->x() : -1);
    shot.save(QStringLiteral(WHARFLINE_BUILD_DIR "/dock-moved-left.png"));
    ASSERT_TRUE(now);
    EXPECT_LT(std::abs(now->y() - height / 2), height / 4) << "along the left edge";
    EXPECT_FALSE(redIcon(shot)) << "nothing left at the bottom";
    stopApplication();
}

// A file held over a folder item of the running application darkens the folder, as it
// does the Trash, and only while it is there; dropped, it moves into the folder.
TEST_F(X11DockBarTest, AFolderItemIsDarkenedWhileAFileIsHeldOverIt) {
    const auto item = [&](ItemKind kind, std::optional<std::string> name, std::string target) {
        return zavorovu::DockItem(kind, std::move(name), std::move(target), zavorovu::ItemsMode::separate, uuids);
    };
    const QPoint icon = launchApplication({item(ItemKind::app, "Bar Tester", desktopEntry),
                                           item(ItemKind::folder, "Folder", folder),
                                           item(ItemKind::trash, std::nullopt, "")},
                                          "folder-hover-data");
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    const std::string file = directory.path().toStdString() + "/memo.txt";
    std::ofstream(file) << "memo\n";

    // The middle of the first run of a colour right of the red icon, on its row, in a
    // picture of the root taken now: the Dock may move while the drag goes on.
    QImage shot;
    const auto centreOf = [&](const std::function<bool(QColor)>& colour) {
        shot = grabRoot();
        int start = -1, end = -1;
        for (int x = icon.x() - 100; x < std::min(shot.width(), icon.x() + 300); ++x) {
            const bool inside = colour(shot.pixelColor(x, icon.y()));
            if (inside && start < 0) start = x;
            if (!inside && start >= 0) {
                end = x;
                break;
            }
        }
        return start < 0 || end < 0 ? std::optional<QPoint>() : QPoint((start + end) / 2, icon.y());
    };
    // Darkened or not.
    const auto blue = [](QColor c) { return c.blue() > 120 && c.blue() > 2 * c.red(); };
    const auto green = [](QColor c) { return c.green() > 100 && c.green() > 2 * c.red() && c.green() > 2 * c.blue(); };
    const auto folderAt = centreOf(blue);
    ASSERT_TRUE(folderAt) << "the folder beside the icon";
    const QColor folderRest = shot.pixelColor(*folderAt);
    const auto trashAt = centreOf(green);
    ASSERT_TRUE(trashAt) << "the Trash beside the icon";
    const QColor trashRest = shot.pixelColor(*trashAt);

    X11TestClient client;
    // The drag comes onto the Dock over the application, which takes no files.
    ASSERT_TRUE(dragOntoARefusingSpot(client, {file}, icon));
    // Held over one of them until the Dock answers there and draws it darkened, while the
    // other stays as it was. Only a picture that shows the item where it was before the
    // move counts, so the release comes over a Dock at rest.
    const auto holdOver = [&](const std::function<bool(QColor)>& colour, QColor atRest,
                              const std::function<bool(QColor)>& other, QColor otherRest,
                              const std::string& picture) {
        int moves = 0;
        const bool darkened = waitUntil(
            [&] {
                const auto at = centreOf(colour);
                if (!at) return false;
                moveToPixel(at->x() + moves++ % 3, at->y());
                if (client.command("target") == "target none") return false;
                const auto still = centreOf(colour), beside = centreOf(other);
                return still && std::abs(still->x() - at->x()) <= 1 && beside &&
                       shot.pixelColor(*still).value() < atRest.value() * 0.9 &&
                       !differs(shot.pixelColor(*beside), otherRest);
            },
            10);
        shot.save(QString::fromStdString(WHARFLINE_BUILD_DIR "/" + picture + ".png"));
        return darkened;
    };
    EXPECT_TRUE(holdOver(green, trashRest, blue, folderRest, "held-over-trash")) << "the Trash is darkened";
    EXPECT_TRUE(holdOver(blue, folderRest, green, trashRest, "held-over-folder")) << "the folder is darkened";
    releaseButton();
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged copy") << "a move the Dock makes itself";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(folder + "/memo.txt"); }, 10))
        << "the file went into the folder; still where it was: " << std::filesystem::exists(file) << "\n"
        << application.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto at = centreOf(blue);
            return at && !differs(shot.pixelColor(*at), folderRest);
        },
        5))
        << "the folder is itself again once the drag ended";
    stopApplication();
}

}  // namespace
}  // namespace platform::test
