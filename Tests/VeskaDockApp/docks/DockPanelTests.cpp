/*
 * Exercises the dock panel against a recording window, a simulated pointer and a display list that
 * the test edits by hand. The shared fixture moves the window into the panel but keeps a raw
 * pointer to it, so a test gives requests to the panel and then reads what reached the window.
 * Binding a display comes before the frame requests, because gutters, pixel alignment and the
 * lost-display check depend on the bound display. Availability is looked up when the panel asks,
 * so changing the list after a bind plays the part of unplugging. Coordinates grow upwards: a
 * bottom Dock rests at y 0 and the menu bar strip is cut from the top.
 */
#include "VeskaDock/docks/DockPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimPointer.h"
#include "VeskaDock/docks/PanelGeometry.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"

namespace veskadock {
namespace {

using Kind = RecordingPanelWindow::Kind;
using platform::PointerEvent;
using platform::PointerEventType;
using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

// Builds a display whose usable area is 25 points shorter at the top, y growing upwards: a height
// of 800 leaves 0 to 775, which is why a top Dock's gutter ends at 775. Number 1 is the primary
// display.
DisplayInfo display(std::uint32_t number, Rect frame, double scale = 1) {
    return {.id = "display-" + std::to_string(number),
            .name = "Display",
            .frame = frame,
            .visibleFrame = {frame.x, frame.y, frame.w, frame.h - 25},
            .scale = scale,
            .number = number,
            .primary = number == 1};
}

// Stands in for whatever opens a menu. The constructor argument fixes the answer: true means a
// menu opened and the click is used up, false means the anchor declined.
class RecordingAnchor final : public DockMenuAnchor {
public:
    explicit RecordingAnchor(bool opens) : opens_(opens) {}
    bool openMenu(const PointerEvent&, std::optional<Point> at) override {
        // The call is recorded before the answer is given, so a declining anchor still shows that
        // it was asked. A call without a point is stored as {-1, -1}.
        opened.push_back(at.value_or(Point{-1, -1}));
        return opens_;
    }
    std::vector<Point> opened;

private:
    bool opens_;
};

// A bar view whose hover input is its plate, and which needs 40 points above and 20
// beside its resting frame for full magnification.
class FakeBar final : public DockPanelContent {
public:
    bool containsHoverInput(Point point) const override { return panelGeometry::contains(plate, point); }
    // The origin keeps its y, so the extra height is all above the bar. A resting frame of {100,
    // 0, 200, 60} gives {80, 0, 240, 100}, the envelope the hover tests expect.
    Rect maximumWindowFrame(const Rect& resting) const override {
        return {resting.x - 20, resting.y, resting.w + 40, resting.h + 40};
    }
    std::optional<Rect> hoverInputBounds() const override { return plate; }
    void layoutNow() override { ++layouts; }
    void synchronizeGeometry() override { ++synchronizations; }
    // An item usually lies inside the plate, where hitTest would name the background. The item's
    // menu can win only if the panel asks here first.
    DockMenuAnchor* itemMenuAnchor(Point point) override {
        return panelGeometry::contains(item, point) ? itemAnchor : nullptr;
    }
    // A point off the plate gives an empty Hit, which the panel logs as hit=none.
    Hit hitTest(Point point) override {
        if (panelGeometry::contains(plate, point)) return {backgroundAnchor, "DockBackground"};
        return {};
    }

    Rect plate{};
    Rect item{};
    DockMenuAnchor* itemAnchor = nullptr;
    DockMenuAnchor* backgroundAnchor = nullptr;
    int layouts = 0;
    int synchronizations = 0;
};

// Common setup: one panel over one recording window, with counters for its callbacks. No display
// is bound yet; each test does that itself, so that the first bind can be tested too.
class DockPanelTest : public ::testing::Test {
protected:
    DockPanelTest() {
        auto owned = std::make_unique<RecordingPanelWindow>(scheduler);
        // The raw pointer has to be taken before the move below, which leaves owned empty.
        window = owned.get();
        panel = std::make_unique<DockPanel>(
            std::move(owned),
            DockPanel::Environment{.pointer = &pointer,
                                   .log = [this](const ActivationLogMessage& line) { logged.push_back(line.text()); },
                                   .orderedOut = [this] { ++orderedOut; }});
        panel->onPresentationDisplayLost = [this] { ++lost; };
    }

