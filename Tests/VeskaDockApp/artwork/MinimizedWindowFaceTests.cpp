/*
 * Checks the face of a minimized window: a picture of the window, or a drawn outline without one,
 * with the application's icon as a badge on its corner. The layout tests fix the geometry first,
 * and the pixel tests then paint at an icon size of 64 on a 64 by 64 canvas, so one pixel is one
 * point and the layout's numbers can be used as pixel positions. There the face lies in a square
 * of 51.2, from 6.4 to 57.6 on both axes, and is centred in it. The last test takes the same
 * painting through CellPainter.
 */
#include "VeskaDock/artwork/MinimizedWindowFace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "VeskaDock/artwork/CellPainter.h"

namespace veskadock {
namespace {

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QImage rendered(const QImage* picture, const QImage* icon, zavorovu::Rect bounds, bool dark) {
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // The painter is ended by hand because the returned image is set up before local objects are
    // destroyed, and painting on the canvas has to be over by then.
    QPainter painter(&canvas);
    MinimizedWindowFace::paint(painter, QRectF(0, 0, 64, 64), 64, picture, icon, bounds, dark);
    painter.end();
    return canvas;
}

// Within one step of eight bits on each channel.
::testing::AssertionResult near(QColor actual, QColor expected) {
    // Alpha is compared too, so a see-through grey does not pass for a solid one. The tolerance
    // covers rounding: 0.87 of 255 is 221.85, which no eight bit value meets exactly.
    if (std::abs(actual.red() - expected.red()) <= 1 && std::abs(actual.green() - expected.green()) <= 1 &&
        std::abs(actual.blue() - expected.blue()) <= 1 && std::abs(actual.alpha() - expected.alpha()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << expected.name(QColor::HexArgb).toStdString();
}

QColor grey(double white) { return QColor::fromRgbF(white, white, white); }

TEST(MinimizedWindowFaceLayout, ProportionsAreClampedAndThePictureDecides) {
    struct Case {
        std::optional<QSize> picture;
        zavorovu::Rect bounds;
        double width;
        double height;
    };
    // The square is 0.8 of the icon size, 64 * 0.8 = 51.2. Width over height is held between 0.4
    // and 2.5 and the longer side fills the square: 1600 / 1000 = 1.6 gives a height of 51.2 / 1.6
    // = 32, while 100 / 300 = 0.33 is raised to 0.4 and gives a width of 20.48.
    const double box = 51.2;
    for (const Case& c : std::vector<Case>{
             {std::nullopt, {0, 0, 1600, 1000}, box, 32.0},
             {std::nullopt, {0, 0, 100, 300}, box * 0.4, box},
             {std::nullopt, {0, 0, 1000, 100}, box, box / 2.5},
             {std::nullopt, {0, 0, 300, 400}, box * 0.75, box},
             // A zero height counts as one; a zero size gives a square.
             {std::nullopt, {0, 0, 100, 0}, box, box / 2.5},
             {std::nullopt, {0, 0, 0, 0}, box, box},
             // The picture's proportions, not the window's.
             {QSize(400, 100), {0, 0, 100, 400}, box, box / 2.5},
             {QSize(100, 100), {0, 0, 1600, 1000}, box, box},
         }) {
        const auto layout = MinimizedWindowFace::layout(64, c.picture, c.bounds);
        EXPECT_DOUBLE_EQ(layout.box, box);
        EXPECT_NEAR(layout.width, c.width, 1e-9) << c.bounds.w << "x" << c.bounds.h;
        EXPECT_NEAR(layout.height, c.height, 1e-9) << c.bounds.w << "x" << c.bounds.h;
    }
}

TEST(MinimizedWindowFaceLayout, CornersBadgeShadowAndOutlineFollowTheIconSize) {
    const auto layout = MinimizedWindowFace::layout(64, std::nullopt, {0, 0, 1600, 1000});
    EXPECT_NEAR(layout.radius, 1.28, 1e-9);
    // The badge side is a third of the square divided by 0.82, about 20.81, and 0.09 of that,
    // about 1.87, reaches out beyond the square.
    EXPECT_NEAR(layout.badgeSide, 51.2 / 3 / 0.82, 1e-9);
    EXPECT_NEAR(layout.badgeOverhang, 51.2 / 3 / 0.82 * 0.09, 1e-9);
    EXPECT_NEAR(layout.shadowBlur, 2.56, 1e-9);
    EXPECT_NEAR(layout.shadowOffset, 0.96, 1e-9);
    // A small face keeps a corner of one point.
    EXPECT_DOUBLE_EQ(MinimizedWindowFace::layout(16, std::nullopt, {0, 0, 10, 100}).radius, 1.0);

    // The expected numbers hang together: with a bar of 5.12 the dot is 0.38 of the bar, the space
    // between dots 0.6 of a dot, and the inset of the first dot 0.45 of the bar.
    const auto outline = MinimizedWindowFace::outline(51.2, 32);
    EXPECT_NEAR(outline.bar, 5.12, 1e-9);
    EXPECT_NEAR(outline.dot, 1.9456, 1e-9);
    EXPECT_NEAR(outline.dotSpacing, 1.16736, 1e-9);
    EXPECT_NEAR(outline.leading, 2.304, 1e-9);
    EXPECT_NEAR(outline.radius, 1.28, 1e-9);
    // A low window keeps a bar of three points and dots a point apart.
    const auto low = MinimizedWindowFace::outline(10, 5);
    // Here the lower limits decide. With a bar of 3 the spacing would come to 3 * 0.38 * 0.6 =
    // 0.684, so it is raised to 1.
    EXPECT_DOUBLE_EQ(low.bar, 3);
    EXPECT_DOUBLE_EQ(low.dotSpacing, 1);
}

TEST(MinimizedWindowFacePixels, ThePictureFillsTheFaceAndTheIconSitsOnItsCorner) {
    // The picture has the window's proportions, 1.6, so nothing is cropped and the face covers x
    // 6.4 to 57.6 and y 16 to 48.
    const QImage picture = filled({320, 200}, QColor(70, 110, 160));
    const QImage icon = filled({32, 32}, Qt::yellow);
    const QImage face = rendered(&picture, &icon, {0, 0, 1600, 1000}, false);
    EXPECT_EQ(face.pixelColor(32, 32), QColor(70, 110, 160));
    EXPECT_EQ(face.pixelColor(12, 22), QColor(70, 110, 160));
    // The face is 51.2 x 32: above and below it there is no picture.
    EXPECT_NE(face.pixelColor(32, 14), QColor(70, 110, 160));
    // The badge overhangs the 51.2 square's lower right corner.
    EXPECT_EQ(face.pixelColor(55, 55), QColor(Qt::yellow));
    // The badge ends at 57.6 + 1.87 = 59.47, so pixel 58 is fully covered and pixel 60 lies
    // outside it, where the canvas must stay empty.
    EXPECT_EQ(face.pixelColor(58, 58), QColor(Qt::yellow));
    EXPECT_EQ(face.pixelColor(60, 60).alpha(), 0);

    // The same picture without an icon shows that the yellow above came from the badge.
    const QImage bare = rendered(&picture, nullptr, {0, 0, 1600, 1000}, false);
    EXPECT_NE(bare.pixelColor(55, 55), QColor(Qt::yellow));
    EXPECT_EQ(bare.pixelColor(32, 32), QColor(70, 110, 160));
}

TEST(MinimizedWindowFacePixels, ATallPictureIsCroppedToTheClampedFace) {
    // Red on top, blue below: a face of width box * 0.4 shows only the middle.
    QImage picture(100, 1000, QImage::Format_ARGB32_Premultiplied);
    // The picture is scaled to fill the face: 100 columns become 20.48 points, so the height of
    // 51.2 points shows 250 of the 1000 rows, from 375 to 625. The red rows 0 to 99 fall outside.
    // Were the picture squeezed to fit instead, y = 8 would land near row 40 and be red.
    picture.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) picture.setPixelColor(x, y, Qt::red);
    const QImage face = rendered(&picture, nullptr, {0, 0, 100, 1000}, false);
    EXPECT_EQ(face.pixelColor(32, 8), QColor(Qt::blue));
    EXPECT_EQ(face.pixelColor(32, 32), QColor(Qt::blue));
    // 20.48 wide, centred.
    EXPECT_EQ(face.pixelColor(24, 32), QColor(Qt::blue));
    // The face runs from 32 - 10.24 = 21.76 to 42.24, so column 24 is inside and column 19 is not.
    EXPECT_NE(face.pixelColor(19, 32), QColor(Qt::blue));
}

TEST(MinimizedWindowFacePixels, WithoutAPictureTheOutlineTakesTheSchemesGreys) {
    const QImage light = rendered(nullptr, nullptr, {0, 0, 1600, 1000}, false);
    const QImage dark = rendered(nullptr, nullptr, {0, 0, 1600, 1000}, true);
    // The face spans y 16…48; its title bar is the top 5.12 points.
    EXPECT_TRUE(near(light.pixelColor(40, 18), grey(0.87)));
    EXPECT_TRUE(near(light.pixelColor(32, 36), grey(0.97)));
    EXPECT_TRUE(near(dark.pixelColor(40, 18), grey(0.31)));
    EXPECT_TRUE(near(dark.pixelColor(32, 36), grey(0.22)));
    // The first dot: 2.304 in from the face's left edge at 6.4, in the middle of the bar.
    EXPECT_FALSE(near(light.pixelColor(9, 18), grey(0.87)));
}

TEST(MinimizedWindowFacePixels, TheCellPainterDrawsATileAsAFace) {
    FaceInputs inputs;
    inputs.item.kind = zavorovu::ItemKind::file;
    inputs.style.iconSize = 64;
    inputs.size = QSizeF(64, 64);
    // The bounds of a minimized window are what makes this item a window's face; its kind is that
    // of an ordinary file.
    inputs.minimizedWindow = zavorovu::Rect{0, 0, 1600, 1000};
    inputs.thumbnail = std::make_shared<const QImage>(filled({320, 200}, Qt::red));
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The block ends the painter before the canvas is read, and before it is filled again for
        // the second round.
        QPainter painter(&canvas);
        CellPainter::paintFace(painter, QRectF(0, 0, 64, 64), inputs);
    }
    EXPECT_EQ(canvas.pixelColor(32, 32), QColor(Qt::red));
    EXPECT_NE(canvas.pixelColor(32, 14), QColor(Qt::red));
    inputs.thumbnail = nullptr;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        CellPainter::paintFace(painter, QRectF(0, 0, 64, 64), inputs);
    }
    // Without a thumbnail the outline is drawn, in the light greys because the dark flag was left
    // at its default.
    EXPECT_TRUE(near(canvas.pixelColor(32, 36), grey(0.97)));
}

}  // namespace
}  // namespace veskadock
