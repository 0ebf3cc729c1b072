#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "Platform/WindowLevels.h"
#include "Platform/linux/X11Displays.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelGeometry.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using veskadock::DockPanel;
using veskadock::QtPanelWindow;
using x11::X11Displays;
using x11::XcbConnection;
using zavorovu::Rect;

const QColor dockColor(200, 40, 40);
// What the test client paints its windows with.
const QColor clientColor(70, 110, 160);

// Paints the Dock's plate where the panel rests it inside the hosted content.
class PlateWidget final : public QWidget {
public:
    QRect plate;
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(plate, dockColor);
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A bar whose hover input is its plate and which magnifies 40 points up and 20 aside.
class Bar final : public veskadock::DockPanelContent {
public:
    explicit Bar(Rect plate) : plate_(plate) {}
    bool containsHoverInput(zavorovu::Point point) const override {
        return veskadock::panelGeometry::contains(plate_, point);
    }
    std::optional<Rect> hoverInputBounds() const override { return plate_; }
    Rect maximumWindowFrame(const Rect& resting) const override {
        return {resting.x - 20, resting.y, resting.w + 40, resting.h + 40};
    }
    void layoutNow() override {}
    void synchronizeGeometry() override {}

private:
    Rect plate_;
};

bool compositorRunning(XcbConnection& connection) {
    const xcb_atom_t selection = connection.atom("_NET_WM_CM_S" + std::to_string(connection.screenNumber()));
    auto reply = connection.reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(connection.raw(), selection).sequence, 1.0);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

class DockPanelWindowTest : public ::testing::Test {
protected:
    // On the fixture's 1920 × 1080 display: the Dock rests at the bottom, centred.
    static constexpr Rect resting{760, 0, 400, 80};

    DockPanelWindowTest() {
        auto owned = std::make_unique<QtPanelWindow>(
            displays, QtPanelWindow::Options{.title = "Dock · Test",
                                             .compositorRunning = [this] { return compositorRunning(connection); }});
        window = owned.get();
        panel = std::make_unique<DockPanel>(std::move(owned), DockPanel::Environment{});
        const auto screen = displays.primaryScreen();
        EXPECT_TRUE(screen);
        if (!screen) return;
        panel->bindPresentationDisplay({.id = "main",
                                        .name = screen->name,
                                        .frame = screen->frame,
                                        .visibleFrame = screen->visibleFrame,
                                        .scale = screen->backingScale,
                                        .number = screen->number,
                                        .primary = true},
                                       [](std::uint32_t, bool) { return true; });
        window->setContent(&content);
        panel->setContent(&bar);
        window->setLevel(windowLevels::dock);
        window->setBehavior(veskadock::panelBehavior::canJoinAllSpaces | veskadock::panelBehavior::stationary |
                            veskadock::panelBehavior::ignoresCycle | veskadock::panelBehavior::fullScreenAuxiliary);
        panel->setFrame(resting, false);
        // Magnified: the window grows into its envelope around the resting Dock. Its input
        // shape is set before the window manager takes the window on.
        panel->setHoverContentFrame(resting, true);
        panel->orderFrontRegardless();
        const Rect envelope = *panel->hoverEnvelope();
        const Rect logical = panel->logicalFrame();
        content.plate = QRect(static_cast<int>(logical.x), static_cast<int>(envelope.h - logical.maxY()),
                              static_cast<int>(logical.w), static_cast<int>(logical.h));
        content.update();
    }
    ~DockPanelWindowTest() override {
        panel->close();
        window->setContent(nullptr);
    }

    // The top-level window of the panel in the stacking order, once the window manager has
    // mapped it.
    std::vector<std::uint32_t> stacking() {
        return XcbConnection::values32(
            connection.property(connection.root(), connection.ewmh()->_NET_CLIENT_LIST_STACKING).get());
    }
    std::vector<std::string> atomNames(xcb_atom_t property) {
        std::vector<std::string> names;
        for (const auto atom : XcbConnection::values32(connection.property(window->nativeWindow(), property).get()))
            names.push_back(connection.atomName(atom));
        return names;
    }
    bool mapped() {
        const auto list = stacking();
        return std::find(list.begin(), list.end(), window->nativeWindow()) != list.end();
    }

