/*
 * Drives a PanelAnimator through shows, hides, moves and hover changes, and compares what reaches
 * the window with the expected path over time. The rig links the animator to a DockPanel, which
 * owns a window that records its frame, opacity and order changes with their times. Nothing moves
 * until a test advances the manual scheduler, so the state right after a request can be told from
 * the state after the motion. Tests usually place the Dock first, clear the recorded changes, make
 * one request and then advance past its end.
 */
#include "VeskaDock/docks/PanelAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"

namespace veskadock {
namespace {

using Kind = RecordingPanelWindow::Kind;
using zavorovu::Edge;
using zavorovu::PanelMotion;
using zavorovu::Rect;

// The y axis points up: a Dock on the bottom edge rests at y = 0, and leaving the screen downwards
// gives negative values.
constexpr Rect screenFrame{0, 0, 1000, 800};
constexpr Rect resting{400, 0, 200, 60};

// The share of the way covered after `elapsed` seconds. The time is capped at the end of the
// motion, so a frame that comes slightly late still gives 1 and not a value beyond the target.
double eased(double elapsed, double duration) {
    return PanelMotion::eased(PanelMotion::Curve::smoothStep, std::min(1.0, elapsed / duration));
}

// A Dock panel on a 1000 × 800 display with its animator, on a virtual clock.
struct AnimatorRig {
    explicit AnimatorRig(PanelAnimator::Options options = {}) {
        auto owned = std::make_unique<RecordingPanelWindow>(scheduler);
        // The pointer is taken before the panel receives ownership. It stays valid for as long as
        // the panel keeps the window.
        window = owned.get();
        panel = std::make_unique<DockPanel>(std::move(owned), DockPanel::Environment{});
        panel->bindPresentationDisplay({.id = "main",
                                        .name = "Main",
                                        .frame = screenFrame,
                                        .visibleFrame = screenFrame,
                                        .scale = 1,
                                        .number = 1,
                                        .primary = true},
                                       [](std::uint32_t, bool) { return true; });
        // The surface is built on a reference to the panel, so the panel has to exist first and
        // must outlive the animator. The order of the members below sees to both.
        animator =
            std::make_unique<PanelAnimator>(std::make_unique<NativePanelSurface>(*panel, false), scheduler, options);
        animator->completed = [this](bool visible) { completions.push_back({scheduler.uptime(), visible}); };
    }

    DockEdgeSlide slide(std::vector<Rect> neighbors = {}) const {
        return {
            .edge = Edge::bottom, .screen = screenFrame, .neighbors = std::move(neighbors), .restingFrame = resting};
    }

    // Shown at rest at `frame`, with no change recorded yet.
    void showAtRest(const Rect& frame, Edge edge, std::optional<DockEdgeSlide> dockSlide) {
        // The frame is set before the panel is shown, and both without animation, so no motion is
        // left running. The changes and completions this causes are then dropped, and a test
        // counts from zero.
        animator->setFrame(frame, edge, false, 0.24, dockSlide, false);
        animator->setVisible(true, false, false);
        window->clearChanges();
        completions.clear();
    }

    struct Completion {
        double time;
        bool visible;
    };