    // Binds with a lookup that reads the online list at each call, not a copy of it. A test can
    // therefore take a display away later without binding again. The result, whether a new layout
    // is needed, is dropped; tests that care call the panel directly.
    void bind(const DisplayInfo& info) {
        panel->bindPresentationDisplay(info, [this](std::uint32_t number, bool) { return available(number); });
    }
    bool available(std::uint32_t number) const {
        return std::find(online.begin(), online.end(), number) != online.end();
    }

    // The scheduler, the log and the pointer are declared before the panel and so outlive it; the
    // panel's window and environment refer to them.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPointer pointer{scheduler, log};
    // Borrowed: the panel received the owning pointer.
    RecordingPanelWindow* window = nullptr;
    std::unique_ptr<DockPanel> panel;
    std::vector<std::string> logged;
    // Numbers of the displays that count as plugged in. Removing the bound number simulates a lost
    // display, but nothing happens until something makes the panel check.
    std::vector<std::uint32_t> online{1, 2};
    int lost = 0;
    // Counts the environment's orderedOut callback, apart from lost, which counts the lost-display
    // callback.
    int orderedOut = 0;
};

// Sizes round up to device pixels, and along the edge to an even number of them, while the centre
// is kept as nearly as the grid allows. In the first case 100.3 points at 2x are 200.6 pixels, so
// 202 pixels or 101 points; the centre 60.15 minus 50.5 is 9.65, which lands on 9.5. Across the
// edge the flush side is fixed first: for top, 900.2 + 59.7 = 959.9 becomes 960, and a height of
// 60 puts y at 900.
TEST(DockPanelAlignmentTest, FramesLandOnDevicePixelsFlushWithTheirEdge) {
    struct Case {
        const char* name;
        Rect frame;
        Edge edge;
        double scale;
        Rect aligned;
    };
    const Case cases[] = {
        {"bottom at 2x: 202 pixels wide, 121 high", {10, 0, 100.3, 60.3}, Edge::bottom, 2, {9.5, 0, 101, 60.5}},
        {"bottom at 1x: an odd width becomes even", {0, 0, 101, 50}, Edge::bottom, 1, {0, 0, 102, 50}},
        {"top stays flush with its top", {0, 900.2, 200, 59.7}, Edge::top, 1, {0, 900, 200, 60}},
        {"left at 2x", {0.4, 100, 60.3, 300.3}, Edge::left, 2, {0.5, 99.5, 60.5, 301}},
        {"left at 1x: height to even pixels, width to whole ones",
         {0, 100, 60.3, 301},
         Edge::left,
         1,
         {0, 100, 61, 302}},
        {"right stays flush with its right", {900, 0, 59.5, 300}, Edge::right, 1, {900, 0, 60, 300}},
        {"floating: even pixels both ways, centred", {100, 100, 101, 51}, Edge::floating, 1, {100, 100, 102, 52}},
    };
    for (const auto& c : cases) EXPECT_EQ(DockPanel::alignedDockFrame(c.frame, c.edge, c.scale), c.aligned) << c.name;
}

TEST(DockPanelAlignmentTest, AScaleThatIsNoPositiveNumberCountsAsOne) {
    // The width of 101 tells the scales apart: at 1x it is odd and grows to 102, while at 2x it is
    // 202 pixels and would stay 101.
    const Rect frame{10.2, 0, 101, 50.5};
    const Rect atOne = DockPanel::alignedDockFrame(frame, Edge::bottom, 1);
    // INFINITY is a float, so it needs the cast for the braced list to have one element type.
    for (const double scale : {0.0, -2.0, std::nan(""), static_cast<double>(INFINITY)}) {
        const Rect aligned = DockPanel::alignedDockFrame(frame, Edge::bottom, scale);
        EXPECT_EQ(aligned, atOne) << "scale " << scale;
    }
}

// The window is stretched to the edge so that no strip is left between Dock and edge, while the
// Dock's own frame stays as requested. For right, 932 + 60 = 992 leaves 8 points to 1000, so the
// window becomes 68 wide and its x does not move.
TEST_F(DockPanelTest, AGapOfUpTo24PointsToTheEdgeIsCovered) {
    bind(display(1, {0, 0, 1000, 800}));
    struct Case {
        const char* name;
        Rect request;
        Edge edge;
        Rect window;
    };
    const Case cases[] = {
        {"10 pt above the bottom reaches the bottom", {100, 10, 200, 60}, Edge::bottom, {100, 0, 200, 70}},
        {"30 pt above the bottom does not", {100, 30, 200, 60}, Edge::bottom, {100, 30, 200, 60}},
        {"24 pt is still covered", {100, 24, 200, 60}, Edge::bottom, {100, 0, 200, 84}},
        {"flush with the bottom needs nothing", {100, 0, 200, 60}, Edge::bottom, {100, 0, 200, 60}},
        {"top: up to the area below the menu bar", {100, 700, 200, 60}, Edge::top, {100, 700, 200, 75}},
        {"left", {8, 100, 60, 200}, Edge::left, {0, 100, 68, 200}},
        {"right", {932, 100, 60, 200}, Edge::right, {932, 100, 68, 200}},
        {"a floating Dock never gets one", {100, 10, 200, 60}, Edge::floating, {100, 10, 200, 60}},
    };
    for (const auto& c : cases) {
        // The edge has to be set before the request, since setFrame uses it to decide which side
        // to stretch. The cases share one panel, so each also shows that nothing of the previous
        // gutter remains.
        panel->contentEdge = c.edge;
        panel->setFrame(c.request, false);
        EXPECT_EQ(window->frame(), c.window) << c.name;
        EXPECT_EQ(panel->dockContentFrame(), c.request) << c.name << ": the Dock itself stays where it was asked";
    }
}

// Two roundings follow each other. The request is first aligned to half points, giving 99.5 to
// 200.5, then the window takes the whole-point rectangle around it, 99 to 201. The difference of
// 0.5 reappears as the content's offset inside the window. Repeating the raw request must compare
// equal after alignment, or each layout pass would commit a native frame again.
TEST_F(DockPanelTest, ARequestOnA2xDisplayIsAlignedAndTheSameRequestCommitsNothing) {
    bind(display(1, {0, 0, 1000, 800}, 2));
    panel->setFrame({100, 0, 100.3, 60.3}, false);
    EXPECT_EQ(panel->requestedLogicalFrame(), (Rect{99.5, 0, 101, 60.5}));
    EXPECT_EQ(window->frame(), (Rect{99, 0, 102, 61})) << "the window is the integral rectangle";
    EXPECT_EQ(window->contentFrame(), (Rect{0.5, 0, 101, 60.5}));
    const int commits = panel->nativeFrameCommits();
    panel->setFrame({100, 0, 100.3, 60.3}, false);
    EXPECT_EQ(panel->nativeFrameCommits(), commits);
    panel->setFrame({100, 0, 100.3, 60.3}, true);
    EXPECT_EQ(panel->nativeFrameCommits(), commits + 1) << "a display request commits anyway";
}

// Follows a panel from losing its display to getting it back. The child windows are put in front
// first, so that finding them hidden later proves the panel took them out.
TEST_F(DockPanelTest, TheSuppressionLifecycle) {
    RecordingPanelWindow child(scheduler);
    RecordingPanelWindow grandchild(scheduler);
    child.addChild(&grandchild);
    window->addChild(&child);
    child.orderFront();
    grandchild.orderFront();
    bind(display(1, {0, 0, 1000, 800}));
    panel->setFrame({100, 0, 200, 60}, false);
    panel->orderFrontRegardless();
    window->clearChanges();

    // Unplugged: the next frame request outside the display finds it gone.
    online = {2};
    panel->setFrame({1100, 0, 200, 60}, false);
    EXPECT_TRUE(panel->displayPresentationSuppressed());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(window->alpha(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(child.isVisible());
    EXPECT_FALSE(grandchild.isVisible());
    EXPECT_EQ(window->frame(), (Rect{100, 0, 200, 60})) << "it keeps its last frame";

    // Everything is refused meanwhile, and the callback does not run again.
    const auto before = window->changes().size();
    panel->setFrame({100, 0, 300, 60}, false);
    panel->setSlideFrame({100, -60, 200, 60}, {0, 0, 1000, 800});
    panel->setFrameOrigin({200, 0});
    panel->orderFrontRegardless();
    EXPECT_EQ(panel->constrainFrameRect({300, 0, 200, 60}, 1), (Rect{100, 0, 200, 60}));
    EXPECT_EQ(window->changes().size(), before);
    EXPECT_EQ(lost, 1);

    // A bind whose display is there again lifts it; the caller lays out again.
    online = {1, 2};
    // The display is described exactly as before, yet the bind returns true: coming back from
    // suppression needs a new layout, whereas repeating a bind on an unsuppressed panel returns
    // false.
    EXPECT_TRUE(panel->bindPresentationDisplay(display(1, {0, 0, 1000, 800}),
                                               [this](std::uint32_t number, bool) { return available(number); }));
    EXPECT_FALSE(panel->displayPresentationSuppressed());
    panel->orderFrontRegardless();
    EXPECT_TRUE(window->isVisible());
}

// Order-out has to run from the innermost window outwards, through the whole tree and not just the
// direct children. Here the loss is found through the window's screen change rather than through a
// frame request.
TEST_F(DockPanelTest, ChildrenGoOutBeforeTheirParents) {
    RecordingPanelWindow child(scheduler);
    RecordingPanelWindow grandchild(scheduler);
    child.addChild(&grandchild);
    window->addChild(&child);
    std::vector<std::string> out;
    const auto journal = [&out](const char* name) {
        return [&out, name](const RecordingPanelWindow&, const RecordingPanelWindow::Change& change) {
            // An order change with value 0 is an order-out; other changes are left out of the
            // journal.
            if (change.kind == Kind::order && change.value == 0) out.push_back(name);
        };
    };
    window->onChange = journal("panel");
    child.onChange = journal("child");
    grandchild.onChange = journal("grandchild");
    window->setScreenNumber(1);
    bind(display(1, {0, 0, 1000, 800}));
    online = {};
    // The window went to no display: the screen check finds its display gone.
    window->setScreenNumber(std::nullopt);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(out, (std::vector<std::string>{"grandchild", "child", "panel"}));
    EXPECT_EQ(orderedOut, 1) << "the previews over the panel close";
    // Later checks find it suppressed already.
    window->setScreenNumber(2);
    window->setFrame({1200, 0, 10, 10});
    EXPECT_EQ(lost, 1);
}

// The bind result tells the caller whether to lay out again. Each variant is copied from the one
// before, so scale, origin and number are changed one at a time and each must be enough by itself.
TEST_F(DockPanelTest, MovesChecksAndBinding) {
    const auto first = display(1, {0, 0, 1000, 800});
    EXPECT_FALSE(panel->bindPresentationDisplay(first, [](std::uint32_t, bool) { return true; }))
        << "a first bind needs no new layout";
    EXPECT_FALSE(panel->bindPresentationDisplay(first, [](std::uint32_t, bool) { return true; }));
    auto rescaled = first;
    rescaled.scale = 2;
    EXPECT_TRUE(panel->bindPresentationDisplay(rescaled, [](std::uint32_t, bool) { return true; }));
    auto moved = rescaled;
    moved.frame.x = -1000;
    EXPECT_TRUE(panel->bindPresentationDisplay(moved, [](std::uint32_t, bool) { return true; }));
    auto renumbered = moved;
    renumbered.number = 7;
    EXPECT_TRUE(panel->bindPresentationDisplay(renumbered, [](std::uint32_t, bool) { return true; }));

    bind(first);
    panel->setFrame({100, 0, 200, 60}, false);
    // Dragged onto another display that is available: allowed.
    EXPECT_EQ(panel->constrainFrameRect({1100, 0, 200, 60}, 2), (Rect{1100, 0, 200, 60}));
    panel->setFrameOrigin({1100, 0});
    EXPECT_EQ(window->frame().x, 1100);
    EXPECT_FALSE(panel->displayPresentationSuppressed());
    // The same drag while its display is gone keeps the current frame.
    online = {2};
    EXPECT_EQ(panel->constrainFrameRect({1300, 0, 200, 60}, 2), (Rect{1100, 0, 200, 60}));
    EXPECT_TRUE(panel->displayPresentationSuppressed());
    EXPECT_EQ(lost, 1);
}

// Starts each test with a visible panel resting at {100, 0, 200, 60} and an active hover envelope
// of {80, 0, 240, 100}. The plate must be set before the panel is given the bar, as the input
// region comes from it.
class EnvelopeTest : public DockPanelTest {
protected:
    EnvelopeTest() {
        bar.plate = {100, 0, 200, 60};
        panel->setContent(&bar);
        bind(display(1, {0, 0, 1000, 800}));
        panel->setFrame({100, 0, 200, 60}, false);
        panel->orderFrontRegardless();
        panel->setHoverContentFrame({100, 0, 200, 60}, true);
    }
    FakeBar bar;
};

TEST_F(EnvelopeTest, AClickOutsideTheHoverRegionPassesThrough) {
    EXPECT_EQ(panel->hoverEnvelope(), (Rect{80, 0, 240, 100}));
    EXPECT_EQ(window->frame(), (Rect{80, 0, 240, 100}));
    EXPECT_EQ(panel->dockContentFrame(), (Rect{100, 0, 200, 60})) << "the Dock rests inside the envelope";
    EXPECT_EQ(window->contentFrame(), (Rect{0, 0, 240, 100})) << "the host fills the envelope";
    EXPECT_EQ(window->inputRegion(), bar.plate) << "the window takes input only over the bar";

    // Out of the bar: mouse transparency; the window below gets the click.
    panel->updateHoverInput({90, 80});
    EXPECT_TRUE(panel->hoverInputSuspended());
    EXPECT_TRUE(window->ignoresMouseEvents());
    // Back over the bar.
    panel->updateHoverInput({150, 30});
    EXPECT_FALSE(panel->hoverInputSuspended());
    EXPECT_FALSE(window->ignoresMouseEvents());

    // Leaving with a button held keeps the window taking input until the release.
    pointer.moveTo({150, 30});
    pointer.press(platform::leftMouseButton);
    panel->updateHoverInput({90, 80});
    EXPECT_FALSE(window->ignoresMouseEvents());
    pointer.release(platform::leftMouseButton);
    panel->updateHoverInput({90, 80});
    EXPECT_TRUE(window->ignoresMouseEvents());

    // A plain frame request drops the envelope and takes input again everywhere.
    panel->setFrame({100, 0, 200, 60}, false);
    EXPECT_FALSE(panel->hoverEnvelope());
    EXPECT_FALSE(window->ignoresMouseEvents());
    EXPECT_EQ(window->inputRegion(), std::nullopt);
    EXPECT_EQ(window->frame(), (Rect{100, 0, 200, 60}));
}

// Moving the content inside a fixed envelope avoids a native frame commit for each step of
// magnification. The content may even pass it: 80 + 260 = 340 lies beyond the envelope's right
// side at 320 and is still reported whole.
TEST_F(EnvelopeTest, TheEnvelopeGrowsOnlyForAResizePreview) {
    const Rect envelope = *panel->hoverEnvelope();
    const int commits = panel->nativeFrameCommits();
    panel->setHoverContentFrame({80, 0, 260, 70}, true);
    EXPECT_EQ(panel->hoverEnvelope(), envelope) << "magnification moves the content, not the window";
    EXPECT_EQ(panel->nativeFrameCommits(), commits);
    EXPECT_EQ(panel->dockContentFrame(), (Rect{80, 0, 260, 70}));

    // With this flag set, the content frame alone enlarges the envelope. The old one, 80 to 320 by
    // 0 to 100, lies within the widened frame, so the union equals that frame. The envelope keeps
    // its negative origin; just the window is cut to the display.
    panel->resizeEnvelope = true;
    panel->setHoverContentFrame({40, 0, 360, 80}, true);
    // The union with the frame widened by a quarter each way: 40 − 90 .. 400 + 90, 0 − 20 .. 80 + 20;
    // the window stays on the display.
    EXPECT_EQ(panel->hoverEnvelope(), (Rect{-50, -20, 540, 120}));
    EXPECT_EQ(window->frame(), (Rect{0, 0, 490, 100}));
    EXPECT_EQ(panel->nativeFrameCommits(), commits + 1);
}

TEST_F(EnvelopeTest, NoSwitchingInTheBackgroundTestModeOrWhileHidden) {
    // The point below turns on mouse transparency while the panel is visible, so being ordered out
    // is what makes the difference here.
    panel->orderOut();
    panel->updateHoverInput({90, 80});
    EXPECT_FALSE(window->ignoresMouseEvents());
}

// During a slide the window stays put and its content moves: the content's y of -30 is the slide
// frame's origin minus the viewport's. Of the 60 points of height, 30 remain inside. The surface
// test answers false even for a point in that visible part, until a plain frame request ends the
// slide.
TEST_F(DockPanelTest, ASlideIsClippedToItsViewportAndHasNoSurface) {
    bind(display(1, {0, 0, 1000, 800}));
    panel->setFrame({100, 0, 200, 60}, false);
    panel->setSlideFrame({100, -30, 200, 60}, {100, 0, 200, 60});
    EXPECT_TRUE(window->clipsContent());
    EXPECT_EQ(window->frame(), (Rect{100, 0, 200, 60})) << "the window keeps to the viewport";
    EXPECT_EQ(window->contentFrame(), (Rect{0, -30, 200, 60}));
    EXPECT_EQ(panel->slideFrame(), (Rect{100, -30, 200, 60}));
    EXPECT_EQ(panel->dockContentFrame(), (Rect{100, 0, 200, 30})) << "only the part inside the window";
    EXPECT_FALSE(panel->dockSurfaceContains({150, 10}));
    panel->setSlideFrame({100, -30, 200, 60}, {});
    EXPECT_EQ(panel->slideFrame(), (Rect{100, -30, 200, 60})) << "an empty viewport is ignored";

    panel->setFrame({100, 0, 200, 60}, false);
    EXPECT_FALSE(window->clipsContent());
    EXPECT_FALSE(panel->slideFrame());
    EXPECT_TRUE(panel->dockSurfaceContains({150, 10}));
}

// The Dock spans 10 to 70 and its window 0 to 70. The surface includes the gutter below, so y 2
// counts, but it ends at the Dock's sides and at its top, so x 50 and y 75 do not.
TEST_F(DockPanelTest, TheSurfaceReachesDownOverTheGutter) {
    bind(display(1, {0, 0, 1000, 800}));
    panel->setFrame({100, 10, 200, 60}, false);
    EXPECT_TRUE(panel->dockSurfaceContains({150, 2})) << "between the Dock and its edge";
    EXPECT_FALSE(panel->dockSurfaceContains({50, 2})) << "not beside it";
    EXPECT_FALSE(panel->dockSurfaceContains({150, 75}));
}

// A control-click and a right click both count as secondary. The panel asks for an item first and
// then for the general hit. deliver returns false only where a menu opened; a declined or missed
// click continues to the window as usual.
TEST_F(DockPanelTest, SecondaryClicksOpenTheMenuOfWhatTheyHit) {
    FakeBar bar;
    RecordingAnchor item(true);
    RecordingAnchor background(false);
    bar.plate = {100, 0, 200, 60};
    bar.item = {110, 5, 40, 40};
    bar.itemAnchor = &item;
    bar.backgroundAnchor = &background;
    panel->setContent(&bar);
    bind(display(1, {0, 0, 1000, 800}));
    panel->setFrame({100, 0, 200, 60}, false);

    const PointerEvent controlClick{.type = PointerEventType::leftMouseDown,
                                    .location = {120, 20},
                                    .modifiers = platform::Modifier::control,
                                    .clickCount = 1};
    EXPECT_FALSE(window->deliver(controlClick)) << "the item's menu opened; the click does not reach the item";
    EXPECT_EQ(item.opened, (std::vector<Point>{Point{120, 20}}));

    const PointerEvent rightClick{.type = PointerEventType::rightMouseDown, .location = {250, 20}, .buttonNumber = 1};
    EXPECT_TRUE(window->deliver(rightClick)) << "the background anchor declined: delivered normally";
    EXPECT_EQ(background.opened.size(), 1u);

    const PointerEvent plainClick{.type = PointerEventType::leftMouseDown, .location = {120, 20}, .clickCount = 1};
    EXPECT_TRUE(window->deliver(plainClick));
    EXPECT_EQ(item.opened.size(), 1u);

    const PointerEvent outside{.type = PointerEventType::rightMouseDown, .location = {500, 500}, .buttonNumber = 1};
    EXPECT_TRUE(window->deliver(outside));
    // The plain click leaves no line, and the routed one is logged differently from those passed
    // on. The order is that of the clicks.
    EXPECT_EQ(logged, (std::vector<std::string>{"dock-secondary-routed by=drawn at={120, 20}",
                                                "dock-secondary-down at={250, 20} hit=DockBackground",
                                                "dock-secondary-down at={500, 500} hit=none"}));
}

// The first name that is present and not empty wins, then the second, then a built-in one. The
// last case shows that an empty string counts as missing.
TEST(DockPanelTitleTest, TheProductAndTheDock) {
    EXPECT_EQ(DockPanel::title("Wharf", "VeskaDock", "Work"), "Wharf · Work");
    EXPECT_EQ(DockPanel::title(std::nullopt, "VeskaDock", "Work"), "VeskaDock · Work");
    EXPECT_EQ(DockPanel::title("", std::nullopt, "Work"), "Wharfline · Work");
}

// After close the panel has no frame or viewport to report. Taking all displays offline and
// changing the screen is what counts as a loss on an open panel; here the count must stay 0.
TEST_F(DockPanelTest, CloseIsFinal) {
    bind(display(1, {0, 0, 1000, 800}));
    panel->setFrame({100, 0, 200, 60}, false);
    panel->close();
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(panel->hasViewport());
    EXPECT_FALSE(panel->requestedLogicalFrame());
    online = {};
    window->setScreenNumber(5);
    EXPECT_EQ(lost, 0) << "its observers are gone";
}

}  // namespace
}  // namespace veskadock