    // The input shape of the window manager's frame around the panel, which is what the
    // server hit-tests; nothing while the panel has no frame.
    std::optional<std::vector<xcb_rectangle_t>> frameInputShape() {
        auto tree =
            connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), window->nativeWindow()).sequence);
        if (!tree || tree->parent == connection.root()) return std::nullopt;
        auto shape = connection.reply<xcb_shape_get_rectangles_reply_t>(
            xcb_shape_get_rectangles(connection.raw(), tree->parent, XCB_SHAPE_SK_INPUT).sequence);
        if (!shape) return std::nullopt;
        const auto* rectangles = xcb_shape_get_rectangles_rectangles(shape.get());
        return std::vector<xcb_rectangle_t>(rectangles,
                                            rectangles + xcb_shape_get_rectangles_rectangles_length(shape.get()));
    }
    static std::vector<std::string> describe(const std::optional<std::vector<xcb_rectangle_t>>& shape) {
        std::vector<std::string> texts;
        if (!shape) return {"no frame"};
        for (const auto& rectangle : *shape)
            texts.push_back(std::to_string(rectangle.x) + "," + std::to_string(rectangle.y) + " " +
                            std::to_string(rectangle.width) + "x" + std::to_string(rectangle.height));
        return texts;
    }

    // A click of the left button at a point of the root window, as a user makes it.
    void click(int x, int y) {
        auto* raw = connection.raw();
        xcb_test_fake_input(raw, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(raw, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(raw, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    }

    QImage grabRoot() { return platform::test::grabRoot(connection); }

    static std::string describeRect(const std::optional<QRect>& rect) {
        if (!rect) return "none";
        return std::to_string(rect->x()) + "," + std::to_string(rect->y()) + " " + std::to_string(rect->width()) + "x" +
               std::to_string(rect->height());
    }

    static bool near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    }

    XcbConnection connection;
    X11Displays displays{connection};
    QtPanelWindow* window = nullptr;
    std::unique_ptr<DockPanel> panel;
    PlateWidget content;
    Bar bar{resting};
};

TEST_F(DockPanelWindowTest, MapsAsAStickyDockWindowAboveOthersThatSkipsTaskbarAndPager) {
    ASSERT_TRUE(compositorRunning(connection)) << "the fixture runs a compositor";
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    const auto types = atomNames(connection.ewmh()->_NET_WM_WINDOW_TYPE);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "_NET_WM_WINDOW_TYPE_DOCK");
    // A window manager that keeps stickiness in the desktop alone (openbox) drops the
    // state it does not list as supported.
    std::vector<std::string> supported;
    for (const auto atom :
         XcbConnection::values32(connection.property(connection.root(), connection.ewmh()->_NET_SUPPORTED).get()))
        supported.push_back(connection.atomName(atom));
    const bool stickyState = std::find(supported.begin(), supported.end(), "_NET_WM_STATE_STICKY") != supported.end();
    std::vector<std::string> states;
    EXPECT_TRUE(waitUntil([&] {
        states = atomNames(connection.ewmh()->_NET_WM_STATE);
        const auto has = [&](const char* name) {
            return std::find(states.begin(), states.end(), name) != states.end();
        };
        return (has("_NET_WM_STATE_STICKY") || !stickyState) && has("_NET_WM_STATE_SKIP_TASKBAR") &&
               has("_NET_WM_STATE_SKIP_PAGER") && has("_NET_WM_STATE_ABOVE");
    })) << ::testing::PrintToString(states);
    const auto desktop =
        XcbConnection::values32(connection.property(window->nativeWindow(), connection.ewmh()->_NET_WM_DESKTOP).get());
    EXPECT_EQ(desktop, std::vector<std::uint32_t>{0xFFFFFFFF}) << "on every desktop";

    // Under the compositor its opacity is the window's, and it stays mapped when transparent.
    const xcb_atom_t opacity = connection.atom("_NET_WM_WINDOW_OPACITY");
    const auto opacityOf = [&] {
        return XcbConnection::values32(connection.property(window->nativeWindow(), opacity).get());
    };
    window->setAlpha(0.5);
    EXPECT_TRUE(waitUntil([&] {
        const auto value = opacityOf();
        return value.size() == 1 && std::abs(static_cast<double>(value[0]) / 0xFFFFFFFF - 0.5) < 0.01;
    })) << ::testing::PrintToString(opacityOf());
    window->setAlpha(0);
    EXPECT_TRUE(waitUntil([&] { return opacityOf() == std::vector<std::uint32_t>{0}; }))
        << ::testing::PrintToString(opacityOf());
    EXPECT_TRUE(mapped());
}

