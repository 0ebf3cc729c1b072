/*
 * Exercises a simulated pointer whose scripted moves, presses and scrolls become events for
 * monitors. The own-window test decides the receiver: events over this application's window go to
 * local monitors, others to global ones, and while a button is held they stay with the side on
 * which the press began. Event times come from the manual scheduler, so they stand at 0 until a
 * test advances it. Scripting calls send their events at once, except for a path, which is walked
 * as the scheduler advances.
 */
#include "Platform/sim/SimPointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using zavorovu::Point;
using enum PointerEventType;

const PointerEventMask everything = PointerEventMask::fromBits(0xFFF);

// One delivered event and the side that heard it. Times are compared exactly, which works because
// the steps used here, such as 0.25 and 0.5, have exact binary values.
struct Seen {
    std::string monitor;
    PointerEventType type;
    Point location;
    double time;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets GoogleTest print a readable event when a comparison fails, in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.monitor << " " << describe(seen.type) << " (" << seen.location.x << ", " << seen.location.y
               << ") @" << seen.time;
}

// This application's only window covers x 0...100 of the bottom 100 points.
class SimPointerTest : public ::testing::Test {
protected:
    SimPointerTest() {
        // The upper bounds are exclusive: (99, 99) is ours, (100, 99) is another application's.
        pointer.setOwnWindowTest([](Point p) { return p.x >= 0 && p.x < 100 && p.y >= 0 && p.y < 100; });
    }

    // Both monitors append to one vector, so the order between the sides can be checked too. The
    // local one passes events on, as consuming would hide them from later monitors.
    void watchEverything() {
        global = pointer.addGlobalMonitor(everything, [this](const PointerEvent& e) {
            seen.push_back({"global", e.type, e.location, e.timestamp});
        });
        local = pointer.addLocalMonitor(everything, [this](const PointerEvent& e) {
            seen.push_back({"local", e.type, e.location, e.timestamp});
            return LocalEventDisposition::passOn;
        });
    }

    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimPointer pointer{scheduler, log};
    ScopedCancellable global;
    ScopedCancellable local;
    std::vector<Seen> seen;
};

