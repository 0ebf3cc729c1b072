/*
 * Runs the Dock coordinator against a live X server and window manager, and checks the result both
 * in the coordinator's own state and in what the server reports. The fixture writes a one-Dock
 * configuration to a temporary data folder, loads it through the model and gives the coordinator a
 * factory for real Qt panel windows. Each test calls `build`, then `reconcile`, which creates the
 * Dock's entry, and then drives the desktop with synthetic pointer input, a helper client or edits
 * to the store. The server, the window manager and the animations answer in their own time, so
 * effects are polled with `waitUntil`. Screen space here has y growing upwards, while
 * window-server space grows downwards, and a `CoordinateFlip` converts between them.
 */
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include "Platform/Coordinates.h"
#include "Platform/Displays.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/DockEdgeReveal.h"
#include "VeskaDock/docks/DockReservation.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/docks/WindowOverlap.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockStore.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/rules/DockGeometry.h"

namespace platform::test {
namespace {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::Rect;

// The coordinator on the real desktop: a configured bottom Dock's panel is mapped where
// the layout rules place it.
class X11DockCoordinatorTest : public ::testing::Test {
protected:
    // The store with one Dock of six items (`change` shapes it), and the coordinator with `parts`.
    void build(const std::function<void(zavorovu::DockConfig&)>& change = {},
               const std::function<DockCoordinatorParts()>& parts = {}) {
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Coordinator", uuids);
        // Runs before the six items are appended, so `change` sees a Dock with no items yet and
        // can set behaviour but not edit those items.
        if (change) change(dock);
        for (int i = 0; i < 6; ++i)
            dock.items.emplace_back(zavorovu::ItemKind::file, "Item " + std::to_string(i),
                                    "/srv/items/" + std::to_string(i), zavorovu::ItemsMode::separate, uuids);
        config.docks.push_back(std::move(dock));
        config = savedForm(std::move(config));
        const std::string root = directory.path().toStdString();
        writeDataFolder(root, config);
        model = std::make_unique<X11DockModel>(scheduler, desktop, uuids, root, mainDisplayID);
        // Shortcuts into the model, which keeps owning these objects. They are set before
        // `parts()` is called further down, so a parts function may dereference `store`,
        // `displays` and `permissions`.
        store = &model->store;
        runtime = &model->runtime;
        permissions = &model->permissions;
        displays = &model->displays;
        Displays* screens = &desktop.platform().displays();
        coordinator = model->coordinator(
            [this, screens](const std::string&, const std::string& title) {
                auto window = std::make_unique<QtPanelWindow>(
                    *screens, QtPanelWindow::Options{.title = QString::fromStdString(title), .compositorRunning = {}});
                // Notes the window before ownership passes to the coordinator. The raw pointer is
                // good for as long as the coordinator keeps that panel.
                windows.push_back(window.get());
                return window;
            },
            parts ? parts() : DockCoordinatorParts{});
    }
    ~X11DockCoordinatorTest() override {
        // A test that failed or ended before `build` finished has no coordinator. Otherwise it is
        // shut down and destroyed here, while the model, the desktop and the scheduler it works
        // with are still alive.
        if (!coordinator) return;
        coordinator->shutdown();
        coordinator.reset();
    }

    // The window's rectangle on the server, in window-server space.
    std::optional<Rect> serverFrame(std::uint32_t window) {
        // The geometry reply gives a position relative to the parent, which may be a frame the
        // window manager put around the window. The position therefore comes from translating the
        // window's own origin (0, 0) to the root, and the geometry supplies just the size. Either
        // reply is missing when the window is gone, and the result is then empty.
        XcbConnection& connection = desktop.connection();
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), window).sequence);
        auto translated = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
        if (!geometry || !translated) return std::nullopt;
        return connection.windowServerRect(
            {double(translated->dst_x), double(translated->dst_y), double(geometry->width), double(geometry->height)});
    }

    // Declaration order matters from here on: members are destroyed in reverse, so the coordinator
    // goes before the model, the model before the desktop, and the desktop before the scheduler it
    // was built with.
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    std::unique_ptr<X11DockModel> model;
    DockStore* store = nullptr;
    RuntimeService* runtime = nullptr;
    PermissionService* permissions = nullptr;
    DisplayService* displays = nullptr;
    std::unique_ptr<DockCoordinator> coordinator;
    // Not owned: every window the factory made, in order of creation. With one Dock the tests take
    // the front one.
    std::vector<QtPanelWindow*> windows;
};