// A panel added as another's child (the hover grip of a Dock) names that panel its owner
// for the window manager, through its showings, until it is taken off again.
TEST_F(DockPanelWindowTest, AChildPanelBelongsToItsParentForTheWindowManager) {
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    QtPanelWindow child(displays, QtPanelWindow::Options{.title = "Dock · Child", .compositorRunning = {}});
    child.setFrame({resting.maxX() + 8, 24, 32, 32});
    const auto ownerOf = [&] {
        return XcbConnection::values32(
            connection.property(child.nativeWindow(), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).get());
    };
    const std::vector<std::uint32_t> parent{window->nativeWindow()};
    window->addChild(&child);
    child.orderFront();
    EXPECT_TRUE(waitUntil([&] { return ownerOf() == parent; })) << ::testing::PrintToString(ownerOf());
    // Hidden and shown again, it still belongs to the Dock.
    child.orderOut();
    child.orderFront();
    EXPECT_TRUE(waitUntil([&] { return ownerOf() == parent; })) << ::testing::PrintToString(ownerOf());
    window->removeChild(&child);
    EXPECT_TRUE(waitUntil([&] { return ownerOf().empty(); })) << ::testing::PrintToString(ownerOf());
    child.close();
}

// Qt places windows on the root, whose origin moves away from the primary display's
// top-left corner when a display comes left of it: the Dock stays on its frame.
TEST_F(DockPanelWindowTest, StaysOnItsFrameWhenADisplayComesLeftOfThePrimaryOne) {
    LayoutRestorer layout;
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    const auto onRoot = [&]() -> std::optional<QRect> {
        auto at = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), window->nativeWindow(), connection.root(), 0, 0).sequence);
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(
            xcb_get_geometry(connection.raw(), window->nativeWindow()).sequence);
        if (!at || !geometry) return std::nullopt;
        return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    };
    const Rect frame = window->frame();
    const QRect before(int(frame.x), int(1080 - frame.maxY()), int(frame.w), int(frame.h));
    ASSERT_TRUE(waitUntil([&] { return onRoot() == before; })) << describeRect(onRoot());
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "0x280", "--output", "DUMMY0", "--pos",
                        "1280x0", "--primary"}));
    EXPECT_TRUE(waitUntil([&] { return onRoot() == before.translated(1280, 0); })) << describeRect(onRoot());
    EXPECT_EQ(window->frame(), frame) << "in screen space nothing moved";
    EXPECT_EQ(window->screenNumber(), displays.primaryScreen()->number);
}

