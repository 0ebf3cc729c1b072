/*
 * Runs the switcher's title reading, focusing, moving, thumbnails and wallpapers against a real X
 * server and window manager. A test client opens the windows, the switcher classes act on them
 * through the desktop's platform services, and the outcome is read back from the desktop or from
 * the delivered image. Work finishes asynchronously, so each test first waits for its starting
 * state, then starts one operation and waits for its result. The fixture's scheduler, desktop and
 * queues are shared by the objects a test builds and must outlive them.
 */
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/AccessibilityRules.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/X11DesktopPictures.h"
#include "Platform/linux/X11WindowCapture.h"
#include "VeskaDock/activation/WindowActions.h"
#include "VeskaDock/switcher/SwitcherFocus.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "X11/X11Layout.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace platform::test {
namespace {

using namespace veskadock;

// Turns a task's result into a value a test can poll: the optional stays empty until the task
// ends. The pointer is shared because the coroutine keeps its own copy, so the slot still exists
// if a test stops waiting and returns early.
template <class T>
Task<void> collect(Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await std::move(task);
}

// The switcher's desktop side on a real window manager, with windows of the test client.
class X11SwitcherTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, since the desktop, both queues and the actions are
    // built on it.
    QtScheduler scheduler{failTestOnReport()};
    x11::X11Desktop desktop{scheduler};
    ThreadedSerialQueue foreground{scheduler, "zidiv.edadadova.switcher-titles"};
    ThreadedSerialQueue background{scheduler, "zidiv.edadadova.switcher-background"};
    // The environment is filled by position, so these values must keep the order of its fields.
    // Several are services of the desktop above, which therefore has to be declared earlier.
    std::unique_ptr<veskadock::WindowActions> actions = std::make_unique<veskadock::WindowActions>(
        veskadock::WindowActions::Environment{scheduler,
                                              desktop.platform().accessibility(),
                                              desktop.platform().workspace(),
                                              desktop.platform().pointerInput(),
                                              zavorovu::FileSystem::system(),
                                              "/",
                                              false,
                                              {},
                                              {},
                                              &desktop.platform().responsiveness(),
                                              &desktop.platform().applicationBus(),
                                              &desktop.platform().windowServer()});
    // Refers into what actions owns, so it must be declared after it and is valid only as long as
    // that object lives.
    WindowActionsContext& context = actions->context();

    // Asks Accessibility for the window's state, addressing it by process and encoded X window id.
    // A failed read or a value that is no bool counts as not minimized, so a wait for true ends
    // only on a real answer.
    bool minimized(std::int32_t pid, std::uint32_t window) {
        const auto value = desktop.platform().accessibility().attribute(ax::Element(pid, x11::encodeReference(window)),
                                                                        ax::attribute::minimized, 1);
        return value.ok() && ax::as<bool>(value.value()) && *ax::as<bool>(value.value());
    }
};

TEST_F(X11SwitcherTest, TheClientsWindowsAreReadWithTitlesAndTheMinimizedOneWithItsFrame) {
    X11TestClient client("wharfline-switcher");
    const std::uint32_t report = client.open("report", 480, 320, "Quarterly report");
    const std::uint32_t notes = client.open("notes", 400, 300, "Café notes");
    client.command("minimize notes");
    // The command only asks for the window to be folded; the reader must not run before
    // Accessibility reports it, or the window could be missing from the minimized list.
    ASSERT_TRUE(waitUntil([&] { return minimized(client.pid(), notes); }));

    // Both windows are known to Accessibility once the window manager has them.
    auto& accessibility = desktop.platform().accessibility();
    ASSERT_TRUE(waitUntil([&] {
        const auto windows =
            accessibility.attribute(accessibility.applicationElement(client.pid()), ax::attribute::windows, 1);
        // The pointer leads into the value held by windows, so that result has to stay in scope
        // while the size is read.
        const auto* elements = windows.ok() ? ax::as<std::vector<ax::Element>>(windows.value()) : nullptr;
        return elements && elements->size() == 2;
    }));

    SwitcherTitleReader reader(accessibility, foreground, background);
    // Optional so that the wait can tell a delivery that has not come from one that brought no
    // titles.
    std::optional<SwitcherTitleReader::Titles> titles;
    std::vector<SwitcherTitleReader::Minimized> found;
    reader.refresh({client.pid()}, [&](const auto& read, const auto& windows) {
        titles = read;
        found = windows;
    });
    ASSERT_TRUE(waitUntil([&] { return titles.has_value(); }));
    // The titles cover the open and the minimized window alike, keyed by window id; the second
    // list holds only the minimized one. The accented letter shows that text beyond ASCII survives
    // the trip.
    EXPECT_EQ(titles->at(report), "Quarterly report");
    EXPECT_EQ(titles->at(notes), "Café notes");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, notes);
    EXPECT_EQ(found[0].pid, client.pid());
    EXPECT_EQ(found[0].title, "Café notes");
    // The client asked for 400 x 300, and a window manager may add a border and title bar, so the
    // size is only checked from below.
    EXPECT_GE(found[0].bounds.w, 400);
    EXPECT_GE(found[0].bounds.h, 300);
}