TEST_F(SimPointerTest, EventsGoToTheApplicationUnderThePointerAndDragsStayWithThePress) {
    struct Case {
        std::string what;
        std::function<void(SimPointer&)> act;
        std::vector<Seen> seen;
    };
    const std::vector<Case> table{
        {"moving over another application",
         [](SimPointer& p) {
             p.moveTo({500, 500});
         },
         {{"global", mouseMoved, {500, 500}, 0}}},
        {"moving over our window",
         [](SimPointer& p) {
             p.moveTo({50, 50});
         },
         {{"local", mouseMoved, {50, 50}, 0}}},
        {"a drag out of our window stays ours until the release",
         [](SimPointer& p) {
             // The press fixes the receiver as local. The move to (500, 500) and the release there
             // are outside the window and still arrive locally; the next move, with no button
             // held, goes to the global monitor.
             p.moveTo({50, 50});
             p.press(leftMouseButton);
             p.moveTo({500, 500});
             p.release(leftMouseButton);
             p.moveTo({501, 500});
         },
         {{"local", mouseMoved, {50, 50}, 0},
          {"local", leftMouseDown, {50, 50}, 0},
          {"local", leftMouseDragged, {500, 500}, 0},
          {"local", leftMouseUp, {500, 500}, 0},
          {"global", mouseMoved, {501, 500}, 0}}},
        {"a drag into our window stays with the application it began over",
         [](SimPointer& p) {
             p.moveTo({500, 500});
             p.press(rightMouseButton);
             p.moveTo({50, 50});
             p.release(rightMouseButton);
         },
         {{"global", mouseMoved, {500, 500}, 0},
          {"global", rightMouseDown, {500, 500}, 0},
          {"global", rightMouseDragged, {50, 50}, 0},
          {"global", rightMouseUp, {50, 50}, 0}}},
        {"other buttons, scrolling and modifier changes",
         [](SimPointer& p) {
             // y 10 is within the window's range but x 200 is not, so these are global events. A
             // click gives a down and an up, and setting the same modifiers twice gives a single
             // flagsChanged.
             p.moveTo({200, 10});
             p.click(middleMouseButton);
             p.scroll(0, 3);
             p.setModifiers(Modifier::option);
             p.setModifiers(Modifier::option);
         },
         {{"global", mouseMoved, {200, 10}, 0},
          {"global", otherMouseDown, {200, 10}, 0},
          {"global", otherMouseUp, {200, 10}, 0},
          {"global", scrollWheel, {200, 10}, 0},
          {"global", flagsChanged, {200, 10}, 0}}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        SimPointer sim{scheduler, log};
        sim.setOwnWindowTest([](Point p) { return p.x >= 0 && p.x < 100 && p.y >= 0 && p.y < 100; });
        std::vector<Seen> found;
        ScopedCancellable g = sim.addGlobalMonitor(everything, [&](const PointerEvent& e) {
            found.push_back({"global", e.type, e.location, e.timestamp});
        });
        ScopedCancellable l = sim.addLocalMonitor(everything, [&](const PointerEvent& e) {
            found.push_back({"local", e.type, e.location, e.timestamp});
            return LocalEventDisposition::passOn;
        });
        c.act(sim);
        EXPECT_EQ(found, c.seen);
    }
}

TEST_F(SimPointerTest, EventsCarryTheirButtonModifiersAndScrollDistance) {
    std::vector<PointerEvent> events;
    global = pointer.addGlobalMonitor(everything, [&](const PointerEvent& e) { events.push_back(e); });
    pointer.moveTo({300, 300});
    pointer.setModifiers(Modifier::command | Modifier::shift);
    scheduler.advance(0.5);
    // The second argument is the click count. With the move and the modifier change before it and
    // the scroll after it, this makes the 4 events.
    pointer.press(rightMouseButton, 2);
    pointer.scroll(-1, 4);

    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].type, flagsChanged);
    EXPECT_EQ(events[2], (PointerEvent{.type = rightMouseDown,
                                       .location = {300, 300},
                                       .modifiers = Modifier::command | Modifier::shift,
                                       .buttonNumber = rightMouseButton,
                                       .clickCount = 2,
                                       .timestamp = 0.5}));
    EXPECT_EQ(events[3].scrollDeltaX, -1);
    EXPECT_EQ(events[3].scrollDeltaY, 4);
}

TEST_F(SimPointerTest, TheStateQueriesAnswerWhatIsHeld) {
    pointer.moveTo({12, 34});
    pointer.press(leftMouseButton);
    pointer.press(rightMouseButton);
    pointer.setModifiers(Modifier::control);
    EXPECT_EQ(pointer.location(), (Point{12, 34}));
    // Left and right take the two lowest bits, 1 + 2 = 3.
    EXPECT_EQ(pointer.pressedButtons(), 3u);
    EXPECT_EQ(pointer.modifiers(), ModifierFlags(Modifier::control));

    // The monitors are added after the presses, so the 3 events are the drag, the one effective
    // release and the next drag. With both buttons down the drag is a left one; once left is up,
    // right is the lowest held and the same kind of move becomes a right drag.
    std::vector<PointerEvent> events;
    global = pointer.addGlobalMonitor(everything, [&](const PointerEvent& e) { events.push_back(e); });
    local = pointer.addLocalMonitor(everything, [&](const PointerEvent& e) {
        events.push_back(e);
        return LocalEventDisposition::passOn;
    });
    pointer.moveTo({13, 34});
    pointer.release(leftMouseButton);
    pointer.release(leftMouseButton);  // not held: nothing happens
    pointer.moveTo({14, 34});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, leftMouseDragged) << "a drag belongs to the lowest held button";
    EXPECT_EQ(events[2].type, rightMouseDragged);
    EXPECT_EQ(pointer.pressedButtons(), mouseButtonBit(rightMouseButton));

    EXPECT_THROW(pointer.press(32), std::invalid_argument);
}

