/*
 * Drives a drag session with presses, moves and releases and checks what it reports and where the
 * window ends up. The fixture holds a fake window and an owner state, which the session reads
 * through callbacks, so a test can change either in the middle of a drag. What the session reports
 * is appended to one list of strings, which makes the order of the reports part of each
 * expectation. A drag is a press, moves that reach the threshold, then a release or something that
 * cuts it short.
 */
#include "VeskaDock/bar/DragGripSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veskadock {
namespace {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

// Screen coordinates grow upward here, so the frame's top is 50 + 120 = 170 and its right edge 100
// + 400 = 500. The side with the handle fixes the origin along the Dock, and the screen edge fixes
// it across. For a row with the handle at its end x is 500 - 200 = 300; for a top Dock y is 170 -
// 60 = 110.
TEST(DragGripShrinkTest, TheGripSideAndTheScreenEdgeKeepTheirPlace) {
    const Rect f{100, 50, 400, 120};  // enlarged for hover
    struct Case {
        const char* name;
        bool vertical;
        Edge edge;
        bool atEnd;
        Point expected;
    };
    const std::vector<Case> cases{
        {"row, handle at the start: left edge", false, Edge::bottom, false, {100, 50}},
        {"row, handle at the end: right edge", false, Edge::bottom, true, {500 - 200, 50}},
        {"top Dock keeps its top edge", false, Edge::top, false, {100, 170 - 60}},
        {"top Dock, handle at the end", false, Edge::top, true, {300, 110}},
        {"column on the left, handle at the top", true, Edge::left, false, {100, 170 - 60}},
        {"column on the left, handle at the bottom", true, Edge::left, true, {100, 50}},
        {"column on the right keeps its right edge", true, Edge::right, false, {300, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shrinkOrigin(f, 200, 60, c.vertical, c.edge, c.atEnd), c.expected);
    }
}

// Keeps its frame in memory and applies each new one exactly as given, so a test can read the
// session's arithmetic straight from `frame()`.
class FakeWindow final : public GripWindow {
public:
    explicit FakeWindow(Rect frame) : frame_(frame) {}
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        ++sets;
    }
    // Empty unless a test sets `logical`; the shrink test leaves it so and gets its size from the
    // owner's resting frame.
    std::optional<Rect> shrinkBackFrame() const override { return logical; }

    std::optional<Rect> logical;
    int sets = 0;

private:
    Rect frame_;
};

class DragGripSessionTest : public testing::Test {
public:
    DragGripSessionTest() {
        configure(false, true, false);
        session.setEnvironment(environment());
    }

    DragGripSession::Environment environment() {
        DragGripSession::Environment e;
        // Both lambdas read the fixture's members when called, so a window or owner replaced later
        // is seen without setting the environment again.
        e.ownWindow = [this] { return window; };
        e.owner = [this] { return owner; };
        return e;
    }

    // Reports are recorded in the order they arrive. Only the frame of the final "moved" is kept.
    void configure(bool vertical, bool native, bool atEnd) {
        session.configure({[this](bool m) { events.push_back(m ? "moving(true)" : "moving(false)"); },
                           [this](const Rect& f, const Point&) {
                               events.push_back("moved");
                               movedFrame = f;
                           },
                           [this](const Rect&, const Point&) { events.push_back("dragged"); }},
                          vertical, native, atEnd);
    }

    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(Rect{100, 0, 400, 80});
    // The resting frame equals the window's frame, so starting a drag changes no size unless a
    // test alters one of them. The 7 is the presentation epoch, which tests change to make a
    // running session invalid.
    std::optional<GripOwnerState> owner = GripOwnerState{true, false, 7, {100, 0, 400, 80}, Edge::bottom};
    DragGripSession session;
    std::vector<std::string> events;
    Rect movedFrame;
};

// The pointer travels about 1.4 points, below the threshold, so this stays a click.
TEST_F(DragGripSessionTest, APressAndReleaseReportsNothing) {
    session.mouseDown({10, 10});
    session.mouseDragged({11, 11});
    session.mouseUp(Point{11, 11});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(window->frame(), (Rect{100, 0, 400, 80}));
}

TEST_F(DragGripSessionTest, ThreePointsStartADrag) {
    session.mouseDown({10, 10});
    session.mouseDragged({12.9, 10});
    EXPECT_TRUE(events.empty()) << "2.9 points";
    session.mouseDragged({13, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"moving(true)", "dragged"}));
    // The threshold is inclusive, and its 3 points are not lost: the window goes from 100 to 103
    // at once.
    EXPECT_EQ(window->frame(), (Rect{103, 0, 400, 80}));
    session.mouseDragged({60, 40});
    session.mouseUp(Point{60, 40});
    // The Dock hears that moving has ended before it gets the final frame. That frame is counted
    // from the press: (60, 40) less (10, 10) added to (100, 0) gives (150, 30).
    EXPECT_EQ(events, (std::vector<std::string>{"moving(true)", "dragged", "dragged", "moving(false)", "moved"}));
    EXPECT_EQ(movedFrame, (Rect{150, 30, 400, 80}));
    EXPECT_FALSE(session.pressed());
}

