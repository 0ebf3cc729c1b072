#include <gtest/gtest.h>

#include <sys/stat.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Coordinates.h"
#include "Platform/Displays.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/BarMotionWiring.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::ItemKind;
using zavorovu::Rect;

// A square picture of one colour, as an icon file.
void writeIcon(const std::string& path, QColor colour) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

// Docks with their icons on the real desktop: the bar of each entry shows its items'
// pictures at the strip's rectangles, magnifies under the pointer and marks running
// applications.
class X11DockBarTest : public ::testing::Test {
protected:
    X11DockBarTest() {
        const std::string root = directory.path().toStdString();
        data = root + "/xdg";
        // An application of our own, and a small icon theme, in data folders the test fills.
        desktopEntry = data + "/applications/wharfline-bar-tester.desktop";
        std::filesystem::create_directories(data + "/applications");
        writeIcon(root + "/tester.png", QColor(220, 40, 40));
        std::ofstream(desktopEntry) << "[Desktop Entry]\nType=Application\nName=Bar Tester\nExec=/bin/true\nIcon="
                                    << root << "/tester.png\n";
        const std::string theme = data + "/icons/hicolor";
        std::filesystem::create_directories(theme);
        std::ofstream(theme + "/index.theme") << "[Icon Theme]\nName=Hicolor\nDirectories=64x64/places,64x64/apps,"
                                                 "64x64/mimetypes\n\n[64x64/places]\nSize=64\nType=Fixed\n\n"
                                                 "[64x64/apps]\nSize=64\nType=Fixed\n\n[64x64/mimetypes]\nSize=64\n"
                                                 "Type=Fixed\n";
        for (const char* name : {"folder", "inode-directory"})
            writeIcon(theme + "/64x64/places/" + name + ".png", QColor(40, 120, 220));
        for (const char* name : {"user-trash", "user-trash-full"})
            writeIcon(theme + "/64x64/places/" + name + ".png", QColor(40, 180, 60));
        writeIcon(theme + "/64x64/mimetypes/application-x-executable.png", QColor(230, 170, 20));
        folder = root + "/Folder";
        std::filesystem::create_directories(folder);
        x11::IconEnvironment environment;
        environment.dataHome = root + "/xdg-home";
        environment.dataDirs = {data};
        environment.home = root;
        environment.themeName = "hicolor";
        icons = std::make_unique<x11::FreedesktopIcons>(environment);
        iconQueue = std::make_unique<ThreadedSerialQueue>(scheduler, "bar.icons");
        cache = std::make_unique<IconCache>(*icons, scheduler, *iconQueue);
    }

    ~X11DockBarTest() override {
        if (coordinator) coordinator->shutdown();
        coordinator.reset();
    }