    // Declared first so that it is destroyed last: the window and the animator are both built on
    // it.
    platform::ManualScheduler scheduler{platform::failTestOnReport(), 100};
    RecordingPanelWindow* window = nullptr;
    std::unique_ptr<DockPanel> panel;
    std::unique_ptr<PanelAnimator> animator;
    std::vector<Completion> completions;
};

// The rig is a separate base, not part of the fixture, so a table test can build a new one for
// each of its cases.
class PanelAnimatorTest : public ::testing::Test, public AnimatorRig {
protected:
    explicit PanelAnimatorTest(PanelAnimator::Options options = {}) : AnimatorRig(options) {}
};

TEST_F(PanelAnimatorTest, HidingADockWithSlideGeometrySlidesItBelowItsScreenOpaque) {
    showAtRest(resting, Edge::bottom, slide());
    const double began = scheduler.uptime();
    animator->setVisible(false, true, false);
    ASSERT_TRUE(animator->isAnimating());
    // The Dock is 60 high and goes one point further than its height: 0 - 60 - 1 = -61.
    EXPECT_EQ(animator->motion()->end.frame, (Rect{400, -61, 200, 60})) << "just below the screen";
    scheduler.advance(1);

    // Every frame on the way lies on the smooth-step path to y = -61, on whole pixels.
    const auto frames = window->changes(Kind::frame);
    // At 120 frames a second, a motion of 0.18 s gives between 21 and 22 frames.
    ASSERT_GE(frames.size(), 20u);
    // The last frame is left out: it is the return to the resting place once the window is out,
    // not a step on the path.
    for (std::size_t index = 0; index + 1 < frames.size(); ++index) {
        const auto& change = frames[index];
        // Halfway through, smooth-step gives 0.5, and -61 * 0.5 = -30.5 rounds away from zero to
        // -31.
        EXPECT_DOUBLE_EQ(change.rect.y, std::round(-61 * eased(change.time - began, 0.18))) << "at " << change.time;
        EXPECT_EQ(change.rect.x, 400);
    }
    for (const auto& alpha : window->changes(Kind::alpha))
        if (alpha.time < began + 0.18) {
            EXPECT_EQ(alpha.value, 1) << "it slides out at full opacity";
        }

    // At the end: ordered out, transparent, back at its target frame.
    const auto orders = window->changes(Kind::order);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].value, 0);
    // The end is noticed at the first frame that falls on or after 0.18 s, so it may come up to
    // one frame late.
    EXPECT_NEAR(orders[0].time - began, 0.18, 1.0 / 120 + 1e-9);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->alpha(), 0);
    EXPECT_EQ(panel->dockContentFrame(), resting);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0].visible);
    // Completion is reported in the same turn in which the window is ordered out, so a listener
    // finds it already gone.
    EXPECT_EQ(completions[0].time, orders[0].time);
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no timer runs once the motion ended";
}

TEST_F(PanelAnimatorTest, ASlideThatWouldCrossOntoTheDisplayBelowIsClippedToItsOwnScreen) {
    const Rect below{0, -800, 1000, 800};
    showAtRest(resting, Edge::bottom, slide({below}));
    animator->setVisible(false, true, false);
    // The path covers y from -61 to 60. The display below takes all that lies under y = 0, which
    // leaves 0 to 60, the resting frame itself.
    EXPECT_EQ(animator->slideViewport(), resting) << "the path less what lies on the display below";
    // Half of the hide duration, so the checks below see the slide under way.
    scheduler.advance(0.09);
    EXPECT_EQ(window->frame(), resting) << "the window stays inside the viewport";
    EXPECT_TRUE(window->clipsContent());
    EXPECT_TRUE(window->ignoresMouseEvents()) << "no input while sliding";
    EXPECT_LT(window->contentFrame().y, 0) << "the content moves inside the window";
    // Looks at each recorded frame and not just the current one: a single frame below 0 would show
    // on the other display.
    for (const auto& frame : window->frames()) EXPECT_GE(frame.y, 0);
    scheduler.advance(1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->clipsContent());
}

TEST_F(PanelAnimatorTest, AFloatingDockWithoutASlideFadesInWhileItRises) {
    const Rect target{400, 300, 200, 60};
    // A floating Dock touches no screen edge and has no slide geometry, so its show is a fade with
    // a small rise.
    animator->setFrame(target, Edge::floating, false, 0.24, std::nullopt, false);
    window->clearChanges();
    const double began = scheduler.uptime();
    animator->setVisible(true, true, false);
    ASSERT_FALSE(window->changes().empty());
    // The first recorded values are the start of the motion: the frame is 300 - 6 = 294 and the
    // opacity 0, so the window does not flash at its final place.
    EXPECT_EQ(window->changes(Kind::frame).front().rect, (Rect{400, 294, 200, 60})) << "6 points low";
    EXPECT_EQ(window->changes(Kind::alpha).front().value, 0) << "from transparent";
    EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_TRUE(window->isVisible());
    scheduler.advance(1);

    const auto alphas = window->changes(Kind::alpha);
    ASSERT_GE(alphas.size(), 28u);
    // Opacity and height follow the same curve on the same clock. Halfway, after 0.12 s, the
    // opacity is 0.5 and y is 297. Only the frame is rounded to whole points.
    for (const auto& alpha : alphas)
        EXPECT_NEAR(alpha.value, eased(alpha.time - began, 0.24), 1e-12) << "at " << alpha.time;
    for (const auto& frame : window->changes(Kind::frame))
        EXPECT_DOUBLE_EQ(frame.rect.y, std::round(294 + 6 * eased(frame.time - began, 0.24))) << "at " << frame.time;
    EXPECT_EQ(window->frame(), target);
    EXPECT_EQ(window->alpha(), 1);
    EXPECT_FALSE(window->ignoresMouseEvents());
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_TRUE(completions[0].visible);
    EXPECT_NEAR(completions[0].time - began, 0.24, 1.0 / 120 + 1e-9);
}