TEST_F(DockPanelWindowTest, StaysAboveANormalWindowAndPassesClicksOutsideItsHoverRegionToIt) {
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    X11TestClient client;
    const auto below = client.open("below", 800, 400, "Below the Dock");
    // Under the whole envelope (root x 740…1180, y 960…1080).
    EXPECT_EQ(client.command("move below 560 700"), "ok");
    // The window manager moves the frame in its own time; the clicks below need it there.
    ASSERT_TRUE(waitUntil([&] {
        auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), below, connection.root(), 0, 0).sequence);
        return corner && corner->dst_x >= 560 && corner->dst_x < 600 && corner->dst_y >= 700 && corner->dst_y < 760;
    })) << "the window below did not move";
    EXPECT_EQ(client.command("activate below"), "ok");
    EXPECT_EQ(client.command("raise below"), "ok");
    ASSERT_TRUE(waitUntil([&] {
        const auto list = stacking();
        const auto panelAt = std::find(list.begin(), list.end(), window->nativeWindow());
        const auto belowAt = std::find(list.begin(), list.end(), below);
        return panelAt != list.end() && belowAt != list.end() && belowAt < panelAt;
    })) << "the panel stays above the raised window";

    // The window manager gives its frame the panel's input shape: the bar only (root
    // 760…1160 × 1000…1080, 20 and 40 pixels into the envelope).
    EXPECT_TRUE(waitUntil([&] { return describe(frameInputShape()) == std::vector<std::string>{"20,40 400x80"}; }))
        << ::testing::PrintToString(describe(frameInputShape()));

    // In the envelope but outside the bar: the click reaches the window below.
    click(750, 970);
    std::string clicks;
    EXPECT_TRUE(waitUntil([&] {
        clicks = client.command("clicks below");
        return clicks.rfind("clicks 1 ", 0) == 0;
    })) << clicks;
    EXPECT_EQ(content.presses, 0);
    // On the bar: the panel takes it.
    click(900, 1040);
    EXPECT_TRUE(waitUntil([&] { return content.presses == 1; }));
    EXPECT_EQ(client.command("clicks below").rfind("clicks 1 ", 0), 0u);

    // Transparent, it takes no click anywhere, also where the compositor keeps it mapped.
    window->setAlpha(0);
    EXPECT_TRUE(waitUntil([&] { return describe(frameInputShape()).empty(); }))
        << ::testing::PrintToString(describe(frameInputShape()));
    click(900, 1040);
    EXPECT_TRUE(waitUntil([&] {
        clicks = client.command("clicks below");
        return clicks.rfind("clicks 2 ", 0) == 0;
    })) << clicks;
    EXPECT_EQ(content.presses, 1) << "no click reached the transparent panel";
}

TEST_F(DockPanelWindowTest, APanelOfOneDesktopIsPinnedToIt) {
    const auto desktops = XcbConnection::values32(
        connection.property(connection.root(), connection.ewmh()->_NET_NUMBER_OF_DESKTOPS).get());
    ASSERT_FALSE(desktops.empty());
    ASSERT_GE(desktops.front(), 2u) << "the fixture's window manager keeps several desktops";
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    const auto desktopOf = [&] {
        return XcbConnection::values32(
            connection.property(window->nativeWindow(), connection.ewmh()->_NET_WM_DESKTOP).get());
    };
    // While shown: it leaves every desktop for the one it is pinned to.
    window->setBehavior(veskadock::panelBehavior::stationary | veskadock::panelBehavior::ignoresCycle);
    window->setPinnedDesktop(1);
    EXPECT_TRUE(waitUntil([&] { return desktopOf() == std::vector<std::uint32_t>{1}; }))
        << ::testing::PrintToString(desktopOf());
    // Shown anew: the pin is there from the start.
    panel->orderOut();
    ASSERT_TRUE(waitUntil([&] { return !mapped(); }));
    window->setPinnedDesktop(0);
    panel->orderFrontRegardless();
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    EXPECT_TRUE(waitUntil([&] { return desktopOf() == std::vector<std::uint32_t>{0}; }))
        << ::testing::PrintToString(desktopOf());
}

