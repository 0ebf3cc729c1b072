#include <gtest/gtest.h>

#include <sys/stat.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Coordinates.h"
#include "Platform/Displays.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/activation/WindowActions.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/BarMotionWiring.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/bar/StoreDockDrops.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/hover/DockBarHover.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Observation.h"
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
        // A test that stops half way through a drag leaves no button held for the next.
        releaseButton();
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
        writeDataFolder(root, config);
        // Where an earlier test left the pointer could be over the new Dock, which finds it
        // there without a move: each test starts with it in the middle of the desktop.
        movePointer({960, 540});
        model = std::make_unique<X11DockModel>(scheduler, desktop, uuids, root, mainDisplayID);
        store = &model->store;
        runtime = &model->runtime;
        displays = &model->displays;
        Platform& platform = desktop.platform();
        Displays* screens = &platform.displays();
        DockBarServices bars{scheduler, platform.appearance(), *store, *runtime, *displays, cache.get(), [&platform] {
                                 return platform.pointerInput().location();
                             }};
        bars.screens = &platform.displays();
        bars.frameClock = &platform.frameClock();
        // Drops on the bar run the file engine on a queue of their own, as the application's do.
        fileQueue = std::make_unique<ThreadedSerialQueue>(scheduler, "bar.files");
        windows = std::make_unique<WindowActions>(
            WindowActions::Environment{scheduler,
                                       platform.accessibility(),
                                       platform.workspace(),
                                       platform.pointerInput(),
                                       zavorovu::FileSystem::system(),
                                       directory.path().toStdString(),
                                       false,
                                       {},
                                       [] { return std::optional<WindowScreenTopology>(); },
                                       &platform.responsiveness(),
                                       &platform.applicationBus(),
                                       &platform.windowServer()});
        activation = std::make_unique<NativeCellActivation>(scheduler, platform.workspace(), platform.windowServer(),
                                                            zavorovu::FileSystem::system(),
                                                            directory.path().toStdString(), *windows);
        drops = std::make_unique<StoreDockDrops>(*store, *activation, zavorovu::FileSystem::system(),
                                                 StoreDockDrops::FileWork{scheduler, fileQueue.get(), {}});
        bars.drops = drops.get();
        DockCoordinatorParts parts;
        parts.makeEntryParts = [bars, desk = &platform](const std::string& key, DockPanel& panel, PanelState& state) {
            DockHoverServices hover{desk->displays(), &desk->pointerInput()};
            return DockBarHover::makeParts(bars, hover, key, panel, state);
        };
        parts.shownItems = [this](const zavorovu::DockConfig& dock, const DisplayInfo& display) {
            return DockBarContent::shownItems(*runtime, dock, display, {display}, false);
        };
        coordinator = model->coordinator(
            [screens](const std::string&, const std::string& title) {
                return std::make_unique<QtPanelWindow>(
                    *screens, QtPanelWindow::Options{.title = QString::fromStdString(title), .compositorRunning = {}});
            },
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

    // The middle of the red icon in a picture of the root window, once the whole icon is
    // on screen (the panel has slid in).
    static std::optional<QPoint> redIcon(const QImage& shot) {
        long sumX = 0, sumY = 0, count = 0;
        int rows = 0;
        for (int y = std::max(0, shot.height() - 160); y < shot.height(); ++y) {
            bool red = false;
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 70 && c.blue() < 70) {
                    sumX += x;
                    sumY += y;
                    ++count;
                    red = true;
                }
            }
            rows += red;
        }
        if (rows < 40) return std::nullopt;
        return QPoint(int(sumX / count), int(sumY / count));
    }

    // The Dock as a user sees it: where the red icon is, and how wide the plate is along
    // the icon's row (the run of pixels that differ from the desktop around it).
    struct DockPicture {
        QPoint icon;
        int width = 0;
        bool operator==(const DockPicture&) const = default;
    };
    static std::optional<DockPicture> dockPicture(const QImage& shot) {
        const auto icon = redIcon(shot);
        if (!icon) return std::nullopt;
        const QRgb desktop = shot.pixel(0, icon->y());
        int left = icon->x(), right = icon->x();
        while (left > 0 && shot.pixel(left - 1, icon->y()) != desktop) --left;
        while (right + 1 < shot.width() && shot.pixel(right + 1, icon->y()) != desktop) ++right;
        return DockPicture{*icon, right - left + 1};
    }

    // The Dock once two pictures in a row show it alike and as wanted: it has stopped
    // moving, sliding and magnifying.
    std::optional<DockPicture> steadyDock(const std::function<bool(const DockPicture&)>& wanted, double timeout) {
        std::optional<DockPicture> previous, current;
        const bool steady = waitUntil(
            [&] {
                const QImage shot = grabRoot();
                previous = std::exchange(current, shot.isNull() ? std::nullopt : dockPicture(shot));
                return current && previous == current && wanted(*current);
            },
            timeout);
        return steady ? current : std::nullopt;
    }

    QImage grabRoot() { return platform::test::grabRoot(desktop.connection()); }

    // A screen point as a pixel of the root window's picture.
    QPoint pixel(zavorovu::Point point) {
        const auto primary = desktop.platform().displays().primaryScreen();
        const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);
        const zavorovu::Point root = desktop.connection().rootPoint(flip.windowServerPoint(point));
        return QPoint(int(std::floor(root.x)), int(std::floor(root.y)));
    }

    // The first button, pressed and let go through XTest; a pressed one is let go when
    // the test ends.
    void pressButton() {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
        buttonHeld = true;
    }
    void releaseButton() {
        if (!std::exchange(buttonHeld, false)) return;
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
    }
    bool buttonHeld = false;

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

    // Starts the application on a Dock of `items` (at the bottom), with the desktop's
    // data folders the test fills, and waits until the red icon rests on screen; its
    // centre in root pixels.
    QPoint launchApplication(QProcess& process, std::vector<zavorovu::DockItem> items, const std::string& name) {
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Launch", uuids);
        dock.items = std::move(items);
        config.docks.push_back(std::move(dock));
        config = savedForm(std::move(config));
        applicationData = directory.path().toStdString() + "/" + name;
        writeDataFolder(applicationData, config);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove("VESKADOCK_DATA_DIR");
        const QString home = directory.path() + "/home";
        variables.insert("HOME", home);
        variables.insert("XDG_DATA_HOME", home + "/share");
        variables.insert("XDG_DATA_DIRS", QString::fromStdString(data));
        variables.insert("XDG_CONFIG_HOME", home + "/config");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        process.setProcessEnvironment(variables);
        process.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(applicationData)});
        if (!process.waitForStarted(10000)) return {};
        // A second after launch the display gets a Dock of its own beside this one, and
        // this one makes room: the icon is looked for once that Dock is saved.
        const bool provisioned = waitUntil(
            [&] {
                QFile file(QString::fromStdString(applicationData + "/config.json"));
                if (!file.open(QIODevice::ReadOnly)) return false;
                return QJsonDocument::fromJson(file.readAll()).object().value("docks").toArray().size() > 1;
            },
            15);
        if (!provisioned) return {};
        // The icon's red, as pixels of the root window, the same in two pictures in a row
        // once the panel has slid in.
        std::optional<QPoint> previous, icon;
        QImage shot;
        const bool settled = waitUntil(
            [&] {
                shot = grabRoot();
                if (shot.isNull()) return false;
                previous = std::exchange(icon, redIcon(shot));
                return icon && previous == icon;
            },
            15);
        shot.save(QString::fromStdString(WHARFLINE_BUILD_DIR "/" + name + ".png"));
        return settled ? *icon : QPoint();
    }

    // An application entry whose program is a copy of the test client (the desktop knows
    // an entry's processes by their executable, so another client does not pass for it),
    // with the red icon.
    std::string launchedEntry() {
        const std::string root = directory.path().toStdString();
        const std::string entry = data + "/applications/wharfline-launched.desktop";
        writeIcon(root + "/launched.png", QColor(220, 40, 40));
        const std::string program = root + "/wharfline-launched";
        std::filesystem::copy_file(WHARFLINE_X11_CLIENT, program);
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Launched\nExec=" << program
                             << " --class wharfline-launched --window Launched %F\nStartupWMClass=wharfline-launched\n"
                             << "Icon=" << root << "/launched.png\n";
        return entry;
    }

    void stopApplication(QProcess& process) {
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    std::string applicationData;

    QTemporaryDir directory;
    std::string data, desktopEntry, folder;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    std::unique_ptr<x11::FreedesktopIcons> icons;
    std::unique_ptr<ThreadedSerialQueue> iconQueue;
    std::unique_ptr<IconCache> cache;
    std::unique_ptr<X11DockModel> model;
    DockStore* store = nullptr;
    RuntimeService* runtime = nullptr;
    DisplayService* displays = nullptr;
    std::unique_ptr<ThreadedSerialQueue> fileQueue;
    std::unique_ptr<WindowActions> windows;
    std::unique_ptr<NativeCellActivation> activation;
    std::unique_ptr<StoreDockDrops> drops;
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
    XcbConnection& connection = desktop.connection();
    // The shape follows the bounds as the magnification eases in: once it has caught up.
    Rect frame;
    Rect bounds;
    xcb_rectangle_t input{};
    int rectangles = 0;
    waitUntil(
        [&] {
            frame = window->frame();
            bounds = *content()->hoverInputBounds();
            auto shape = connection.reply<xcb_shape_get_rectangles_reply_t>(
                xcb_shape_get_rectangles(connection.raw(), window->nativeWindow(), XCB_SHAPE_SK_INPUT).sequence);
            rectangles = shape ? xcb_shape_get_rectangles_rectangles_length(shape.get()) : 0;
            if (rectangles != 1) return false;
            input = *xcb_shape_get_rectangles_rectangles(shape.get());
            return std::abs(input.x - (bounds.minX() - frame.minX())) <= 1 &&
                   std::abs(input.y - (frame.maxY() - bounds.maxY())) <= 1 && std::abs(input.width - bounds.w) <= 1 &&
                   std::abs(input.height - bounds.h) <= 1;
        },
        5);
    ASSERT_EQ(rectangles, 1);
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
    // The window gives up its envelope once the icons have eased all the way down.
    EXPECT_TRUE(waitUntil([&] { return !coordinator->entries().begin()->second.panel->hoverEnvelope(); }, 5));
}