    void build(zavorovu::Edge edge) {
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Bar", uuids);
        dock.placement.edge = edge;
        dock.items.emplace_back(ItemKind::app, "Bar Tester", desktopEntry, zavorovu::ItemsMode::separate, uuids);
        dock.items.emplace_back(ItemKind::folder, "Folder", folder, zavorovu::ItemsMode::separate, uuids);
        dock.items.emplace_back(ItemKind::divider, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
        dock.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
        dock.items.emplace_back(ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
        config.docks.push_back(std::move(dock));
        config.applyNativeAppearanceMigration();
        config.applyNativeSpacingMigration();
        config.applyWorkAreaMigration();
        config.docks.front().style.magnification = true;
        config.docks.front().style.magnificationScale = 2;
        config = config.validated();
        ASSERT_TRUE(config.docks.front().style.magnification);
        const std::string root = directory.path().toStdString() + "/data";
        std::filesystem::create_directories(root + "/Backups");
        std::ofstream(root + "/config.json", std::ios::binary) << zavorovu::encodeAppConfig(config);
        std::ofstream(root + "/Backups/last-application-version.txt", std::ios::binary)
            << DockStore::applicationVersion;
        store = std::make_unique<DockStore>(
            DockStoreEnvironment{scheduler, BackupClock::system(), uuids,
                                 zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                 zavorovu::VolumeIdentifier::system(), false},
            root);
        Platform& platform = desktop.platform();
        runtime = std::make_unique<RuntimeService>(RuntimeEnvironment{
            scheduler, platform,
            [this](const std::string& label) { return std::make_shared<ThreadedSerialQueue>(scheduler, label); }, uuids,
            zavorovu::FileSystem::system(), [] { return 800'000'000.0; }, false, std::nullopt});
        permissions = std::make_unique<PermissionService>(scheduler, platform.permissions(), false);
        Displays* screens = &platform.displays();
        displays = std::make_unique<DisplayService>(
            [screens] {
                std::vector<DisplayInfo> list;
                const auto primary = screens->primaryScreen();
                for (const Screen& screen : screens->screens())
                    list.push_back({screen.number == (primary ? primary->number : 0)
                                        ? "main"
                                        : "screen-" + std::to_string(screen.number),
                                    screen.name, screen.frame, screen.visibleFrame, screen.backingScale, screen.number,
                                    primary && screen.number == primary->number});
                return list;
            },
            scheduler);
        DockBarServices bars{scheduler, platform.appearance(), *store, *runtime, *displays, cache.get(), [&platform] {
                                 return platform.pointerInput().location();
                             }};
        bars.screens = &platform.displays();
        DockCoordinatorParts parts;
        parts.makeEntryParts = [bars](const std::string& key, DockPanel& panel, PanelState& state) {
            return DockBarContent::makeParts(bars, key, panel, state);
        };
        parts.shownItems = [this](const zavorovu::DockConfig& dock, const DisplayInfo& display) {
            return DockBarContent::shownItems(*runtime, dock, display.frame);
        };
        coordinator = std::make_unique<DockCoordinator>(
            DockCoordinatorEnvironment{scheduler,
                                       platform,
                                       *store,
                                       *displays,
                                       *runtime,
                                       *permissions,
                                       [screens](const std::string&, const std::string& title) {
                                           return std::make_unique<QtPanelWindow>(
                                               *screens, QtPanelWindow::Options{.title = QString::fromStdString(title),
                                                                                .compositorRunning = {}});
                                       },
                                       false,
                                       false,
                                       {}},
            std::move(parts));
        coordinator->reconcile();
    }

    DockBarContent* content() {
        if (!coordinator || coordinator->entries().empty()) return nullptr;
        return dynamic_cast<DockBarContent*>(coordinator->entries().begin()->second.content.get());
    }

    // The screen rectangles the strip presents its icons at, by entry kind.
    std::vector<std::pair<ItemKind, Rect>> iconRects() {
        std::vector<std::pair<ItemKind, Rect>> rects;
        DockBarContent* bar = content();
        if (!bar || !bar->view().presentedStripScreenFrame()) return rects;
        const Rect frame = *bar->view().presentedStripScreenFrame();
        for (const auto& cell : bar->view().strip()->model().cells())
            rects.push_back({cell->entry.item.kind, StripCellGeometry::toScreen(frame, cell->presentedRect)});
        return rects;
    }

    QImage grabRoot() {
        XcbConnection& connection = desktop.connection();
        const auto& screen = connection.screen();
        auto reply = connection.reply<xcb_get_image_reply_t>(
            xcb_get_image(connection.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(), 0, 0, screen.width_in_pixels,
                          screen.height_in_pixels, ~0u)
                .sequence);
        if (!reply || reply->depth != 24) return {};
        const QImage view(xcb_get_image_data(reply.get()), screen.width_in_pixels, screen.height_in_pixels,
                          QImage::Format_RGB32);
        return view.copy();
    }

    // A screen point as a pixel of the root window's picture.
    QPoint pixel(zavorovu::Point point) {
        const auto primary = desktop.platform().displays().primaryScreen();
        const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);
        const zavorovu::Point root = desktop.connection().rootPoint(flip.windowServerPoint(point));
        return QPoint(int(std::floor(root.x)), int(std::floor(root.y)));
    }

    void movePointer(zavorovu::Point point) {
        const QPoint at = pixel(point);
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0);
        connection.sync();
    }

    static bool differs(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
    }

    QTemporaryDir directory;
    std::string data, desktopEntry, folder;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    std::unique_ptr<x11::FreedesktopIcons> icons;
    std::unique_ptr<ThreadedSerialQueue> iconQueue;
    std::unique_ptr<IconCache> cache;
    std::unique_ptr<DockStore> store;
    std::unique_ptr<RuntimeService> runtime;
    std::unique_ptr<PermissionService> permissions;
    std::unique_ptr<DisplayService> displays;
    std::unique_ptr<DockCoordinator> coordinator;
};