TEST_F(DockPanelWindowTest, TheScreenshotShowsTheDockOverTheWindowBelow) {
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    X11TestClient client;
    client.open("below", 800, 400, "Below the Dock");
    EXPECT_EQ(client.command("move below 560 700"), "ok");
    QImage shot;
    const auto pixel = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
    const bool shown = waitUntil([&] {
        shot = grabRoot();
        if (shot.isNull()) return false;
        // The plate (root 760…1160 × 1000…1080), the envelope beside it showing the window
        // below through the translucent panel, and the desktop beyond the window.
        return near(pixel(960, 1040), dockColor) && near(pixel(762, 1002), dockColor) &&
               near(pixel(1157, 1077), dockColor) && near(pixel(750, 1040), clientColor) &&
               near(pixel(960, 970), clientColor) && !near(pixel(1500, 1040), dockColor);
    });
    const QString path = WHARFLINE_BUILD_DIR "/dock-panel-screenshot.png";
    if (!shot.isNull()) shot.save(path);
    EXPECT_TRUE(shown) << "see " << path.toStdString();
    // The plate's edges are where the panel put them, to the pixel.
    EXPECT_FALSE(near(pixel(759, 1040), dockColor));
    EXPECT_FALSE(near(pixel(1160, 1040), dockColor));
    EXPECT_FALSE(near(pixel(960, 999), dockColor));
}

TEST_F(DockPanelWindowTest, AnotherApplicationsFileDragIsHeardWithoutBeingTaken) {
    ASSERT_TRUE(waitUntil([&] { return mapped(); }));
    using Phase = veskadock::PanelWindow::DragEvent::Phase;
    std::vector<veskadock::PanelWindow::DragEvent> heard;
    window->setDragHandler([&](const veskadock::PanelWindow::DragEvent& event) { heard.push_back(event); });
    const auto count = [&](Phase phase) {
        return std::count_if(heard.begin(), heard.end(), [phase](const auto& e) { return e.phase == phase; });
    };
    auto* raw = connection.raw();
    const auto moveTo = [&](int x, int y) {
        xcb_test_fake_input(raw, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        connection.sync();
    };
    // The source sends a position for each move it sees, once its target answered the last.
    const auto wander = [&](int x, int y, Phase until, long times) {
        return waitUntil(
            [&] {
                if (count(until) >= times) return true;
                moveTo(x + static_cast<int>(heard.size() % 3), y);
                return false;
            },
            10);
    };
    // Pressed in another application's window, which then drags the files from it.
    X11TestClient client;
    const auto source = client.open("source", 300, 200, "Files");
    auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(raw, source, connection.root(), 0, 0).sequence);
    ASSERT_TRUE(corner);
    ASSERT_EQ(client.command("drag source /tmp/wharfline/Quarterly-report.pdf /tmp/wharfline/notes"), "ok");
    moveTo(corner->dst_x + 150, corner->dst_y + 100);
    xcb_test_fake_input(raw, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    connection.sync();
    ASSERT_TRUE(waitUntil([&] { return client.command("dragged") == "dragged running"; }));
    // Onto the plate (root 760…1160 × 1000…1080) from above it.
    ASSERT_TRUE(wander(960, 1040, Phase::move, 2)) << heard.size() << " drag events";
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().phase, Phase::enter);
    const std::vector<std::string> files{"/tmp/wharfline/Quarterly-report.pdf", "/tmp/wharfline/notes"};
    // The source may refuse the first request, stamped with a time before its drag began;
    // the files come with a later event.
    EXPECT_TRUE(wander(960, 1040, Phase::move, 3));
    EXPECT_EQ(heard.back().files, files);
    const auto& last = heard.back();
    EXPECT_NEAR(last.location.x, 960, 3);
    EXPECT_NEAR(last.location.y, 1080 - 1040, 2) << "in screen space";
    // Off the panel, and back.
    ASSERT_TRUE(wander(960, 500, Phase::leave, 1));
    ASSERT_TRUE(wander(960, 1040, Phase::enter, 2));
    EXPECT_TRUE(wander(960, 1040, Phase::move, count(Phase::move) + 1));
    EXPECT_EQ(heard.back().files, files);
    // Released over the panel: nothing took the drop, so the source leaves.
    xcb_test_fake_input(raw, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    connection.sync();
    EXPECT_TRUE(waitUntil([&] { return count(Phase::leave) >= 2; }, 10));
    EXPECT_EQ(count(Phase::drop), 0);
    std::string result;
    EXPECT_TRUE(waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }));
    EXPECT_EQ(result, "dragged none");
}

}  // namespace
}  // namespace platform::test