// One motion of the pointer onto an icon magnifies it: the window learns of the pointer
// from its arrival, without a second motion. From far away, and from the transparent part
// of the enlarged window the pointer left it through.
TEST_F(X11DockBarTest, OneMotionOntoAnIconMagnifiesIt) {
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    // Away from where the Dock comes up, which may be under the pointer.
    movePointer({0, 400});
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        return panel && panel->logical && !entry.animation->isAnimating() && !entry.panel->hoverEnvelope() &&
               !iconRects().empty() && std::abs(panel->logical->y - entry.state->restingFrame.y) < 1 &&
               std::abs(panel->logical->x - entry.state->restingFrame.x) < 1;
    };
    ASSERT_TRUE(waitUntil(resting, 10));
    const Rect first = iconRects().front().second;
    auto magnified = [&] {
        const auto now = iconRects();
        return !now.empty() && now.front().second.w > first.w + 8;
    };
    auto rested = [&] { return !magnified() && resting(); };
    for (int round = 0; round < 3; ++round) {
        movePointer({first.midX(), first.maxY() + 400});
        ASSERT_TRUE(waitUntil(rested, 5)) << round;
        movePointer({first.midX(), first.midY()});
        EXPECT_TRUE(waitUntil(magnified, 3)) << "from far away, round " << round;
        // Into the transparent part of the enlarged window above the magnified icons, where
        // it lets the pointer go, and back in one motion.
        const Rect plate = *content()->view().plateScreenFrame();
        const Rect bounds = *content()->hoverInputBounds();
        const Rect frame = coordinator->entries().begin()->second.panel->window().frame();
        const zavorovu::Point clear{plate.minX() + 4, std::min(frame.maxY() - 4, bounds.maxY() + 8)};
        if (clear.y <= bounds.maxY()) continue;
        movePointer(clear);
        ASSERT_TRUE(waitUntil([&] { return !magnified(); }, 5)) << round;
        movePointer({first.midX(), first.midY()});
        EXPECT_TRUE(waitUntil(magnified, 3)) << "from the window's transparent part, round " << round;
    }
}

