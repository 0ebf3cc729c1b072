// Launching from a Dock's bar: the hop of a launching application's icon and its window.

#include "X11/X11DockBarFixture.h"

namespace platform::test {
namespace {

TEST_F(X11DockBarTest, ALaunchingApplicationHopsInAnOverlayAboveTheDockAndLandsInItsCell) {
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    Rect rest;
    ASSERT_TRUE(waitUntil(
        [&] {
            bool found = false;
            for (const auto& [kind, rect] : iconRects())
                if (kind == ItemKind::app && !found && rect.w > 0) {
                    rest = rect;
                    found = true;
                }
            const auto& entry = coordinator->entries().begin()->second;
            const auto& cells = content()->view().strip()->model().cells();
            return found && !entry.animation->isAnimating() && !cells.empty() && cells.front()->hasImage();
        },
        10));
    const StripCell& cell = *content()->view().strip()->model().cells().front();
    ASSERT_EQ(cell.entry.item.kind, ItemKind::app);
    QImage shot = grabRoot();
    const QPoint above = pixel({rest.midX(), rest.maxY() + 8});
    ASSERT_LT(shot.pixelColor(above).red(), 150) << "nothing red above the icon at rest";

    runtime->beginLaunchBounce(desktopEntry);
    BounceOverlays& bounces = content()->motion()->bounces();
    ASSERT_TRUE(waitUntil([&] { return bounces.hasOverlay(cell.entry.id); }, 5));
    // At the top of a hop the tester's red picture is drawn above where it rests, and its
    // cell is hidden meanwhile.
    const bool lifted = waitUntil(
        [&] {
            shot = grabRoot();
            return !shot.isNull() && shot.pixelColor(above).red() > 150;
        },
        5);
    shot.save(WHARFLINE_BUILD_DIR "/dock-bar-bounce.png");
    EXPECT_TRUE(lifted) << "the overlay hops above the Dock";
    EXPECT_EQ(cell.hostAlpha, 0);

    runtime->finishLaunchBounce(desktopEntry);
    EXPECT_TRUE(waitUntil([&] { return !bounces.hasOverlays(); }, 5)) << "the hop ends on a whole cycle";
    EXPECT_EQ(cell.hostAlpha, 1);
    EXPECT_FALSE(bounces.running());
}

// Where a picture shows the test client's yellow: the bounding box of its pixels near the
// bottom of the screen, in root pixels, and how many there are.
struct YellowPixels {
    QRect box;
    int count = 0;
};

YellowPixels yellowPixels(const QImage& shot) {
    YellowPixels found;
    for (int y = std::max(0, shot.height() - 200); y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 180 && c.green() > 120 && c.green() < 210 && c.blue() < 90) {
                found.box |= QRect(x, y, 1, 1);
                ++found.count;
            }
        }
    return found;
}

// A hopping icon leaves from where its cell shows it now, at rest or magnified: the picture
// above the plate is exactly as wide as the cell and stands over it, and nothing of the
// face stays behind in the plate.
TEST_F(X11DockBarTest, AHoppingIconLeavesFromWhereItsCellShowsItAtRestAndMagnified) {
    X11TestClient client("wharfline-bar-client");
    client.open("main", 320, 200, "Bar client");
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    auto clientCell = [&]() -> const StripCell* {
        DockBarContent* bar = content();
        if (!bar) return nullptr;
        for (const auto& cell : bar->view().strip()->model().cells())
            if (cell->entry.app && cell->entry.app->pid() == client.pid() && cell->hasImage()) return cell.get();
        return nullptr;
    };
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        return panel && panel->logical && !entry.animation->isAnimating() && clientCell() &&
               std::abs(panel->logical->y - entry.state->restingFrame.y) < 1 &&
               std::abs(panel->logical->x - entry.state->restingFrame.x) < 1;
    };
    movePointer({0, 400});
    ASSERT_TRUE(waitUntil(resting, 15));
    const std::string id = clientCell()->entry.id;
    const auto path = BounceOverlays::bouncePath(clientCell()->entry);
    ASSERT_TRUE(path);
    auto cellRect = [&] {
        DockBarContent* bar = content();
        return StripCellGeometry::toScreen(*bar->view().presentedStripScreenFrame(), clientCell()->presentedRect);
    };
    const Rect rest = cellRect();
    BounceOverlays& bounces = content()->motion()->bounces();

    auto redRect = [&] {
        DockBarContent* bar = content();
        return StripCellGeometry::toScreen(*bar->view().presentedStripScreenFrame(),
                                           bar->view().strip()->model().cells().front()->presentedRect);
    };
    const Rect red = redRect();
    const zavorovu::Point away{0, 400}, onRed{red.midX(), red.midY()}, onCell{rest.midX(), rest.midY()};

