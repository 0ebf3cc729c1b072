#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <vector>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <xcb/xtest.h>

#include "Platform/QtScheduler.h"
#include "Platform/linux/LinuxPermissions.h"
#include "Platform/linux/X11PointerInput.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::Point;
using Type = PointerEventType;

// One display of 1920×1080 at the origin, as the fixture's first output is, whatever
// other tests plugged meanwhile: screen space is then y = 1080 − the root's y.
class OneDisplay final : public Displays {
public:
    std::vector<Screen> screens() const override {
        return {Screen{.number = 1, .frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1080}}};
    }
    std::vector<DisplayNumber> onlineDisplays() const override { return {1}; }
    bool isOnline(DisplayNumber display) const override { return display == 1; }
    bool isInMirrorSet(DisplayNumber) const override { return false; }
    std::optional<DisplayNumber> mirrorsDisplay(DisplayNumber) const override { return std::nullopt; }
    DisplayNumber primaryDisplayInMirrorSet(DisplayNumber display) const override { return display; }
    Cancellable addReconfigurationCallback(ReconfigurationCallback) override { return {}; }
    Cancellable addScreenParametersObserver(std::function<void()>) override { return {}; }
};

// Synthetic input through XTest, from a connection of its own, as a device would give it.
// What it still holds at the end it releases, so that a failed test leaves no key or
// button down for the next.
class FakeInput {
public:
    ~FakeInput() {
        for (const std::uint8_t key : heldKeys_) send(XCB_KEY_RELEASE, key);
        for (const std::uint8_t button : heldButtons_) send(XCB_BUTTON_RELEASE, button);
    }

    void moveTo(int x, int y) {
        xcb_test_fake_input(connection_.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        ASSERT_TRUE(connection_.sync());
    }
    // Another client's warp: no device moved, no raw motion comes of it.
    void warpTo(int x, int y) {
        xcb_warp_pointer(connection_.raw(), XCB_WINDOW_NONE, connection_.root(), 0, 0, 0, 0,
                         static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        ASSERT_TRUE(connection_.sync());
    }
    void button(std::uint8_t button, bool press) {
        hold(heldButtons_, button, press);
        send(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button);
    }
    void key(std::uint8_t keycode, bool press) {
        hold(heldKeys_, keycode, press);
        send(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
    }

    // The keycode of a keysym in the server's keymap; 0 when it has none.
    std::uint8_t keycode(xcb_keysym_t keysym) {
        const auto& setup = *xcb_get_setup(connection_.raw());
        const int count = setup.max_keycode - setup.min_keycode + 1;
        const auto mapping = connection_.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection_.raw(), setup.min_keycode, static_cast<std::uint8_t>(count)).sequence);
        if (!mapping) return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perKeycode = mapping->keysyms_per_keycode;
        for (int index = 0; index < count * perKeycode; ++index)
            if (keysyms[index] == keysym) return static_cast<std::uint8_t>(setup.min_keycode + index / perKeycode);
        return 0;
    }

private:
    static void hold(std::vector<std::uint8_t>& held, std::uint8_t detail, bool press) {
        std::erase(held, detail);
        if (press) held.push_back(detail);
    }
    void send(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(connection_.raw(), type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        EXPECT_TRUE(connection_.sync());
    }

    XcbConnection connection_;
    std::vector<std::uint8_t> heldKeys_;
    std::vector<std::uint8_t> heldButtons_;
};

struct Heard {
    std::vector<PointerEvent> events;

    bool has(Type type, Point location) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const PointerEvent& event) { return event.type == type && event.location == location; });
    }
    const PointerEvent* last(Type type) const {
        for (auto event = events.rbegin(); event != events.rend(); ++event)
            if (event->type == type) return &*event;
        return nullptr;
    }
};

struct Pointer {
    XcbConnection connection;
    QtScheduler clock{[](const std::string& label, std::exception_ptr) { ADD_FAILURE() << label; }};
    OneDisplay displays;
    x11::X11PointerInput input{connection, displays, clock};
};

