#pragma once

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
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::ItemKind;
using zavorovu::Rect;

// A square picture of one colour, as an icon file.
inline void writeIcon(const std::string& path, QColor colour) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

// Docks with their icons on the real desktop: the bar of each entry shows its items'
// pictures at the strip's rectangles, magnifies under the pointer and marks running
// applications.
class X11DockBarTest : public RunningApplicationTest {
protected:
    X11DockBarTest() {
        const std::string root = directory.path().toStdString();
        data = systemData();
        // An application of our own, and a small icon theme, in the desktop's data folders
        // of the run, which the test fills.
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
        writeDataFolder(root(), config);
        // Where an earlier test left the pointer could be over the new Dock, which finds it
        // there without a move: each test starts with it in the middle of the desktop.
        movePointer({960, 540});
        model = std::make_unique<X11DockModel>(scheduler, desktop, uuids, root(), mainDisplayID);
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

    // The pointer to a pixel of the root window, through XTest.
    void moveToPixel(int x, int y) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        connection.sync();
    }

    // Opens the client's window "source" and drags `paths` out of it, as a file manager
    // does, offering `actions` ("copy,move,link"; empty: all three); with `takesDrops` the
    // window takes dropped files itself. The corner of the window, in root pixels, or a
    // null point once a step failed.
    QPoint startFileDrag(X11TestClient& client, const std::vector<std::string>& paths,
                         const std::string& actions = std::string(), bool takesDrops = false) {
        XcbConnection& connection = desktop.connection();
        const auto source = client.open("source", 300, 200, "Files");
        if (takesDrops && client.command("accept source") != "ok") return {};
        auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), source, connection.root(), 0, 0).sequence);
        if (!corner) return {};
        std::string command = "drag source";
        if (!actions.empty()) command += " --actions=" + actions;
        // Each path escaped, so that one with spaces stays one word.
        for (const std::string& path : paths)
            command += " " + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
        if (client.command(command) != "ok") return {};
        // Near the window's corner, clear of a note the window manager may show in the middle.
        moveToPixel(corner->dst_x + 40, corner->dst_y + 40);
        pressButton();
        if (!waitUntil([&] { return client.command("dragged") == "dragged running"; })) return {};
        return QPoint(corner->dst_x, corner->dst_y);
    }

    // A drag of `paths` from the client's window, which takes dropped files itself, brought
    // onto the Dock at the root pixel `refused`, where the Dock takes none: the window's
    // answer, then a "none", says the Dock answered there last.
    ::testing::AssertionResult dragOntoARefusingSpot(X11TestClient& client, const std::vector<std::string>& paths,
                                                     QPoint refused, const std::string& actions = std::string()) {
        const QPoint corner = startFileDrag(client, paths, actions, true);
        if (corner.isNull()) return ::testing::AssertionFailure() << "the drag did not start";
        int moves = 0;
        if (!waitUntil(
                [&] {
                    moveToPixel(corner.x() + 40 + moves++ % 3, corner.y() + 60);
                    return client.command("target") != "target none";
                },
                10))
            return ::testing::AssertionFailure() << "its own window never answered";
        moves = 0;
        if (!waitUntil(
                [&] {
                    moveToPixel(refused.x() + moves++ % 3, refused.y());
                    return client.command("target") == "target none";
                },
                10))
            return ::testing::AssertionFailure() << "the Dock never refused it: " << client.command("target");
        return ::testing::AssertionSuccess();
    }

    // Waits until the application's saved configuration holds `text`; its bytes.
    std::string savedHolding(const std::string& text) {
        std::string bytes;
        EXPECT_TRUE(waitUntil(
            [&] {
                std::ifstream in(root() + "/config.json", std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                return bytes.find(text) != std::string::npos;
            },
            10))
            << text << " in\n"
            << bytes << application.readAllStandardError().toStdString();
        return bytes;
    }

    static bool differs(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
    }

    // Starts the application on a Dock of `items` (at the bottom), with the desktop's
    // data folders the test fills, and waits until the red icon rests on screen; its
    // centre in root pixels. `name` names the picture kept of it. `language`: the user's
    // language (LANG) the application runs in; empty: the test's own.
    QPoint launchApplication(std::vector<zavorovu::DockItem> items, const std::string& name,
                             zavorovu::ItemsMode mode = zavorovu::ItemsMode::separate,
                             const QString& language = QString()) {
        zavorovu::AppConfig config(uuids);
        config.itemsMode = mode;
        zavorovu::DockConfig dock("Launch", uuids);
        // Bound to the display, which so has a Dock of its own: a Dock on no display owns
        // none, and the display would get another a second after the start, beside this one.
        const std::string display = displayID("DUMMY0");
        if (display.empty()) return {};
        dock.displayIDs = {display};
        dock.items = std::move(items);
        config.docks.push_back(std::move(dock));
        writeDataFolder(root(), savedForm(std::move(config)));
        QProcessEnvironment variables = launchEnvironment(true);
        if (!language.isEmpty()) {
            for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) variables.remove(overriding);
            variables.insert("LANG", language);
        }
        application.setProcessEnvironment(variables);
        application.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(root())});
        if (!application.waitForStarted(10000)) return {};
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
        evidence::keep(shot, name);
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

    // A termination signal ends the application through its exit gate: a clean exit.
    void stopApplication() {
        ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGTERM), 0);
        ASSERT_TRUE(application.waitForFinished(5000));
        EXPECT_EQ(application.exitCode(), 0) << application.readAllStandardError().toStdString();
    }

    std::string data, desktopEntry, folder;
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

}  // namespace platform::test
