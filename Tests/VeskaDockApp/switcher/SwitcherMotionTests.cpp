/*
 * Steps the switcher's animations on a hand-driven clock and checks the numbers they write into
 * the view model, then paints pictures from models set by hand and checks what such numbers look
 * like. In the motion tests one SwitcherMotion writes to the fixture's model and calls back for
 * frames; a test starts a motion, advances it through samples() and usually ends with
 * expectAtRest(). The render tests run no SwitcherMotion: they change values in a copy of a
 * resting model and look at pixels, hit areas and cache misses. The curves and the drop shadow are
 * tested on their own, without a fixture.
 */
#include "VeskaDock/switcher/SwitcherMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QImage>
#include <QPainter>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimDesktopPictures.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::switcherDisplay;
using test::switcherState;
using test::switcherWindows;
using zavorovu::Rect;

// Pins the contract the motions build on: a curve gives exactly 0 up to its start and exactly 1
// from its duration on, so a finished motion lands on its end value with no rounding left over.
// Only the spring may leave the range from 0 to 1 in between.
TEST(SwitcherCurve, EaseCurvesRunFromZeroToOneAndTheSpringOvershootsThenSettles) {
    struct Case {
        const char* name;
        SwitcherCurve curve;
        // The share at half the duration lies on this side of a half.
        bool aheadAtHalf;
    };
    for (const Case& c :
         {Case{"ease-out", SwitcherCurve::easeOut(0.2), true}, Case{"ease-in", SwitcherCurve::easeIn(0.12), false}}) {
        EXPECT_EQ(c.curve.progress(-0.01), 0) << c.name;
        EXPECT_EQ(c.curve.progress(0), 0) << c.name;
        EXPECT_EQ(c.curve.progress(c.curve.duration), 1) << c.name;
        EXPECT_EQ(c.curve.progress(c.curve.duration * 2), 1) << c.name;
        // One comparison serves both shapes: ease-out must be past a half at half time and ease-in
        // must not be.
        EXPECT_EQ(c.curve.progress(c.curve.duration / 2) > 0.5, c.aheadAtHalf) << c.name;
        double last = 0;
        for (int step = 1; step <= 50; ++step) {
            // Step 50 is the duration itself, so the climb is checked right up to the final 1.
            const double share = c.curve.progress(c.curve.duration * step / 50);
            EXPECT_GE(share, last) << c.name << " never goes back";
            last = share;
        }
    }
    const SwitcherCurve spring = SwitcherCurve::spring(0.16, 0.55);
    EXPECT_GT(spring.duration, 0.2);
    EXPECT_LT(spring.duration, 0.5);
    double highest = 0;
    // Stops at step 99, because at step 100 the curve reports its fixed end value instead of the
    // swing.
    for (int step = 1; step < 100; ++step) highest = std::max(highest, spring.progress(spring.duration * step / 100));
    EXPECT_GT(highest, 1.05) << "a damping fraction of 0.55 swings past its end";
    // Just before its end the spring must already lie within 0.002 of 1. Otherwise the jump to
    // exactly 1 at the duration would show as a jerk.
    EXPECT_NEAR(spring.progress(spring.duration * 0.999), 1, 0.002);
    EXPECT_EQ(spring.progress(spring.duration), 1);
}

class SwitcherMotionTest : public ::testing::Test {
protected:
    // Time moves only when a test advances it, so each frame falls at a known moment. The
    // scheduler and the model are declared before the motion that uses them, so they are built
    // first and destroyed last.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    SwitcherViewModel model;
    // Counts the motion's callbacks, which ask for a redraw. A test can thus tell a value set
    // silently from one that is to be shown at once.
    int frames = 0;
    SwitcherMotion motion{scheduler, model, [this] { ++frames; }};

    // The value of `field` at each of the next `count` frames.
    std::vector<double> samples(double SwitcherViewModel::*field, int count) {
        std::vector<double> seen;
        for (int frame = 0; frame < count; ++frame) {
            // The clock moves before the value is read, so entry i holds the value after i + 1
            // frames, never the starting one. With sixty frames a second, entry 5 is the value at
            // 0.1 s.
            scheduler.advance(SwitcherMotion::frameInterval);
            seen.push_back(model.*field);
        }
        return seen;
    }
    // Checks that the motion has stopped, that its timer is gone and that the opening, bump,
    // cross-fade and slide values are back at their resting numbers. The shares for selection,
    // captures, closing and accents are not covered here; the tests that move them check them
    // separately.
    void expectAtRest() {
        EXPECT_FALSE(motion.running());
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "no frame timer is left behind";
        EXPECT_EQ(model.scrim, 1);
        EXPECT_EQ(model.popScale, 1);
        EXPECT_EQ(model.bumpOffset, 0);
        EXPECT_EQ(model.swapOpacity, 1);
        EXPECT_EQ(model.stripShift, 0);
        EXPECT_EQ(model.stripOpacity, 1);
        EXPECT_FALSE(model.leaving);
    }
};