TEST_F(DragGripSessionTest, StartingShrinksTheEnlargedPanelToItsRestingSize) {
    window = std::make_shared<FakeWindow>(Rect{100, 0, 400, 160});
    // Only the size is taken from this frame, not its origin: with the handle at the end, x
    // becomes 100 + 400 - 300 = 200.
    owner->restingFrame = {0, 0, 300, 70};
    configure(false, true, true);
    session.mouseDown({450, 20});
    session.mouseDragged({450, 25});
    // The right edge and the bottom stay; then the drag's 5 points upward.
    EXPECT_EQ(window->frame(), (Rect{200, 5, 300, 70}));
}

// Either condition alone refuses the press, and it is checked at the press itself, before any
// movement.
TEST_F(DragGripSessionTest, APressWhilePresentationIsNotAllowedStartsNothing) {
    owner->presentationAllowed = false;
    session.mouseDown({10, 10});
    EXPECT_FALSE(session.pressed());
    owner->presentationAllowed = true;
    owner->overviewActive = true;
    session.mouseDown({10, 10});
    EXPECT_FALSE(session.pressed());
}

TEST_F(DragGripSessionTest, DisplayReviewReportsTheDragButNeverMovesTheWindow) {
    auto e = environment();
    e.displayReview = true;
    session.setEnvironment(e);
    session.mouseDown({10, 10});
    session.mouseDragged({30, 10});
    session.mouseUp(Point{30, 10});
    // No "dragged" appears between the start and the end, yet the release still delivers "moved".
    EXPECT_EQ(events, (std::vector<std::string>{"moving(true)", "moving(false)", "moved"}));
    EXPECT_EQ(window->frame(), (Rect{100, 0, 400, 80}));
}

// Removal ends the drag without a "moved", so no drop is reported; the second call finds nothing
// left to end.
TEST_F(DragGripSessionTest, RemovalInTheMiddleOfADragReportsTheEndOnce) {
    session.mouseDown({10, 10});
    session.mouseDragged({30, 10});
    events.clear();
    session.removedFromWindow();
    session.removedFromWindow();
    EXPECT_EQ(events, (std::vector<std::string>{"moving(false)"}));
}

// A press with no release before it closes the old drag, again without "moved", and still begins a
// press of its own.
TEST_F(DragGripSessionTest, ANewPressEndsTheDragBeforeItStarts) {
    session.mouseDown({10, 10});
    session.mouseDragged({30, 10});
    events.clear();
    session.mouseDown({30, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"moving(false)"}));
    EXPECT_TRUE(session.pressed());
}

// Whatever ends a started drag, the Dock hears that it stopped moving: a Dock left
// "moving" keeps its strip, its tracking and its popovers frozen.
TEST_F(DragGripSessionTest, ADragThatTurnsInvalidStillEndsMoving) {
    struct Case {
        const char* name;
        std::function<void(DragGripSessionTest&)> invalidate;
        bool endOnMove;  // the next event is a move, else the release
    };
    const std::vector<Case> cases{
        {"presentation restarted", [](DragGripSessionTest& t) { t.owner->presentationEpoch = 8; }, true},
        {"presentation disallowed", [](DragGripSessionTest& t) { t.owner->presentationAllowed = false; }, false},
        {"overview shown", [](DragGripSessionTest& t) { t.owner->overviewActive = true; }, true},
        {"window replaced",
         [](DragGripSessionTest& t) {
             t.window = std::make_shared<FakeWindow>(Rect{0, 0, 10, 10});
         },
         false},
        {"window closed", [](DragGripSessionTest& t) { t.window.reset(); }, true},
        {"removal after the session turned invalid", [](DragGripSessionTest& t) { t.owner->presentationEpoch = 9; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave a changed epoch, a foreign window or none at all, so both are
        // rebuilt before the press; otherwise the next drag might not start.
        window = std::make_shared<FakeWindow>(Rect{100, 0, 400, 80});
        owner = GripOwnerState{true, false, 7, {100, 0, 400, 80}, Edge::bottom};
        session.mouseDown({10, 10});
        session.mouseDragged({30, 10});
        // Drops the reports of the start, so the comparison below covers only what follows the
        // invalidation.
        events.clear();
        c.invalidate(*this);
        // The case is picked by the beginning of its name, so renaming it would send it down the
        // release path instead; `endOnMove` has no effect for it.
        if (std::string(c.name).starts_with("removal"))
            session.removedFromWindow();
        else if (c.endOnMove)
            session.mouseDragged({40, 10});
        else
            session.mouseUp(Point{40, 10});
        EXPECT_EQ(events, (std::vector<std::string>{"moving(false)"})) << "and never moved";
        EXPECT_FALSE(session.pressed());
        // A late release must find the session already finished and add no second "moving(false)".
        session.mouseUp(Point{40, 10});
        EXPECT_EQ(events.size(), 1u) << "only once";
    }
}

// The epoch changes before the threshold is reached. As "moving(true)" was not reported, no
// "moving(false)" may follow, though the pointer then travels 20 points.
TEST_F(DragGripSessionTest, AnInvalidatedPressReportsNothing) {
    session.mouseDown({10, 10});
    owner->presentationEpoch = 8;
    session.mouseDragged({30, 10});
    session.mouseUp(Point{30, 10});
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace veskadock