TEST_F(PanelAnimatorTest, FrameRequests) {
    struct Outcome {
        bool animating;
        double duration;  // of the motion, when animating
        // Read without advancing the clock. An animated request therefore still shows the old
        // frame, while one placed at once already shows the new one.
        Rect surface;     // where the Dock is right after the request
        // Set where the running motion must remain equal to the one before the request, start time
        // included, and not be replaced by a new one to the same target.
        bool keepsMotion = false;
    };
    struct Case {
        const char* name;
        // Brings the animator into the case's state.
        std::function<void(PanelAnimator&)> before;
        std::function<void(PanelAnimator&)> request;
        Outcome outcome;
    };
    const Rect moved{300, 0, 200, 60};
    // The third argument of setFrame asks for animation, the fourth gives the duration and the
    // last marks a tuck. The given 0.3 s holds for plain moves; a tuck and a hide already under
    // way both run for 0.18 s instead.
    const Case cases[] = {
        {"shown: an animated move runs over the given duration",
         [](PanelAnimator&) {},
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, false); },
         {true, 0.3, resting}},
        {"shown: a move without animation is placed at once",
         [](PanelAnimator&) {},
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, false, 0.3, std::nullopt, false); },
         {false, 0, moved}},
        {"tucking takes the hide duration",
         [](PanelAnimator&) {},
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, true); },
         {true, 0.18, resting}},
        {"the same request animated during a motion leaves it alone",
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, false); },
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, false); },
         {true, 0.3, resting, true}},
        {"the same request without animation ends the motion at the target",
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, false); },
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, false, 0.3, std::nullopt, false); },
         {false, 0, moved}},
        {"another axis without a motion is placed at once",
         [](PanelAnimator&) {},
         [](PanelAnimator& a) {
             // A bottom Dock lies along x and a left one along y, so the size turns from 200 × 60
             // to 60 × 200. A glide between the two is not made, although animation was asked for.
             a.setFrame({0, 300, 60, 200}, Edge::left, true, 0.3, std::nullopt, false);
         },
         {false, 0, {0, 300, 60, 200}}},
        {"hidden: a new frame is placed at once",
         [](PanelAnimator& a) { a.setVisible(false, false, false); },
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, false); },
         {false, 0, moved}},
        {"hiding: the hide restarts toward the new hidden frame",
         [](PanelAnimator& a) { a.setVisible(false, true, false); },
         [&](PanelAnimator& a) { a.setFrame(moved, Edge::bottom, true, 0.3, std::nullopt, false); },
         {true, 0.18, resting}},
    };
    for (const auto& c : cases) {
        AnimatorRig fixture;
        // Without slide geometry, so the hides in this table do not depend on the screen edge.
        fixture.showAtRest(resting, Edge::bottom, std::nullopt);
        c.before(*fixture.animator);
        // Taken between the setup and the request, to show whether the request replaced the
        // motion.
        const auto motion = fixture.animator->motion();
        c.request(*fixture.animator);
        EXPECT_EQ(fixture.animator->isAnimating(), c.outcome.animating) << c.name;
        if (c.outcome.animating && fixture.animator->motion()) {
            EXPECT_DOUBLE_EQ(fixture.animator->motion()->duration, c.outcome.duration) << c.name;
            if (c.outcome.keepsMotion) {
                EXPECT_EQ(fixture.animator->motion(), motion) << c.name;
            }
        }
        EXPECT_EQ(fixture.panel->dockContentFrame(), c.outcome.surface) << c.name;
    }
}

TEST_F(PanelAnimatorTest, ChangingAxisWhileFadingInRestartsTheFadeAtTheNewPlace) {
    animator->setFrame(resting, Edge::bottom, false, 0.24, std::nullopt, false);
    animator->setVisible(true, true, true);
    scheduler.advance(0.1);
    const double opacity = window->alpha();
    // Both bounds matter: at 0 or 1 the checks below could not tell a carried-over opacity from a
    // default one.
    ASSERT_GT(opacity, 0);
    ASSERT_LT(opacity, 1);
    const Rect left{0, 300, 60, 200};
    animator->setFrame(left, Edge::left, true, 0.24, std::nullopt, false);
    ASSERT_TRUE(animator->isAnimating());
    // Starting again from 0 would make the Dock blink. The place jumps to the new edge at once,
    // and the fade then takes a full 0.24 s, not the time that was left.
    EXPECT_EQ(animator->motion()->start.opacity, opacity) << "from the current opacity";
    EXPECT_EQ(animator->motion()->start.frame, left) << "at the new place";
    EXPECT_EQ(animator->motion()->duration, 0.24);
    scheduler.advance(1);
    EXPECT_EQ(window->alpha(), 1);
    EXPECT_EQ(panel->dockContentFrame(), left);
}

