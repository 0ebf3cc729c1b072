/*
 * Changes the layout of the X server's dummy outputs with xrandr and checks how X11Displays and
 * X11FrameClock follow. Changes arrive as events, so a test makes a change, waits until the
 * displays report it, and only then compares frames and identities. Heard records the order of the
 * notices, while Frames and ReadClock record when frames were sent and what time they were aimed
 * at. Expected frames use screen space, with the origin at the primary display's bottom-left
 * corner and y upwards, whereas xrandr positions are root coordinates with y downwards. The layout
 * is shared by the tests, so the fixture holds a restorer for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStringList>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Displays.h"
#include "Platform/linux/X11FrameClock.h"
#include "Platform/linux/X11WindowServer.h"
#include "X11/X11Layout.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::X11Displays;
using x11::X11FrameClock;
using x11::XcbConnection;
using zavorovu::Rect;
using enum DisplayChange;

// What the displays told, in order: callbacks as "<name>:<changes>", and "observer".
class Heard {
public:
    // Both subscriptions capture this object, so it must stay where it was built. Create it after
    // the displays it listens to, and before the change whose notices are wanted.
    explicit Heard(X11Displays& displays) {
        callback_ = displays.addReconfigurationCallback([this](DisplayNumber display, DisplayChanges changes) {
            events.push_back({display, changes});
        });
        observer_ = displays.addScreenParametersObserver([this] { events.push_back({0, {}}); });
    }

    struct Event {
        DisplayNumber display = 0;  // 0: the screen-parameter observer
        DisplayChanges changes;
    };

    // The callbacks of `display`, in order.
    std::vector<DisplayChanges> of(DisplayNumber display) const {
        // Passing 0 would return the observer's entries, which carry no changes; the tests pass
        // real display numbers.
        std::vector<DisplayChanges> found;
        for (const auto& event : events)
            if (event.display == display) found.push_back(event.changes);
        return found;
    }
    bool heard(DisplayNumber display, DisplayChange change) const {
        const auto all = of(display);
        return std::any_of(all.begin(), all.end(), [&](DisplayChanges changes) { return changes.contains(change); });
    }
    // Whether a callback of `display` with `change` came after a begin-configuration
    // callback of its own and before an observer call.
    bool heardInOrder(DisplayNumber display, DisplayChange change) const {
        // The events are walked once with two flags. For display 5, "5:begin, 5:added, observer"
        // gives true, while "5:begin, observer, 5:added" gives false, because the observer call
        // must follow the change. The flags look at the whole record, so a test that checks a
        // second change clears `events` first, or an earlier begin would count for it.
        bool begun = false;
        bool changed = false;
        for (const auto& event : events) {
            if (event.display == 0 && changed) return true;
            if (event.display != display) continue;
            // Equality is meant here: a begin notice carries that flag alone. The change below is
            // looked for with contains(), since it may come together with others, such as
            // desktopShapeChanged.
            if (event.changes == DisplayChanges(beginConfiguration)) begun = true;
            if (begun && event.changes.contains(change)) changed = true;
        }
        return false;
    }
    std::string text() const {
        std::string all;
        for (const auto& event : events)
            all +=
                event.display == 0 ? "observer " : std::to_string(event.display) + ":" + describe(event.changes) + " ";
        return all;
    }

    // Declared before the subscriptions, and so destroyed after them: the callbacks write into
    // this list.
    std::vector<Event> events;

private:
    ScopedCancellable callback_;
    ScopedCancellable observer_;
};

// Returns a copy of the screen as it is now, or nothing while no screen has that name. A copy
// taken earlier does not follow later changes, so tests call this again after each one.
std::optional<Screen> screenNamed(const Displays& displays, const std::string& name) {
    for (const auto& screen : displays.screens())
        if (screen.name == name) return screen;
    return std::nullopt;
}

class X11DisplaysTest : public ::testing::Test {
protected:
    // Declared before the connection, so it is destroyed after the connection and after the
    // displays a test body built on it.
    LayoutRestorer restorer;
    XcbConnection connection;
};

TEST_F(X11DisplaysTest, SeesADisplayPluggedInAndUnpluggedWithAStableIdentity) {
    X11Displays displays(connection);
    // An earlier test's layout may still be on its way back to a single display, so the starting
    // state is waited for, not assumed.
    ASSERT_TRUE(waitUntil([&] { return displays.screens().size() == 1; }));
    const Screen primary = displays.screens().front();
    EXPECT_EQ(primary.name, "DUMMY0");
    EXPECT_EQ(primary.frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(primary.visibleFrame.w, 1920);
    EXPECT_EQ(primary.maximumFramesPerSecond, 60);
    EXPECT_EQ(primary.backingScale, 1);
    ASSERT_TRUE(primary.uuid.has_value());
    EXPECT_EQ(displays.onlineDisplays(), std::vector<DisplayNumber>{primary.number});
    // The flip is built from the primary display's height, which turns y downwards into y upwards
    // and back.
    EXPECT_EQ(displays.coordinateFlip(), CoordinateFlip(1080));

    Heard heard(displays);
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
    // The new display's number is not known beforehand, so each round looks the screen up by its
    // output name and then asks for that number's notices.
    ASSERT_TRUE(waitUntil([&] {
        const auto second = screenNamed(displays, "DUMMY1");
        return second && heard.heardInOrder(second->number, added);
    })) << heard.text();
    const Screen second = *screenNamed(displays, "DUMMY1");
    EXPECT_EQ(displays.screens().front().number, primary.number) << "the primary display stays first";
    // Tops aligned in the root window: the smaller display's bottom is higher up.
    EXPECT_EQ(second.frame, (Rect{1920, 280, 1280, 800}));
    ASSERT_TRUE(second.uuid.has_value());
    EXPECT_NE(second.uuid, primary.uuid);
    EXPECT_EQ(second.unit, 0u);
    EXPECT_TRUE(displays.isOnline(second.number));
    EXPECT_FALSE(displays.isInMirrorSet(second.number));
    EXPECT_EQ(displays.primaryDisplayInMirrorSet(second.number), second.number);
    // The first notice for a new display is the begin, before it is announced as added.
    EXPECT_EQ(heard.of(second.number).front(), DisplayChanges(beginConfiguration)) << heard.text();

    {
        // Read again by someone else, the displays are the same ones.
        XcbConnection other;
        // A second connection shares no state with the first, so equal identifiers and numbers
        // must come from the display itself and not from a counter or the order of discovery. The
        // screens are asked for right after construction, without a wait.
        X11Displays again(other);
        const auto reread = screenNamed(again, "DUMMY1");
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(reread->uuid, second.uuid);
        EXPECT_EQ(reread->number, second.number);
        EXPECT_EQ(screenNamed(again, "DUMMY0")->uuid, primary.uuid);
    }

    // The queries answer from any thread.
    std::vector<Screen> fromAnotherThread;
    // This thread blocks in join() while the other one asks, so the answer cannot depend on this
    // thread's event loop, and no change can be handled here between the two reads being compared.
    std::thread([&] { fromAnotherThread = displays.screens(); }).join();
    EXPECT_EQ(fromAnotherThread, displays.screens());

    // The record still holds the plug's begin notice; without clearing it the unplug could pass
    // without a begin of its own.
    heard.events.clear();
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
    ASSERT_TRUE(waitUntil([&] { return heard.heardInOrder(second.number, removed); })) << heard.text();
    EXPECT_FALSE(screenNamed(displays, "DUMMY1").has_value());
    EXPECT_FALSE(displays.isOnline(second.number));
    EXPECT_EQ(displays.onlineDisplays(), std::vector<DisplayNumber>{primary.number});
    EXPECT_FALSE(heard.heard(primary.number, removed)) << heard.text();

    // Plugged in again elsewhere, below the primary display: the same display.
    heard.events.clear();
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "0x1080"}));
    ASSERT_TRUE(waitUntil([&] { return heard.heardInOrder(second.number, added); })) << heard.text();
    const auto replugged = screenNamed(displays, "DUMMY1");
    ASSERT_TRUE(replugged.has_value());
    EXPECT_EQ(replugged->uuid, second.uuid);
    EXPECT_EQ(replugged->number, second.number);
    // Its top touches the primary display's bottom edge, which is y = 0, so its own bottom lies
    // 800 lower, at -800.
    EXPECT_EQ(replugged->frame, (Rect{0, -800, 1280, 800}));
}

TEST_F(X11DisplaysTest, OneXrandrCallIsOneReconfiguration) {
    X11Displays displays(connection);
    Heard heard(displays);
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1920x1080", "--pos", "1920x0", "--output", "DUMMY2", "--mode",
                        "1280x800", "--pos", "3840x0"}));
    // The displays can already be listed while notices are still being sent. An observer entry at
    // the end of the record marks the step as finished.
    ASSERT_TRUE(waitUntil([&] {
        return displays.screens().size() == 3 && !heard.events.empty() && heard.events.back().display == 0;
    })) << heard.text();
    const DisplayNumber first = screenNamed(displays, "DUMMY1")->number;
    const DisplayNumber second = screenNamed(displays, "DUMMY2")->number;
    // Both begin before either is added; one step, one observer call.
    const auto begin = DisplayChanges(beginConfiguration);
    // Two begins, two additions and the observer make five entries, at indexes 0 to 4. The size is
    // asserted first because the checks below index into the list.
    ASSERT_GE(heard.events.size(), 5u) << heard.text();
    EXPECT_EQ(heard.events[0].changes, begin) << heard.text();
    EXPECT_EQ(heard.events[1].changes, begin) << heard.text();
    EXPECT_EQ(heard.of(first), (std::vector<DisplayChanges>{begin, added | desktopShapeChanged})) << heard.text();
    EXPECT_EQ(heard.of(second), (std::vector<DisplayChanges>{begin, added | desktopShapeChanged})) << heard.text();
    EXPECT_EQ(heard.events[4].display, 0u) << heard.text();
}

TEST_F(X11DisplaysTest, SeesMirroringAndAnotherPrimaryDisplay) {
    X11Displays displays(connection);
    // The second output gets the size of the first, so mirroring it later needs no change of mode.
    // Listening starts only once it is there, which keeps its addition out of the record.
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1920x1080", "--pos", "1920x0"}));
    ASSERT_TRUE(waitUntil([&] { return screenNamed(displays, "DUMMY1").has_value(); }));
    const DisplayNumber main = screenNamed(displays, "DUMMY0")->number;
    const DisplayNumber other = screenNamed(displays, "DUMMY1")->number;
    Heard heard(displays);

    // The dummy driver has one CRTC per output: a mirror is two CRTCs showing one area.
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--same-as", "DUMMY0"}));
    ASSERT_TRUE(waitUntil([&] { return heard.heardInOrder(other, mirror); })) << heard.text();
    EXPECT_TRUE(displays.isInMirrorSet(other));
    EXPECT_TRUE(displays.isInMirrorSet(main));
    // The relation has a direction: the second display mirrors the primary, and the primary
    // mirrors none, though both belong to the set.
    EXPECT_EQ(displays.mirrorsDisplay(other), main);
    EXPECT_EQ(displays.mirrorsDisplay(main), std::nullopt);
    EXPECT_EQ(displays.primaryDisplayInMirrorSet(other), main);
    EXPECT_EQ(displays.onlineDisplays().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return displays.screens().size() == 2; }));
    EXPECT_EQ(screenNamed(displays, "DUMMY1")->frame, screenNamed(displays, "DUMMY0")->frame);

    heard.events.clear();
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--pos", "1920x0"}));
    ASSERT_TRUE(waitUntil([&] { return heard.heardInOrder(other, unmirror); })) << heard.text();
    EXPECT_FALSE(displays.isInMirrorSet(other));
    EXPECT_FALSE(displays.isInMirrorSet(main));

    heard.events.clear();
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--primary"}));
    // Both displays hear of the change, the new primary and the old one. Only the first check
    // requires the observer call to have come as well.
    ASSERT_TRUE(waitUntil([&] { return heard.heardInOrder(other, setMain) && heard.heard(main, setMain); }))
        << heard.text();
    EXPECT_EQ(displays.screens().front().number, other);
    // Both spaces have their origin at the primary display, wherever it is in the X screen.
    EXPECT_EQ(displays.primaryScreen()->frame, (Rect{0, 0, 1920, 1080}));
    // DUMMY1 sits at x = 1920 in the root and is now the origin, so DUMMY0, at root x = 0, moves
    // to 0 - 1920 = -1920. Neither output moved in the root window.
    EXPECT_EQ(screenNamed(displays, "DUMMY0")->frame, (Rect{-1920, 0, 1920, 1080}));
}

TEST_F(X11DisplaysTest, WindowFramesAndTheDisplaysShareTheOriginOfAPrimaryDisplayRightOfAnother) {
    X11Displays displays(connection);
    x11::ClientWindows clients(connection);
    x11::X11WindowServer windowServer(connection);
    // DUMMY1 (1280 × 800) on the left, top-aligned; the primary DUMMY0 right of it.
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "0x0", "--output", "DUMMY0", "--pos",
                        "1280x0", "--primary"}));
    // DUMMY0 was primary before the call too, so its name proves nothing by itself. The left
    // display's frame does: root x 0 less the primary's 1280 is -1280, and its bottom lies at 1080
    // - 800 = 280.
    ASSERT_TRUE(waitUntil([&] {
        const auto left = screenNamed(displays, "DUMMY1");
        return left && displays.primaryScreen()->name == "DUMMY0" && left->frame == Rect{-1280, 280, 1280, 800};
    })) << displays.primaryScreen()->frame.x;
    EXPECT_EQ(displays.primaryScreen()->frame, (Rect{0, 0, 1920, 1080}));

    X11TestClient client;
    const std::uint32_t window = client.open("main", 300, 200, "Main");
    // The client places its frame in X root coordinates: 100 points into the primary display.
    client.command("move main 1380 150");
    // Finds the client's window in the window server's list by its X window number. An unavailable
    // list and a missing window both give nothing, so the wait below goes on.
    const auto listed = [&]() -> std::optional<Rect> {
        const auto list = windowServer.windowList({});
        if (!list) return std::nullopt;
        for (const auto& entry : *list)
            if (entry.number == window) return entry.bounds;
        return std::nullopt;
    };
    // Two sources must agree on the position: the tracked client windows and the window list. Root
    // x 1380 less the primary's 1280 gives 100; y stays 150, since both displays have their top at
    // 0.
    ASSERT_TRUE(waitUntil([&] {
        const auto tracked = clients.window(window);
        const auto bounds = listed();
        return tracked && tracked->frame.x == 100 && tracked->frame.y == 150 && bounds && bounds->x == 100 &&
               bounds->y == 150;
    })) << clients.window(window)->frame.x;
    // The same point in screen space lies on the primary display.
    const auto flip = displays.coordinateFlip();
    ASSERT_TRUE(flip);
    // Window-server space counts y from the top, screen space from the bottom, so the point 150
    // below the top is at 930.
    EXPECT_EQ(flip->screenPoint({100, 150}).y, 1080 - 150);
}

// Qt's global coordinates are the root's, which part from window-server space when the
// primary display's top-left corner is not the root's origin.
TEST_F(X11DisplaysTest, GlobalCoordinatesAreTheRootsWhereverThePrimaryDisplayIs) {
    X11Displays displays(connection);
    // Takes the display's frame from screen space back to the root. In the second case below the
    // frame is {-1280, 0, 1280, 800}, and with the primary at root x = 1280 it returns to {0, 280,
    // 1280, 800}.
    const auto rootOfDummy1 = [&]() -> std::optional<Rect> {
        const auto second = screenNamed(displays, "DUMMY1");
        const auto coordinates = displays.globalCoordinates();
        if (!second || !coordinates) return std::nullopt;
        return coordinates->globalRect(second->frame);
    };
    struct Case {
        std::string layout;
        QStringList arguments;
        zavorovu::Point rootOrigin;
        Rect dummy1;  // on the root
    };
    // The cases build on each other. Only the first sets a mode for DUMMY1, and the later ones
    // move outputs that are already on, so a case put first or run alone would need the mode
    // added.
    const std::vector<Case> cases{
        {"DUMMY1 right of the primary display",
         {"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"},
         {0, 0},
         {1920, 0, 1280, 800}},
        {"DUMMY1 left of the primary display and lower",
         {"--output", "DUMMY1", "--pos", "0x280", "--output", "DUMMY0", "--pos", "1280x0", "--primary"},
         {1280, 0},
         {0, 280, 1280, 800}},
        {"DUMMY1 above the primary display",
         {"--output", "DUMMY1", "--pos", "0x0", "--output", "DUMMY0", "--pos", "0x800", "--primary"},
         {0, 800},
         {0, 0, 1280, 800}},
        {"DUMMY1 below the primary display",
         {"--output", "DUMMY0", "--pos", "0x0", "--primary", "--output", "DUMMY1", "--pos", "0x1080"},
         {0, 0},
         {0, 1080, 1280, 800}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(xrandr(c.arguments)) << c.layout;
        // Qt shows the display where the root has it.
        const auto qtGeometry = [] {
            for (const QScreen* screen : QGuiApplication::screens())
                if (screen->name() == "DUMMY1") return std::optional(screen->geometry());
            return std::optional<QRect>();
        };
        // Qt follows the layout on its own and may be earlier or later than the displays, so one
        // wait covers both.
        const QRect wanted(int(c.dummy1.x), int(c.dummy1.y), int(c.dummy1.w), int(c.dummy1.h));
        EXPECT_TRUE(waitUntil([&] { return rootOfDummy1() == c.dummy1 && qtGeometry() == wanted; })) << c.layout;
        EXPECT_EQ(displays.globalCoordinates()->offset().rootOrigin(), c.rootOrigin) << c.layout;
        EXPECT_EQ(connection.rootOrigin(), c.rootOrigin) << c.layout << ": the connection converts alike";
    }
}

TEST_F(X11DisplaysTest, APanelShrinksTheVisibleFrameWithoutAReconfiguration) {
    X11Displays displays(connection);
    const DisplayNumber main = displays.screens().front().number;
    Heard heard(displays);

    // Another application's panel along the bottom edge, as the window manager learns of
    // it: a strut of 40 pixels.
    X11TestClient client;
    const xcb_window_t panel = client.open("panel", 1920, 40, "Panel");
    // The fourth value is the bottom strut, and the last two are the first and last x it covers,
    // here 0 to 1919 for the full width. The older property below takes only the first four
    // values.
    const std::uint32_t strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919};
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, panel, connection.ewmh()->_NET_WM_STRUT_PARTIAL,
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, panel, connection.ewmh()->_NET_WM_STRUT,
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    // Requests wait in xcb's output buffer until it is flushed, and the window manager can react
    // only to what has reached the server.
    connection.flush();
    // The visible frame starts above the strip: y = 40, with a height of 1080 - 40 = 1040. The
    // second condition waits for the observer, since the frame may be readable before the notice.
    ASSERT_TRUE(waitUntil([&] {
        return displays.screens().front().visibleFrame == Rect{0, 40, 1920, 1040} && !heard.events.empty();
    })) << heard.text();
    EXPECT_EQ(displays.screens().front().frame, (Rect{0, 0, 1920, 1080}));
    // A changed work area is not a display change: reconfiguration callbacks stay silent and only
    // the observer is called.
    EXPECT_TRUE(heard.of(main).empty()) << heard.text();
    EXPECT_EQ(heard.events.back().display, 0u) << "the observers heard of it";

    // A strut lasts as long as its window, so closing the panel gives the whole display back.
    client.command("close panel");
    ASSERT_TRUE(waitUntil([&] { return displays.screens().front().visibleFrame == Rect{0, 0, 1920, 1080}; }));
}

TEST_F(X11DisplaysTest, StrutsOfOurOwnWindowsDoNotNarrowTheVisibleFrameButOthersStillDo) {
    X11Displays displays(connection);
    X11TestClient client;
    // The last x is fixed at 1919, so the strip spans the primary display's full width, and only
    // its depth varies. Calling this again for the same window replaces the earlier strut.
    const auto setStrut = [&](xcb_window_t window, std::uint32_t bottom) {
        const std::uint32_t strut[12] = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, 1919};
        xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, connection.ewmh()->_NET_WM_STRUT_PARTIAL,
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        connection.flush();
    };
    // Another application's panel of 40 pixels, and one of ours of 100.
    const xcb_window_t theirs = client.open("theirs", 1920, 40, "Theirs");
    const xcb_window_t ours = client.open("ours", 1920, 100, "Ours");
    setStrut(theirs, 40);
    ASSERT_TRUE(waitUntil([&] { return displays.screens().front().visibleFrame == Rect{0, 40, 1920, 1040}; }));
    // The window is named before it gets its strut, so the visible frame has no reason to shrink
    // by 100 in between.
    displays.setOwnStrutWindows({ours});
    setStrut(ours, 100);
    // The window manager's work area now ends 100 pixels up...
    ASSERT_TRUE(waitUntil([&] {
        // The work area holds x, y, width and height for each desktop, so the fourth value is the
        // first desktop's height. The deeper strut decides: 1080 - 100 = 980. Waiting for it
        // proves that the window manager has counted our strut before the visible frame is
        // checked.
        auto area = connection.property(connection.root(), connection.ewmh()->_NET_WORKAREA, XCB_ATOM_CARDINAL);
        const auto values = area ? XcbConnection::values32(area.get()) : std::vector<std::uint32_t>{};
        return values.size() >= 4 && values[3] == 980;
    }));
    // ...but the visible frame keeps only the other panel's strip, also as that one grows.
    EXPECT_FALSE(waitUntil([&] { return displays.screens().front().visibleFrame != Rect{0, 40, 1920, 1040}; }, 1));
    // With 120 the other panel is deeper than our 100, so the frame must follow it to a height of
    // 1080 - 120 = 960.
    setStrut(theirs, 120);
    EXPECT_TRUE(waitUntil([&] {
        return displays.screens().front().visibleFrame == Rect{0, 120, 1920, 960};
    })) << displays.screens().front().visibleFrame.y;

    // Named no more (it went, or stopped reserving for a Dock), its strut counts again:
    // the windows of ours are the ones named last, not every one named so far.
    setStrut(theirs, 40);
    ASSERT_TRUE(waitUntil([&] { return displays.screens().front().visibleFrame == Rect{0, 40, 1920, 1040}; }));
    // The empty list replaces the earlier one. Our strut of 100 is now deeper than the other
    // panel's 40, so the visible frame becomes 980 high.
    displays.setOwnStrutWindows({});
    EXPECT_TRUE(waitUntil([&] {
        return displays.screens().front().visibleFrame == Rect{0, 100, 1920, 980};
    })) << displays.screens().front().visibleFrame.y;
}

TEST_F(X11DisplaysTest, ACancelledCallbackIsNotCalledAgain) {
    X11Displays displays(connection);
    int cancelledCalls = 0;
    int cancelledObservations = 0;
    Cancellable callback =
        displays.addReconfigurationCallback([&](DisplayNumber, DisplayChanges) { ++cancelledCalls; });
    Cancellable observer = displays.addScreenParametersObserver([&] { ++cancelledObservations; });
    ASSERT_TRUE(callback.isPending());
    callback.cancel();
    observer.cancel();
    EXPECT_FALSE(callback.isPending());
    // Listens from here on to the same change. Once it has heard the addition and the observer
    // call, the zero counts below mean that the cancelled ones were skipped, not that nothing was
    // sent yet.
    Heard heard(displays);

    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
    ASSERT_TRUE(waitUntil([&] {
        const auto second = screenNamed(displays, "DUMMY1");
        return second && heard.heardInOrder(second->number, added);
    }));
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(cancelledObservations, 0);
}

// The Qt scheduler's clock, remembering the last time it told: the moment a frame
// clock read the time for the frame it is about to send.
class ReadClock final : public Scheduler {
public:
    // The wrapped scheduler is kept by reference and must outlive this one.
    explicit ReadClock(Scheduler& inner) : Scheduler(failTestOnReport()), inner_(inner) {}

    using Scheduler::after;
    using Scheduler::every;
    using Scheduler::post;

    // Reading the time is also what records it, which is why the field is mutable. Any reader
    // overwrites the value, so it belongs to a frame only when it is taken inside that frame's
    // callback.
    double uptime() const override { return lastRead_ = inner_.uptime(); }
    void post(std::string label, std::function<void()> work) override {
        inner_.post(std::move(label), std::move(work));
    }
    Cancellable after(double seconds, std::string label, std::function<void()> work) override {
        return inner_.after(seconds, std::move(label), std::move(work));
    }
    Cancellable every(double interval, std::string label, std::function<void()> work) override {
        return inner_.every(interval, std::move(label), std::move(work));
    }

    double lastRead() const { return lastRead_; }

private:
    Scheduler& inner_;
    mutable double lastRead_ = 0;
};

// Frames as a clock delivered them, each with the time the clock read for it.
struct Frames {
    std::vector<DisplayFrame> frames;
    std::vector<double> readAt;

    // The callback refers to this object and to the clock, so both must outlive the running frame
    // clock. Tests declare their Frames before the handle, which is then destroyed first.
    std::function<void(const DisplayFrame&)> recorder(const ReadClock& clock) {
        return [this, &clock](const DisplayFrame& frame) {
            frames.push_back(frame);
            readAt.push_back(clock.lastRead());
        };
    }
    std::size_t count() const { return frames.size(); }
    // How far ahead of the moment it was sent frame `index` was aimed.
    double lead(std::size_t index) const { return frames[index].targetTime - readAt[index]; }
};

class X11FrameClockTest : public X11DisplaysTest {
protected:
    // Each member uses those above it: the reading clock wraps the Qt scheduler, and the frame
    // clock takes the displays and the reading clock. It must be the wrapper that the frame clock
    // gets, or no read times would be recorded.
    QtScheduler qtScheduler{failTestOnReport()};
    ReadClock scheduler{qtScheduler};
    X11Displays displays{connection};
    X11FrameClock clock{displays, scheduler};
};

TEST_F(X11FrameClockTest, DeliversFramesAtItsRateAimedOneIntervalAhead) {
    struct Case {
        int asked;
        double rate;  // the display refreshes at 60 hertz
    };
    const DisplayNumber display = displays.screens().front().number;
    // The rate is the smaller of what was asked and what the display refreshes at: 30 stays 30,
    // and 1000 is held to 60.
    for (const auto& c : {Case{30, 30}, Case{1000, 60}}) {
        Frames frames;
        // Read before the clock starts, so the earliest times computed from it below are true
        // lower bounds.
        const double started = scheduler.uptime();
        ScopedCancellable running = clock.start(display, c.asked, frames.recorder(scheduler));
        ASSERT_TRUE(running.isPending());
        const std::size_t wanted = 12;
        ASSERT_TRUE(waitUntil([&] { return frames.count() >= wanted; })) << c.asked;
        running.cancel();

        const double interval = 1.0 / c.rate;
        for (std::size_t index = 0; index < frames.count(); ++index) {
            EXPECT_EQ(frames.frames[index].display, display);
            // The target is the time read for the frame plus one interval. Both come from the same
            // reading, so a late timer does not widen the difference and the tolerance can be
            // tiny.
            EXPECT_NEAR(frames.lead(index), interval, 1e-9) << c.asked;
            if (index > 0) {
                EXPECT_GT(frames.frames[index].targetTime, frames.frames[index - 1].targetTime);
            }
            // Never ahead of its rate: frame n comes n intervals after the start at the earliest.
            EXPECT_GE(frames.readAt[index] - started, double(index + 1) * interval - 1e-9)
                << c.asked << " fps, frame " << index;
        }
    }
}

// A mode of its own at half the refresh rate of the fixture's modes, removed again
// however the test ends.
class SlowMode {
public:
    static constexpr const char* name = "wharfline-30hz";

    SlowMode() {
        // A run that was broken off may have left the mode behind, and creating it again under the
        // same name would fail. Usually there is nothing to remove, so the result is ignored.
        remove();
        // The pixel clock over the total size gives the rate: 35,500,000 / (1440 × 823) is about
        // 29.96, which the displays report as 30.
        EXPECT_TRUE(xrandr({"--newmode", name, "35.50", "1280", "1328", "1360", "1440", "800", "803", "809", "823",
                            "+hsync", "-vsync"}));
        EXPECT_TRUE(xrandr({"--addmode", "DUMMY0", name}));
    }
    ~SlowMode() {
        // The server refuses to destroy a mode that is in use, so the output goes back to its
        // usual mode first.
        restoreLayout();
        remove();
    }
    SlowMode(const SlowMode&) = delete;
    SlowMode& operator=(const SlowMode&) = delete;

private:
    static void remove() {
        // The mode is detached from the output before it is destroyed; the other way round the
        // server would refuse.
        xrandr({"--delmode", "DUMMY0", name});
        xrandr({"--rmmode", name});
    }
};

TEST_F(X11FrameClockTest, FollowsItsDisplayToASlowerRefreshRate) {
    SlowMode mode;
    const DisplayNumber display = displays.screens().front().number;
    Frames frames;
    ScopedCancellable running = clock.start(display, 60, frames.recorder(scheduler));
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 3; }));
    EXPECT_NEAR(frames.lead(frames.count() - 1), 1.0 / 60, 1e-9);

    ASSERT_TRUE(xrandr({"--output", "DUMMY0", "--mode", SlowMode::name}));
    ASSERT_TRUE(waitUntil([&] { return displays.screens().front().maximumFramesPerSecond == 30; }));
    // From here on the display counts as a 30 hertz one, so each later frame must be aimed 1/30 s
    // ahead, although the clock was started at 60 and is not restarted.
    const std::size_t before = frames.count();
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= before + 4; }));
    for (std::size_t index = before; index < frames.count(); ++index)
        EXPECT_NEAR(frames.lead(index), 1.0 / 30, 1e-9) << index;
    EXPECT_TRUE(running.isPending());
}

TEST_F(X11FrameClockTest, StopsWhenCancelledAndWhenItsDisplayGoesAway) {
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
    ASSERT_TRUE(waitUntil([&] { return screenNamed(displays, "DUMMY1").has_value(); }));
    const DisplayNumber main = screenNamed(displays, "DUMMY0")->number;
    const DisplayNumber other = screenNamed(displays, "DUMMY1")->number;

    Frames steady;
    Frames cancelled;
    Frames selfCancelled;
    Frames leaving;
    ScopedCancellable steadyClock = clock.start(main, 60, steady.recorder(scheduler));
    Cancellable cancelledClock = clock.start(main, 60, cancelled.recorder(scheduler));
    // Declared before it is assigned so that the callback can cancel its own clock through it. The
    // second frame calls cancel() from inside the delivery, and a third must not follow.
    Cancellable selfCancelledClock;
    selfCancelledClock = clock.start(main, 60, [&](const DisplayFrame& frame) {
        selfCancelled.frames.push_back(frame);
        if (selfCancelled.count() == 2) selfCancelledClock.cancel();
    });
    ScopedCancellable leavingClock = clock.start(other, 60, leaving.recorder(scheduler));
    ASSERT_TRUE(waitUntil([&] { return cancelled.count() >= 3 && leaving.count() >= 3; }));

    cancelledClock.cancel();
    EXPECT_FALSE(cancelledClock.isPending());
    const std::size_t cancelledCount = cancelled.count();
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
    ASSERT_TRUE(waitUntil([&] { return !displays.isOnline(other); }));
    // Counted only once the display is offline, because frames sent until then are allowed.
    const std::size_t leavingCount = leaving.count();
    // Several frames of the clock that runs on prove the others had their chance.
    const std::size_t steadyCount = steady.count();
    // Six more frames at 60 hertz take about a tenth of a second, in which a clock still running
    // would have added frames of its own.
    ASSERT_TRUE(waitUntil([&] { return steady.count() >= steadyCount + 6; }));

    EXPECT_EQ(cancelled.count(), cancelledCount);
    EXPECT_EQ(selfCancelled.count(), 2u);
    EXPECT_FALSE(selfCancelledClock.isPending());
    EXPECT_EQ(leaving.count(), leavingCount);
    EXPECT_FALSE(leavingClock.isPending());
    EXPECT_TRUE(steadyClock.isPending());

    // A clock on a display that is not online sends nothing.
    Frames none;
    // Starting on an offline display gives a handle that is not pending from the outset, so a
    // caller can tell at once that no frames will come.
    ScopedCancellable offline = clock.start(other, 60, none.recorder(scheduler));
    EXPECT_FALSE(offline.isPending());
    const std::size_t later = steady.count();
    ASSERT_TRUE(waitUntil([&] { return steady.count() >= later + 3; }));
    EXPECT_EQ(none.count(), 0u);
}

}  // namespace
}  // namespace platform::test