TEST_F(X11DockBarTest, ADockShowsItsIconsMagnifiesUnderThePointerAndMarksARunningApplication) {
    X11TestClient client("wharfline-bar-client");
    client.open("main", 320, 200, "Bar client");
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());

    // Every entry has its face, including the running client under the group.
    auto faced = [&] {
        DockBarContent* bar = content();
        if (!bar || !bar->view().presentedStripScreenFrame()) return false;
        const auto& cells = bar->view().strip()->model().cells();
        bool running = false;
        for (const auto& cell : cells) running = running || cell->entry.dynamic;
        if (!running) return false;
        for (const auto& cell : cells)
            if (cell->entry.item.kind != ItemKind::divider && !DockStripView::faceRect(*cell)) return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(faced, 15));
    // The panel has slid in to where the Dock rests.
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        if (!panel || !panel->logical || entry.animation->isAnimating()) return false;
        const Rect& rest = entry.state->restingFrame;
        return std::abs(panel->logical->y - rest.y) < 1 && std::abs(panel->logical->x - rest.x) < 1;
    };
    ASSERT_TRUE(waitUntil(resting, 10));
    const auto rects = iconRects();
    QImage shot;
    // The compositor shows the panel a moment after it was mapped.
    auto drawn = [&] {
        shot = grabRoot();
        if (shot.isNull()) return false;
        const Rect plate = *content()->view().plateScreenFrame();
        const QColor base = shot.pixelColor(pixel({plate.minX() + plate.w / 2, plate.maxY() - 3}));
        for (const auto& [kind, rect] : rects) {
            if (kind == ItemKind::divider) continue;
            const QPoint centre = pixel({rect.midX(), rect.midY()});
            if (!differs(shot.pixelColor(centre), base)) return false;
        }
        return true;
    };
    const bool shown = waitUntil(drawn, 10);
    shot.save(WHARFLINE_BUILD_DIR "/dock-bar-icons.png");
    ASSERT_TRUE(shown) << "every icon differs from the plate";
    // The application's own picture, the theme's folder and Trash.
    for (const auto& [kind, rect] : rects) {
        const QColor centre = shot.pixelColor(pixel({rect.midX(), rect.midY()}));
        if (kind == ItemKind::app && rect.minX() == rects.front().second.minX()) {
            EXPECT_GT(centre.red(), 150) << "the tester's red icon";
        } else if (kind == ItemKind::folder) {
            EXPECT_GT(centre.blue(), 150) << "the theme's folder";
        } else if (kind == ItemKind::trash) {
            EXPECT_GT(centre.green(), 120) << "the theme's Trash";
        }
    }

    // The running client's entry carries its dot, drawn below its icon; the tester, which
    // does not run, has none.
    DockBarContent* bar = content();
    const Rect view = bar->view().panel()->view;
    const Rect plate = *bar->view().plateScreenFrame();
    const QColor plateColour = shot.pixelColor(pixel({plate.minX() + 3, plate.midY()}));
    int dots = 0;
    for (const auto& cell : bar->view().strip()->model().cells()) {
        const bool ours = cell->entry.app && cell->entry.app->pid() == client.pid();
        EXPECT_EQ(bar->showsIndicator(*cell), ours) << cell->entry.id;
        if (!ours || !cell->indicatorCenter) continue;
        const QColor dot =
            shot.pixelColor(pixel({view.minX() + cell->indicatorCenter->x, view.maxY() - cell->indicatorCenter->y}));
        EXPECT_LT(dot.lightness(), plateColour.lightness() - 60) << "the dot on the plate";
        ++dots;
    }
    EXPECT_EQ(dots, 1);

    // The pointer over the first icon magnifies it.
    ASSERT_FALSE(rects.empty());
    const Rect first = rects.front().second;
    movePointer({first.midX(), first.midY()});
    auto magnified = [&] {
        const auto now = iconRects();
        return !now.empty() && now.front().second.w > first.w + 8;
    };
    ASSERT_TRUE(waitUntil(magnified, 5));
    const Rect grown = iconRects().front().second;
    EXPECT_NEAR(grown.minY(), first.minY(), 1) << "it grows away from the bottom edge";
    ASSERT_TRUE(content()->view().panel() && content()->view().panel()->envelope) << "the panel took its envelope";
    auto drawnMagnified = [&] {
        shot = grabRoot();
        return !shot.isNull() && shot.pixelColor(pixel({grown.midX(), grown.maxY() - 4})).red() > 150;
    };
    const bool shownMagnified = waitUntil(drawnMagnified, 5);
    shot.save(WHARFLINE_BUILD_DIR "/dock-bar-magnified.png");
    EXPECT_TRUE(shownMagnified) << "the magnified icon is drawn on screen";

    // The enlarged window takes input only over the plate and the magnified icons: the
    // transparent rest of it passes clicks to the windows below.
    auto* window = dynamic_cast<QtPanelWindow*>(&coordinator->entries().begin()->second.panel->window());
    ASSERT_TRUE(window);
    const Rect frame = window->frame();
    const Rect bounds = *content()->hoverInputBounds();
    XcbConnection& connection = desktop.connection();
    auto shape = connection.reply<xcb_shape_get_rectangles_reply_t>(
        xcb_shape_get_rectangles(connection.raw(), window->nativeWindow(), XCB_SHAPE_SK_INPUT).sequence);
    ASSERT_TRUE(shape);
    ASSERT_EQ(xcb_shape_get_rectangles_rectangles_length(shape.get()), 1);
    const xcb_rectangle_t input = *xcb_shape_get_rectangles_rectangles(shape.get());
    EXPECT_NEAR(input.x, bounds.minX() - frame.minX(), 1);
    EXPECT_NEAR(input.y, frame.maxY() - bounds.maxY(), 1);
    EXPECT_NEAR(input.width, bounds.w, 1);
    EXPECT_NEAR(input.height, bounds.h, 1);
    EXPECT_LT(double(input.width) * input.height, frame.w * frame.h * 0.8) << "less than the whole window";

    // Into the transparent part of the window: the window lets the pointer go and the
    // icons rest.
    const Rect magnifiedPlate = *content()->view().plateScreenFrame();
    const zavorovu::Point clear{magnifiedPlate.minX() + 4, std::min(frame.maxY() - 4, bounds.maxY() + 8)};
    if (clear.y > bounds.maxY()) {
        movePointer(clear);
        EXPECT_TRUE(waitUntil([&] { return !iconRects().empty() && iconRects().front().second.w < first.w + 1; }, 5));
        // Back over the icon, as a pointer moves: a little at a time until it magnifies (the
        // window manager may still be resizing the window when the first motion comes).
        int step = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                movePointer({first.midX() + (step++ % 2), first.midY()});
                return magnified();
            },
            5))
            << "and magnify again when the pointer comes back";
    }

    // Away from the Dock it rests again.
    movePointer({first.midX(), first.maxY() + 400});
    EXPECT_TRUE(waitUntil([&] { return !iconRects().empty() && iconRects().front().second.w < first.w + 1; }, 5));
    EXPECT_FALSE(coordinator->entries().begin()->second.panel->hoverEnvelope());
}

