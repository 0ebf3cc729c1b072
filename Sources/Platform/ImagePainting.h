#pragma once

#include <QColorSpace>
#include <QImage>
#include <QPainter>

namespace platform {

// A second image over the pixels of `image`, to paint on in its place; it must not
// outlive `image`. Qt keeps the raster engine of an image painted on, with its buffers
// and caches (a few kilobytes, more after gradients and pens), as long as the image lives;
// a picture that is kept and only drawn from never needs it again, and the view takes
// the engine with it when it goes.
inline QImage paintingView(QImage& image) {
    if (image.isNull()) return {};
    QImage view(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    view.setDevicePixelRatio(image.devicePixelRatio());
    view.setDotsPerMeterX(image.dotsPerMeterX());
    view.setDotsPerMeterY(image.dotsPerMeterY());
    view.setColorSpace(image.colorSpace());
    return view;
}

// Has `paint(QPainter&)` paint on `image` through a view of its pixels.
template <class Paint>
void paintKept(QImage& image, Paint&& paint) {
    QImage view = paintingView(image);
    if (view.isNull()) return;
    QPainter painter(&view);
    paint(painter);
}

}  // namespace platform