TEST_F(PanelAnimatorTest, AHoverFrameDuringAShowShiftsTheWholeMotion) {
    animator->setFrame(resting, Edge::bottom, false, 0.24, slide(), false);
    animator->setVisible(true, true, false);
    scheduler.advance(0.1);
    // Both motions are copied, because the hover frame replaces the one the animator holds.
    const auto before = *animator->motion();
    const Rect where = panel->dockContentFrame();
    const Rect bigger{380, 0, 240, 70};
    animator->setHoverFrame(bigger, Edge::bottom, false);
    const auto after = *animator->motion();
    EXPECT_EQ(after.end.frame, bigger);
    // The target moves from x = 400 to 380, so the start moves by the same -20 and takes the new
    // size. With the start time kept, the progress is the same before and after, and the Dock
    // shifts by the size change alone.
    EXPECT_EQ(after.start.frame, (Rect{before.start.frame.x - 20, before.start.frame.y, 240, 70}));
    EXPECT_EQ(after.startedAt, before.startedAt);
    EXPECT_EQ(panel->dockContentFrame(), (Rect{where.x - 20, where.y, 240, 70})) << "no jump";
    scheduler.advance(1);
    EXPECT_EQ(panel->dockContentFrame(), bigger);
}

class UnorderedAnimatorTest : public PanelAnimatorTest {
protected:
    // The option has to pass through the base constructor, since the rig builds its animator
    // there.
    UnorderedAnimatorTest() : PanelAnimatorTest(PanelAnimator::Options{.orderingAllowed = false}) {}
};

TEST_F(UnorderedAnimatorTest, AShowWithoutOrderingLeavesTheSurfaceOutAndOpaque) {
    animator->setFrame(resting, Edge::bottom, true, 0.24, std::nullopt, false);
    // With ordering not allowed, the show is not kept for later either: wantsVisible() stays
    // false. The opacity stays at 1, as no fade begins for a window that is not put on screen.
    animator->setVisible(true, true, false);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->alpha(), 1);
    EXPECT_FALSE(animator->wantsVisible());
    EXPECT_FALSE(animator->isAnimating());
}

TEST(DockEdgeSlideTest, HiddenFramesAndViewports) {
    const DockEdgeSlide bottom{.edge = Edge::bottom, .screen = screenFrame, .neighbors = {}, .restingFrame = resting};
    // A height of 60.5 gives 0 - 60.5 - 1 = -61.5, which goes outwards to the whole number -62, so
    // no half point stays in view.
    EXPECT_EQ(bottom.hiddenFrame({400, 0, 200, 60.5}), (Rect{400, -62, 200, 60.5}));
    auto top = bottom;
    top.edge = Edge::top;
    // Each edge leaves a gap of one point: 800 + 1 at the top, -60 - 1 on the left and 1000 + 1 on
    // the right. The other coordinate and the size do not change.
    EXPECT_EQ(top.hiddenFrame({400, 740, 200, 60}), (Rect{400, 801, 200, 60}));
    auto left = bottom;
    left.edge = Edge::left;
    EXPECT_EQ(left.hiddenFrame({0, 300, 60, 200}), (Rect{-61, 300, 60, 200}));
    auto right = bottom;
    right.edge = Edge::right;
    EXPECT_EQ(right.hiddenFrame({940, 300, 60, 200}), (Rect{1001, 300, 60, 200}));

    EXPECT_EQ(bottom.viewport(resting, {400, -61, 200, 60}), std::nullopt) << "no neighbour on the way";
    auto beside = bottom;
    // This neighbour begins at x = 1000, while the path runs from x = 400 to 600. A neighbour that
    // the path does not touch calls for no clipping.
    beside.neighbors = {{1000, 0, 800, 600}};
    EXPECT_EQ(beside.viewport(resting, {400, -61, 200, 60}), std::nullopt) << "a neighbour off the path";
    auto below = bottom;
    // With one neighbour off the path and one on it, the second alone decides the viewport.
    below.neighbors = {{1000, 0, 800, 600}, {0, -800, 1000, 800}};
    EXPECT_EQ(below.viewport(resting, {400, -61, 200, 60}), resting);
}

}  // namespace
}  // namespace veskadock
