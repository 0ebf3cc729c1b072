#include "VeskaDock/switcher/SwitcherBlur.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QColor>
#include <QPainter>

namespace veskadock {
namespace {

// The share of a unit step a Gaussian of `sigma` has let through `x` past the step.
double stepAt(double x, double sigma) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); }

TEST(SwitcherBlur, AStepBecomesTheGaussiansRampAndTheEdgesStayOpaqueAndWhole) {
    // Black on the left half, white on the right; the same shape as the tile, so nothing
    // is cut off.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter(&picture).fillRect(200, 0, 200, 200, Qt::white);
    for (const double radius : {9.0, 18.0}) {
        const QImage blurred = switcherBlurredFill(picture, QSize(400, 200), radius);
        ASSERT_EQ(blurred.size(), QSize(400, 200));
        const int y = 100;
        for (const double x : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
            const int column = 200 + static_cast<int>(std::lround(x * radius));
            const double wanted = 255 * stepAt(column + 0.5 - 200, radius);
            EXPECT_NEAR(qRed(blurred.pixel(column, y)), wanted, 14) << radius << " at " << x << " sigma";
        }
        // Opaque to its edges: the corners keep the picture's own colours.
        for (const QPoint corner : {QPoint(0, 0), QPoint(0, 199)}) EXPECT_EQ(QColor(blurred.pixel(corner)), Qt::black);
        for (const QPoint corner : {QPoint(399, 0), QPoint(399, 199)})
            EXPECT_EQ(QColor(blurred.pixel(corner)), Qt::white);
        EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 255);
        // Smooth: no two neighbours differ by much.
        int steepest = 0;
        for (int x = 1; x < 400; ++x)
            steepest = std::max(steepest, std::abs(qRed(blurred.pixel(x, y)) - qRed(blurred.pixel(x - 1, y))));
        EXPECT_LT(steepest, 255 / radius) << radius;
    }
}

TEST(SwitcherBlur, APictureOfAnotherShapeFillsTheTileAndIsCutOffAtItsSides) {
    // Three bands across a wide picture: only the middle one reaches a square tile's middle,
    // and the outer ones are cut to a sliver.
    QImage picture(900, 300, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 300, 300, QColor(255, 0, 0));
    painter.fillRect(300, 0, 300, 300, QColor(0, 255, 0));
    painter.fillRect(600, 0, 300, 300, QColor(0, 0, 255));
    painter.end();
    const QImage blurred = switcherBlurredFill(picture, QSize(120, 120), 3);
    ASSERT_EQ(blurred.size(), QSize(120, 120));
    EXPECT_EQ(QColor(blurred.pixel(60, 60)), QColor(0, 255, 0));
    EXPECT_GT(qGreen(blurred.pixel(5, 60)), 150) << "the red band is cut off";
    EXPECT_TRUE(switcherBlurredFill(QImage(), QSize(10, 10), 9).isNull());
    EXPECT_TRUE(switcherBlurredFill(picture, QSize(0, 10), 9).isNull());
}

}  // namespace
}  // namespace veskadock