TEST_F(SwitcherMotionTest, TheScrimFadesInAndThePanelPopsFromItsSmallerSizeAtOpening) {
    // Opening takes two steps: this one puts the starting values in the model without running
    // anything, and open() sets them moving. The panel can therefore be shown once in its starting
    // look.
    motion.prepareOpening();
    EXPECT_EQ(model.scrim, 0);
    EXPECT_EQ(model.popScale, SwitcherMotion::popStart);
    motion.open();
    EXPECT_EQ(frames, 0) << "the first frame is the one shown at rest";
    // Eight frames are 0.133 s, just past the scrim's 0.12 s, while entry 5 at 0.1 s must still be
    // short of 1.
    const auto scrim = samples(&SwitcherViewModel::scrim, 8);
    EXPECT_GT(scrim.front(), 0);
    EXPECT_LT(scrim.front(), 0.5);
    EXPECT_LT(scrim[5], 1);
    EXPECT_EQ(scrim.back(), 1) << "faded in after 0.12 s";
    // Goes on from the ninth frame, so the swing past full size must still be seen after 0.15 s.
    // By the last sample 32 frames, or 0.53 s, have gone by and the spring has to be at rest.
    const auto pop = samples(&SwitcherViewModel::popScale, 24);
    EXPECT_GT(*std::max_element(pop.begin(), pop.end()), 1) << "the spring swings past full size";
    expectAtRest();
    EXPECT_GE(frames, 15) << "one frame a sixtieth of a second while it moves";
}

TEST_F(SwitcherMotionTest, ABumpPushesFivePointsThatWayAndComesBack) {
    for (const int direction : {-1, 1}) {
        // The second round starts from the rest the first one ended in, so the two directions
        // don't mix.
        motion.bump(direction);
        const auto seen = samples(&SwitcherViewModel::bumpOffset, 15);
        std::vector<double> along;
        // Multiplying by the direction turns both pushes into positive numbers: an offset of -5
        // with direction -1 becomes 5. The same limits then hold for both.
        for (const double offset : seen) along.push_back(offset * direction);
        const auto peak = std::max_element(along.begin(), along.end());
        EXPECT_GT(*peak, 4.5) << direction;
        EXPECT_LE(*peak, 5) << direction;
        // Entry 4 is the fifth frame, at 0.083 s, the last one before 0.09 s; the next, at 0.1 s,
        // is already on the way back.
        EXPECT_EQ(peak - along.begin(), 4) << "at its farthest 0.09 s in";
        EXPECT_GE(*std::min_element(along.begin(), along.end()), 0) << "never the other way";
        EXPECT_EQ(seen.back(), 0);
        expectAtRest();
    }
    // A direction of 0 is accepted and moves nothing, and it too must leave no timer behind.
    motion.bump(0);
    for (const double offset : samples(&SwitcherViewModel::bumpOffset, 18)) EXPECT_EQ(offset, 0);
    expectAtRest();
}

TEST_F(SwitcherMotionTest, ACrossFadeStartsClearOnItsFirstFrameAndTakesAFifthOfASecond) {
    motion.crossFade();
    EXPECT_EQ(model.swapOpacity, 0);
    // Unlike open(), a cross-fade asks for a frame itself before any time passes. Without it the
    // new body would stand at full strength until the first tick and then vanish to fade in.
    EXPECT_EQ(frames, 1) << "the body is redrawn clear at once";
    // Thirteen frames are 0.217 s, the first count past the fifth of a second.
    const auto fade = samples(&SwitcherViewModel::swapOpacity, 13);
    EXPECT_GT(fade[6], 0.5) << "ease-out";
    EXPECT_EQ(fade.back(), 1);
    expectAtRest();
}

TEST_F(SwitcherMotionTest, TheNewStripComesInFrom22PointsThatWayWhileTheOldOneLeavesTheOther) {
    const Rect desk{0, 0, 1440, 900};
    // The state being left is handed to slide(), since the old strip must still be drawn from it
    // while it moves out.
    const SwitcherState old = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 3, desk))}, "a");
    for (const int direction : {1, -1}) {
        motion.slide(direction, old);
        EXPECT_EQ(model.slideDirection, direction);
        EXPECT_EQ(model.stripShift, 22 * direction);
        EXPECT_EQ(model.stripOpacity, 0);
        ASSERT_TRUE(model.leaving);
        EXPECT_EQ(model.leavingOpacity, 1);
        // Three frames are 0.05 s, inside the new strip's wait of 0.06 s, so its shift must not
        // have changed yet.
        const auto waiting = samples(&SwitcherViewModel::stripShift, 3);
        EXPECT_EQ(waiting.back(), 22 * direction) << "the new strip waits 0.06 s";
        EXPECT_NE(model.leavingShift, 0) << "the old one is already on its way";
        // The product is negative only when the old strip moves against the direction, away from
        // the side the new one comes from.
        EXPECT_EQ(model.leavingShift * direction < 0, true);
        // Called only to advance the clock: with these five frames 0.133 s have passed, more than
        // the old strip's 0.12 s.
        samples(&SwitcherViewModel::leavingShift, 5);
        EXPECT_FALSE(model.leaving) << "gone after 0.12 s";
        const auto coming = samples(&SwitcherViewModel::stripShift, 6);
        EXPECT_EQ(coming.back(), 0);
        expectAtRest();
    }
}