// The magnified bar repaints only what moves: after the pointer swept along the icons and
// left, the screen shows the Dock as it was before, with nothing left where icons were.
TEST_F(X11DockBarTest, APointerSweepLeavesTheDockAsItWas) {
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    // Away from where the Dock comes up, which may be under the pointer.
    movePointer({0, 400});
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        return panel && panel->logical && !entry.animation->isAnimating() && !entry.panel->hoverEnvelope() &&
               iconRects().size() > 1 && std::abs(panel->logical->y - entry.state->restingFrame.y) < 1 &&
               std::abs(panel->logical->x - entry.state->restingFrame.x) < 1;
    };
    ASSERT_TRUE(waitUntil(resting, 10));
    const auto rects = iconRects();
    const Rect first = rects.front().second, last = rects.back().second;
    // The area the enlarged window may take, in root pixels.
    const Rect plate = *content()->view().plateScreenFrame();
    const QRect area = QRect(pixel({plate.minX() - 60, plate.maxY() + 80}), pixel({plate.maxX() + 60, plate.minY()}))
                           .normalized()
                           .intersected(QRect(QPoint(0, 0), grabRoot().size()));
    // Two pictures in a row alike: the Dock has stopped changing.
    auto steady = [&](QImage& picture) {
        QImage previous;
        return waitUntil(
            [&] {
                previous = std::exchange(picture, grabRoot().copy(area));
                return !picture.isNull() && picture == previous;
            },
            10);
    };
    QImage before;
    ASSERT_TRUE(steady(before));
    before.save(WHARFLINE_BUILD_DIR "/dock-bar-sweep-before.png");
    auto grown = [&] {
        const auto now = iconRects();
        return !now.empty() &&
               std::any_of(now.begin(), now.end(), [&](const auto& r) { return r.second.w > first.w + 8; });
    };
    const int steps = 24;
    for (int step = 0; step <= steps; ++step) {
        const double x = first.midX() + (last.midX() - first.midX()) * step / steps;
        movePointer({x, first.midY() + (step % 3)});
        if (step == 0) {
            ASSERT_TRUE(waitUntil(grown, 5));
        }
        const int commits = content()->view().poseCommits();
        waitUntil([&] { return content()->view().poseCommits() > commits; }, 0.2);
        if (step == steps / 2) {
            QImage during;
            steady(during);
            during.save(WHARFLINE_BUILD_DIR "/dock-bar-sweep-during.png");
        }
    }
    movePointer({first.midX(), first.maxY() + 400});
    ASSERT_TRUE(waitUntil([&] { return !grown() && resting(); }, 5));
    QImage after;
    ASSERT_TRUE(steady(after));
    after.save(WHARFLINE_BUILD_DIR "/dock-bar-sweep-after.png");
    ASSERT_EQ(after.size(), before.size());
    int off = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QColor a = after.pixelColor(x, y), b = before.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12)
                ++off;
        }
    EXPECT_EQ(off, 0) << "pixels that differ from the Dock before the sweep";
}