TEST_F(X11DockCoordinatorTest, ABottomDockIsShownWhereTheLayoutRulesPlaceIt) {
    build();
    coordinator->reconcile();
    ASSERT_EQ(coordinator->entries().size(), 1u);
    ASSERT_EQ(windows.size(), 1u);
    const DockCoordinator::Entry& entry = coordinator->entries().begin()->second;
    const DisplayInfo main = displays->displays().front();
    const zavorovu::DockConfig dock = store->config().docks.front();
    const zavorovu::Placement placement = dock.presentedPlacement(dock.placement);
    const auto size = coordinator->expandedSize(dock, main, placement);
    // Works out the frame from the layout rules, with the display's visible frame and the
    // coordinator's own size, so the comparison tests the placement and not a fixed number of
    // pixels.
    const Rect expected = zavorovu::DockGeometry::frame(placement, main.visibleFrame, size.width, size.height);
    EXPECT_EQ(entry.state->restingFrame, expected);
    // With y growing upwards, the visible frame's y is its bottom edge. A visible frame starting
    // at 40 with a gap of 6 puts the Dock's bottom at 46.
    EXPECT_EQ(expected.y, main.visibleFrame.y + placement.gap);

    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(main.frame);
    QtPanelWindow* window = windows.front();
    // The panel's frame covers the resting frame (aligned to pixels, over the edge gap).
    // Shown by sliding in from the edge: wait for the motion's end.
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !entry.animation->isAnimating(); }, 5));
    EXPECT_EQ(window->alpha(), 1);
    const Rect panel = window->frame();
    EXPECT_LE(panel.minX(), expected.minX());
    EXPECT_GE(panel.maxX(), expected.maxX());
    EXPECT_GE(panel.maxY(), expected.maxY());
    EXPECT_LE(panel.minY(), expected.minY());
    // The panel's frame is in screen space and the server's answer in window-server space, so it
    // is flipped before the two are compared for exact equality.
    const Rect wanted = flip.windowServerRect(panel);
    std::optional<Rect> seen;
    EXPECT_TRUE(waitUntil(
        [&] {
            // Kept outside the lambda so that the failure message can show the last frame the
            // server gave, or -1 when it gave none.
            seen = serverFrame(window->nativeWindow());
            return seen && *seen == wanted;
        },
        5))
        << "server frame " << (seen ? seen->x : -1) << "," << (seen ? seen->y : -1) << " " << (seen ? seen->w : -1)
        << "x" << (seen ? seen->h : -1) << ", wanted " << wanted.x << "," << wanted.y << " " << wanted.w << "x"
        << wanted.h;
}

// Moves the pointer through XTest, from the desktop's own connection, to a screen point.
void movePointer(XcbConnection& connection, const CoordinateFlip& flip, zavorovu::Point screen) {
    // Goes from screen space to window-server space and then to root pixels. The casts below drop
    // any fraction, so the pointer lands on a whole pixel.
    const zavorovu::Point root = connection.rootPoint(flip.windowServerPoint(screen));
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(root.x), static_cast<std::int16_t>(root.y), 0);
    // A failed assertion returns from this helper alone; the calling test carries on and is marked
    // as failed.
    ASSERT_TRUE(connection.sync());
}