TEST_F(SwitcherMotionTest, WithReducedMotionOnlyTheScrimFadesAndNothingMovesOrFades) {
    model.reduceMotion = true;
    motion.prepareOpening();
    EXPECT_EQ(model.popScale, 1) << "full size at once";
    motion.open();
    motion.bump(1);
    // With reduced motion a slide must leave the model as it is at rest, without even a starting
    // shift that a later frame would have to undo.
    motion.slide(1, model.state);
    EXPECT_EQ(model.stripShift, 0);
    EXPECT_FALSE(model.leaving);
    motion.crossFade();
    EXPECT_EQ(model.swapOpacity, 1);
    // Six frames are 0.1 s, so the scrim is still fading at the check below; the three frames
    // after that take it past its 0.12 s.
    for (const double scale : samples(&SwitcherViewModel::popScale, 6)) EXPECT_EQ(scale, 1);
    EXPECT_EQ(model.bumpOffset, 0);
    EXPECT_GT(model.scrim, 0.5);
    samples(&SwitcherViewModel::scrim, 3);
    expectAtRest();
}

// The frame count of each case is the first by which the fade must be over: 10 frames are 0.167 s
// and 8 are 0.133 s. Two frames earlier it must still be running.
TEST_F(SwitcherMotionTest, AClosingCardFadesOverAFewFramesAndFasterWithReducedMotion) {
    struct Case {
        bool reduced;
        int frames;
    };
    for (const Case& c : {Case{false, 10}, Case{true, 8}}) {
        model.reduceMotion = c.reduced;
        motion.closeCards();
        // The share counts how far the closing has gone, so 0 is the whole card. The second case
        // also shows that closeCards() starts again from 0 after an earlier fade ended at 1.
        EXPECT_EQ(model.closingShare, 0) << "drawn whole at first";
        const auto fade = samples(&SwitcherViewModel::closingShare, c.frames);
        EXPECT_LT(fade[c.frames - 3], 1) << c.reduced;
        EXPECT_EQ(fade.back(), 1) << c.reduced;
        // Ease-in starts slowly, ease-out quickly.
        EXPECT_EQ(fade[1] > 0.2, c.reduced) << fade[1];
        expectAtRest();
    }
}

TEST_F(SwitcherMotionTest, StoppingPutsEverythingAtRestAtOnce) {
    motion.prepareOpening();
    motion.open();
    motion.bump(1);
    motion.crossFade();
    // At 0.05 s the scrim, the bump and the cross-fade are all midway, so stop() has to finish
    // several motions and cancel their timer in one call.
    scheduler.advance(0.05);
    motion.stop();
    expectAtRest();
}

// Two displays side by side, three windows on each; the switcher opened on "a".
SwitcherState twoDisplays() {
    const Rect a{0, 0, 1440, 900};
    const Rect b{1440, 0, 1440, 900};
    return switcherState(
        {switcherDisplay("a", 1, a, switcherWindows(1, 3, a)), switcherDisplay("b", 2, b, switcherWindows(11, 3, b))},
        "a", SwitcherFeatures::all(), {1440, 900});
}

TEST_F(SwitcherMotionTest, TheNewlySelectedCardSpringsInWhileTheOneBeforeLetsGo) {
    model.state = twoDisplays();
    model.state->selection = 0;
    // A full copy of the state, unaffected by the next line. follow() needs it because it works
    // out what to animate by comparing the earlier state with the one now in the model, so the
    // model must be changed before the call.
    const auto before = model.state;
    model.state->selection = 1;
    motion.follow(before);
    EXPECT_EQ(model.selectionShare, 0) << "the grown look starts from the plain one";
    // Held as a window id, not as an index like the selection.
    EXPECT_EQ(model.selectionLeaving, 1u) << "window 1's card springs back";
    const auto spring = samples(&SwitcherViewModel::selectionShare, 30);
    EXPECT_GT(*std::max_element(spring.begin(), spring.end()), 1.05) << "a damping of 0.62 swings past";
    // Entry 3 is 0.067 s after the start.
    EXPECT_GT(spring[3], 0.7) << "a response of 0.18 s is quick";
    EXPECT_EQ(spring.back(), 1);
    EXPECT_FALSE(model.selectionLeaving);
    expectAtRest();

    struct Case {
        const char* name;
        void (*change)(SwitcherState&);
        bool reduced;
    };
    // Nothing springs where the strip is replaced, in the map, or with reduced motion.
    for (const Case& c : {Case{"another display", [](SwitcherState& s) { s.view = "b"; }, false},
                          Case{"the map", [](SwitcherState& s) { s.toggleMap(); }, false},
                          Case{"reduced motion", [](SwitcherState& s) { s.selection = 2; }, true}}) {
        model.reduceMotion = c.reduced;
        model.state = twoDisplays();
        // Taken after the reset, so the only difference follow() sees is the one this case makes.
        const auto was = model.state;
        c.change(*model.state);
        motion.follow(was);
        EXPECT_EQ(model.selectionShare, 1) << c.name;
        EXPECT_FALSE(model.selectionLeaving) << c.name;
    }
}

