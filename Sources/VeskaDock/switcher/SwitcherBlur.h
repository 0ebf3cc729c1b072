#pragma once

#include <QImage>
#include <QSize>

namespace veskadock {

// `picture` filling `size` pixels as an aspect fill does (centred, the overflow cut off),
// blurred as a Gaussian of `radius` pixels (its standard deviation) would blur it, with the
// edges kept opaque: beyond them the picture goes on as its border. Worked out at a
// fraction of the size where the blur is wide enough to hide it; the result is `size`.
QImage switcherBlurredFill(const QImage& picture, QSize size, double radius);

// A shadow: a rounded rectangle of `size` pixels with corners of `corner` pixels, in black,
// blurred as a Gaussian of `sigma` pixels would blur it, on a clear margin of
// `switcherShadowMargin(sigma)` pixels on every side, wide enough to hold all of the blur.
QImage switcherBlurredShape(QSize size, double corner, double sigma);
int switcherShadowMargin(double sigma);
// The same for the shape of `picture` (where it is not clear) drawn at `size` pixels.
QImage switcherBlurredSilhouette(const QImage& picture, QSize size, double sigma);

}  // namespace veskadock