    // Each frame near the top of a hop: all the yellow on screen is one picture over the
    // cell, as wide as the cell is now, lifted off it.
    auto hopsFromTheCell = [&](const std::string& name) {
        QImage shot;
        int lifted = 0, steady = 0;
        std::string fault;
        std::optional<std::pair<Rect, Rect>> previous;
        waitUntil(
            [&] {
                // Only once the Dock has stopped changing: its window and the cell's place
                // the same over a few polls.
                const Rect before = cellRect();
                shot = grabRoot();
                const Rect cell = cellRect();
                const std::pair<Rect, Rect> now{coordinator->entries().begin()->second.panel->window().frame(), cell};
                steady = previous == now && before == cell ? steady + 1 : 0;
                previous = now;
                if (shot.isNull() || steady < 3) return false;
                const YellowPixels yellow = yellowPixels(shot);
                const QPoint top = pixel({cell.midX(), cell.maxY()}), bottom = pixel({cell.midX(), cell.minY()});
                if (yellow.count == 0 || yellow.box.top() > top.y() - 12) return false;
                const QPoint left = pixel({cell.minX(), cell.midY()}), right = pixel({cell.maxX(), cell.midY()});
                if (std::abs(yellow.box.left() - left.x()) > 2 || std::abs(yellow.box.right() + 1 - right.x()) > 2)
                    fault = "the picture is not over the cell";
                else if (yellow.box.bottom() > bottom.y() - 10)
                    fault = "some of the face stays in the plate";
                shot.save(QString::fromStdString(WHARFLINE_BUILD_DIR "/dock-bar-bounce-" + name + ".png"));
                return !fault.empty() || ++lifted >= 3;
            },
            5);
        EXPECT_EQ(fault, "");
        EXPECT_GE(lifted, 3) << "the picture hops above the cell";
    };

    struct Case {
        const char* name;
        zavorovu::Point before;  // where the pointer is as the hop begins
        std::optional<zavorovu::Point> during;
    };
    for (const Case& c :
         {Case{"rest", away, std::nullopt}, Case{"neighbour", onRed, std::nullopt},
          Case{"magnified", onCell, std::nullopt}, Case{"magnifying", away, onCell}, Case{"resting", onCell, away}}) {
        SCOPED_TRACE(c.name);
        movePointer(c.before);
        if (c.before == away)
            ASSERT_TRUE(waitUntil([&] { return resting() && std::abs(cellRect().w - rest.w) < 0.5; }, 5));
        else
            ASSERT_TRUE(waitUntil([&] { return cellRect().w > rest.w + 2; }, 5));
        runtime->beginLaunchBounce(*path);
        ASSERT_TRUE(waitUntil([&] { return bounces.hasOverlay(id); }, 5));
        hopsFromTheCell(std::string(c.name) + "-before");
        if (c.during) {
            movePointer(*c.during);
            ASSERT_TRUE(waitUntil([&] { return (cellRect().w > rest.w + 8) == (*c.during == onCell); }, 5))
                << "the overlay lets the pointer through to the Dock";
            hopsFromTheCell(c.name);
        }
        runtime->finishLaunchBounce(*path);
        ASSERT_TRUE(waitUntil([&] { return !bounces.hasOverlays(); }, 5));
        // Landed: the cell shows its face where it is again.
        EXPECT_TRUE(waitUntil(
            [&] {
                const QImage shot = grabRoot();
                const Rect cell = cellRect();
                const QColor colour = shot.isNull() ? QColor() : shot.pixelColor(pixel({cell.midX(), cell.midY()}));
                return colour.red() > 180 && colour.green() > 120 && colour.blue() < 90;
            },
            5))
            << "the cell shows again in place";
    }
}

// Clicking an application's icon on the desktop launches it from its desktop entry; once
// it runs, a click brings its window back to the front.
TEST_F(X11DockBarTest, ClickingAnApplicationsIconLaunchesItAndThenActivatesItsWindow) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "click-data");
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();

    XcbConnection& connection = desktop.connection();
    auto moveTo = [&](QPoint point) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(point.x()), static_cast<std::int16_t>(point.y()), 0);
        connection.sync();
    };
    auto anyDock = [](const DockPicture&) { return true; };
    // The pointer rests on the icon until the Dock has stopped magnifying under it, as a
    // hand's does, and then presses.
    auto click = [&](QPoint point) {
        moveTo(point);
        ASSERT_TRUE(steadyDock(anyDock, 10));
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        connection.sync();
    };
    // Away from the Dock, so that it shows its icons at rest.
    const QPoint away(icon.x(), 10);
    moveTo(away);
    const auto alone = steadyDock(anyDock, 10);
    ASSERT_TRUE(alone);
    x11::ClientWindows& clients = desktop.clientWindows();
    auto launched = [&]() -> std::optional<x11::ClientWindow> {
        clients.refresh();
        for (const x11::ClientWindow& window : clients.windows())
            if (window.className == "wharfline-launched" && window.name == "Launched") return window;
        return std::nullopt;
    };
    ASSERT_FALSE(launched());
    click(alone->icon);
    ASSERT_TRUE(waitUntil([&] { return launched().has_value(); }, 15)) << application.readAllStandardError().toStdString();
    const x11::ClientWindow window = *launched();
    ASSERT_GT(window.pid, 0);
    struct Ender {
        std::int32_t pid;
        ~Ender() { ::kill(pid, SIGTERM); }
    } ender{window.pid};

    // Another application takes the front; the second click brings the launched one back.
    X11TestClient other;
    const std::uint32_t front = other.open("front", 400, 300, "In front");
    other.command("activate front");
    ASSERT_TRUE(waitUntil([&] { return clients.activeWindow() == front; }, 5));
    // The click goes where the red icon rests then, as a user's would.
    moveTo(away);
    const auto rested = steadyDock(anyDock, 10);
    ASSERT_TRUE(rested) << application.readAllStandardError().toStdString();
    click(rested->icon);
    EXPECT_TRUE(waitUntil([&] { return clients.activeWindow() == window.id; }, 10))
        << application.readAllStandardError().toStdString();
    // It was activated, not launched again.
    int copies = 0;
    for (const x11::ClientWindow& each : clients.windows()) copies += each.className == "wharfline-launched";
    EXPECT_EQ(copies, 1);
    stopApplication();
}

