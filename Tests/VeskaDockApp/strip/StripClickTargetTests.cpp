/*
 * Drives click targets with made-up pointer events and a hand-advanced scheduler, and checks the
 * order of the callbacks. A press opens tracking; from there it ends as a click, a long press, a
 * drag, a resize on a divider or a lost press, and the tracking that was opened must be closed
 * again. Later tests check which cursor is shown when claims compete, and that a connected target
 * passes its press on to the strip model.
 */
#include "VeskaDock/strip/StripClickTarget.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QGuiApplication>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/strip/DockInteractionCursor.h"
#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using platform::Modifier;
using platform::PointerEventType;

// The third point is flipped about a height of 100, so its y grows upward while the first two grow
// downward.
ClickEvent at(double x, double y = 10) { return {{x, y}, {x, y}, {x, 100 - y}, {}}; }

// Records the callbacks in the order they fire. The scheduler and modifiers are declared before
// the target because it is built from them. The closures hold this fixture's address, so it must
// stay where it was built.
struct Target {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    PressModifiers modifiers;
    StripClickTarget target{scheduler, modifiers};
    std::vector<std::string> log;
    // The answers the drag and long press closures give. False means asked but declined, which
    // differs from having no closure at all.
    bool dragTakes = false, longTakes = false;

    explicit Target(bool drag, bool longPress = true) {
        target.bounds = {0, 0, 20, 20};
        target.onPress = [this] { log.push_back("click"); };
        target.trackingBegan = [this] { log.push_back("began"); };
        target.trackingEnded = [this] { log.push_back("ended"); };
        if (drag)
            target.dragBegan = [this](const ClickEvent&) {
                log.push_back("drag");
                return dragTakes;
            };
        if (longPress)
            target.longPressed = [this](const ClickEvent&) {
                log.push_back("long");
                return longTakes;
            };
    }
};

using Log = std::vector<std::string>;

TEST(StripClickTarget, OnlyPlainLeftPressesAreTaken) {
    // Both the event type and the modifiers count: command passes, while control turns away a
    // press that would otherwise be taken.
    EXPECT_TRUE(StripClickTarget::takesHit(PointerEventType::leftMouseDown, {}));
    EXPECT_TRUE(StripClickTarget::takesHit(PointerEventType::leftMouseUp, Modifier::command));
    EXPECT_FALSE(StripClickTarget::takesHit(PointerEventType::leftMouseDown, Modifier::control));
    EXPECT_FALSE(StripClickTarget::takesHit(PointerEventType::rightMouseDown, {}));
    EXPECT_FALSE(StripClickTarget::takesHit(PointerEventType::scrollWheel, {}));
    EXPECT_FALSE(StripClickTarget::takesHit(PointerEventType::leftMouseDragged, {}));
}

TEST(StripClickTarget, HoldingWithADragClosureAsksForALongPressOnce) {
    Target t(true);
    t.target.mouseDown(at(5));
    // The two advances put the long press somewhere after 0.49 seconds and no later than 0.6.
    t.scheduler.advance(0.49);
    EXPECT_EQ(t.log, Log({"began"}));
    t.scheduler.advance(0.11);
    EXPECT_EQ(t.log, Log({"began", "long"}));
    t.target.mouseUp(at(5));
    EXPECT_EQ(t.log, Log({"began", "long", "click", "ended"})) << "a declined long press still clicks";

    Target taken(true);
    // An accepted long press uses up the press, so the release only ends the tracking.
    taken.longTakes = true;
    taken.target.mouseDown(at(5));
    taken.scheduler.advance(0.6);
    taken.target.mouseUp(at(5));
    EXPECT_EQ(taken.log, Log({"began", "long", "ended"}));
}

TEST(StripClickTarget, WithoutADragClosureAPressInsideIsAPlainClick) {
    Target t(false);
    t.target.mouseDown(at(5));
    // The long press closure is set here, yet without a drag closure holding does not call it.
    t.scheduler.advance(0.6);
    t.target.mouseUp(at(6));
    EXPECT_EQ(t.log, Log({"began", "click", "ended"})) << "no long press";
    t.log.clear();
    t.target.mouseDown(at(5));
    // At x = 25 the release is outside the 20-point bounds, so tracking ends with no click.
    t.target.mouseUp(at(25));
    EXPECT_EQ(t.log, Log({"began", "ended"}));
}

