/*
 * Renders the style's toolbar extension icon for both directions and checks that each half holds
 * enough visible pixels while a corner stays transparent.
 */
#include "VeskaDock/shell/ApplicationStyle.h"

#include <gtest/gtest.h>


namespace veskadock {
namespace {

// Counts the pixels in columns fromX up to, but not including, toX with an alpha above 100 of 255,
// so faint edge pixels are left out.
int inked(const QImage& image, int fromX, int toX) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x) count += qAlpha(image.pixel(x, y)) > 100 ? 1 : 0;
    return count;
}

// The overflow arrow is ours: two chevrons pointing the way the bar runs.
TEST(ApplicationStyleTest, DrawsTheOverflowArrow) {
    ApplicationStyle style;
    for (const bool vertical : {false, true}) {
        const QIcon icon = style.standardIcon(vertical ? QStyle::SP_ToolBarVerticalExtensionButton
                                                       : QStyle::SP_ToolBarHorizontalExtensionButton);
        ASSERT_FALSE(icon.isNull()) << vertical;
        QImage arrow = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(arrow.size(), QSize(32, 32));
        // Turning the vertical icon lays it along x, so the same left and right halves serve both
        // directions.
        if (vertical) arrow = arrow.transformed(QTransform().rotate(-90));
        EXPECT_GT(inked(arrow, 0, 16), 20) << vertical;
        EXPECT_GT(inked(arrow, 16, 32), 20) << vertical;
        EXPECT_EQ(qAlpha(arrow.pixel(1, 1)), 0) << "the corners stay clear";
    }
}

}  // namespace
}  // namespace veskadock