TEST(X11PointerInput, AGlobalMonitorHearsMotionAndButtonsInScreenSpaceUntilCancelled) {
    Pointer pointer;
    ASSERT_TRUE(pointer.input.hearsRawEvents());
    FakeInput fake;
    // Somewhere else first, so that the next move is one.
    fake.moveTo(250, 150);
    ASSERT_TRUE(waitUntil([&] { return pointer.input.location() == Point{250, 930}; }));

    Heard heard;
    ScopedCancellable monitor = pointer.input.addGlobalMonitor(
        Type::mouseMoved | Type::leftMouseDown | Type::leftMouseUp | Type::leftMouseDragged | Type::otherMouseDown |
            Type::otherMouseUp | Type::scrollWheel,
        [&](const PointerEvent& event) { heard.events.push_back(event); });
    const double before = pointer.clock.uptime();
    fake.moveTo(300, 200);
    ASSERT_TRUE(waitUntil([&] { return heard.has(Type::mouseMoved, {300, 880}); }));
    EXPECT_GE(heard.events.back().timestamp, before);
    EXPECT_LE(heard.events.back().timestamp, pointer.clock.uptime());
    EXPECT_EQ(pointer.input.location(), (Point{300, 880}));

    fake.button(1, true);
    ASSERT_TRUE(waitUntil([&] { return heard.last(Type::leftMouseDown) != nullptr; }));
    const PointerEvent down = *heard.last(Type::leftMouseDown);
    EXPECT_EQ(down.location, (Point{300, 880}));
    EXPECT_EQ(down.buttonNumber, leftMouseButton);
    EXPECT_GE(down.clickCount, 1);
    EXPECT_EQ(pointer.input.pressedButtons(), mouseButtonBit(leftMouseButton));

    fake.moveTo(340, 260);
    ASSERT_TRUE(waitUntil([&] { return heard.has(Type::leftMouseDragged, {340, 820}); }));
    EXPECT_EQ(heard.last(Type::leftMouseDragged)->buttonNumber, leftMouseButton);
    EXPECT_FALSE(heard.has(Type::mouseMoved, {340, 820})) << "a move with a button held is a drag";

    fake.button(1, false);
    ASSERT_TRUE(waitUntil([&] { return heard.last(Type::leftMouseUp) != nullptr; }));
    EXPECT_EQ(heard.last(Type::leftMouseUp)->location, (Point{340, 820}));
    EXPECT_EQ(heard.last(Type::leftMouseUp)->clickCount, down.clickCount);
    EXPECT_EQ(pointer.input.pressedButtons(), 0u);

    // Beyond the core buttons: X's button 8 (the back button) is our 3.
    fake.button(8, true);
    ASSERT_TRUE(waitUntil([&] { return heard.last(Type::otherMouseDown) != nullptr; }));
    EXPECT_EQ(heard.last(Type::otherMouseDown)->buttonNumber, 3);
    EXPECT_EQ(pointer.input.pressedButtons(), mouseButtonBit(3));
    fake.button(8, false);
    ASSERT_TRUE(waitUntil([&] { return heard.last(Type::otherMouseUp) != nullptr; }));
    EXPECT_EQ(pointer.input.pressedButtons(), 0u);

    // A wheel step up and one down over another application's window (the window manager
    // turns the desktop's pages with a wheel on the root); no button event comes of them.
    X11TestClient client;
    const auto other = pointer.connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(pointer.connection.raw(), client.open("wheel", 300, 200, "Wheel"),
                                  pointer.connection.root(), 0, 0)
            .sequence);
    ASSERT_NE(other, nullptr);
    const Point overOther{other->dst_x + 150.0, 1080.0 - (other->dst_y + 100)};
    fake.moveTo(other->dst_x + 150, other->dst_y + 100);
    ASSERT_TRUE(waitUntil([&] { return heard.has(Type::mouseMoved, overOther); }));
    const auto buttonEvents = heard.events.size();
    fake.button(4, true);
    fake.button(4, false);
    fake.button(5, true);
    fake.button(5, false);
    ASSERT_TRUE(waitUntil([&] { return heard.events.size() == buttonEvents + 2; }));
    for (const double deltaY : {x11::pointsPerWheelStep, -x11::pointsPerWheelStep}) {
        const auto& wheel = heard.events[heard.events.size() - (deltaY > 0 ? 2 : 1)];
        EXPECT_EQ(describe(PointerEventMask(wheel.type)), "scrollWheel");
        EXPECT_EQ(wheel.scrollDeltaY, deltaY);
        EXPECT_EQ(wheel.scrollDeltaX, 0);
        EXPECT_EQ(wheel.location, overOther);
    }

    monitor.cancel();
    const auto count = heard.events.size();
    fake.moveTo(360, 280);
    ASSERT_TRUE(waitUntil([&] { return pointer.input.location() == Point{360, 800}; }));
    EXPECT_EQ(heard.events.size(), count) << "a cancelled monitor still heard events";
}