TEST(StripClickTarget, MovementCancelsTheLongPressAndOffersADragOnce) {
    Target small(true);
    small.target.mouseDown(at(5));
    // Two limits are at work. More than 3 points cancels the long press, but a drag is offered
    // only further out: 3.5 points is not enough and 4 is. A press that moved 3.5 points is
    // therefore still an ordinary click.
    small.target.mouseDragged(at(8.5));
    small.scheduler.advance(1);
    small.target.mouseUp(at(8.5));
    EXPECT_EQ(small.log, Log({"began", "click", "ended"})) << "3.5 points: no long press, no drag";

    Target three(true);
    three.target.mouseDown(at(5));
    three.target.mouseDragged(at(8));
    three.scheduler.advance(0.6);
    EXPECT_EQ(three.log, Log({"began", "long"})) << "3 points is not beyond the slop";

    Target declined(true);
    declined.target.mouseDown(at(5));
    // This move is 4 points straight down, so distance counts in any direction. The later moves of
    // 10 and 3 points do not ask again, and since the drag was declined the release inside still
    // clicks.
    declined.target.mouseDragged({{5, 14}, {5, 14}, {5, 86}, {}});
    declined.target.mouseDragged(at(15));
    declined.target.mouseDragged(at(2));
    declined.target.mouseUp(at(6));
    EXPECT_EQ(declined.log, Log({"began", "drag", "click", "ended"}));

    Target taken(true);
    taken.dragTakes = true;
    taken.target.mouseDown(at(5));
    taken.target.mouseDragged(at(9));
    taken.target.mouseUp(at(9));
    EXPECT_EQ(taken.log, Log({"began", "drag", "ended"}));
    // The long press timer must be gone after a taken drag, or it would fire into a press that is
    // over.
    taken.scheduler.advance(1);
    EXPECT_EQ(taken.log, Log({"began", "drag", "ended"}));
}

TEST(StripClickTarget, AReleaseInTheMagnifiedReachClicks) {
    Target t(true);
    // The reach widens the area for a release beyond the bounds: x = 30 is outside the 20 points
    // but clicks, and x = 50 fails both tests.
    t.target.reaches = [](zavorovu::Point p) { return p.x < 40; };
    t.target.mouseDown(at(5));
    t.target.mouseUp(at(30, 5));
    t.target.mouseDown(at(5));
    t.target.mouseUp(at(50, 5));
    EXPECT_EQ(t.log, Log({"began", "click", "ended", "began", "ended"}));
}

TEST(StripClickTarget, ALostPressEndsItsTrackingWithoutAClick) {
    Target t(true);
    t.target.mouseDown(at(5));
    t.target.pressLost();
    // Losing the press stops its timer too, and the release that arrives afterwards finds nothing
    // to finish.
    t.scheduler.advance(1);
    t.target.mouseUp(at(5));
    EXPECT_EQ(t.log, Log({"began", "ended"}));

    Target again(false);
    again.target.mouseDown(at(5));
    // The second press first closes the tracking left open by the first, so each start keeps its
    // own end.
    again.target.mouseDown(at(5));
    EXPECT_EQ(again.log, Log({"began", "ended", "began"})) << "a press whose release never came";
}

TEST(StripClickTarget, ThePressModifiersAreKeptForTheActivation) {
    Target t(false);
    ClickEvent press = at(5);
    // The modifiers come from the press, not from the release, which carries none here. Taking
    // them empties the store, so they cannot leak into a later activation.
    press.modifiers = Modifier::option;
    t.target.mouseDown(press);
    t.target.mouseUp(at(5));
    EXPECT_EQ(t.modifiers.take(), std::optional<platform::ModifierFlags>(Modifier::option));
    EXPECT_EQ(t.modifiers.take(), std::nullopt);
}

TEST(StripClickTarget, AnIconSizeDragOnADivider) {
    Target t(false);
    std::vector<std::string> resize;
    bool begins = false;
    int cursors = 0;
    t.target.resizeCursor = StripClickTarget::dividerCursor(true);
    t.target.resizeCursorNeeded = [&] { ++cursors; };
    // The answer decides whether the press becomes a resize. When it is refused, tracking does not
    // start either.
    t.target.resizeBegan = [&](zavorovu::Point, platform::ModifierFlags) { return begins; };
    t.target.resizeMoved = [&](zavorovu::Point p, platform::ModifierFlags) {
        resize.push_back("moved " + std::to_string(int(p.x)));
    };
    t.target.resizeEnded = [&](bool committed) { resize.push_back(committed ? "committed" : "cancelled"); };

    t.target.mouseDown(at(5));
    t.target.mouseUp(at(5));
    EXPECT_TRUE(t.log.empty()) << "a refused drag does nothing more";
    EXPECT_TRUE(resize.empty());

    begins = true;
    t.target.mouseDown(at(5));
    EXPECT_TRUE(t.target.resizing());
    t.target.mouseDragged(at(9));
    // The release at 5 matches the press point and adds no move, so 9 stays the last position
    // reported.
    t.target.mouseUp(at(5));
    EXPECT_EQ(resize, Log({"moved 9", "committed"})) << "a drag ending where it began sends no last move";
    EXPECT_EQ(t.log, Log({"began", "ended"}));
    EXPECT_EQ(cursors, 2);

    resize.clear();
    t.target.mouseDown(at(5));
    // A release away from the press point sends its position before the commit, even though no
    // drag event came first.
    t.target.mouseUp(at(7));
    t.target.mouseDown(at(5));
    t.target.cancelResize();
    // The second cancel finds no resize running and must not report another end.
    t.target.cancelResize();
    EXPECT_EQ(resize, Log({"moved 7", "committed", "cancelled"}));
    EXPECT_EQ(StripClickTarget::dividerCursor(false), InteractionCursorShape::resizeUpDown);

    t.target.hasWindow = false;
    t.log.clear();
    t.target.mouseDown(at(5));
    EXPECT_TRUE(t.log.empty()) << "a divider without a window ignores the press";
}

