#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Bundle.h"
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

// The grip a floating Dock without a handle offers, as a user meets it: the application
// runs as its own process on a data folder of the test's, with one floating Dock on the
// primary display whose one item is a flat colour; the test rests the pointer on it, takes
// the grip that comes beside it and drags the Dock away by it.
class HoverGripEndToEndTest : public RunningApplicationTest {
protected:
    const QColor colour{200, 60, 160};
    Rect primaryRoot{0, 0, 1920, 1080};
    Rect secondRoot{1920, 0, 1280, 800};

    HoverGripEndToEndTest() {
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return !displayID("DUMMY1").empty(); }, 10)) << "DUMMY1 is plugged";
        std::filesystem::create_directories(home());
    }

    ~HoverGripEndToEndTest() override {
        if (button) press(false);
    }

    void writeConfig() {
        zavorovu::AppConfig config(uuids);
        // Once migrated, a Dock may float.
        config.applyWorkAreaMigration();
        zavorovu::DockConfig dock("Floating", uuids);
        dock.setDisplayMode(zavorovu::DockDisplayMode::floating);
        dock.placement.edge = Edge::floating;
        dock.placement.x = 0.5;
        dock.placement.y = 0.5;
        dock.behavior.set(zavorovu::HandlePosition::hidden);
        dock.behavior.floatingHandleVisible = false;
        dock.displayIDs = {displayID("DUMMY0")};
        const std::string path = directory.path().toStdString() + "/Atlas.txt";
        std::ofstream(path) << "Atlas\n";
        const std::string icon = directory.path().toStdString() + "/Atlas.png";
        QImage face(64, 64, QImage::Format_ARGB32);
        face.fill(colour);
        face.save(QString::fromStdString(icon));
        DockItem item(ItemKind::file, "Atlas", path, zavorovu::ItemsMode::separate, uuids);
        item.icon = icon;
        dock.items.push_back(item);
        config.docks = {dock};
        writeDataFolder(root(), savedForm(config));
    }

    void launch() { startApplication(launchEnvironment(false)); }

    // Where the item's colour is painted inside an area of the root.
    std::optional<Rect> painted(const QImage& shot, const Rect& area) const {
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
        const int x0 = std::max(0, int(area.minX())), x1 = std::min(shot.width(), int(area.maxX()));
        const int y0 = std::max(0, int(area.minY())), y1 = std::min(shot.height(), int(area.maxY()));
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const QColor seen = shot.pixelColor(x, y);
                if (std::abs(seen.red() - colour.red()) > 10 || std::abs(seen.green() - colour.green()) > 10 ||
                    std::abs(seen.blue() - colour.blue()) > 10)
                    continue;
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (count < 150) return std::nullopt;
        return Rect{double(left), double(top), double(right - left + 1), double(bottom - top + 1)};
    }

    // Where the icon rests in an area once the Dock stands still.
    std::optional<Rect> icon(const Rect& area, const std::string& what) {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            what,
            [&] {
                last = std::exchange(found, painted(grab(), area));
                return found && last && std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    // The application's viewable windows of the grip's size.
    std::vector<Rect> grips() {
        std::vector<Rect> found;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (window.root.w == 32 && window.root.h == 32) found.push_back(window.root);
        return found;
    }

    // Whether the server names this window, or the frame it is in, as the one under the pointer.
    bool pointerOver(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto pointer = connection.reply<xcb_query_pointer_reply_t>(
            xcb_query_pointer(connection.raw(), connection.root()).sequence);
        if (!pointer || pointer->child == XCB_WINDOW_NONE) return false;
        if (pointer->child == window) return true;
        auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), pointer->child).sequence);
        if (!tree) return false;
        const xcb_window_t* inner = xcb_query_tree_children(tree.get());
        return std::find(inner, inner + xcb_query_tree_children_length(tree.get()), window) !=
               inner + xcb_query_tree_children_length(tree.get());
    }

    // The window a window of ours names its owner (WM_TRANSIENT_FOR); none without one.
    xcb_window_t transientFor(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values.front();
    }

    // The application's viewable window that holds a point and is not of the grip's size.
    std::optional<xcb_window_t> windowUnder(const Rect& area) {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (!(window.root.w == 32 && window.root.h == 32) && window.root.minX() <= area.minX() &&
                window.root.maxX() >= area.maxX() && window.root.minY() <= area.minY() &&
                window.root.maxY() >= area.maxY())
                return window.window;
        return std::nullopt;
    }

    // Rests the pointer on the icon until the grip is offered and drawn; its frame on the root.
    std::optional<Rect> offerGrip(const Rect& at) {
        pointerTo(at.midX(), at.midY());
        if (!waitUntil([&] { return pointerTakenBy(desktop.connection(), application.processId()); }, 10)) {
            ADD_FAILURE() << "the Dock takes the pointer";
            return std::nullopt;
        }
        pointerTo(at.midX() + 1, at.midY());
        std::vector<Rect> shown;
        if (!eventually("grip-offered", [&] { return (shown = grips()).size() == 1; })) {
            ADD_FAILURE() << "the grip is offered";
            return std::nullopt;
        }
        const Rect grip = shown.front();
        // Drawn once it has faded in: the tile, light or dark with the desktop, and its dots.
        EXPECT_TRUE(eventually("grip-drawn", [&] {
            const QImage shot = grab();
            int dark = 0, light = 0;
            for (int y = int(grip.minY()); y < int(grip.maxY()); ++y)
                for (int x = int(grip.minX()); x < int(grip.maxX()); ++x) {
                    const int grey = qGray(shot.pixel(x, y));
                    if (grey < 60) ++dark;
                    if (grey > 200) ++light;
                }
            return dark + light > 500 && std::min(dark, light) > 6;
        }));
        return grip;
    }

    void press(bool down, std::uint8_t which = 1) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, which, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
        button = down && which == 1;
    }

    void key(xcb_keysym_t keysym) {
        XcbConnection& connection = desktop.connection();
        const std::optional<xcb_keycode_t> found = keycodeOf(connection, keysym);
        ASSERT_TRUE(found) << keysym;
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *found, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *found, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
    }

    // The application's menus: told by their type, as the Docks, the grip and the name
    // label come and go around them.
    std::vector<Rect> menus() { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}); }

    // The windows whose title ends with " · " and `title` (the product's name comes first).
    std::vector<ProcessWindow> titled(const std::string& title) {
        XcbConnection& connection = desktop.connection();
        std::vector<ProcessWindow> found;
        for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId())) {
            auto name =
                connection.property(window.window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
            if (name && std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                    static_cast<std::size_t>(xcb_get_property_value_length(name.get())))
                            .ends_with(" · " + title))
                found.push_back(window);
        }
        return found;
    }

    // Launches on the floating Dock, offers the grip and opens the Dock's operations menu
    // with a secondary click on it, the menu holding the keyboard: the grip and the menu.
    std::optional<std::pair<Rect, Rect>> openOperations() {
        writeConfig();
        pointerTo(primaryRoot.midX(), primaryRoot.maxY() - 40);
        launch();
        if (::testing::Test::HasFatalFailure()) return std::nullopt;
        const auto at = icon(primaryRoot, "icon-drawn");
        if (!at) return std::nullopt;
        const std::optional<Rect> grip = offerGrip(*at);
        if (!grip) return std::nullopt;
        xcb_window_t gripWindow = XCB_WINDOW_NONE;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (window.root == *grip) gripWindow = window.window;
        pointerTo(grip->midX(), grip->midY());
        // The grip itself, not the Dock's window around it, is to take the press.
        EXPECT_TRUE(waitUntil([&] { return pointerOver(gripWindow); }, 10));
        EXPECT_TRUE(menus().empty());
        press(true, 3);
        press(false, 3);
        std::vector<Rect> shown;
        // What the application did with the click is in its log.
        if (!eventually("menu-shown", [&] { return (shown = menus()).size() == 1; })) {
            std::ifstream in(root() + "/Diagnostics/activation.log");
            ADD_FAILURE() << "no menu\n" << std::string(std::istreambuf_iterator<char>(in), {});
            return std::nullopt;
        }
        EXPECT_TRUE(eventually("menu-takes-keys", [&] { return keyboardHeldElsewhere(desktop.connection()); }));
        return std::pair{*grip, shown.front()};
    }

    // The saved Dock's displays and its placement on DUMMY1, as config.json has them.
    std::pair<std::vector<std::string>, std::string> saved() {
        QFile file(QString::fromStdString(root() + "/config.json"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QJsonObject dock = QJsonDocument::fromJson(file.readAll()).object()["docks"].toArray().first().toObject();
        std::vector<std::string> displays;
        for (const auto& id : dock["displayIDs"].toArray()) displays.push_back(id.toString().toStdString());
        const QJsonObject placement =
            dock["screenPlacements"].toObject()[QString::fromStdString(displayID("DUMMY1"))].toObject();
        const QString edge =
            placement.isEmpty() ? dock["placement"].toObject()["edge"].toString() : placement["edge"].toString();
        return {displays, edge.toStdString()};
    }

    bool button = false;
};

// Resting on a floating Dock that shows no handle brings up the grip beside it; dragging
// the grip takes the whole Dock to the other display, where it stays, and the saved
// configuration says so.
TEST_F(HoverGripEndToEndTest, TheGripOfAFloatingDockWithoutAHandleMovesItToAnotherDisplay) {
    writeConfig();
    pointerTo(primaryRoot.midX(), primaryRoot.maxY() - 40);
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon(primaryRoot, "icon-drawn");
    ASSERT_TRUE(at);
    EXPECT_TRUE(grips().empty()) << "no grip before the pointer comes";

    const std::optional<Rect> offered = offerGrip(*at);
    ASSERT_TRUE(offered);
    const Rect grip = *offered;
    screenshot("grip-offered");
    EXPECT_TRUE(grip.minX() >= at->maxX() || grip.maxX() <= at->minX() || grip.minY() >= at->maxY() ||
                grip.maxY() <= at->minY())
        << "beside the Dock's icon, not over it";
    EXPECT_LT(std::abs(grip.midY() - at->midY()), 40) << "beside the bar";
    // The grip belongs to the Dock's own window, as the window manager is told.
    std::optional<xcb_window_t> gripWindow;
    for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
        if (window.root == grip) gripWindow = window.window;
    ASSERT_TRUE(gripWindow);
    const std::optional<xcb_window_t> dockWindow = windowUnder(*at);
    ASSERT_TRUE(dockWindow);
    EXPECT_EQ(transientFor(*gripWindow), *dockWindow);

    // On the grip it stays; pressed there, the Dock follows the pointer to DUMMY1.
    pointerTo(grip.midX(), grip.midY());
    EXPECT_TRUE(waitUntil([&] { return pointerTakenBy(desktop.connection(), application.processId()); }, 5));
    EXPECT_EQ(grips().size(), 1u) << "the pointer on the grip keeps it";
    press(true);
    // Onto the Dock first, and on only once the Dock has come along and stays with the
    // pointer at rest: an application held up would otherwise find the pointer off the
    // grip and the Dock before it had heard the press, and take the grip away from under it.
    const double fromX = at->midX(), toX = secondRoot.midX(), toY = secondRoot.midY();
    pointerTo(fromX, grip.midY());
    // Two pictures in a row show the Dock there: it came and stays.
    const auto followed = [&](const Rect& display, double x, double y, const std::string& what) {
        const auto there = [&] {
            const auto seen = painted(grab(), display);
            return seen && std::abs(seen->midX() - (at->midX() + x - grip.midX())) < 4 &&
                   std::abs(seen->midY() - (at->midY() + y - grip.midY())) < 4;
        };
        bool before = false;
        return eventually(what, [&] { return std::exchange(before, there()) && before; });
    };
    ASSERT_TRUE(followed(primaryRoot, fromX, grip.midY(), "dock-follows")) << "the Dock follows the grip";
    for (int step = 1; step <= 40; ++step)
        pointerTo(fromX + (toX - fromX) * step / 40, grip.midY() + (toY - grip.midY()) * step / 40);
    // Let go once the Dock is there with the pointer.
    EXPECT_TRUE(followed(secondRoot, toX, toY, "dock-followed")) << "the Dock follows the grip to DUMMY1";
    press(false);

    const std::string second = displayID("DUMMY1");
    EXPECT_TRUE(eventually(
        "placement-saved",
        [&] {
            const auto [displays, edge] = saved();
            return displays == std::vector<std::string>{second} && edge == "floating";
        },
        10))
        << "saved " << saved().second << "\n"
        << application.readAllStandardError().toStdString();
    // Away from it, the Dock rests on DUMMY1 and no longer on DUMMY0.
    pointerTo(secondRoot.midX(), secondRoot.maxY() - 20);
    const auto moved = icon(secondRoot, "icon-moved");
    ASSERT_TRUE(moved);
    screenshot("dock-moved");
    EXPECT_FALSE(painted(grab(), primaryRoot)) << "gone from DUMMY0";
    EXPECT_TRUE(eventually("grip-gone", [&] { return grips().empty(); }));
}

// A secondary click on the grip opens the Dock's operations menu beside it; the grip makes
// way for the menu, and Escape closes it.
TEST_F(HoverGripEndToEndTest, ASecondaryClickOnTheGripOpensTheDocksOperations) {
    const auto opened = openOperations();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(opened);
    const auto& [grip, menu] = *opened;
    screenshot("menu-shown");
    EXPECT_TRUE(menu.minX() <= grip.maxX() + 40 && menu.maxX() >= grip.minX() - 40) << "beside the grip";
    EXPECT_TRUE(eventually("grip-made-way", [&] { return grips().empty(); }));
    key(0xff1b);  // Escape
    EXPECT_TRUE(eventually("menu-closed", [&] { return menus().empty(); }));
}

// "Copy Appearance and Interaction" in the Dock's operations menu tells that it copied in a
// notice beside the Dock, which never takes the focus and goes by itself; the settings
// window stays away.
TEST_F(HoverGripEndToEndTest, CopyingTheAppearanceIsToldBesideTheDockWithoutTheSettingsWindow) {
    const auto opened = openOperations();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(opened);
    // Edit Dock, Manage This Dock…, Duplicate Dock, then the copy.
    for (int row = 0; row < 4; ++row) key(0xff54);  // Down
    key(0xff0d);                                    // Return
    const Bundle bundle(std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources");
    const std::string title = bundle.localizedString("新窗口提示").value_or("新窗口提示");
    std::vector<ProcessWindow> notices;
    ASSERT_TRUE(eventually(
        "notice-shows", [&] { return (notices = titled(title)).size() == 1; }, 15));
    const Rect dock = *painted(grab(), primaryRoot);
    const Rect notice = notices.front().root;
    EXPECT_TRUE(notice.maxY() <= dock.minY() + 1 || notice.minY() >= dock.maxY() - 1 ||
                notice.maxX() <= dock.minX() + 1 || notice.minX() >= dock.maxX() - 1)
        << "beside the Dock, not over it";
    EXPECT_LT(std::abs(notice.midX() - dock.midX()) + std::abs(notice.midY() - dock.midY()), 400) << "near it";
    screenshot("copy-notice");
    XcbConnection& connection = desktop.connection();
    auto active = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    const auto focused = active ? XcbConnection::values32(active.get()) : std::vector<std::uint32_t>{};
    EXPECT_TRUE(focused.empty() || focused.front() != notices.front().window) << "the notice never takes the focus";
    EXPECT_TRUE(viewableWindowsOfType(connection, application.processId(), {"_NET_WM_WINDOW_TYPE_NORMAL"}).empty())
        << "no settings window";
    EXPECT_TRUE(eventually(
        "notice-expires", [&] { return titled(title).empty(); }, 16));
    EXPECT_TRUE(viewableWindowsOfType(connection, application.processId(), {"_NET_WM_WINDOW_TYPE_NORMAL"}).empty())
        << "no settings window after it";
}

}  // namespace
}  // namespace platform::test