TEST_F(X11SwitcherTest, FocusingTheMinimizedWindowRestoresAndActivatesIt) {
    X11TestClient client("wharfline-switcher");
    const std::uint32_t folded = client.open("folded", 420, 300, "Folded");
    const std::uint32_t front = client.open("front", 420, 300, "Front");
    client.command("minimize folded");
    ASSERT_TRUE(waitUntil([&] { return minimized(client.pid(), folded); }));
    // The other window has to be active beforehand; otherwise finding the folded one active at the
    // end would not show that the switch did it.
    ASSERT_TRUE(waitUntil([&] { return desktop.clientWindows().activeWindow() == front; }));

    SwitcherFocus focus(context, desktop.platform().workspace(), desktop.platform().accessibility(),
                        desktop.platform().windowServer(), {});
    // Filled in by hand in place of a listing: the id and process name the real window, and the
    // state marks it as one to restore.
    SwitcherWindow window;
    window.id = folded;
    window.pid = client.pid();
    window.title = "Folded";
    window.state = SwitcherWindowState::minimized;
    auto result = std::make_shared<std::optional<WindowActionResult>>();
    start(scheduler, collect(focus.switchTo(window), result));
    // The pointer is shared and holds an optional, hence the arrow here and the two stars below:
    // one for the pointer, one for the optional.
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 10));
    EXPECT_EQ(**result, WindowActionResult::performed()) << (*result)->text();
    // Read back from the server.
    EXPECT_FALSE(minimized(client.pid(), folded));
    EXPECT_EQ(desktop.clientWindows().activeWindow(), folded);
}

TEST_F(X11SwitcherTest, AWindowMovedToTheSecondDisplayLandsAtItsDestination) {
    // Declared ahead of the layout change, so its destructor runs on every way out of the test,
    // including a failed ASSERT.
    LayoutRestorer layout;
    // The second output starts at x 1920, directly to the right of a first one 1920 wide.
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
    auto& displays = desktop.platform().displays();
    // Returns a copy, so the caller's screen does not depend on the display list staying
    // unchanged.
    const auto screenNamed = [&](const std::string& name) -> std::optional<Screen> {
        for (const Screen& screen : displays.screens())
            if (screen.name == name) return screen;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return screenNamed("DUMMY1") && screenNamed("DUMMY0"); }, 10));

    X11TestClient client("wharfline-switcher");
    const std::uint32_t id = client.open("moved", 480, 320, "Moved");
    client.command("move moved 300 200");
    auto& accessibility = desktop.platform().accessibility();
    const ax::Element element(client.pid(), x11::encodeReference(id));
    // Position and size are separate attributes, read one after the other. If either fails or has
    // an unexpected type there is no frame at all, never a half-filled one.
    const auto frame = [&]() -> std::optional<zavorovu::Rect> {
        const auto position = accessibility.attribute(element, ax::attribute::position, 1);
        const auto size = accessibility.attribute(element, ax::attribute::size, 1);
        if (!position.ok() || !size.ok()) return std::nullopt;
        const auto* point = ax::as<ax::Point>(position.value());
        const auto* extent = ax::as<ax::Size>(size.value());
        if (!point || !extent) return std::nullopt;
        return zavorovu::Rect{point->x, point->y, extent->width, extent->height};
    };
    // Waits until the client's own move has taken effect, so that the destination is worked out
    // from 300, 200 and not from wherever the window first appeared. It also shows that a frame
    // can be read before it is dereferenced below.
    ASSERT_TRUE(waitUntil([&] {
        const auto now = frame();
        return now && now->x == 300 && now->y == 200;
    }));

    // Screens and windows use different coordinate systems. Both visible frames are converted to
    // the window server's, so that they can be combined with the frame read from Accessibility.
    const auto flip = displays.coordinateFlip();
    ASSERT_TRUE(flip);
    const auto from = flip->windowServerRect(screenNamed("DUMMY0")->visibleFrame);
    const auto to = flip->windowServerRect(screenNamed("DUMMY1")->visibleFrame);
    // The same rectangle is passed to the move and compared with where the window lands.
    const auto target = SwitcherMoves::destination(*frame(), from, to);
    SwitcherMoves moves(*actions, desktop.platform().workspace(), accessibility, desktop.platform().pointerInput(),
                        displays);
    SwitcherWindow window;
    window.id = id;
    window.pid = client.pid();
    window.bounds = *frame();
    auto result = std::make_shared<std::optional<WindowActionResult>>();
    start(scheduler, collect(moves.move(window, target), result));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 10));
    EXPECT_EQ(**result, WindowActionResult::performed()) << (*result)->text();
    const auto landed = frame();
    ASSERT_TRUE(landed);
    // Each value may be off by one, which leaves room for rounding to whole pixels.
    EXPECT_NEAR(landed->x, target.x, 1);
    EXPECT_NEAR(landed->y, target.y, 1);
    EXPECT_NEAR(landed->w, target.w, 1);
    EXPECT_NEAR(landed->h, target.h, 1);
    EXPECT_EQ(moves.lastMoved(), id);
}