TEST(StripClickTarget, WithoutAWindowAPressEndsAtOnce) {
    Target t(true);
    t.target.hasWindow = false;
    // Unlike a divider, a plain target still reports a start and an end here. Neither a full
    // second of holding nor a release inside adds a long press or a click.
    t.target.mouseDown(at(5));
    t.scheduler.advance(1);
    t.target.mouseUp(at(5));
    EXPECT_EQ(t.log, Log({"began", "ended"}));
}

TEST(DockInteractionCursor, TheDragClaimWinsOverTheDivider) {
    std::vector<std::optional<InteractionCursorShape>> shown;
    DockInteractionCursor cursor([&](auto shape) { shown.push_back(shape); });
    // The addresses of these variables identify the owners; their equal values play no part.
    const int strip = 0, bar = 0, other = 0;
    cursor.set(InteractionCursorShape::resizeUpDown, &strip, DockInteractionCursor::Use::divider);
    cursor.set(InteractionCursorShape::alias, &bar, DockInteractionCursor::Use::drag);
    // While the drag holds its claim, a new divider shape is stored but the drag's alias is
    // presented again. Clearing the drag then reveals the stored shape, left-right, not the
    // up-down one set first.
    cursor.set(InteractionCursorShape::resizeLeftRight, &strip, DockInteractionCursor::Use::divider);
    cursor.clear(&bar, DockInteractionCursor::Use::drag);
    // This owner holds no claim, so its clear presents nothing: there is no entry for it in the
    // list below.
    cursor.clear(&other, DockInteractionCursor::Use::divider);
    EXPECT_TRUE(cursor.claimed()) << "another owner's clear leaves the claim";
    cursor.clear(&strip, DockInteractionCursor::Use::divider);
    EXPECT_FALSE(cursor.claimed());
    using S = InteractionCursorShape;
    EXPECT_EQ(shown,
              (std::vector<std::optional<S>>{S::resizeUpDown, S::alias, S::alias, S::resizeLeftRight, std::nullopt}));
}

TEST(DockInteractionCursor, OneOverrideCursorWhileAnyClaimExists) {
    // Qt keeps override cursors for the whole application, so one left over from elsewhere would
    // spoil the checks.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const int strip = 0, bar = 0;
    {
        DockInteractionCursor cursor(overrideCursorPresenter(false));
        cursor.set(InteractionCursorShape::resizeUpDown, &strip, DockInteractionCursor::Use::divider);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeVerCursor);
        // Qt stacks override cursors, each needing its own restore. The shape must be changed in
        // place, or the final clear would uncover an earlier cursor instead of none.
        cursor.set(InteractionCursorShape::alias, &bar, DockInteractionCursor::Use::drag);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragLinkCursor);
        cursor.clear(&bar, DockInteractionCursor::Use::drag);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeVerCursor);
        cursor.clear(&strip, DockInteractionCursor::Use::divider);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one override, restored once";
    }
    // With true the presenter leaves Qt's cursor alone, although the claim is made as usual.
    DockInteractionCursor headless(overrideCursorPresenter(true));
    headless.set(InteractionCursorShape::alias, &bar, DockInteractionCursor::Use::drag);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

TEST(StripClickTarget, ConnectedToItsStrip) {
    using namespace veskadock::testing;
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<PrimaryActivation> handed;
    StripHooks hooks;
    hooks.activatePrimary = [&](const DockRenderedItem&, PrimaryActivation a) { handed.push_back(a); };
    StripModel strip(hooks);
    const DockStripInput in =
        stripInput({stripEntry(1, zavorovu::ItemKind::app), stripEntry(2, zavorovu::ItemKind::divider)});
    // The cells come from this update, so it must run before the targets are connected to them by
    // index.
    strip.update(contents(in), restingPose(in));
    PressModifiers modifiers;
    StripClickTarget app(scheduler, modifiers), divider(scheduler, modifiers);
    app.bounds = {0, 0, 20, 20};
    connectClickTarget(app, strip, strip.cells()[0]);
    connectClickTarget(divider, strip, strip.cells()[1]);
    EXPECT_FALSE(app.resizeCursor);
    EXPECT_EQ(divider.resizeCursor, InteractionCursorShape::resizeUpDown);

    app.mouseDown(at(5));
    // The depth counts open trackings. Each press must give back what it added, on a release as on
    // a loss, or the strip would go on as if an interaction were running.
    EXPECT_EQ(strip.nativeInteractionDepth, 1);
    app.mouseUp(at(5));
    EXPECT_EQ(strip.nativeInteractionDepth, 0);
    EXPECT_EQ(handed, std::vector<PrimaryActivation>{PrimaryActivation::activate});

    app.mouseDown(at(5));
    app.pressLost();
    EXPECT_EQ(strip.nativeInteractionDepth, 0) << "a lost press ends its tracking";
}

}  // namespace
}  // namespace veskadock