TEST(X11PointerInput, ModifierKeysAreFlagsChangedThroughTheOneTable) {
    Pointer pointer;
    FakeInput fake;
    const std::uint8_t shift = fake.keycode(0xffe1);    // Shift_L
    const std::uint8_t control = fake.keycode(0xffe3);  // Control_L
    ASSERT_NE(shift, 0);
    ASSERT_NE(control, 0);
    Heard heard;
    ScopedCancellable monitor = pointer.input.addGlobalMonitor(
        PointerEventMask(Type::flagsChanged), [&](const PointerEvent& event) { heard.events.push_back(event); });

    fake.key(shift, true);
    ASSERT_TRUE(waitUntil([&] { return heard.events.size() == 1; }));
    EXPECT_EQ(heard.events.back().modifiers, ModifierFlags(Modifier::shift));
    // X's Control is the model's Command.
    fake.key(control, true);
    ASSERT_TRUE(waitUntil([&] { return heard.events.size() == 2; }));
    EXPECT_EQ(heard.events.back().modifiers, Modifier::shift | Modifier::command);
    EXPECT_EQ(pointer.input.modifiers(), Modifier::shift | Modifier::command);
    fake.key(control, false);
    fake.key(shift, false);
    ASSERT_TRUE(waitUntil([&] { return pointer.input.modifiers() == ModifierFlags(); }));
    EXPECT_EQ(heard.events.back().modifiers, ModifierFlags());
}

// A window of this process, which counts the presses and releases that reach it.
class OwnWindow final : public QRasterWindow {
public:
    int presses = 0;
    int releases = 0;
    int enters = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGreen); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Enter) ++enters;
        return QRasterWindow::event(event);
    }
};

TEST(X11PointerInput, EventsOverOurOwnWindowsGoToTheLocalMonitorsAlone) {
    Pointer pointer;
    FakeInput fake;
    OwnWindow window;
    window.setGeometry(600, 300, 240, 160);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    // Where the window manager put it, in root coordinates.
    const auto origin = pointer.connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(pointer.connection.raw(), static_cast<xcb_window_t>(window.winId()),
                                  pointer.connection.root(), 0, 0)
            .sequence);
    ASSERT_NE(origin, nullptr);
    const int insideX = origin->dst_x + 120;
    const int insideY = origin->dst_y + 80;
    const Point inside{double(insideX), 1080.0 - insideY};

    Heard global;
    Heard local;
    const auto mask =
        Type::mouseMoved | Type::leftMouseDown | Type::leftMouseUp | Type::scrollWheel | Type::flagsChanged;
    ScopedCancellable globalMonitor =
        pointer.input.addGlobalMonitor(mask, [&](const PointerEvent& event) { global.events.push_back(event); });
    ScopedCancellable localMonitor = pointer.input.addLocalMonitor(mask, [&](const PointerEvent& event) {
        local.events.push_back(event);
        return event.type == Type::leftMouseDown ? LocalEventDisposition::consume : LocalEventDisposition::passOn;
    });

    // Qt folds the motion events of one burst into the last and drops a move to where it
    // last saw the pointer, which may be that point: the move that counts is one within
    // the window, after Qt saw the pointer enter it.
    fake.moveTo(insideX - 10, insideY - 10);
    ASSERT_TRUE(waitUntil([&] { return window.enters > 0; }));
    fake.moveTo(insideX, insideY);
    ASSERT_TRUE(waitUntil([&] { return local.has(Type::mouseMoved, inside); }));
    fake.button(1, true);
    fake.button(1, false);
    ASSERT_TRUE(waitUntil([&] { return window.releases == 1; }));
    ASSERT_NE(local.last(Type::leftMouseDown), nullptr);
    EXPECT_EQ(local.last(Type::leftMouseDown)->location, inside);
    EXPECT_EQ(local.last(Type::leftMouseDown)->buttonNumber, leftMouseButton);
    EXPECT_EQ(local.last(Type::leftMouseDown)->clickCount, 1);
    EXPECT_NE(local.last(Type::leftMouseUp), nullptr);
    EXPECT_EQ(window.presses, 0) << "the consumed press reached the window";

    // A wheel step over the window reads as it does over another application's.
    fake.button(4, true);
    fake.button(4, false);
    ASSERT_TRUE(waitUntil([&] { return local.last(Type::scrollWheel) != nullptr; }));
    EXPECT_EQ(local.last(Type::scrollWheel)->scrollDeltaY, x11::pointsPerWheelStep);
    EXPECT_EQ(local.last(Type::scrollWheel)->location, inside);

    // Keys go to the focused window: with ours focused, a modifier key is ours alone.
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));
    const std::uint8_t shift = fake.keycode(0xffe1);  // Shift_L
    ASSERT_NE(shift, 0);
    fake.key(shift, true);
    ASSERT_TRUE(waitUntil([&] { return local.last(Type::flagsChanged) != nullptr; }));
    EXPECT_EQ(local.last(Type::flagsChanged)->modifiers, ModifierFlags(Modifier::shift));
    fake.key(shift, false);
    ASSERT_TRUE(waitUntil([&] { return pointer.input.modifiers() == ModifierFlags(); }));

    // Out of the window the global monitor hears again; the events over it it never heard.
    fake.moveTo(200, 900);
    ASSERT_TRUE(waitUntil([&] { return global.has(Type::mouseMoved, {200, 180}); }));
    EXPECT_FALSE(global.has(Type::mouseMoved, inside));
    EXPECT_EQ(global.last(Type::leftMouseDown), nullptr);
    EXPECT_EQ(global.last(Type::leftMouseUp), nullptr);
    EXPECT_EQ(global.last(Type::scrollWheel), nullptr);
    EXPECT_EQ(global.last(Type::flagsChanged), nullptr);
    EXPECT_FALSE(local.has(Type::mouseMoved, {200, 180}));
}