TEST_F(X11DockCoordinatorTest, AnAutoHidingDockIsRevealedAtItsEdgeAndHidesAfterThePointerLeaves) {
    build([](zavorovu::DockConfig& dock) { dock.behavior.autoHide = true; },
          [this] {
              DockCoordinatorParts parts;
              // Created inside the parts function because `store` and `displays` are still null
              // until `build` has loaded the model.
              parts.pointer = std::make_shared<DockEdgeReveal>(
                  DockEdgeReveal::Environment{scheduler, desktop.platform().pointerInput(), *store, *displays});
              return parts;
          });
    coordinator->reconcile();
    ASSERT_EQ(coordinator->entries().size(), 1u);
    const DockCoordinator::Entry& entry = coordinator->entries().begin()->second;
    const DisplayInfo main = displays->displays().front();
    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(main.frame);
    XcbConnection& connection = desktop.connection();

    // The pointer may have been left anywhere, even at the bottom edge, where it would keep the
    // Dock revealed. Starting from the middle of the display gives the Dock a reason to hide
    // first.
    movePointer(connection, flip, {main.frame.midX(), main.frame.midY()});
    ASSERT_TRUE(waitUntil([&] { return !entry.state->revealed() && !entry.animation->isAnimating(); }, 5));
    // Copied while the Dock is hidden; it tells where along the edge the Dock will appear.
    const Rect expanded = entry.state->expandedFrame;

    // `minY` is the display's bottom edge, so this is one point above it, level with the Dock's
    // middle.
    movePointer(connection, flip, {expanded.midX(), main.frame.minY() + 1});
    EXPECT_TRUE(waitUntil([&] { return entry.state->revealed(); }, 5));

    movePointer(connection, flip, {main.frame.midX(), main.frame.midY()});
    EXPECT_TRUE(waitUntil([&] { return !entry.state->revealed(); }, 5));
}

TEST_F(X11DockCoordinatorTest, AMaximizedWindowOverADockHidesItAndClosingTheWindowShowsItAgain) {
    build([](zavorovu::DockConfig& dock) { dock.behavior.hideWindowOverlap = true; },
          [this] {
              DockCoordinatorParts parts;
              Platform& platform = desktop.platform();
              Displays* screens = &platform.displays();
              WindowServer* server = &platform.windowServer();
              // Given this process's identifier along with the window list, since the list is read
              // from the whole desktop and the Dock's own panel is on it too.
              parts.windowOverlap = std::make_shared<DockWindowOverlap>(DockWindowOverlap::Environment{
                  scheduler, *store, platform.workspace().ownProcessIdentifier(), true,
                  [screens, server]() -> std::optional<WindowOverlapSnapshot> {
                      // Without a primary screen there is no top edge to pass on for the window
                      // positions, so no snapshot is given.
                      const auto primary = screens->primaryScreen();
                      if (!primary) return std::nullopt;
                      return WindowOverlapSnapshot::from(
                          server->windowList({.onScreenOnly = true, .excludeDesktopElements = true}),
                          primary->frame.maxY());
                  }});
              return parts;
          });
    coordinator->reconcile();
    ASSERT_EQ(coordinator->entries().size(), 1u);
    const DockCoordinator::Entry& entry = coordinator->entries().begin()->second;
    QtPanelWindow* window = windows.front();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !entry.animation->isAnimating(); }, 5));

    X11TestClient client;
    client.open("cover", 400, 300, "Cover");
    ASSERT_EQ(client.command("maximize cover"), "ok");
    // Both are needed: the overlap must have been noticed, and it must also have led to the panel
    // being hidden.
    EXPECT_TRUE(waitUntil([&] { return entry.state->windowOccluded && !entry.state->panelVisible(); }, 5));

    ASSERT_EQ(client.command("close cover"), "ok");
    EXPECT_TRUE(waitUntil([&] { return !entry.state->windowOccluded && entry.state->panelVisible(); }, 5));
    // The state changes first and the window is mapped after it, so the window gets a wait of its
    // own.
    EXPECT_TRUE(waitUntil([&] { return window->isVisible(); }, 5));
}

// A window's 32-bit property, empty when it is not set.
std::vector<std::uint32_t> cardinals(XcbConnection& connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type = XCB_ATOM_CARDINAL) {
    // The server returns no values for a property stored under another type than the one asked
    // for. A list of windows must therefore be read with `XCB_ATOM_WINDOW`, or it would look
    // empty.
    auto reply = connection.property(window, property, type);
    return reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
}

