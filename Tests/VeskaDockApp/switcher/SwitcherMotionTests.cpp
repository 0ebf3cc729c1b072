#include "VeskaDock/switcher/SwitcherMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QImage>
#include <QPainter>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::switcherDisplay;
using test::switcherState;
using test::switcherWindows;
using zavorovu::Rect;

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
        EXPECT_EQ(c.curve.progress(c.curve.duration / 2) > 0.5, c.aheadAtHalf) << c.name;
        double last = 0;
        for (int step = 1; step <= 50; ++step) {
            const double share = c.curve.progress(c.curve.duration * step / 50);
            EXPECT_GE(share, last) << c.name << " never goes back";
            last = share;
        }
    }
    const SwitcherCurve spring = SwitcherCurve::spring(0.16, 0.55);
    EXPECT_GT(spring.duration, 0.2);
    EXPECT_LT(spring.duration, 0.5);
    double highest = 0;
    for (int step = 1; step < 100; ++step) highest = std::max(highest, spring.progress(spring.duration * step / 100));
    EXPECT_GT(highest, 1.05) << "a damping fraction of 0.55 swings past its end";
    EXPECT_NEAR(spring.progress(spring.duration * 0.999), 1, 0.002);
    EXPECT_EQ(spring.progress(spring.duration), 1);
}

class SwitcherMotionTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    SwitcherViewModel model;
    int frames = 0;
    SwitcherMotion motion{scheduler, model, [this] { ++frames; }};

    // The value of `field` at each of the next `count` frames.
    std::vector<double> samples(double SwitcherViewModel::*field, int count) {
        std::vector<double> seen;
        for (int frame = 0; frame < count; ++frame) {
            scheduler.advance(SwitcherMotion::frameInterval);
            seen.push_back(model.*field);
        }
        return seen;
    }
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
    motion.prepareOpening();
    EXPECT_EQ(model.scrim, 0);
    EXPECT_EQ(model.popScale, SwitcherMotion::popStart);
    motion.open();
    EXPECT_EQ(frames, 0) << "the first frame is the one shown at rest";
    const auto scrim = samples(&SwitcherViewModel::scrim, 8);
    EXPECT_GT(scrim.front(), 0);
    EXPECT_LT(scrim.front(), 0.5);
    EXPECT_LT(scrim[5], 1);
    EXPECT_EQ(scrim.back(), 1) << "faded in after 0.12 s";
    const auto pop = samples(&SwitcherViewModel::popScale, 24);
    EXPECT_GT(*std::max_element(pop.begin(), pop.end()), 1) << "the spring swings past full size";
    expectAtRest();
    EXPECT_GE(frames, 15) << "one frame a sixtieth of a second while it moves";
}

TEST_F(SwitcherMotionTest, ABumpPushesFivePointsThatWayAndComesBack) {
    for (const int direction : {-1, 1}) {
        motion.bump(direction);
        const auto seen = samples(&SwitcherViewModel::bumpOffset, 15);
        std::vector<double> along;
        for (const double offset : seen) along.push_back(offset * direction);
        const auto peak = std::max_element(along.begin(), along.end());
        EXPECT_GT(*peak, 4.5) << direction;
        EXPECT_LE(*peak, 5) << direction;
        EXPECT_EQ(peak - along.begin(), 4) << "at its farthest 0.09 s in";
        EXPECT_GE(*std::min_element(along.begin(), along.end()), 0) << "never the other way";
        EXPECT_EQ(seen.back(), 0);
        expectAtRest();
    }
    motion.bump(0);
    for (const double offset : samples(&SwitcherViewModel::bumpOffset, 18)) EXPECT_EQ(offset, 0);
    expectAtRest();
}

TEST_F(SwitcherMotionTest, ACrossFadeStartsClearOnItsFirstFrameAndTakesAFifthOfASecond) {
    motion.crossFade();
    EXPECT_EQ(model.swapOpacity, 0);
    EXPECT_EQ(frames, 1) << "the body is redrawn clear at once";
    const auto fade = samples(&SwitcherViewModel::swapOpacity, 13);
    EXPECT_GT(fade[6], 0.5) << "ease-out";
    EXPECT_EQ(fade.back(), 1);
    expectAtRest();
}