TEST_F(SwitcherMotionTest, ACaptureFadesInOverItsIconCardInAFewFramesAndAtOnceWithReducedMotion) {
    // Two captures arrive together and each gets its own entry under its window id; both entries
    // must be gone at the end.
    motion.capturesArrived({7, 8});
    EXPECT_EQ(model.captureFades.at(7), 0) << "the icon card shows at first";
    std::vector<double> seen;
    for (int frame = 0; frame < 8; ++frame) {
        scheduler.advance(SwitcherMotion::frameInterval);
        // A finished fade removes its entry, and a capture without one is drawn at full strength.
        // A missing entry therefore reads as 1 here, where at() would throw.
        seen.push_back(model.captureFades.contains(7) ? model.captureFades.at(7) : 1);
    }
    EXPECT_GT(seen[2], 0.5) << "ease-out";
    EXPECT_LT(seen[5], 1);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_TRUE(model.captureFades.empty()) << "both at rest after 0.12 s";
    expectAtRest();
    model.reduceMotion = true;
    motion.capturesArrived({9});
    // No entry is made at all, so the capture is at full strength from the first paint.
    EXPECT_TRUE(model.captureFades.empty());
    expectAtRest();
}

TEST_F(SwitcherMotionTest, TheAccentLineTheMiniMapAndTheMapsTileEaseToTheNewDisplay) {
    struct Case {
        const char* name;
        void (*change)(SwitcherState&);
        // How much of the accent shows on display "b".
        double (*weight)(const SwitcherViewModel&);
        double from;
        double to;
        // Frames of a sixtieth of a second the ease takes.
        int frames;
    };
    const auto accent = [](const SwitcherViewModel& m) {
        // While the line fades, the model's own value overrules the state; otherwise the state
        // alone decides between 1 and 0. Reading both this way gives one number before, during and
        // after the ease.
        return m.accentLine.value_or(m.state && switcherAccentLine(*m.state) ? 1 : 0);
    };
    const auto miniMap = [](const SwitcherViewModel& m) { return switcherMiniMapWeight(m, "b"); };
    const auto tile = [](const SwitcherViewModel& m) { return switcherTileWeight(m, "b"); };
    const auto toB = [](SwitcherState& s) { s.view = "b"; };
    const auto mapToB = [](SwitcherState& s) {
        s.toggleMap();
        // In the map the selection runs on across the displays: indexes 0 to 2 are the three
        // windows of "a", and 3 is the first of "b".
        s.selection = 3;
    };
    // The same numbers are expected with and without reduced motion, so that setting must not
    // switch these eases off.
    for (const bool reduced : {false, true})
        for (const Case& c : {Case{"accent line", toB, accent, 0, 1, 9}, Case{"mini map", toB, miniMap, 0, 1, 11},
                              Case{"map tile", mapToB, tile, 0, 1, 9}}) {
            model.reduceMotion = reduced;
            for (const bool back : {false, true}) {
                SwitcherState there = twoDisplays();
                c.change(there);
                // The tile's ease needs the map open both before and after, so both states come
                // from the changed one and differ only in selection. The names are compared as a
                // std::string, because two char pointers would compare addresses instead of text.
                if (c.name == std::string("map tile")) {
                    // Within the map: from a card of "a" to one of "b" and back.
                    SwitcherState here = there;
                    here.selection = 0;
                    model.state = back ? there : here;
                    const auto before = model.state;
                    model.state = back ? here : there;
                    motion.follow(before);
                } else {
                    model.state = back ? there : twoDisplays();
                    const auto before = model.state;
                    model.state = back ? twoDisplays() : there;
                    motion.follow(before);
                }
                const double start = back ? c.to : c.from;
                const double end = back ? c.from : c.to;
                // The state is already the new one, yet the weight must still be the old one. If
                // follow() set no starting value, the accent would jump to its end before easing.
                EXPECT_NEAR(c.weight(model), start, 1e-9) << c.name << back;
                std::vector<double> seen;
                // One frame more than the ease takes, so the last sample lies safely past its end:
                // 10 frames, or 0.167 s, for an ease of 9.
                for (int frame = 0; frame < c.frames + 1; ++frame) {
                    scheduler.advance(SwitcherMotion::frameInterval);
                    seen.push_back(c.weight(model));
                }
                EXPECT_NE(seen[c.frames / 2], start) << c.name << back;
                EXPECT_NE(seen[c.frames / 2], end) << c.name << " is on its way halfway";
                EXPECT_GT(std::abs(seen[c.frames / 2] - start), 0.5) << c.name << " eases out";
                // Compares the distance left to the end, which works for both ways, whether the
                // weight rises to 1 or falls to 0.
                EXPECT_LT(std::abs(seen[c.frames - 3] - end), std::abs(seen[c.frames / 2] - end));
                EXPECT_EQ(seen.back(), end) << c.name << back;
                // The other accents of the same change finish too.
                scheduler.advance(0.2);
                EXPECT_EQ(c.weight(model), end) << c.name << back;
                EXPECT_FALSE(model.accentLine) << "the state speaks for itself at rest";
                EXPECT_FALSE(model.miniMapLeaving);
                EXPECT_FALSE(model.tileLeaving);
                expectAtRest();
            }
        }
}