// The moves that may come without raw motion (an absolute move of a synthetic device, a
// warp by another client): a query reads where the pointer went, and the global monitors
// hear it as a move; a query that finds the pointer where it was tells nothing.
TEST(X11PointerInput, AQueryFindsAMoveThatNoEventToldOf) {
    Pointer pointer;
    FakeInput fake;
    Heard heard;
    ScopedCancellable monitor = pointer.input.addGlobalMonitor(
        Type::mouseMoved, [&](const PointerEvent& event) { heard.events.push_back(event); });
    const struct {
        const char* way;
        std::function<void(int, int)> move;
    } ways[] = {{"absolute", [&](int x, int y) { fake.moveTo(x, y); }},
                {"warp", [&](int x, int y) { fake.warpTo(x, y); }}};
    int x = 410;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        x += 20;
        // The move has reached the server; nothing has been read since.
        way.move(x, 300);
        if (::testing::Test::HasFatalFailure()) return;
        pointer.input.queryLocation();
        EXPECT_EQ(pointer.input.location(), (Point{double(x), 780}));
        ASSERT_FALSE(heard.events.empty());
        EXPECT_EQ(heard.events.back().location, (Point{double(x), 780}));
        const auto count = heard.events.size();
        pointer.input.queryLocation();
        EXPECT_EQ(heard.events.size(), count) << "the pointer did not move again";
    }
}

// Crossing into or out of one of our windows comes as an event however the pointer
// moved: the place is read at each, and a leave to another window is a move there.
TEST(X11PointerInput, AWarpIntoAndOutOfOurWindowIsKnownWithoutRawMotion) {
    Pointer pointer;
    FakeInput fake;
    OwnWindow window;
    window.setGeometry(640, 320, 200, 140);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    const auto origin = pointer.connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(pointer.connection.raw(), static_cast<xcb_window_t>(window.winId()),
                                  pointer.connection.root(), 0, 0)
            .sequence);
    ASSERT_NE(origin, nullptr);
    Heard global;
    ScopedCancellable monitor = pointer.input.addGlobalMonitor(
        Type::mouseMoved, [&](const PointerEvent& event) { global.events.push_back(event); });
    ScopedCancellable local = pointer.input.addLocalMonitor(
        Type::mouseMoved, [](const PointerEvent&) { return LocalEventDisposition::passOn; });
    fake.warpTo(150, 950);
    pointer.input.queryLocation();
    ASSERT_EQ(pointer.input.location(), (Point{150, 130}));

    const int insideX = origin->dst_x + 100, insideY = origin->dst_y + 70;
    const Point inside{double(insideX), 1080.0 - insideY};
    fake.warpTo(insideX, insideY);
    ASSERT_TRUE(waitUntil([&] { return pointer.input.location() == inside; })) << "the enter told where it is";
    EXPECT_FALSE(global.has(Type::mouseMoved, inside)) << "over our window the window hears it";

    fake.warpTo(200, 1000);
    ASSERT_TRUE(waitUntil([&] { return global.has(Type::mouseMoved, {200, 80}); })) << "the leave told where it went";
    EXPECT_EQ(pointer.input.location(), (Point{200, 80}));
}

