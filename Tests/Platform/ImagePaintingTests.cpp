/*
 * Checks that paintKept paints into the caller's image with that image's scale and resolution, and
 * that the image holds on to no paint engine afterwards. The second part compares heap use per
 * picture with and without the view.
 */
#include "Platform/ImagePainting.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

namespace platform {
namespace {

// What is painted through the view lands in the image, in its own points.
TEST(ImagePainting, TheViewPaintsTheImageInItsPoints) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2);
    // 2835 dots per metre times 0.0254 is about 72 dots per inch, which the painter's device must
    // report.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    paintKept(image, [](QPainter& painter) {
        EXPECT_EQ(painter.device()->devicePixelRatio(), 2);
        EXPECT_EQ(painter.device()->logicalDpiX(), 72);
        painter.fillRect(QRectF(0, 0, 10, 10), Qt::red);
    });
    EXPECT_EQ(image.pixel(19, 19), QColor(Qt::red).rgba()) << "10 points are 20 pixels";
    EXPECT_EQ(image.pixel(20, 5), 0u);
    EXPECT_EQ(image.devicePixelRatio(), 2);

    QImage nothing;
    paintKept(nothing, [](QPainter&) { ADD_FAILURE() << "a null image is not painted"; });
}

#if !defined(__SANITIZE_ADDRESS__)
// Counts the bytes in use in glibc's own allocator. The address sanitizer puts its own allocator
// in place, hence the condition around this part.
std::size_t heapInUse() { return mallinfo2().uordblks; }

// Pictures painted through the view and kept hold no engine: the heap holds about their
// pixels alone.
TEST(ImagePainting, KeptPicturesHoldNoEngine) {
    constexpr int count = 200, side = 16;
    const auto kept = [](bool throughView) {
        std::vector<QImage> pictures;
        const std::size_t before = heapInUse();
        for (int i = 0; i < count; ++i) {
            QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            const auto paint = [](QPainter& painter) { painter.fillRect(QRect(2, 2, 8, 8), Qt::blue); };
            if (throughView) {
                paintKept(picture, paint);
            } else {
                // The block ends the painter before the picture is stored, so only what the image
                // itself keeps is counted.
                QPainter painter(&picture);
                paint(painter);
            }
            pictures.push_back(std::move(picture));
        }
        return (heapInUse() - before) / count;
    };
    // 16 * 16 pixels of 4 bytes are 1024 bytes, so a picture painted through the view must stay
    // below 1536.
    const std::size_t pixels = side * side * 4;
    const std::size_t withEngine = kept(false), withoutEngine = kept(true);
    EXPECT_LT(withoutEngine, pixels + 512);
    EXPECT_GT(withEngine, withoutEngine + 512) << "Qt kept no engine here to begin with";
}
#endif

}  // namespace
}  // namespace platform