TEST_F(SimPointerTest, APathIsWalkedInVirtualTime) {
    watchEverything();
    pointer.moveTo({500, 500});
    pointer.press(leftMouseButton);
    // This call just schedules the walk. The first point is reached after one step, so the times
    // are 0.25, 0.5 and 0.75, and with the button held each step is a drag.
    pointer.followPath({{510, 500}, {520, 500}, {530, 500}}, 0.25);
    scheduler.advance(0.5);
    EXPECT_EQ(pointer.location(), (Point{520, 500}));
    scheduler.advance(1);
    EXPECT_EQ(seen, (std::vector<Seen>{{"global", mouseMoved, {500, 500}, 0},
                                       {"global", leftMouseDown, {500, 500}, 0},
                                       {"global", leftMouseDragged, {510, 500}, 0.25},
                                       {"global", leftMouseDragged, {520, 500}, 0.5},
                                       {"global", leftMouseDragged, {530, 500}, 0.75}}));
}

TEST_F(SimPointerTest, MonitorsSeeOnlyTheirMaskAndALocalMonitorMayConsume) {
    std::vector<std::string> heard;
    global = pointer.addGlobalMonitor(leftMouseDown | leftMouseUp,
                                      [&](const PointerEvent& e) { heard.push_back("global " + describe(e.type)); });
    local = pointer.addLocalMonitor(leftMouseDown, [&](const PointerEvent&) {
        heard.push_back("first local");
        return LocalEventDisposition::consume;
    });
    ScopedCancellable later = pointer.addLocalMonitor(everything, [&](const PointerEvent& e) {
        heard.push_back("later local " + describe(e.type));
        return LocalEventDisposition::passOn;
    });

    pointer.moveTo({50, 50});
    // Local monitors are asked in the order in which they were added. The first takes the press
    // and consumes it, so the later one does not hear of it; the release is outside the first
    // one's mask and gets through to the later one.
    pointer.click(leftMouseButton);
    // Outside the window neither local monitor is asked, and the global mask drops the move.
    pointer.moveTo({500, 50});
    pointer.click(leftMouseButton);
    EXPECT_EQ(heard, (std::vector<std::string>{"later local mouseMoved", "first local", "later local leftMouseUp",
                                               "global leftMouseDown", "global leftMouseUp"}));
    EXPECT_EQ(pointer.consumedEvents(), 1);
}

TEST_F(SimPointerTest, AMonitorRemovedWhileAnEventIsDeliveredIsNotCalledAgain) {
    int first = 0;
    int second = 0;
    ScopedCancellable other;
    global = pointer.addGlobalMonitor(mouseMoved, [&](const PointerEvent&) {
        ++first;
        // other is captured while still empty and filled by the registration below. The first
        // event cancels it before its turn in the same delivery, so second stays 0.
        other.cancel();
    });
    other = pointer.addGlobalMonitor(mouseMoved, [&](const PointerEvent&) { ++second; });
    pointer.moveTo({500, 500});
    pointer.moveTo({501, 500});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(pointer.monitorCount(), 1u);
}

TEST_F(SimPointerTest, RecordsItsCalls) {
    log.clear();
    scheduler.advance(1);
    global = pointer.addGlobalMonitor(mouseMoved | leftMouseDown, [](const PointerEvent&) {});
    pointer.location();
    pointer.pressedButtons();
    scheduler.advance(1);
    // The removal is logged with the mask of its registration, at the time of the cancellation, 2.
    global.cancel();
    pointer.moveTo({1, 1});  // scripting is not a call
    EXPECT_EQ(log.calls(), (std::vector<CallLog::Call>{
                               {"PointerInput", "addGlobalMonitor", "mouseMoved|leftMouseDown", 1, 1},
                               {"PointerInput", "location", "", 1, 1},
                               {"PointerInput", "pressedButtons", "", 1, 1},
                               {"PointerInput", "removeGlobalMonitor", "mouseMoved|leftMouseDown", 2, 2},
                           }));
}

}  // namespace
}  // namespace platform::sim