TEST_F(X11DockCoordinatorTest, AReservingBottomDockKeepsAMaximizedWindowClearAndLetsItBackWhenRemoved) {
    build(
        [](zavorovu::DockConfig& dock) {
            // Space is reserved while the Dock stays on screen: the edits near the end of this
            // test show that turning `autoHide` on takes the strut away, even with `reserveSpace`
            // still set.
            dock.behavior.autoHide = false;
            dock.behavior.reserveSpace = true;
        },
        [this] {
            DockCoordinatorParts parts;
            parts.reservation = std::make_shared<DockReservation>(
                DockReservation::Environment{scheduler, desktop.platform().windowReservation(), *store, *permissions,
                                             [](PanelWindow& window) -> std::uint64_t {
                                                 // The reservation needs the server's window id,
                                                 // which the `PanelWindow` interface does not give
                                                 // here. Any other kind of window yields 0, which is
                                                 // no window in X.
                                                 const auto* panel = dynamic_cast<const QtPanelWindow*>(&window);
                                                 return panel ? panel->nativeWindow() : 0;
                                             }});
            return parts;
        });
    coordinator->reconcile();
    ASSERT_EQ(coordinator->entries().size(), 1u);
    const DockCoordinator::Entry& entry = coordinator->entries().begin()->second;
    QtPanelWindow* window = windows.front();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !entry.animation->isAnimating(); }, 5));
    const DisplayInfo main = displays->displays().front();
    const Rect resting = entry.state->restingFrame;
    XcbConnection& connection = desktop.connection();
    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(main.frame);
    const double rootHeight = connection.screen().height_in_pixels;
    // From the root's bottom edge to 8 points above the Dock.
    const double dockTop = flip.windowServerRect(resting).minY();
    // Takes the clearance off in window-server space, where a smaller y is higher up, and then
    // converts to root pixels. At one pixel per point, with a root 1000 high and the Dock's top at
    // 900, the usable area ends at 892 and the strut should be about 108.
    const double usableBottomRoot = connection.rootPoint({0, dockTop - DockCoordinator::reservationClearance}).y;
    const xcb_atom_t partial = connection.ewmh()->_NET_WM_STRUT_PARTIAL;
    std::vector<std::uint32_t> strut;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Read again on each try, as the property is set some time after the panel appears.
            // The full property has twelve values, so the indexing below is within range once this
            // wait has passed.
            strut = cardinals(connection, window->nativeWindow(), partial);
            return strut.size() == 12;
        },
        5));
    // The window manager counts the struts of the windows it manages, which it lists.
    const auto clients = cardinals(connection, connection.root(), connection.ewmh()->_NET_CLIENT_LIST, XCB_ATOM_WINDOW);
    EXPECT_NE(std::find(clients.begin(), clients.end(), window->nativeWindow()), clients.end());
    // Index 3 is the depth reserved at the bottom, and index 10 is where that strip starts along
    // the x axis. The depth may be off by a pixel from rounding.
    EXPECT_NEAR(strut[3], rootHeight - usableBottomRoot, 1);
    EXPECT_EQ(strut[10], connection.rootPoint({main.frame.minX(), 0}).x);
    // The older property with four values is set beside the partial one.
    EXPECT_EQ(cardinals(connection, window->nativeWindow(), connection.ewmh()->_NET_WM_STRUT).size(), 4u);

    X11TestClient client;
    const std::uint32_t helper = client.open("big", 400, 300, "Big");
    ASSERT_EQ(client.command("maximize big"), "ok");
    std::optional<Rect> seen;
    EXPECT_TRUE(waitUntil(
        [&] {
            seen = serverFrame(helper);
            // The window opens 300 high and may already end above the Dock, so the second
            // condition alone could pass before it was maximized. On a display 1000 high it must
            // first grow beyond 500.
            return seen && seen->h > main.frame.h / 2 &&
                   seen->maxY() <= dockTop - DockCoordinator::reservationClearance + 1;
        },
        5))
        << "maximized to " << (seen ? seen->y : -1) << " + " << (seen ? seen->h : -1) << ", the Dock's top at "
        << dockTop;
    // Qt's screen follows the window manager's work area, which counts our own strut...
    ASSERT_TRUE(
        waitUntil([&] { return QGuiApplication::primaryScreen()->availableGeometry().height() < main.frame.h; }, 5));
    // ...but the frame the Dock is placed in does not, or the Dock would climb the screen
    // strut by strut.
    Displays& screens = desktop.platform().displays();
    // Expects the wait to run out: the frame gets a full second in which to change wrongly, so a
    // passing run spends that second here.
    EXPECT_FALSE(waitUntil([&] { return screens.screens().front().visibleFrame != main.visibleFrame; }, 1))
        << "visible frame " << screens.screens().front().visibleFrame.h;
    EXPECT_EQ(entry.state->restingFrame, resting);
    // Keeps a picture of the desktop for a person to look at. The exit code is not checked, so the
    // test does not depend on the tool being installed.
    QProcess::execute("import", {"-window", "root", WHARFLINE_BUILD_DIR "/reserved-dock.png"});

    // A Dock that stops reserving keeps its panel and loses its strut.
    const zavorovu::Uuid id = store->config().docks.front().id;
    // The edit goes through the store alone, with no call to `reconcile`: the change has to reach
    // the reservation by itself, and so does its reversal below.
    store->edit(id, [](zavorovu::DockConfig& dock) { dock.behavior.autoHide = true; });
    EXPECT_TRUE(waitUntil([&] { return cardinals(connection, window->nativeWindow(), partial).empty(); }, 5));
    EXPECT_TRUE(cardinals(connection, window->nativeWindow(), connection.ewmh()->_NET_WM_STRUT).empty());
    store->edit(id, [](zavorovu::DockConfig& dock) { dock.behavior.autoHide = false; });
    EXPECT_TRUE(waitUntil([&] { return cardinals(connection, window->nativeWindow(), partial).size() == 12; }, 5));

    // `entry` refers into the coordinator's map and `window` to that entry's panel, so neither is
    // used once the Dock is removed. What follows asks the root window instead.
    store->removeDock(id);
    ASSERT_TRUE(waitUntil([&] { return coordinator->entries().empty(); }, 5));
    const xcb_atom_t workArea = connection.ewmh()->_NET_WORKAREA;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto area = cardinals(connection, connection.root(), workArea);
            // The work area holds x, y, width and height for each virtual desktop, so index 3 is
            // the first one's height. It equals the root's height when nothing else on the desktop
            // reserves space at the top or bottom.
            return area.size() >= 4 && area[3] == rootHeight;
        },
        5))
        << "the window manager's work area is the whole screen again";
}

