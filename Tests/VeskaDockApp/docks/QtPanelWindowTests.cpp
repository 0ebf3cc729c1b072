/*
 * These tests check a real Qt window against the model's screen space, where y grows upward from
 * the bottom of the primary display, while Qt's y grows downward. Frames go in through the
 * window's setters and are compared with widget geometry; mouse and drag events are sent to the
 * native window handle and must come back in screen space. Simulated displays supply the layout,
 * and changes to it take effect once the scheduler runs its pending work. A flag in the fixture
 * decides whether a compositor is present, which changes how transparency is handled.
 */
#include "VeskaDock/docks/QtPanelWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWindow>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"

namespace veskadock {
namespace {

using zavorovu::Rect;

// Counts the presses that reach it.
class PressCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class QtPanelWindowTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so the window is built first and learns of
    // both displays afterwards. Main covers x from 0 to 1000, and Side, which is shorter, covers
    // 1000 to 1800.
    QtPanelWindowTest() {
        primary = displays.addDisplay({.name = "Main", .frame = {0, 0, 1000, 800}});
        side = displays.addDisplay({.name = "Side", .frame = {1000, 0, 800, 600}});
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimDisplays displays{scheduler, log};
    platform::DisplayNumber primary = 0;
    platform::DisplayNumber side = 0;
    // Read through the lambda given to the window, so a test can change it after the window has
    // been built.
    bool compositor = false;
    QtPanelWindow window{displays, {.title = "Dock", .compositorRunning = [this] { return compositor; }}};
};

TEST_F(QtPanelWindowTest, AFramelessWindowThatNeverTakesFocus) {
    const auto flags = window.widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.widget()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.widget()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.widget()->testAttribute(Qt::WA_X11NetWmWindowTypeDock));
    EXPECT_EQ(window.widget()->windowTitle(), "Dock");
}

TEST_F(QtPanelWindowTest, FramesAndContentInQtsCoordinates) {
    PressCounter content;
    window.setContent(&content);
    window.setFrame({100, 0, 200, 60});
    // Main is 800 high, so the top edge lies at 800 - 0 - 60 = 740.
    EXPECT_EQ(window.widget()->geometry(), QRect(100, 740, 200, 60)) << "y grows downward from the top";
    window.setContentFrame({10, 5, 100, 40});
    // Content is flipped within the panel's height, not the display's: 60 - 5 - 40 = 15.
    EXPECT_EQ(content.geometry(), QRect(10, 15, 100, 40));
    EXPECT_EQ(window.screenNumber(), primary);

    // Observers are added after the first placement, so only the move to the other display is
    // heard, with the move reported before the screen change.
    std::vector<std::string> heard;
    auto moves = window.addMoveObserver([&] { heard.push_back("moved"); });
    auto screens = window.addScreenObserver([&] { heard.push_back("screen"); });
    window.setFrame({1100, 0, 200, 60});
    EXPECT_EQ(window.screenNumber(), side);
    EXPECT_EQ(heard, (std::vector<std::string>{"moved", "screen"}));

    // Unplugged under the window: it is on no display, though it did not move.
    heard.clear();
    displays.removeDisplay(side);
    scheduler.runPending();
    EXPECT_EQ(window.screenNumber(), std::nullopt);
    EXPECT_EQ(heard, std::vector<std::string>{"screen"});
    // The content is a local that dies before the fixture's window, so the window has to let go of
    // it first.
    window.setContent(nullptr);
}

TEST_F(QtPanelWindowTest, TransparentWithoutACompositorMeansUnmapped) {
    window.setFrame({100, 0, 200, 60});
    window.orderFront();
    EXPECT_TRUE(window.isMapped());
    // With nothing to blend it, a fully transparent window would show as opaque, so it is unmapped
    // instead. It still counts as visible, and any alpha above zero maps it again at full opacity.
    window.setAlpha(0);
    EXPECT_TRUE(window.isVisible()) << "still ordered in";
    EXPECT_FALSE(window.isMapped());
    window.setAlpha(0.4);
    EXPECT_TRUE(window.isMapped());
    EXPECT_EQ(window.widget()->windowOpacity(), 1) << "no compositor to blend it";
    window.orderOut();
    EXPECT_FALSE(window.isMapped());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtPanelWindowTest, WithACompositorOpacityIsBlended) {
    compositor = true;
    window.setFrame({100, 0, 200, 60});
    window.orderFront();
    window.setAlpha(0);
    // With a compositor, alpha 0 really is invisible, so the window may stay mapped.
    EXPECT_TRUE(window.isMapped());
    window.setAlpha(0.25);
    // QWidget keeps opacity in 8 bits, so 0.25 is read back as 63/255, about 0.247; an exact
    // comparison would fail.
    EXPECT_NEAR(window.widget()->windowOpacity(), 0.25, 0.01);
}

TEST_F(QtPanelWindowTest, PointerEventsReachTheHandlerOnceBeforeTheContent) {
    PressCounter content;
    // Covers the left 50 points of the content, so the press at x = 20 hits this widget first and
    // has to climb to its parent to be counted.
    QWidget inner(&content);  // ignores presses: they go on to its parent
    inner.setGeometry(0, 0, 50, 60);
    window.setContent(&content);
    window.setFrame({100, 0, 200, 60});
    window.setContentFrame({0, 0, 200, 60});
    // windowHandle() is null for a widget that has no native window yet, so the panel is shown
    // before events are sent to it.
    window.orderFront();
    std::vector<platform::PointerEvent> seen;
    bool consume = true;
    window.setEventHandler([&](const platform::PointerEvent& event) {
        seen.push_back(event);
        return consume;
    });
    // As the platform delivers it: to the window, at a window and a global position.
    const auto press = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        // The two positions must agree: the window's top-left is (100, 740) in Qt's coordinates,
        // so the local point (20, 30) is (120, 770) globally.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(20, 30), QPointF(120, 770), button, button, modifiers);
        QApplication::sendEvent(window.widget()->windowHandle(), &event);
    };
    press(Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(content.presses, 0) << "consumed";
    // An assertion rather than an expectation, because the next lines index into the vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, platform::PointerEventType::rightMouseDown);
    // The global y of 770 flips to 800 - 770 = 30.
    EXPECT_EQ(seen[0].location, (zavorovu::Point{120, 30})) << "in screen space";
    consume = false;
    press(Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(content.presses, 1) << "passed on through the inner widget";
    ASSERT_EQ(seen.size(), 2u) << "the handler sees each event once";
    EXPECT_EQ(seen[1].type, platform::PointerEventType::leftMouseDown);
    EXPECT_TRUE(seen[1].modifiers.contains(platform::Modifier::control)) << "the model's Control is Qt's Meta";
    window.setContent(nullptr);
    EXPECT_EQ(content.parent(), nullptr) << "given back";
}

// Drag data that counts how often its files are fetched, as from another application.
class CountingDragData final : public QMimeData {
public:
    // Mutable because retrieveData, where it is counted, is const.
    mutable int reads = 0;

protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override {
        // Only the URL list counts; asking for another format leaves the number alone.
        if (type == QLatin1String("text/uri-list")) ++reads;
        return QMimeData::retrieveData(type, wanted);
    }
};

TEST_F(QtPanelWindowTest, DragsAreWatchedInScreenSpaceAndNeverAccepted) {
    window.setFrame({100, 0, 200, 60});
    window.orderFront();
    std::vector<PanelWindow::DragEvent> seen;
    window.setDragHandler([&](const PanelWindow::DragEvent& event) { seen.push_back(event); });
    CountingDragData data;
    // The web address in the middle must be left out of the reported files, while the two local
    // paths keep their order and the space in the name stays unescaped.
    data.setUrls({QUrl::fromLocalFile("/tmp/Quarterly report.pdf"), QUrl("https://example.com/"),
                  QUrl::fromLocalFile("/tmp/notes")});
    QWindow* handle = window.widget()->windowHandle();
    const auto actions = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(QPoint(20, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    EXPECT_FALSE(enter.isAccepted()) << "no widget takes the drop";
    QDragMoveEvent move(QPoint(40, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    EXPECT_FALSE(move.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(handle, &leave);
    // A second enter after the leave starts a new visit, so the files have to be fetched again and
    // not kept from the first one.
    QDragEnterEvent again(QPoint(20, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &again);
    QDropEvent drop(QPointF(25, 30), actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    EXPECT_FALSE(drop.isAccepted());

    using Phase = PanelWindow::DragEvent::Phase;
    const std::vector<std::string> files{"/tmp/Quarterly report.pdf", "/tmp/notes"};
    // Positions are the local ones moved by the frame: x = 40 becomes 140, and y = 30 in a 60-high
    // panel at the bottom stays 30. A leave carries neither a position nor files.
    EXPECT_EQ(seen, (std::vector<PanelWindow::DragEvent>{{Phase::enter, {120, 30}, files},
                                                         {Phase::move, {140, 30}, files},
                                                         {Phase::leave, {}, {}},
                                                         {Phase::enter, {120, 30}, files},
                                                         {Phase::drop, {125, 30}, files}}));
    // Five events but two reads: each enter fetches the list, and the move and the drop reuse it.
    EXPECT_EQ(data.reads, 2) << "once per visit of the window";
}

// Qt places windows and gives positions in the X root's coordinates, whose origin is the
// primary display's top-left corner only while no display lies left of or above it.
TEST_F(QtPanelWindowTest, FramesAndPositionsFollowThePrimaryDisplaysPlaceInQtsCoordinates) {
    struct Case {
        std::string layout;
        // Where the primary display's top-left corner lies in the X root.
        zavorovu::Point rootOrigin;
        QRect placed;  // of the frame {100, 0, 200, 60}
    };
    const std::vector<Case> cases{
        {"the primary display at the origin", {0, 0}, {100, 740, 200, 60}},
        {"the primary display right of a 1280-point one", {1280, 0}, {1380, 740, 200, 60}},
        {"the primary display below a 1024-point one", {0, 1024}, {100, 1764, 200, 60}},
    };
    window.setContent(nullptr);
    window.orderFront();
    for (const auto& c : cases) {
        displays.setRootOrigin(c.rootOrigin);
        scheduler.runPending();
        // The same frame in every round: it must be placed anew although it has not changed in
        // screen space. The result is the root origin plus (100, 740), so an origin of (1280, 0)
        // gives (1380, 740).
        window.setFrame({100, 0, 200, 60});
        EXPECT_EQ(window.widget()->geometry(), c.placed) << c.layout;

        std::vector<platform::PointerEvent> pressed;
        // Both handlers are replaced in each round before their event is sent, since they write to
        // that round's own vectors.
        window.setEventHandler([&](const platform::PointerEvent& event) {
            pressed.push_back(event);
            return true;
        });
        // With the primary display at (0, 1024), this is (120, 1794). Taking off the origin leaves
        // 770, and 800 - 770 = 30, so the answer in screen space is the same for each layout.
        const QPointF global = QPointF(c.placed.topLeft()) + QPointF(20, 30);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 30), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(window.widget()->windowHandle(), &press);
        ASSERT_EQ(pressed.size(), 1u) << c.layout;
        EXPECT_EQ(pressed[0].location, (zavorovu::Point{120, 30})) << c.layout;

        std::vector<PanelWindow::DragEvent> dragged;
        window.setDragHandler([&](const PanelWindow::DragEvent& event) { dragged.push_back(event); });
        QMimeData data;
        QDropEvent drop(QPointF(25, 30), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.widget()->windowHandle(), &drop);
        ASSERT_EQ(dragged.size(), 1u) << c.layout;
        EXPECT_EQ(dragged[0].location, (zavorovu::Point{125, 30})) << c.layout;
    }
}

TEST_F(QtPanelWindowTest, AWindowKeepsItsFrameWhenTheLayoutShiftsInQtsCoordinates) {
    window.setFrame({1100, 0, 200, 60});
    window.orderFront();
    // The flip uses the primary display's height of 800 even on the 600-high side display: 800 -
    // 60 = 740.
    ASSERT_EQ(window.widget()->geometry(), QRect(1100, 740, 200, 60));
    // A display plugged in left of the others widens the root without a change in
    // screen space.
    displays.setRootOrigin({1280, 0});
    scheduler.runPending();
    // No setFrame call is made here: the window moves itself when the layout changes, to 1100 +
    // 1280 = 2380, and its frame in screen space stays as it was.
    EXPECT_EQ(window.widget()->geometry(), QRect(2380, 740, 200, 60));
    EXPECT_EQ(window.frame(), (Rect{1100, 0, 200, 60}));
    EXPECT_EQ(window.screenNumber(), side);
}

}  // namespace
}  // namespace veskadock
