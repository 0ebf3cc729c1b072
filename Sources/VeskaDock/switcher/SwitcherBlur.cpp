/*
 * Makes blurred pictures on the CPU: a fill from a picture, and black shadows from a rounded
 * rectangle or a picture's outline. All of them turn pixels into floats and run three box blurs of
 * the widths boxes() picks, each as a row pass into a scratch buffer and a column pass back. The
 * fill works on a reduced picture and scales it up at the end. The shadows work at full size with
 * a margin around the shape, so their results are larger than the size asked for.
 */
#include "VeskaDock/switcher/SwitcherBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QPainter>

namespace veskadock {
namespace {

// Three box widths whose passes one after another come close to a Gaussian of `sigma`.
std::array<int, 3> boxes(double sigma) {
    // The width three equal boxes would need for this sigma. For sigma 3 it is about 6.08, so the
    // odd widths around it are 5 and 7; `m` comes to 1.5, rounds to 2, and the passes are 5, 5 and
    // 7.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // An odd box has a middle value and so does not shift the picture by half a pixel.
    if (lower % 2 == 0) --lower;
    // Keeps the width at 1 or more; sigma 0 gives three boxes of 1, which the callers skip.
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int count = static_cast<int>(std::lround(m));
    std::array<int, 3> made{};
    for (int pass = 0; pass < 3; ++pass) made[static_cast<std::size_t>(pass)] = pass < count ? lower : upper;
    return made;
}

// One box pass of `half` to each side along lines of `length` values `stride` apart, the
// ends repeated beyond the edges.
void pass(const std::vector<float>& from, std::vector<float>& to, int lines, int length, int lineStride, int stride,
          int half) {
    const float scale = 1.0f / static_cast<float>(2 * half + 1);
    for (int line = 0; line < lines; ++line) {
        const int base = line * lineStride;
        const auto at = [&](int index) {
            // Indices outside the line read its first or last value, so the edges do not darken
            // towards zero.
            return from[static_cast<std::size_t>(base + std::clamp(index, 0, length - 1) * stride)];
        };
        float sum = 0;
        for (int index = -half; index <= half; ++index) sum += at(index);
        for (int index = 0; index < length; ++index) {
            to[static_cast<std::size_t>(base + index * stride)] = sum * scale;
            // The sum slides along instead of being added up anew, so the cost does not grow with
            // `half`. It takes in the value entering on the right and drops the one leaving on the
            // left. That one is still read after its place has been written, which is why `from`
            // and `to` must be different buffers.
            sum += at(index + half + 1) - at(index - half);
        }
    }
}

}  // namespace

QImage switcherBlurredFill(const QImage& picture, QSize size, double radius) {
    if (picture.isNull() || size.isEmpty()) return {};
    // A wide blur leaves nothing finer than a third of its radius: work that much smaller.
    const int shrink = std::max(1, static_cast<int>(radius / 3));
    // Rounded up, so that a narrow size still keeps at least one pixel.
    const QSize small((size.width() + shrink - 1) / shrink, (size.height() + shrink - 1) / shrink);
    QImage work(small, QImage::Format_RGB32);
    {
        QPainter painter(&work);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The larger ratio fills both directions, and the overhang is cut off evenly: a 400 x 200
        // picture in 50 x 50 is drawn 100 x 50, starting at x = -25.
        const double scale = std::max(static_cast<double>(small.width()) / picture.width(),
                                      static_cast<double>(small.height()) / picture.height());
        const QSizeF filled(picture.width() * scale, picture.height() * scale);
        painter.drawImage(
            QRectF(QPointF((small.width() - filled.width()) / 2, (small.height() - filled.height()) / 2), filled),
            picture);
    }
    const int w = small.width();
    const int h = small.height();
    const double sigma = radius / shrink;
    std::array<std::vector<float>, 3> channels;
    for (auto& channel : channels) channel.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(work.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto index = static_cast<std::size_t>(y) * w + x;
            channels[0][index] = static_cast<float>(qRed(line[x]));
            channels[1][index] = static_cast<float>(qGreen(line[x]));
            channels[2][index] = static_cast<float>(qBlue(line[x]));
        }
    }
    std::vector<float> scratch(static_cast<std::size_t>(w) * h);
    for (auto& channel : channels)
        for (const int box : boxes(sigma)) {
            const int half = (box - 1) / 2;
            // A box of 1 changes nothing. Skipping it is sound because each pair of passes ends in
            // `channel`, so the newest values are there.
            if (half <= 0) continue;
            // Rows: h lines of w neighbouring values. The next call takes columns: w lines
            // starting one apart, their values w apart.
            pass(channel, scratch, h, w, w, 1, half);
            pass(scratch, channel, w, h, 1, w, half);
        }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto index = static_cast<std::size_t>(y) * w + x;
            const auto value = [&](int channel) {
                return std::clamp(static_cast<int>(std::lround(channels[static_cast<std::size_t>(channel)][index])), 0,
                                  255);
            };
            line[x] = qRgb(value(0), value(1), value(2));
        }
    }
    if (shrink == 1) return work;
    return work.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Three sigma to each side is about where a Gaussian fades out; sigma 4 gives 13. The shape starts
// this far inside the returned picture, so whoever draws it must shift it up and left by as much.
int switcherShadowMargin(double sigma) { return static_cast<int>(std::ceil(3 * sigma)) + 1; }

namespace {

// Black wherever `shape` (an alpha picture with the margin of `sigma` round it) is, blurred.
QImage blurredAlpha(const QImage& shape, double sigma) {
    const int w = shape.width();
    const int h = shape.height();
    // One channel is enough, since the shadow is black throughout.
    std::vector<float> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = line[x];
    }
    std::vector<float> scratch(alpha.size());
    for (const int box : boxes(sigma)) {
        const int half = (box - 1) / 2;
        if (half <= 0) continue;
        pass(alpha, scratch, h, w, w, 1, half);
        pass(scratch, alpha, w, h, 1, w, half);
    }
    // With black, the premultiplied colour is zero at every alpha, so the values can be written as
    // they are.
    QImage made(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(
                0, 0, 0, std::clamp(static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y) * w + x])), 0, 255));
    }
    return made;
}

QImage marginedAlpha(QSize size, double sigma) {
    const int margin = switcherShadowMargin(sigma);
    QImage shape(size.width() + 2 * margin, size.height() + 2 * margin, QImage::Format_Alpha8);
    // A new QImage holds undefined pixels, and the painter blends over them; without clearing,
    // leftovers would show up in the shadow.
    shape.fill(0);
    return shape;
}

}  // namespace

QImage switcherBlurredShape(QSize size, double corner, double sigma) {
    if (size.isEmpty()) return {};
    const int margin = switcherShadowMargin(sigma);
    QImage shape = marginedAlpha(size, sigma);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The target stores alpha alone, so the brush counts through its opacity.
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), corner, corner);
    }
    return blurredAlpha(shape, sigma);
}

QImage switcherBlurredSilhouette(const QImage& picture, QSize size, double sigma) {
    if (size.isEmpty() || picture.isNull()) return {};
    const int margin = switcherShadowMargin(sigma);
    QImage shape = marginedAlpha(size, sigma);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to `size` whatever its proportions, and just its alpha arrives
        // in the shape: a fully opaque picture casts the shadow of a plain rectangle.
        painter.drawImage(QRect(margin, margin, size.width(), size.height()), picture);
    }
    return blurredAlpha(shape, sigma);
}

}  // namespace veskadock