// The application itself: at start-up it reads icons from the desktop's data folders and
// hands them to every bar, so a configured application shows its own picture.
TEST_F(X11DockBarTest, TheApplicationShowsAConfiguredApplicationsIconFromTheDesktopsDataFolders) {
    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig dock("Launch", uuids);
    dock.items.emplace_back(ItemKind::app, "Bar Tester", desktopEntry, zavorovu::ItemsMode::separate, uuids);
    dock.items.emplace_back(ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(dock));
    config = savedForm(std::move(config));
    const std::string root = directory.path().toStdString() + "/app-data";
    writeDataFolder(root, config);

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
    QProcess process;
    const QPoint icon = launchApplication(
        process, {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "click-data");
    ASSERT_FALSE(icon.isNull()) << process.readAllStandardError().toStdString();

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
    ASSERT_TRUE(waitUntil([&] { return launched().has_value(); }, 15)) << process.readAllStandardError().toStdString();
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
    // The front application's icon joins the running applications of the display's own
    // Dock beside this one, and the two make room about the middle: the click goes where
    // the red icon is then, as a user's would.
    moveTo(away);
    const auto both = steadyDock([&](const DockPicture& dock) { return dock.icon.x() < alone->icon.x(); }, 10);
    ASSERT_TRUE(both) << process.readAllStandardError().toStdString();
    // The running application shows in the other Dock's group too: the click goes to the
    // first red icon along the row, this Dock's.
    const QImage shot = grabRoot();
    int first = -1, last = -1;
    for (int x = 0; x < shot.width() && (first < 0 || last < 0); ++x) {
        const QColor c = shot.pixelColor(x, both->icon.y());
        const bool red = c.red() > 200 && c.green() < 70 && c.blue() < 70;
        if (red && first < 0) first = x;
        if (!red && first >= 0) last = x - 1;
    }
    ASSERT_GE(first, 0);
    click(QPoint((first + last) / 2, both->icon.y()));
    EXPECT_TRUE(waitUntil([&] { return clients.activeWindow() == window.id; }, 10))
        << process.readAllStandardError().toStdString();
    // It was activated, not launched again.
    int copies = 0;
    for (const x11::ClientWindow& each : clients.windows()) copies += each.className == "wharfline-launched";
    EXPECT_EQ(copies, 1);
    stopApplication(process);
}

// Files another application drags onto the empty part of a Dock become its items, and
// the saved configuration holds them. An application's entry may go before the Dock's
// applications (a document goes after them, and this Dock has no room there).
TEST_F(X11DockBarTest, FilesDroppedBesideTheIconsOfADockBecomeItsItems) {
    const std::string entry = launchedEntry();
    QProcess process;
    const QPoint icon = launchApplication(
        process, {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "drop-data");
    ASSERT_FALSE(icon.isNull()) << process.readAllStandardError().toStdString();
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
    ASSERT_EQ(client.command("drag source " + dropped), "ok");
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
        std::ifstream in(applicationData + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find("Quarterly-report.desktop") != std::string::npos;
    };
    EXPECT_TRUE(waitUntil(saved, 10)) << process.readAllStandardError().toStdString();
    // The entry is called what it calls its application, not by its file's name.
    std::ifstream in(applicationData + "/config.json", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("\"Quarterly report\""), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("\"Quarterly-report\""), std::string::npos);
    stopApplication(process);
}

// A user drags a bottom Dock by its handle to the left edge of the screen: it lands
// there, stands along that edge, and the saved configuration holds the new place.
TEST_F(X11DockBarTest, DraggingTheHandleMovesTheWholeDockToAnotherEdge) {
    const std::string entry = launchedEntry();
    QProcess process;
    const QPoint icon = launchApplication(
        process, {zavorovu::DockItem(ItemKind::app, "Launched", entry, zavorovu::ItemsMode::separate, uuids)},
        "move-data");
    ASSERT_FALSE(icon.isNull()) << process.readAllStandardError().toStdString();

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
        QFile file(QString::fromStdString(applicationData + "/config.json"));
        if (!file.open(QIODevice::ReadOnly)) return "";
        const QJsonObject dock = QJsonDocument::fromJson(file.readAll()).object()["docks"].toArray().first().toObject();
        const QJsonObject placements = dock["screenPlacements"].toObject();
        if (placements.isEmpty()) return "";
        return placements.begin()->toObject()["edge"].toString().toStdString();
    };
    // The handle sits on the plate before the only icon.
    const int height = connection.screen().height_in_pixels;
    moveTo(icon.x() - 40, icon.y());
    ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, process.processId()); }, 10))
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
                                                                       << process.readAllStandardError().toStdString();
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
    stopApplication(process);
}

}  // namespace
}  // namespace platform::test