// What the moving values do to the picture.
class SwitcherMotionRenderTest : public ::testing::Test {
protected:
    // The order of these members matters: the desktop is built on the scheduler, and the artwork
    // on the desktop's workspace and the icons.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::sim::SimIcons icons;
    SwitcherArtwork artwork{desktop.workspace(), icons};
    const Rect desk{0, 0, 1440, 900};
    const QRectF bounds{0, 0, 1440, 900};
    // The picture at rest. Tests paint it for comparison and change copies of it.
    SwitcherViewModel shown;

    SwitcherMotionRenderTest() {
        shown.state = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 6, desk))}, "a",
                                    SwitcherFeatures::all(), {1440, 900});
        QImage capture(640, 400, QImage::Format_ARGB32);
        // A plain red unlike the rest of the panel, so that counting red pixels tells how much of
        // the captures can be seen.
        capture.fill(QColor(220, 60, 40));
        for (std::uint32_t id = 1; id <= 6; ++id) shown.thumbnails[id] = capture;
    }
    // Paints one frame on a new transparent image, so its alpha shows only what this paint drew.
    // Passing the same layers to several calls lets the later ones reuse kept pictures; hits
    // receives the areas where the panel and its cards were drawn.
    QImage paint(const SwitcherViewModel& model, SwitcherLayers* layers = nullptr, SwitcherPanelHits* hits = nullptr) {
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const SwitcherPanelHits drawn = SwitcherPainter{model, &artwork, true, 0, layers}.paint(painter, bounds);
        if (hits) *hits = drawn;
        return image;
    }
    // Counts strongly red pixels, looking at each third column and row, so the count is about a
    // ninth of the area. The capture's (220, 60, 40) passes, but a faded one soon drops out.
    static int reddish(const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 3)
            for (int x = area.left(); x <= area.right(); x += 3) {
                const QColor seen = image.pixelColor(x, y);
                if (seen.red() > 150 && seen.green() < 110 && seen.blue() < 100) ++count;
            }
        return count;
    }
};

TEST_F(SwitcherMotionRenderTest, ABumpMovesThePanelWholeAndLeavesTheScrim) {
    SwitcherPanelHits rest;
    const QImage still = paint(shown, nullptr, &rest);
    SwitcherViewModel bumped = shown;
    bumped.bumpOffset = 5;
    SwitcherPanelHits moved;
    const QImage pushed = paint(bumped, nullptr, &moved);
    EXPECT_EQ(moved.panel, rest.panel.translated(0, 5));
    EXPECT_EQ(moved.cards.at(2), rest.cards.at(2).translated(0, 5)) << "clicks follow the cards";
    const QRect panel = rest.panel.toAlignedRect();
    // Each pixel is looked for five rows lower in the bumped picture. The loop ends five rows
    // early so that y + 5 stays inside the panel's old area.
    for (int y = panel.top(); y < panel.bottom() - 5; y += 7)
        for (int x = panel.left(); x < panel.right(); x += 7)
            ASSERT_EQ(pushed.pixel(x, y + 5), still.pixel(x, y)) << x << "," << y;
    // This corner lies outside the panel, where only the scrim is drawn.
    EXPECT_EQ(pushed.pixel(3, 3), still.pixel(3, 3));
}

TEST_F(SwitcherMotionRenderTest, ThePopDrawsTheKeptPicturesSmallerAndTheScrimFollowsItsShare) {
    SwitcherLayers layers;
    SwitcherPanelHits rest;
    const QImage still = paint(shown, &layers, &rest);
    // The first paint fills the cache, so the misses counted up to here are the expected ones. The
    // smaller panel must be scaled from those pictures, not drawn afresh at each size.
    const std::size_t misses = layers.misses();
    SwitcherViewModel popping = shown;
    popping.popScale = SwitcherMotion::popStart;
    popping.scrim = 0;
    SwitcherPanelHits small;
    const QImage image = paint(popping, &layers, &small);
    EXPECT_EQ(layers.misses(), misses) << "the pop paints from the kept glass and cards";
    // Seven pictures are the six cards and the glass.
    EXPECT_EQ(layers.size(), 7u) << "and keeps them for the frames at rest";
    EXPECT_NEAR(small.panel.width(), rest.panel.width() * SwitcherMotion::popStart, 0.01);
    EXPECT_EQ(small.panel.center(), rest.panel.center());
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0) << "no scrim yet";
    // Just inside the panel's left edge at rest lies outside it while small.
    const QPoint edge(static_cast<int>(rest.panel.left()) + 4, static_cast<int>(rest.panel.center().y()));
    // The panel shrinks about its centre, so its left edge moves inwards past this point. With the
    // scrim at 0 as well, nearly all the cover here goes.
    EXPECT_LT(image.pixelColor(edge).alpha(), still.pixelColor(edge).alpha() - 60);
    EXPECT_GT(reddish(image, small.panel.toAlignedRect()), 100) << "the cards are drawn";
}