// An area watched for arrivals hears the pointer come however it moved (a device, a
// warp by another client), also after a window came up over it; once the watch ends,
// nothing there is heard and no window of it is left.
TEST(X11PointerInput, AWatchedAreaHearsThePointerArriveHoweverItMoved) {
    Pointer pointer;
    FakeInput fake;
    Heard global;
    ScopedCancellable monitor = pointer.input.addGlobalMonitor(
        Type::mouseMoved, [&](const PointerEvent& event) { global.events.push_back(event); });
    fake.warpTo(960, 540);
    pointer.input.queryLocation();
    // Settles what this connection has heard: an enter sent before is handled after.
    const auto settle = [&] {
        ASSERT_TRUE(pointer.connection.sync());
        pointer.connection.dispatchPending();
        QCoreApplication::processEvents();
        ASSERT_TRUE(pointer.connection.sync());
        pointer.connection.dispatchPending();
    };
    const auto rootChildren = [&] {
        const auto tree = pointer.connection.reply<xcb_query_tree_reply_t>(
            xcb_query_tree(pointer.connection.raw(), pointer.connection.root()).sequence);
        return tree ? xcb_query_tree_children_length(tree.get()) : -1;
    };
    const int before = rootChildren();

    // The bottom four rows, x 800 to 1120.
    ScopedCancellable watch = pointer.input.watchArrivals({zavorovu::Rect{800, 0, 320, 4}});
    fake.warpTo(900, 1079);
    ASSERT_TRUE(waitUntil([&] { return global.has(Type::mouseMoved, {900, 1}); })) << "a warp";
    fake.warpTo(960, 540);
    pointer.input.queryLocation();
    fake.moveTo(1119, 1076);
    ASSERT_TRUE(waitUntil([&] { return global.has(Type::mouseMoved, {1119, 4}); })) << "a device";
    fake.warpTo(960, 540);
    pointer.input.queryLocation();

    // Another client's window mapped over the area.
    const xcb_window_t cover = xcb_generate_id(pointer.connection.raw());
    const std::uint32_t values[] = {1};
    xcb_create_window(pointer.connection.raw(), XCB_COPY_FROM_PARENT, cover, pointer.connection.root(), 700, 1000,
                      600, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(pointer.connection.raw(), cover);
    settle();
    if (HasFatalFailure()) return;
    fake.warpTo(1000, 1079);
    ASSERT_TRUE(waitUntil([&] { return global.has(Type::mouseMoved, {1000, 1}); })) << "over a later window";
    xcb_destroy_window(pointer.connection.raw(), cover);
    fake.warpTo(960, 540);
    pointer.input.queryLocation();

    watch.cancel();
    settle();
    if (HasFatalFailure()) return;
    EXPECT_EQ(rootChildren(), before);
    fake.warpTo(850, 1079);
    settle();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(global.has(Type::mouseMoved, {850, 1})) << "no longer watched";
}

TEST(LinuxPermissions, NothingIsGatedAndAutomationNeedsARunningProcess) {
    XcbConnection connection;
    x11::LinuxPermissions permissions(connection);
    for (const auto permission :
         {Permission::accessibility, Permission::screenRecording, Permission::listenEvents, Permission::postEvents}) {
        SCOPED_TRACE(describe(permission));
        // The fixture's server has XTEST.
        EXPECT_TRUE(permissions.isGranted(permission));
        EXPECT_TRUE(permissions.request(permission));
    }
    EXPECT_EQ(permissions.automation(::getpid(), false), AutomationPermission::granted);
    EXPECT_EQ(permissions.automation(1, true), AutomationPermission::granted);
    // Process ids stay below the kernel's maximum.
    std::int32_t pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    ASSERT_GT(pidMax, 0);
    EXPECT_EQ(permissions.automation(pidMax, true), AutomationPermission::targetNotRunning);
    EXPECT_EQ(permissions.automation(0, false), AutomationPermission::targetNotRunning);
    EXPECT_EQ(permissions.automation(-1, false), AutomationPermission::targetNotRunning);
}

}  // namespace
}  // namespace platform::test