TEST_F(SwitcherMotionTest, TheNewStripComesInFrom22PointsThatWayWhileTheOldOneLeavesTheOther) {
    const Rect desk{0, 0, 1440, 900};
    const SwitcherState old = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 3, desk))}, "a");
    for (const int direction : {1, -1}) {
        motion.slide(direction, old);
        EXPECT_EQ(model.slideDirection, direction);
        EXPECT_EQ(model.stripShift, 22 * direction);
        EXPECT_EQ(model.stripOpacity, 0);
        ASSERT_TRUE(model.leaving);
        EXPECT_EQ(model.leavingOpacity, 1);
        const auto waiting = samples(&SwitcherViewModel::stripShift, 3);
        EXPECT_EQ(waiting.back(), 22 * direction) << "the new strip waits 0.06 s";
        EXPECT_NE(model.leavingShift, 0) << "the old one is already on its way";
        EXPECT_EQ(model.leavingShift * direction < 0, true);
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
    motion.slide(1, model.state);
    EXPECT_EQ(model.stripShift, 0);
    EXPECT_FALSE(model.leaving);
    motion.crossFade();
    EXPECT_EQ(model.swapOpacity, 1);
    for (const double scale : samples(&SwitcherViewModel::popScale, 6)) EXPECT_EQ(scale, 1);
    EXPECT_EQ(model.bumpOffset, 0);
    EXPECT_GT(model.scrim, 0.5);
    samples(&SwitcherViewModel::scrim, 3);
    expectAtRest();
}

TEST_F(SwitcherMotionTest, AClosingCardFadesOverAFewFramesAndFasterWithReducedMotion) {
    struct Case {
        bool reduced;
        int frames;
    };
    for (const Case& c : {Case{false, 10}, Case{true, 8}}) {
        model.reduceMotion = c.reduced;
        motion.closeCards();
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
    scheduler.advance(0.05);
    motion.stop();
    expectAtRest();
}

// What the moving values do to the picture.
class SwitcherMotionRenderTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::sim::SimIcons icons;
    SwitcherArtwork artwork{desktop.workspace(), icons};
    const Rect desk{0, 0, 1440, 900};
    const QRectF bounds{0, 0, 1440, 900};
    SwitcherViewModel shown;

    SwitcherMotionRenderTest() {
        shown.state = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 6, desk))}, "a",
                                    SwitcherFeatures::all(), {1440, 900});
        QImage capture(640, 400, QImage::Format_ARGB32);
        capture.fill(QColor(220, 60, 40));
        for (std::uint32_t id = 1; id <= 6; ++id) shown.thumbnails[id] = capture;
    }
    QImage paint(const SwitcherViewModel& model, SwitcherLayers* layers = nullptr, SwitcherPanelHits* hits = nullptr) {
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const SwitcherPanelHits drawn = SwitcherPainter{model, &artwork, true, 0, layers}.paint(painter, bounds);
        if (hits) *hits = drawn;
        return image;
    }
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
    for (int y = panel.top(); y < panel.bottom() - 5; y += 7)
        for (int x = panel.left(); x < panel.right(); x += 7)
            ASSERT_EQ(pushed.pixel(x, y + 5), still.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(pushed.pixel(3, 3), still.pixel(3, 3));
}

TEST_F(SwitcherMotionRenderTest, ThePopDrawsTheKeptPicturesSmallerAndTheScrimFollowsItsShare) {
    SwitcherLayers layers;
    SwitcherPanelHits rest;
    const QImage still = paint(shown, &layers, &rest);
    const std::size_t misses = layers.misses();
    SwitcherViewModel popping = shown;
    popping.popScale = SwitcherMotion::popStart;
    popping.scrim = 0;
    SwitcherPanelHits small;
    const QImage image = paint(popping, &layers, &small);
    EXPECT_EQ(layers.misses(), misses) << "the pop paints from the kept glass and cards";
    EXPECT_EQ(layers.size(), 7u) << "and keeps them for the frames at rest";
    EXPECT_NEAR(small.panel.width(), rest.panel.width() * SwitcherMotion::popStart, 0.01);
    EXPECT_EQ(small.panel.center(), rest.panel.center());
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0) << "no scrim yet";
    // Just inside the panel's left edge at rest lies outside it while small.
    const QPoint edge(static_cast<int>(rest.panel.left()) + 4, static_cast<int>(rest.panel.center().y()));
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
    EXPECT_GT(reddish(leaving, panel), full / 2) << "the old strip is still seen";
    EXPECT_EQ(hits.cards.at(2), rest.cards.at(2).translated(0, 22)) << "clicks go to the new cards";
    arriving.stripOpacity = 0.5;
    arriving.stripShift = 0;
    arriving.leaving.reset();
    EXPECT_FALSE(SwitcherPanelView::changedRegion(shown, arriving, rest)) << "a moving body is drawn whole";
}

TEST(SwitcherShadow, TheShadowPutTogetherFromASmallOneIsTheRingsDrawnInPlace) {
    for (const bool dark : {true, false})
        for (const QRectF panel : {QRectF(100, 40, 900, 500), QRectF(60, 20, 65, 66), QRectF(50, 30, 40, 200)}) {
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
                    worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b))});
                }
            EXPECT_LE(worst, 2) << dark << " " << panel.width() << "x" << panel.height();
            EXPECT_GT(qAlpha(rings.pixel(static_cast<int>(panel.center().x()), static_cast<int>(panel.bottom()) + 20)),
                      40)
                << "there is a shadow to compare";
        }
}

}  // namespace
}  // namespace veskadock