TEST_F(SwitcherMotionRenderTest, AClosingCardShrinksAndFadesAwayAndTheOthersStay) {
    SwitcherPanelHits rest;
    const QImage still = paint(shown, nullptr, &rest);
    const QRect card = rest.cards.at(2).toAlignedRect();
    const QRect other = rest.cards.at(4).toAlignedRect();
    const int whole = reddish(still, card);
    ASSERT_GT(whole, 50);
    SwitcherViewModel closing = shown;
    // The closing set holds window ids, while the drawn cards are looked up by index; both mean
    // the third card here.
    closing.closing.insert(shown.state->items()[2].window->id);
    struct Case {
        double share;
        int atMost;
        int atLeast;
    };
    // Pixels with any of the capture's red in them, faint or not.
    const auto tinted = [](const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 3)
            for (int x = area.left(); x <= area.right(); x += 3) {
                const QColor seen = image.pixelColor(x, y);
                if (seen.red() > seen.green() + 30 && seen.red() > seen.blue() + 30) ++count;
            }
        return count;
    };
    const int drawn = tinted(still, card);
    // Equal limits ask for an exact count: at share 0 the card must look just as it does at rest.
    for (const Case& c : {Case{0, whole, whole}, Case{0.5, 0, 0}, Case{1, 0, 0}}) {
        closing.closingShare = c.share;
        const QImage image = paint(closing);
        EXPECT_LE(reddish(image, card), c.atMost) << c.share;
        EXPECT_GE(reddish(image, card), c.atLeast) << c.share;
        if (c.share == 0.5) {
            EXPECT_GT(tinted(image, card), drawn / 2) << "still seen, faintly";
            EXPECT_LT(tinted(image, card), drawn) << "and smaller";
        }
        if (c.share == 1) {
            EXPECT_EQ(tinted(image, card), 0) << "gone";
        }
        // The neighbour must keep its count at each share, so the strip does not close up while a
        // card is still fading.
        EXPECT_EQ(reddish(image, other), reddish(still, other)) << c.share;
    }
}

TEST_F(SwitcherMotionRenderTest, TheBodyFadesWithTheCrossFadeAndTheSlidingStrips) {
    SwitcherPanelHits rest;
    const QImage still = paint(shown, nullptr, &rest);
    const QRect panel = rest.panel.toAlignedRect();
    const int full = reddish(still, panel);
    ASSERT_GT(full, 100);
    SwitcherViewModel faded = shown;
    faded.swapOpacity = 0;
    EXPECT_EQ(reddish(paint(faded), panel), 0) << "the cross-fade starts with no body";
    SwitcherViewModel arriving = shown;
    arriving.stripOpacity = 0;
    arriving.stripShift = 22;
    EXPECT_EQ(reddish(paint(arriving), panel), 0) << "the new strip waits unseen";
    arriving.leaving = shown.state;
    arriving.leavingOpacity = 1;
    arriving.leavingShift = -10;
    SwitcherPanelHits hits;
    const QImage leaving = paint(arriving, nullptr, &hits);
    // The new strip is still at opacity 0 here, so the red that is counted can come only from the
    // old one.
    EXPECT_GT(reddish(leaving, panel), full / 2) << "the old strip is still seen";
    // The hit areas follow the new strip's shift even while it is invisible, so a click during the
    // slide never lands on a card that is leaving.
    EXPECT_EQ(hits.cards.at(2), rest.cards.at(2).translated(0, 22)) << "clicks go to the new cards";
    arriving.stripOpacity = 0.5;
    arriving.stripShift = 0;
    arriving.leaving.reset();
    // No region means that the whole panel is repainted. The strip's opacity alone is enough to
    // cause this, as its shift is back at 0 and the old strip is gone.
    EXPECT_FALSE(SwitcherPanelView::changedRegion(shown, arriving, rest)) << "a moving body is drawn whole";
}