// The application itself: at start-up it reads icons from the desktop's data folders and
// hands them to every bar, so a configured application shows its own picture.
TEST_F(X11DockBarTest, TheApplicationShowsAConfiguredApplicationsIconFromTheDesktopsDataFolders) {
    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig dock("Launch", uuids);
    dock.items.emplace_back(ItemKind::app, "Bar Tester", desktopEntry, zavorovu::ItemsMode::separate, uuids);
    dock.items.emplace_back(ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(dock));
    config.applyNativeAppearanceMigration();
    config.applyNativeSpacingMigration();
    config.applyWorkAreaMigration();
    config = config.validated();
    const std::string root = directory.path().toStdString() + "/app-data";
    std::filesystem::create_directories(root + "/Backups");
    std::ofstream(root + "/config.json", std::ios::binary) << zavorovu::encodeAppConfig(config);
    std::ofstream(root + "/Backups/last-application-version.txt", std::ios::binary) << DockStore::applicationVersion;

    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove("VESKADOCK_DATA_DIR");
    const QString home = directory.path() + "/home";
    variables.insert("HOME", home);
    variables.insert("XDG_DATA_HOME", home + "/share");
    variables.insert("XDG_DATA_DIRS", QString::fromStdString(data));
    variables.insert("XDG_CONFIG_HOME", home + "/config");
    QProcess process;
    process.setProcessEnvironment(variables);
    process.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(root)});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The tester's red and the theme's green Trash near the bottom edge, whole once the
    // panel has slid in.
    QImage shot;
    auto shown = [&] {
        shot = grabRoot();
        if (shot.isNull()) return false;
        int redRows = 0, greenRows = 0;
        for (int y = shot.height() - 120; y < shot.height(); ++y) {
            bool red = false, green = false;
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                red = red || (c.red() > 200 && c.green() < 70 && c.blue() < 70);
                green = green || (c.green() > 160 && c.red() < 70 && c.blue() < 90);
            }
            redRows += red;
            greenRows += green;
        }
        return redRows >= 40 && greenRows >= 40;
    };
    const bool found = waitUntil(shown, 15);
    shot.save(WHARFLINE_BUILD_DIR "/application-dock-icons.png");
    EXPECT_TRUE(found) << process.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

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
    const zavorovu::Point from = flip.screenPoint(connection.windowServerPoint(
        {translated->dst_x + geometry->width / 2.0, translated->dst_y + geometry->height / 2.0}));

    ASSERT_EQ(client.command("drag source " + file), "ok");
    movePointer(from);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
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
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());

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

}  // namespace
}  // namespace platform::test