// An icon clicked while its name shows hops below its label, which stands clear of the
// whole hop while it lasts, and comes back beside the icon once it ends.
TEST_F(X11DockBarTest, ALaunchingIconHopsBelowItsNameLabel) {
    const std::string entry = launchedEntry();
    const QPoint icon = launchApplication(
        {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "hop-label-data");
    ASSERT_FALSE(icon.isNull()) << application.readAllStandardError().toStdString();
    XcbConnection& connection = desktop.connection();
    // The label: the application's window with the item's name as its title.
    const auto label = [&]() -> std::optional<QRect> {
        for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId())) {
            auto name =
                connection.property(window.window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
            if (name && std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                    std::size_t(xcb_get_property_value_length(name.get()))) == "Launched")
                return QRect(int(window.root.x), int(window.root.y), int(window.root.w), int(window.root.h));
        }
        return std::nullopt;
    };
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 70 && c.blue() < 70; };
    int moves = 0;
    std::optional<QRect> shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            moveToPixel(icon.x() + moves++ % 2, icon.y());
            return (shown = label()).has_value();
        },
        10))
        << "the name shows over the resting pointer";
    const QRect atRest = *shown;
    ASSERT_FALSE(steadyDock([](const DockPicture&) { return true; }, 10) == std::nullopt);
    // The icon's top edge as drawn, in a column through its middle.
    const auto top = [&](const QImage& shot) {
        for (int y = std::max(0, atRest.top() - 10); y < shot.height(); ++y)
            if (red(shot.pixelColor(icon.x(), y))) return y;
        return -1;
    };
    const int restingTop = top(grabRoot());
    ASSERT_GT(restingTop, atRest.bottom()) << "the label above the icon at rest";

    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    connection.sync();
    x11::ClientWindows& clients = desktop.clientWindows();
    struct Ender {
        x11::ClientWindows& clients;
        ~Ender() {
            clients.refresh();
            for (const x11::ClientWindow& window : clients.windows())
                if (window.className == "wharfline-launched" && window.pid > 0) ::kill(window.pid, SIGTERM);
        }
    } ender{clients};
    // Through the hop: the label never covers a red pixel of the icon, and it stands above
    // the highest point the icon reaches; it is lifted while the icon hops.
    int highest = restingTop, overlaps = 0;
    const auto overlapping = [&](const QImage& shot, const std::optional<QRect>& now) {
        if (now)
            for (int x = now->left(); x <= now->right(); x += 2)
                for (int row = now->top(); row <= now->bottom(); row += 2)
                    if (red(shot.pixelColor(x, row))) ++overlaps;
    };
    QImage highestShot;
    const bool hopped = waitUntil(
        [&] {
            const QImage shot = grabRoot();
            const auto now = label();
            const int y = top(shot);
            if (y >= 0 && y < highest) {
                highest = y;
                highestShot = shot;
            }
            overlapping(shot, now);
            return restingTop - highest > 12 && now && now->y() < atRest.y();
        },
        5);
    ASSERT_TRUE(hopped) << "the icon hops";
    highestShot.save(WHARFLINE_BUILD_DIR "/hop-below-label.png");
    // Until the hop ends, every picture is checked.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage shot = grabRoot();
            const auto now = label();
            overlapping(shot, now);
            // Lifted, it stands clear of the hop's highest point; back at rest, of the icon.
            if (now && now->y() < atRest.y() && now->bottom() >= highest) ++overlaps;
            // The label back at its height tells the hop has ended.
            const auto after = label();
            return !after || after->y() == atRest.y();
        },
        10))
        << "the hop ends and the label comes back beside the icon: at " << (label() ? label()->y() : -1)
        << ", at rest " << atRest.y();
    EXPECT_EQ(overlaps, 0) << "the label is never over the hopping icon";
    stopApplication();
}

}  // namespace
}  // namespace platform::test