TEST_F(SwitcherMotionRenderTest, TheSpringCarriesTheRingFromOneCardToTheOtherAndOnlyTheirCardsAreRedrawn) {
    SwitcherPanelHits rest;
    paint(shown, nullptr, &rest);
    // Just outside the top edge of a card's picture, where the selection ring lies: its
    // bluest pixel there.
    const auto ring = [&](const QImage& image, int index) {
        const QRectF card = rest.cards.at(index);
        QColor bluest = image.pixelColor(static_cast<int>(card.center().x()), static_cast<int>(card.top()) - 9);
        for (int y = static_cast<int>(card.top()) - 9; y < static_cast<int>(card.top()); ++y) {
            const QColor seen = image.pixelColor(static_cast<int>(card.center().x()), y);
            // Blue minus red, not blue alone, so that a white or light grey pixel does not pass
            // for the accent.
            if (seen.blue() - seen.red() > bluest.blue() - bluest.red()) bluest = seen;
        }
        return bluest;
    };
    // The accent's blue, also through an unselected card's opacity.
    const auto ringed = [](const QColor& seen) { return seen.blue() - seen.red() > 60; };
    SwitcherViewModel moving = shown;
    moving.state->selection = 1;
    // The card that had the selection before, named by its window id; the share is the new card's
    // part and this one gets the rest.
    moving.selectionLeaving = shown.state->items()[0].window->id;
    struct Case {
        double share;
        bool ringOnNew;
        bool ringOnOld;
    };
    // At share 0 the ring is still wholly on the old card although the selection has already moved
    // on; at 1 it has changed over completely.
    for (const Case& c : {Case{0, false, true}, Case{1, true, false}}) {
        moving.selectionShare = c.share;
        const QImage image = paint(moving);
        EXPECT_EQ(ringed(ring(image, 1)), c.ringOnNew) << c.share;
        EXPECT_EQ(ringed(ring(image, 0)), c.ringOnOld) << c.share;
    }
    // Halfway, both rings show faintly.
    moving.selectionShare = 0.5;
    const QImage half = paint(moving);
    const QImage plain = paint(shown);
    // Card 4 of the resting picture is not selected, so it gives the blue of the same spot without
    // a ring.
    for (const int index : {0, 1}) EXPECT_GT(ring(half, index).blue(), ring(plain, 4).blue() + 20) << index;
    // A frame of the spring repaints the two cards and the header and footer, not the panel.
    SwitcherViewModel next = moving;
    next.selectionShare = 0.8;
    const auto region = SwitcherPanelView::changedRegion(moving, next, rest);
    // The region is optional and empty means a full repaint, so this has to stop the test before
    // it is read.
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->contains(rest.cards.at(0).center().toPoint()));
    EXPECT_TRUE(region->contains(rest.cards.at(1).center().toPoint()));
    EXPECT_FALSE(region->contains(rest.cards.at(4).center().toPoint()));
}

TEST_F(SwitcherMotionRenderTest, AnArrivingCaptureFadesInOverTheIconCardAndTheAccentLineFadesByItsShare) {
    SwitcherPanelHits rest;
    const QImage still = paint(shown, nullptr, &rest);
    const QRect card = rest.cards.at(3).toAlignedRect();
    const int whole = reddish(still, card);
    ASSERT_GT(whole, 50);
    SwitcherViewModel arriving = shown;
    const std::uint32_t id = shown.state->items()[3].window->id;
    // Pixels with any of the capture's red in them, faint or not.
    const auto tinted = [](const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 3)
            for (int x = area.left(); x <= area.right(); x += 3) {
                const QColor seen = image.pixelColor(x, y);
                if (seen.red() > seen.green() + 30 && seen.red() > seen.blue() + 30) ++count;
            }
        return count;
    };
    arriving.captureFades[id] = 0;
    // The capture is already among the thumbnails; only the share of 0 hides it.
    const QImage bare = paint(arriving);
    EXPECT_EQ(reddish(bare, card), 0) << "the icon card shows";
    arriving.captureFades[id] = 0.5;
    const QImage halfway = paint(arriving);
    EXPECT_LT(reddish(halfway, card), whole) << "not yet at full strength";
    // The icon card may have tinted pixels of its own, so its count is taken off before asking for
    // half of the capture's.
    EXPECT_GT(tinted(halfway, card), tinted(bare, card) + whole / 2) << "but on its way";
    arriving.captureFades[id] = 1;
    // A share of 1 must look just like no entry at all, or the card would change when the finished
    // fade is removed.
    EXPECT_EQ(reddish(paint(arriving), card), whole);

    // The strip of another display draws the accent line at the panel's top, as strong as
    // its share.
    SwitcherViewModel other = shown;
    other.state->displays.push_back(switcherDisplay("b", 2, {1440, 0, 1440, 900}));
    other.state->view = "b";
    SwitcherPanelHits hits;
    // Reads the pixel one row below the panel's top edge at its middle. The hits are filled anew
    // by each paint, so the spot follows the panel even if its size changes.
    const auto line = [&](const SwitcherViewModel& model) {
        const QImage image = paint(model, nullptr, &hits);
        return image.pixelColor(static_cast<int>(hits.panel.center().x()), static_cast<int>(hits.panel.top()) + 1);
    };
    // No share is set yet, so the line is drawn at the strength the state alone gives it.
    const QColor full = line(other);
    other.accentLine = 0;
    const QColor none = line(other);
    other.accentLine = 0.5;
    const QColor half = line(other);
    const QColor accent = SwitcherPalette::accent();
    const auto away = [&](const QColor& seen) {
        return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
               std::abs(seen.blue() - accent.blue());
    };
    EXPECT_LT(away(full), away(none) - 60);
    // Strictly between the two, whichever of them is bluer, so the test depends on neither the
    // glass nor the scrim being darker than the accent.
    EXPECT_GT(half.blue(), std::min(none.blue(), full.blue()));
    EXPECT_LT(half.blue(), std::max(none.blue(), full.blue()));
}

