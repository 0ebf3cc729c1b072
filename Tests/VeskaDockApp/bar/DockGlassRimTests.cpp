/*
 * Checks the strokes that edge a dock's glass plate, from their numbers up to finished pixels. A
 * rim or hairline is first configured with bounds, corner radius, scale and appearance, and then
 * asked for its image or painted. Counters of layouts, renders and cut-outs, together with image
 * cache keys, show when cached work is reused. The last tests cover which surfaces get the
 * strokes, and paint a whole plate to compare brightness at chosen pixels.
 */
#include "VeskaDock/bar/DockGlassRim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "VeskaDock/bar/SurfacePainter.h"
#include "VeskaDock/view/SquirclePath.h"

namespace veskadock {
namespace {

// Writes a picture for viewing by eye; no test here reads it back. WHARFLINE_RENDER_DIR has to be
// a string literal, because it is joined to the slash at compile time.
void save(const QImage& image, const std::string& name) {
    const QString folder = QStringLiteral(WHARFLINE_RENDER_DIR "/");
    QDir().mkpath(folder);
    image.save(folder + QString::fromStdString(name) + ".png");
}

// A pixel's brightness as drawn over the backdrop.
int lightness(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(y)).lightness(); }

TEST(DockGlassRimStops, SixLocationsFollowTheHeight) {
    struct Case {
        double height;
        std::array<double, 6> stops;
    };
    // The inner stops lie 10 and 22 points in from each end, divided by the height and capped at
    // the middle. At height 60 that gives 10/60 = 0.1667 and 22/60 = 0.3667, mirrored as 0.6333
    // and 0.8333. At 30, 22/30 passes the middle and becomes 0.5; from 20 down all four inner
    // stops meet there, so the stops never run backwards.
    const std::vector<Case> cases = {
        {60, {0, 0.16666666666666666, 0.36666666666666664, 0.6333333333333333, 0.8333333333333334, 1}},
        {100, {0, 0.1, 0.22, 0.78, 0.9, 1}},
        {30, {0, 0.3333333333333333, 0.5, 0.5, 0.6666666666666667, 1}},
        {20, {0, 0.5, 0.5, 0.5, 0.5, 1}},
        {12, {0, 0.5, 0.5, 0.5, 0.5, 1}},
        {0.5, {0, 0.5, 0.5, 0.5, 0.5, 1}},
    };
    for (const auto& c : cases) {
        const auto stops = DockGlassRim::shadeStops(c.height);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(stops[i], c.stops[i], 1e-12) << c.height << " stop " << i;
    }
}

TEST(DockGlassRim, LightShowsOnlyTheBrightStrokeAndDarkDirectionalAllFour) {
    DockGlassRim rim;
    // After the rectangle come the radius, the scale, dark, directional light and the opacity of
    // the shade stroke; the 0.3 comes back as the shade's alpha below.
    rim.configure({0, 0, 300, 60}, 18, 1, false, true, 0.3);
    EXPECT_FALSE(rim.bright().hidden);
    EXPECT_EQ(rim.bright().mask, RimStroke::Mask::none);
    EXPECT_NEAR(rim.bright().colour.alphaF(), 0.48, 1e-3);
    EXPECT_TRUE(rim.glow().hidden);
    EXPECT_TRUE(rim.shade().hidden);
    EXPECT_TRUE(rim.glint().hidden);

    rim.configure({0, 0, 300, 60}, 18, 1, true, true, 0.3);
    EXPECT_EQ(rim.bright().mask, RimStroke::Mask::edgeBands);
    EXPECT_NEAR(rim.bright().colour.alphaF(), 0.44, 1e-3);
    EXPECT_FALSE(rim.glow().hidden);
    EXPECT_NEAR(rim.glow().colour.alphaF(), 0.22, 1e-3);
    EXPECT_FALSE(rim.shade().hidden);
    EXPECT_NEAR(rim.shade().colour.alphaF(), 0.3, 1e-3);
    // QColor::black() is the CMYK black component, so 255 means a pure black stroke whatever its
    // alpha.
    EXPECT_EQ(rim.shade().colour.black(), 255);
    EXPECT_FALSE(rim.glint().hidden);
    EXPECT_NEAR(rim.glint().colour.alphaF(), 0.05, 1e-2);

    // Dark without directional light falls back to one even stroke: no edge bands and no glow, but
    // a stronger alpha than the 0.44 above.
    rim.configure({0, 0, 300, 60}, 18, 1, true, false, 0.3);
    EXPECT_NEAR(rim.bright().colour.alphaF(), 0.55, 1e-3);
    EXPECT_EQ(rim.bright().mask, RimStroke::Mask::none);
    EXPECT_TRUE(rim.glow().hidden);
}

TEST(DockGlassRim, TheSameArgumentsRedrawNothing) {
    DockGlassRim rim;
    rim.configure({10, 20, 300, 60}, 18, 2, true, true, 0.3);
    const QImage first = rim.image();
    // QImage gives a new cache key to an image that is redrawn or modified, so an equal key shows
    // the same picture was handed back. Comparing with == would only show equal pixels.
    const auto key = first.cacheKey();
    rim.configure({10, 20, 300, 60}, 18, 2, true, true, 0.3);
    EXPECT_EQ(rim.colourings(), 1);
    EXPECT_EQ(rim.layouts(), 1);
    EXPECT_EQ(rim.image().cacheKey(), key);
    EXPECT_EQ(rim.renders(), 1);

    // Moving the plate moves the picture without drawing it again.
    rim.configure({40, 20, 300, 60}, 18, 2, true, true, 0.3);
    EXPECT_EQ(rim.layouts(), 1);
    EXPECT_EQ(rim.image().cacheKey(), key);
    // The frame sits half a device pixel inside the plate: at scale 2 that is 0.25, so x 40
    // becomes 40.25.
    EXPECT_DOUBLE_EQ(rim.frame().x, 40.25);

    // Another rim with the same inputs draws the same picture.
    DockGlassRim other;
    other.configure({10, 20, 300, 60}, 18, 2, true, true, 0.3);
    EXPECT_EQ(other.image(), first);

    // One point more height changes the size, which needs a new layout and a new picture, unlike
    // the move above.
    rim.configure({40, 20, 300, 61}, 18, 2, true, true, 0.3);
    EXPECT_EQ(rim.layouts(), 2);
    EXPECT_NE(rim.image().cacheKey(), key);
}

TEST(DockGlassRim, OnATwoTimesDisplayAPixelIsHalfAPoint) {
    DockGlassRim rim;
    rim.configure({0, 0, 200, 50}, 15, 2, false, true, 0.3);
    EXPECT_DOUBLE_EQ(rim.pixel(), 0.5);
    EXPECT_EQ(rim.frame(), (ViewRect{0.25, 0.25, 199.5, 49.5}));
    // The picture has 4 points more width than the frame, then is scaled to device pixels: (199.5
    // + 4) * 2 = 407.
    EXPECT_EQ(rim.image().width(), int(std::ceil((199.5 + 4) * 2)));
    rim.configure({0, 0, 200, 50}, 15, 0.5, false, true, 0.3);
    EXPECT_DOUBLE_EQ(rim.pixel(), 1) << "a scale below 1 counts as 1";
}

TEST(DockGlassRim, ARadiusBeyondHalfTheHeightMakesACapsule) {
    DockGlassRim rim;
    rim.configure({0, 0, 200, 40}, 90, 1, false, true, 0.3);
    // The outline is in the frame's own coordinates, so the box starts at zero. At scale 1 the
    // frame is 39 high, which caps the radius of 90 at 19.5.
    const QRectF box(0, 0, rim.frame().w, rim.frame().h);
    EXPECT_EQ(rim.outline(false), squirclePath(box, box.height() / 2));
    rim.configure({0, 0, 200, 40}, -5, 1, false, true, 0.3);
    EXPECT_EQ(rim.outline(false), squirclePath(box, 0)) << "negative corners become square";
}

TEST(DockGlassRim, TheCutOutHidesTheRimBehindOneIconUntilItMisses) {
    DockGlassRim rim;
    rim.configure({0, 0, 300, 60}, 18, 1, false, true, 0.3);
    // Spans x 100 to 148 and y -6 to 42, so it crosses the rim's top edge.
    const ViewRect icon{100, -6, 48, 48};
    rim.exclude(icon);
    EXPECT_TRUE(rim.masked());
    EXPECT_EQ(rim.cutOuts(), 1);
    rim.exclude(icon);
    EXPECT_EQ(rim.cutOuts(), 1) << "the same icon and bounds build nothing";
    const QImage& cut = rim.image();
    // The top edge under the icon is clear; beside it the rim shows.
    const double top = DockGlassRim::margin + 0.5;
    // At scale 1 a pixel is a point, and the picture is shifted by the margin. Plate x 124 is
    // therefore the middle of the icon, while 200 lies well past its right end at 148.
    EXPECT_EQ(qAlpha(cut.pixel(int(DockGlassRim::margin + 124), int(top))), 0);
    EXPECT_GT(qAlpha(cut.pixel(int(DockGlassRim::margin + 200), int(top))), 0);

    rim.exclude(ViewRect{400, 0, 48, 48});
    EXPECT_FALSE(rim.masked()) << "a rect outside the rim ends the cut-out";
    EXPECT_GT(qAlpha(rim.image().pixel(int(DockGlassRim::margin + 124), int(top))), 0);
    // Sets an icon again so that detach has one to forget.
    rim.exclude(icon);
    rim.detach();
    EXPECT_FALSE(rim.lastIcon());
}

TEST(DockHairlineDepth, HidingKeepsTheCacheAndShowingAgainRedrawsNothing) {
    DockHairlineDepth hairline;
    hairline.configure({0, 0, 300, 60}, 18, 2, true);
    // Called for its effect, so that the render count below covers a picture that was really asked
    // for.
    hairline.image();
    EXPECT_EQ(hairline.layouts(), 1);
    EXPECT_EQ(hairline.renders(), 1);
    // The wider bounds arrive while hiding and must not be stored. If 400 replaced 300 here,
    // showing the old size again would count as a change and cost a second layout.
    hairline.configure({0, 0, 400, 60}, 18, 2, false);
    EXPECT_TRUE(hairline.hidden());
    EXPECT_EQ(hairline.frame().w, 300) << "hidden, the cache stays";
    hairline.configure({0, 0, 300, 60}, 18, 2, true);
    hairline.image();
    EXPECT_FALSE(hairline.hidden());
    EXPECT_EQ(hairline.layouts(), 1);
    EXPECT_EQ(hairline.renders(), 1);
    EXPECT_DOUBLE_EQ(hairline.pixel(), 0.5);
    EXPECT_EQ(hairline.line().boundingRect(), QRectF(0.25, 0.25, 299.5, 59.5));
}

TEST(DockHairlineDepth, ItDarkensWhatLiesBelowAndFadesAtTheEnds) {
    DockHairlineDepth hairline;
    hairline.configure({0, 0, 200, 60}, 18, 1, true);
    QImage canvas(200, 60, QImage::Format_ARGB32_Premultiplied);
    // An opaque, even grey, so any value below 200 can only come from the hairline.
    canvas.fill(QColor(200, 200, 200));
    QPainter painter(&canvas);
    hairline.paint(painter);
    painter.end();
    // The left side at mid height: darker; at the very top of the side, faded out.
    EXPECT_LT(canvas.pixelColor(0, 30).red(), 200);
    // The line has to stay faint: at most 15 of 255 levels darker than the backdrop.
    EXPECT_GE(canvas.pixelColor(0, 30).red(), 200 - 15);
    EXPECT_EQ(canvas.pixelColor(100, 0).red(), 200);
    EXPECT_EQ(canvas.pixelColor(100, 30).red(), 200) << "nothing inside the outline";
}

TEST(DockSurfaceFinish, RimAndHairlineBelongToAGlassPlateOfAnOrdinaryDock) {
    using C = DockGlassComposition;
    using E = zavorovu::DockGlassEffect;
    struct Case {
        C composition;
        std::optional<E> effect;
        bool notch, dark;
        bool rim, hairline;
    };
    // A rim needs foreground glass, no notch, and an effect that is unset or system. The hairline
    // needs all of that and a dark appearance, so the light second row has a rim alone. The last
    // row shows that the system effect does not help an opaque plate.
    const std::vector<Case> cases = {
        {C::foregroundGlass, std::nullopt, false, true, true, true},
        {C::foregroundGlass, E::system, false, false, true, false},
        {C::foregroundGlass, E::clear, false, true, false, false},
        {C::foregroundGlass, E::frosted, false, true, false, false},
        {C::foregroundGlass, std::nullopt, true, true, false, false},
        {C::behindWindow, std::nullopt, false, true, false, false},
        {C::opaque, E::system, false, true, false, false},
    };
    for (const auto& c : cases) {
        zavorovu::DockStyle style;
        style.glassEffect = c.effect;
        style.notch = c.notch;
        EXPECT_EQ(DockSurface::showsGlassRim(c.composition, style), c.rim);
        EXPECT_EQ(DockSurface::showsHairline(c.composition, style, c.dark), c.hairline);
    }
}

// The plate with its rim and hairline over a backdrop, as the bar's painter draws it.
TEST(DockGlassRimRender, ThePainterDrawsRimAndHairlineOnThePlate) {
    for (const bool dark : {false, true}) {
        for (const bool cut : {false, true}) {
            const ViewRect bounds{0, 0, 360, 84};
            DockGlassShape shape;
            shape.crossSize = 64;
            SurfacePaint paint;
            paint.bounds = bounds;
            paint.shape = shape;
            paint.material = {DockGlassComposition::foregroundGlass, DockSurface::Fill::translucent, false};
            paint.dark = dark;
            paint.colours = SurfaceColours::forAppearance(dark, QColor(0, 122, 255));
            const ViewRect plate = shape.plate(bounds);
            const double radius = shape.resolvedRadius(plate);
            DockGlassRim rim;
            DockHairlineDepth hairline;
            rim.configure(plate, radius, 2, dark, true, 0.3);
            // The rectangle reaches from y -8 to 48 and so covers the plate's top edge at y 20,
            // between x 150 and 206.
            if (cut) rim.exclude(ViewRect{150, -8, 56, 56});
            hairline.configure(plate, radius, 2, dark);
            // The paint only points at the rim and the hairline, so both must outlive the
            // paintSurface call.
            paint.rim = &rim;
            paint.hairline = &hairline;

            QImage image(720, 168, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter opens, so that painting is in points: 720 by 168 pixels hold
            // the 360 by 84 bounds. Reading pixels back still uses raw pixels, hence the factors
            // of 2 below.
            image.setDevicePixelRatio(2);
            image.fill(QColor(70, 96, 130));
            QPainter painter(&image);
            paintSurface(painter, paint);
            painter.end();
            save(image, std::string("rim-") + (dark ? "dark" : "light") + (cut ? "-cut" : ""));

            // At twice the size: plate x from 0, y from 20 to 84 points.
            const int plateMiddle = lightness(image, 360, 2 * 52);
            // x 250 lies beyond the cut-out's end at 206, so the lit edge is expected with and
            // without the cut.
            const int topEdge = lightness(image, 2 * 250, 2 * 20);
            EXPECT_GT(topEdge, plateMiddle + 10) << "the top edge is lit, dark " << dark;
            // Light is left out because its shade stroke is hidden and its bright stroke runs
            // unmasked around the ends.
            if (dark && !cut) {
                // The ends of a lit dark rim are shaded, not brightened.
                EXPECT_LE(lightness(image, 0, 2 * 52), plateMiddle + 2);
            }
            if (cut) {
                // x 178 is the middle of the cut-out. With the rim gone there, the edge row and
                // the row a point below it should nearly match, with no bright line between them.
                EXPECT_LE(std::abs(lightness(image, 2 * 178, 2 * 20) - lightness(image, 2 * 178, 2 * 21)), 12);
            }
        }
    }
}

}  // namespace
}  // namespace veskadock
