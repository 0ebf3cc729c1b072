#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Displays.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::Rect;

// What the test client paints its windows with.
const QColor windowColour(70, 110, 160);

// A minimized window as a user meets it: the application runs as its own process on a
// data folder of the test's with one Dock at the bottom of the primary display, minimized
// windows get tiles of their own (the default), and the test looks at the Dock through
// the X server and on the screen.
class MinimizedTileEndToEndTest : public RunningApplicationTest {
protected:
    const QColor itemColour{230, 150, 20};
    const Rect screen{0, 0, 1920, 1080};

    MinimizedTileEndToEndTest() { std::filesystem::create_directories(home()); }

    void writeConfig() {
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Main", uuids);
        dock.placement.edge = Edge::bottom;
        dock.displayIDs = {displayID("DUMMY0")};
        const std::string path = directory.path().toStdString() + "/Atlas.txt";
        std::ofstream(path) << "Atlas\n";
        const std::string icon = directory.path().toStdString() + "/Atlas.png";
        QImage face(64, 64, QImage::Format_ARGB32);
        face.fill(itemColour);
        face.save(QString::fromStdString(icon));
        DockItem item(ItemKind::file, "Atlas", path, zavorovu::ItemsMode::separate, uuids);
        item.icon = icon;
        dock.items.push_back(item);
        config.docks.push_back(dock);
        writeDataFolder(root(), savedForm(config));
    }

    void launch() { startApplication(launchEnvironment(false)); }

    static bool near(QColor seen, QColor colour) {
        return std::abs(seen.red() - colour.red()) <= 10 && std::abs(seen.green() - colour.green()) <= 10 &&
               std::abs(seen.blue() - colour.blue()) <= 10;
    }

    // The bounds of the pixels of `colour` inside `area`, when there are at least `least`.
    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour, int least) {
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
        const int x0 = std::max(0, int(area.minX())), x1 = std::min(shot.width(), int(area.maxX()));
        const int y0 = std::max(0, int(area.minY())), y1 = std::min(shot.height(), int(area.maxY()));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!near(shot.pixelColor(x, y), colour)) continue;
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (count < least) return std::nullopt;
        return Rect{double(left), double(top), double(right - left + 1), double(bottom - top + 1)};
    }

    // The band at the bottom of the display where the Dock rests.
    Rect dockBand() const { return {screen.minX(), screen.maxY() - 160, screen.w, 160}; }

    bool minimized(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
        const auto states = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return std::find(states.begin(), states.end(), connection.ewmh()->_NET_WM_STATE_HIDDEN) != states.end();
    }

    bool viewable(xcb_window_t window) {
        auto attributes = desktop.connection().reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(desktop.connection().raw(), window).sequence);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // A click once the Dock takes the pointer there; released before anything moves.
    void click(double x, double y) {
        XcbConnection& connection = desktop.connection();
        pointerTo(x, y);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        pointerTo(x + 1, y);
        pointerTo(x, y);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
};

// A window minimized while it showed its blue gets a tile beside the Dock's item that
// shows that blue, shaped like the window; a click on the tile brings the window back.
TEST_F(MinimizedTileEndToEndTest, AMinimizedWindowsTileShowsItsPictureAndAClickRestoresIt) {
    writeConfig();
    pointerTo(screen.midX(), screen.midY());
    launch();
    if (HasFatalFailure()) return;
    // The item once the Dock has slid in: square, and where it was a moment before.
    std::optional<Rect> item, last;
    ASSERT_TRUE(eventually(
        "item-drawn",
        [&] {
            last = std::exchange(item, painted(grab(), dockBand(), itemColour, 600));
            return item && item->h >= item->w * 0.9 && item->w >= item->h * 0.9 && last &&
                   std::abs(last->x - item->x) < 1 && std::abs(last->y - item->y) < 1;
        },
        15));

    X11TestClient client("Reports");
    const xcb_window_t window = client.open("main", 400, 300, "Blue report");
    // The compositor fades a new window in: its own blue at its middle first.
    ASSERT_TRUE(eventually("window-drawn", [&] {
        const auto shown = viewableWindowsOf(desktop.connection(), client.pid());
        if (shown.empty()) return false;
        const QImage shot = grab();
        const QPoint middle(int(shown.front().root.midX()), int(shown.front().root.midY()));
        return shot.valid(middle) && near(shot.pixelColor(middle), windowColour);
    }));
    screenshot("window");
    ASSERT_TRUE(painted(grab(), dockBand(), windowColour, 1) == std::nullopt) << "nothing of the window's blue yet";
    client.command("minimize main");
    ASSERT_TRUE(eventually("minimized", [&] { return minimized(window) && !viewable(window); }));

    // The tile comes after the item, its picture in the window's proportions (4:3). The
    // Dock widens for the tile and centres again: the item moves too.
    std::optional<Rect> tile;
    ASSERT_TRUE(eventually("tile-shows-picture", [&] {
        const QImage shot = grab();
        tile = painted(shot, dockBand(), windowColour, 300);
        item = painted(shot, dockBand(), itemColour, 600);
        return tile && item && tile->minX() > item->maxX() && tile->w > tile->h * 1.15 && tile->w < tile->h * 1.5;
    }));
    // Settled where it is, the same as a moment before.
    ASSERT_TRUE(eventually("tile-settled", [&] {
        const QImage shot = grab();
        const auto before = std::exchange(tile, painted(shot, dockBand(), windowColour, 300));
        item = painted(shot, dockBand(), itemColour, 600);
        return tile && item && before && std::abs(before->x - tile->x) < 1 && std::abs(before->y - tile->y) < 1;
    }));
    screenshot("tile");
    EXPECT_GE(tile->w, item->w * 0.6) << "the picture fills most of the icon's width";
    EXPECT_LE(tile->w, item->w * 1.1);
    EXPECT_NEAR(tile->midY(), item->midY(), item->h * 0.25) << "beside the item";
    const std::string line = "minimized thumbnail window=" + std::to_string(window) + " attempt=0 captured=true";
    EXPECT_TRUE(eventually("logged", [&] { return activationLog().find(line) != std::string::npos; }))
        << activationLog();

    click(tile->midX(), tile->midY());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("restored", [&] { return viewable(window) && !minimized(window); }));
    pointerTo(screen.midX(), screen.midY());
    // The compositor fades the window in again: its own blue at its middle.
    EXPECT_TRUE(eventually("window-back", [&] {
        const auto shown = viewableWindowsOf(desktop.connection(), client.pid());
        if (shown.empty()) return false;
        const QImage shot = grab();
        const QPoint middle(int(shown.front().root.midX()), int(shown.front().root.midY()));
        return shot.valid(middle) && near(shot.pixelColor(middle), windowColour);
    }));
    EXPECT_TRUE(eventually("tile-gone", [&] {
        const auto windows = viewableWindowsOf(desktop.connection(), client.pid());
        Rect band = dockBand();
        // Whatever the restored window covers of the band is not the tile.
        const QImage shot = grab();
        const auto found = painted(shot, band, windowColour, 300);
        if (!found) return true;
        return std::ranges::any_of(windows, [&](const ProcessWindow& shown) {
            return shown.root.minX() <= found->minX() && shown.root.maxX() >= found->maxX();
        });
    }));
    screenshot("restored");
}

}  // namespace
}  // namespace platform::test