TEST_F(SwitcherMotionRenderTest, TheMapDrawsADisplaysPictureBlurredAcrossItsTile) {
    // Display "b" shows the left half of its picture red and the right half green.
    platform::sim::SimDesktopPictures pictures;
    // Work put on this queue waits for drain(), so the test decides when the picture is loaded and
    // blurred.
    platform::InlineSerialQueue queue{scheduler, "switcher-wallpapers", platform::InlineSerialQueue::Mode::onDrain};
    SwitcherWallpapers wallpapers{pictures, queue};
    // One root picture spans both displays. Display "b" starts at x 1440, so its part is red up to
    // 2160 and green from there to 2880.
    QImage root(2880, 900, QImage::Format_RGB32);
    root.fill(QColor(60, 60, 60));
    QPainter(&root).fillRect(1440, 0, 720, 900, QColor(230, 30, 30));
    QPainter(&root).fillRect(2160, 0, 720, 900, QColor(30, 200, 30));
    pictures.setRootPicture(root);
    pictures.setSource("Display b", platform::DesktopPictureSource{platform::DesktopPictureSource::Kind::rootPicture});
    SwitcherViewModel map = shown;
    map.state->displays.push_back(switcherDisplay("b", 2, {1440, 0, 1440, 900}));
    map.state->toggleMap();
    map.wallpapers = &wallpapers;
    int loads = 0;
    wallpapers.load(map.state->displays, [&] { ++loads; });
    queue.drain();
    // The queue's work is done after drain(), but the callback only arrives through the scheduler,
    // so both have to run before the picture can be painted.
    scheduler.runPending();
    ASSERT_EQ(loads, 1);
    SwitcherPanelHits hits;
    const QImage image = paint(map, nullptr, &hits);
    const QRect tile = hits.tiles.at("b").toAlignedRect();
    // Along a row under the header, away from "No windows": the red gives way to the green
    // smoothly over many pixels.
    const int y = tile.top() + tile.height() * 3 / 4;
    int lastRed = -1;
    int firstGreen = -1;
    int steepest = 0;
    // Stays 14 pixels off both sides, so the tile's edge is not taken for a step in the picture
    // and x - 1 is still inside the tile.
    for (int x = tile.left() + 14; x < tile.right() - 14; ++x) {
        const QColor seen = image.pixelColor(x, y);
        // Once green has been found lastRed stays put, so the two mark both ends of a single
        // change of colour.
        if (seen.red() > seen.green() + 25 && firstGreen < 0) lastRed = x;
        if (seen.green() > seen.red() + 25 && firstGreen < 0) firstGreen = x;
        // The largest change of red between neighbours. An unblurred edge at full strength would
        // fall from 230 to 30 in a single step.
        steepest = std::max(steepest, std::abs(seen.red() - image.pixelColor(x - 1, y).red()));
    }
    ASSERT_GE(lastRed, 0) << "the picture shows";
    ASSERT_GT(firstGreen, lastRed);
    EXPECT_GE(firstGreen - lastRed, 8) << "a blur of 9 pt takes many pixels from red to green";
    EXPECT_LT(steepest, 20) << "and no step between neighbours";
    SwitcherLayers layers;
    paint(map, &layers);
    const std::size_t misses = layers.misses();
    paint(map, &layers);
    // Blurring is too costly to repeat for each frame, so a second paint of the same map must find
    // all its pictures kept.
    EXPECT_EQ(layers.misses(), misses) << "the blurred picture is kept for the next paint";
}

TEST(SwitcherShadow, TheShadowPutTogetherFromASmallOneIsTheRingsDrawnInPlace) {
    for (const bool dark : {true, false})
        for (const QRectF panel : {QRectF(100, 40, 900, 500), QRectF(60, 20, 65, 66), QRectF(50, 30, 40, 200)}) {
            // Takes the drawing function as a parameter, so both shadows get the same image,
            // render hints, panel and colour scheme and can differ only in how they are made.
            const auto draw = [&](auto shadow) {
                QImage image(1100, 700, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                shadow(painter, panel, dark);
                return image;
            };
            const QImage rings = draw(switcherShadowRings);
            const QImage stitched = draw(switcherDropShadow);
            int worst = 0;
            for (int y = 0; y < rings.height(); ++y)
                for (int x = 0; x < rings.width(); ++x) {
                    const QRgb a = rings.pixel(x, y);
                    const QRgb b = stitched.pixel(x, y);
                    // Keeps the single worst pixel, not an average, so one visible seam is enough
                    // to fail. The allowance of 2 out of 255 leaves room for rounding.
                    worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b))});
                }
            EXPECT_LE(worst, 2) << dark << " " << panel.width() << "x" << panel.height();
            // Two empty images would also be equal, so a point 20 below the panel must have clear
            // shadow on it.
            EXPECT_GT(qAlpha(rings.pixel(static_cast<int>(panel.center().x()), static_cast<int>(panel.bottom()) + 20)),
                      40)
                << "there is a shadow to compare";
        }
}

}  // namespace
}  // namespace veskadock
