#include "VeskaDock/view/SquirclePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veskadock {
namespace {

TEST(SquirclePathTest, ContinuousCornersStayInsideTheRectangle) {
    const QRectF rect(10, 20, 300, 60);
    const double r = 18;  // 30 % of 60
    const QPainterPath path = squirclePath(rect, r);
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_TRUE(path.contains(rect.center()));
    for (const QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        const QPointF inward =
            (rect.center() - corner) / std::hypot(rect.center().x() - corner.x(), rect.center().y() - corner.y());
        EXPECT_FALSE(path.contains(corner + inward * 2)) << "the corner is cut";
        EXPECT_TRUE(path.contains(corner + inward * r)) << "but not more than a circle would";
    }
    // The curvature starts before a circle's would: one radius along the top side the
    // outline has already left it, where a circular corner is still straight.
    EXPECT_FALSE(path.contains(QPointF(rect.left() + r, rect.top() + 0.08)));
    EXPECT_TRUE(path.contains(QPointF(rect.left() + 1.6 * r, rect.top() + 0.05)));
}

TEST(SquirclePathTest, SquareAndPillEnds) {
    const QRectF rect(0, 0, 200, 40);
    EXPECT_EQ(squirclePath(rect, 0).boundingRect(), rect);
    EXPECT_TRUE(squirclePath(rect, 0).contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(squirclePath(rect, -4).contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(squirclePath(rect, std::numeric_limits<double>::infinity()).contains(QPointF(0.2, 0.2)));
    // Half the height: a pill whose ends are half circles.
    const QPainterPath pill = squirclePath(rect, 20);
    EXPECT_TRUE(pill.contains(QPointF(20 - 20 * std::cos(0.5) + 0.3, 20 - 20 * std::sin(0.5) + 0.3)));
    EXPECT_FALSE(pill.contains(QPointF(3, 3)));
    EXPECT_TRUE(squirclePath(QRectF(), 10).isEmpty());
}

}  // namespace
}  // namespace veskadock