TEST_F(X11SwitcherTest, AThumbnailShowsWhatTheClientPaints) {
    X11TestClient client("wharfline-switcher");
    const std::uint32_t id = client.open("painted", 640, 400, "Painted");
    client.command("move painted 100 100");
    x11::X11WindowCapture capture(desktop.clientWindows());
    // A window can be captured only once it is listed, which may come some time after the client
    // opened it. A failed listing counts as not yet and is tried again.
    ASSERT_TRUE(waitUntil([&] {
        const auto listed = capture.capturableWindows();
        if (!listed) return false;
        return std::any_of(listed->begin(), listed->end(),
                           [&](const CapturableWindow& window) { return window.number == id; });
    }));

    SwitcherThumbnails thumbnails(capture, scheduler, {&foreground}, {&background}, false);
    SwitcherWindow window;
    window.id = id;
    window.pid = client.pid();
    // Pictures and the end of the run arrive through separate callbacks. Keeping both lets the
    // test tell a run that ended without a picture from one that never ended.
    std::optional<QImage> image;
    bool done = false;
    // The window fits the 400 x 250 box exactly, as 400 / 640 and 250 / 400 are both 0.625; the
    // image then has two pixels for each point.
    thumbnails.capture(
        {window}, {400, 250}, SwitcherThumbnails::openMinimumAge, 1,
        [&](std::uint32_t, const QImage& picture) { image = picture; }, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10));
    ASSERT_TRUE(image);
    // 640 x 400 points within 400 x 250: 800 x 500 pixels.
    EXPECT_EQ(image->size(), QSize(800, 500));
    // The centre is sampled because it lies well away from any border or title bar.
    EXPECT_EQ(QColor(image->pixel(image->width() / 2, image->height() / 2)), QColor(70, 110, 160));
}

TEST_F(X11SwitcherTest, ARootPictureSetByTheDesktopBecomesTheDisplaysPicture) {
    auto& connection = desktop.connection();
    auto* raw = connection.raw();
    const auto& screen = connection.screen();
    const xcb_pixmap_t pixmap = xcb_generate_id(raw);
    // The pixmap takes the root window's depth and size, so it can stand as a picture of the whole
    // screen.
    xcb_create_pixmap(raw, screen.root_depth, pixmap, connection.root(), screen.width_in_pixels,
                      screen.height_in_pixels);
    const xcb_gcontext_t context = xcb_generate_id(raw);
    const std::uint32_t colour = 0x2a7f3c;  // rgb(42, 127, 60) at depth 24
    xcb_create_gc(raw, context, pixmap, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t whole{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    // A new pixmap's contents are undefined, so the whole area is painted before the property
    // announces it.
    xcb_poly_fill_rectangle(raw, pixmap, context, 1, &whole);
    const xcb_atom_t property = connection.atom("_XROOTPMAP_ID");
    // The property holds only the pixmap's id, not its pixels, so the pixmap must exist until the
    // wallpaper has been loaded.
    xcb_change_property(raw, XCB_PROP_MODE_REPLACE, connection.root(), property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    // xcb queues requests on the client's side; the picture must be in place on the server before
    // anything looks it up.
    ASSERT_TRUE(connection.sync());

    x11::X11DesktopPictures pictures(connection, "", x11::X11DesktopPictures::runProcess);
    SwitcherWallpapers wallpapers(pictures, foreground);
    const auto& screens = desktop.platform().displays().screens();
    const auto flip = desktop.platform().displays().coordinateFlip();
    ASSERT_FALSE(screens.empty());
    ASSERT_TRUE(flip);
    SwitcherDisplay display;
    display.id = "primary";
    display.name = screens.front().name;
    // The display's area is given in window server coordinates, hence the flip of the screen's
    // frame.
    display.desk = flip->windowServerRect(screens.front().frame);
    int loads = 0;
    wallpapers.load({display}, [&] { ++loads; });
    // The outcome is stored and not asserted yet: a failed ASSERT returns at once and would leave
    // the property on the root window for later tests.
    const bool loaded = waitUntil([&] { return loads == 1; }, 10);

    // The property goes before the pixmap, so at no point does the root window name a pixmap that
    // has been freed.
    xcb_delete_property(raw, connection.root(), property);
    xcb_free_gc(raw, context);
    xcb_free_pixmap(raw, pixmap);
    connection.sync();

    ASSERT_TRUE(loaded);
    const QImage* image = wallpapers.image("primary");
    ASSERT_NE(image, nullptr);
    // The longer side decides, so the limit holds for wide and tall displays alike.
    EXPECT_LE(std::max(image->width(), image->height()), SwitcherWallpapers::maximumPixels);
    // The fill is one flat colour, so scaling the picture down does not change the centre pixel:
    // 0x2a, 0x7f and 0x3c come back as 42, 127 and 60.
    EXPECT_EQ(QColor(image->pixel(image->width() / 2, image->height() / 2)), QColor(42, 127, 60));
}

}  // namespace
}  // namespace platform::test