// A bar that notes the file-drag previews it is asked for.
class PreviewingBar final : public DockPanelContent {
public:
    explicit PreviewingBar(std::vector<std::string>& log) : log_(log) {}
    // Claims no pointer input, and the maximum frame below is the resting one, so hovering does
    // not enlarge the window during a drag.
    bool containsHoverInput(zavorovu::Point) const override { return false; }
    Rect maximumWindowFrame(const Rect& resting) const override { return resting; }
    void layoutNow() override {}
    void synchronizeGeometry() override {}
    void previewDraggedFiles(const std::vector<std::string>& files, zavorovu::Point) override {
        std::string text = "preview";
        for (const std::string& file : files) text += " " + file;
        // A preview equal to the last entry is dropped, because each small move of the pointer may
        // ask for it again. The calls preview, preview, clear, preview leave three entries, so the
        // log's length counts changes and not motions.
        if (log_.empty() || log_.back() != text) log_.push_back(text);
    }
    // Clears are logged without that check, so a second one in a row would show up in the test's
    // final comparison.
    void clearDraggedFilesPreview() override { log_.push_back("clear"); }

private:
    std::vector<std::string>& log_;
};

TEST_F(X11DockCoordinatorTest, AFileDragOfAnotherApplicationIsPreviewedOnTheDockUnderThePointer) {
    std::vector<std::string> previews;
    build({}, [&previews] {
        DockCoordinatorParts parts;
        parts.makeEntryParts = [&previews](const std::string&, DockPanel&, PanelState&) {
            // The entry gets just its content; the other two parts are left null.
            return DockEntryParts{nullptr, nullptr, std::make_unique<PreviewingBar>(previews)};
        };
        return parts;
    });
    coordinator->reconcile();
    ASSERT_EQ(coordinator->entries().size(), 1u);
    const DockCoordinator::Entry& entry = coordinator->entries().begin()->second;
    QtPanelWindow* window = windows.front();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !entry.animation->isAnimating(); }, 5));
    const DisplayInfo main = displays->displays().front();
    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(main.frame);
    XcbConnection& connection = desktop.connection();
    // Aims at the Dock's content and not at the window, whose frame may be larger than what it
    // shows.
    const Rect content = entry.panel->dockContentFrame();
    const zavorovu::Point onDock{content.midX(), content.midY()};
    const zavorovu::Point away{main.frame.midX(), main.frame.midY()};
    // The source sends a position for each move it sees, once its target answered the last.
    int step = 0;
    // Nudges the pointer around `to` until `until` holds. The x offset cycles through 1, 2 and 0,
    // so each call really moves the pointer; repeating one position would give the drag's source
    // no new motion to pass on.
    const auto wander = [&](zavorovu::Point to, const std::function<bool()>& until) {
        return waitUntil(
            [&] {
                // Checked before moving, so no further motion is sent once the condition holds.
                if (until()) return true;
                movePointer(connection, flip, {to.x + (++step % 3), to.y});
                return false;
            },
            10);
    };
    const std::string preview = "preview /tmp/wharfline/report.pdf";
    // Pressed in another application's window, which then drags the file from it.
    X11TestClient client;
    const auto source = client.open("source", 300, 200, "Files");
    const std::optional<Rect> from = serverFrame(source);
    ASSERT_TRUE(from);
    ASSERT_EQ(client.command("drag source /tmp/wharfline/report.pdf"), "ok");
    // The server's frame is in window-server space while `movePointer` takes a screen point, hence
    // the flip. This must come before the press, which happens wherever the pointer is.
    movePointer(connection, flip, flip.screenPoint({from->midX(), from->midY()}));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    // Until the client reports its drag as running, moves would be plain pointer motion and no
    // Dock would be asked for a preview.
    ASSERT_TRUE(waitUntil([&] { return client.command("dragged") == "dragged running"; }));
    ASSERT_TRUE(wander(onDock, [&] { return !previews.empty(); })) << "no preview";
    // One entry, however many positions the drag sent on its way over the Dock.
    EXPECT_EQ(previews, std::vector<std::string>{preview});
    // The coordinator names the previewing Dock by the key of its entry.
    EXPECT_EQ(coordinator->dragHover().previewing(), coordinator->entries().begin()->first);

    // Off the Dock while the button is held: cleared at once.
    ASSERT_TRUE(wander(away, [&] { return previews.size() == 2; }));
    EXPECT_EQ(previews.back(), "clear");
    ASSERT_TRUE(wander(onDock, [&] { return previews.size() == 3; }));
    EXPECT_EQ(previews.back(), preview);

    // Released over the Dock: nothing takes the drop, and the preview goes soon after.
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    // Waits for the coordinator to end the preview before comparing the whole log, which must
    // finish with a single clear.
    EXPECT_TRUE(waitUntil([&] { return !coordinator->dragHover().previewing(); }, 5));
    EXPECT_EQ(previews, (std::vector<std::string>{preview, "clear", preview, "clear"}));
    std::string result;
    // The answer is stored inside the condition, so `result` holds the final one when the wait
    // ends. "dragged none" then means that the source was told of no action.
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged none");
}

}  // namespace
}  // namespace platform::test
