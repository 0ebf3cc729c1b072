/*
 * Lists the windows that can be captured from what the client windows already hold, and reads one
 * window's pixels from the X server in two bounded round trips: the geometry first, then an image
 * of exactly that size. A capture refused or unanswered at either step comes back as a null
 * QImage, so a caller tests for that instead of expecting an error.
 */
#include "Platform/linux/X11WindowCapture.h"

#include "Platform/linux/WindowReading.h"

#include <xcb/xcb.h>

namespace platform::x11 {

X11WindowCapture::X11WindowCapture(const ClientWindows& windows)
    : windows_(windows), connection_(windows.connection()) {}

std::optional<std::vector<CapturableWindow>> X11WindowCapture::capturableWindows() {
    auto* ewmh = connection_.ewmh();
    const WindowLevelAtoms atoms = windowLevelAtoms(*ewmh);
    std::vector<CapturableWindow> listed;
    for (const auto& window : windows_.windows()) {
        if (!window.mapped || window.hasState(ewmh->_NET_WM_STATE_HIDDEN)) continue;
        listed.push_back(
            {window.id, window.contentFrame, window.pid, windowLayer(window.types, window.states, atoms), window.name});
    }
    return listed;
}

QImage X11WindowCapture::capture(std::uint32_t window, int width, int height) {
    if (width < 1 || height < 1 || width > maximumSide || height > maximumSide) return {};
    auto* raw = connection_.raw();
    const auto geometry =
        connection_.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(raw, window).sequence, roundTripTimeout);
    // A window reporting no size, or one too large to hold, is left alone.
    if (!geometry || geometry->width == 0 || geometry->height == 0 || geometry->width > maximumSide ||
        geometry->height > maximumSide)
        return {};
    const auto image = connection_.reply<xcb_get_image_reply_t>(
        xcb_get_image(raw, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u).sequence,
        roundTripTimeout);
    if (!image || (image->depth != 24 && image->depth != 32)) return {};
    const int columns = geometry->width;
    const int rows = geometry->height;
    const auto length = xcb_get_image_data_length(image.get());
    // 32 bits a pixel, as every server we meet lays out depths 24 and 32.
    if (length < 0 || static_cast<long long>(length) < static_cast<long long>(columns) * rows * 4) return {};
    // Depth 24 leaves the fourth byte of a pixel without meaning, so it is read as RGB32, which
    // ignores it; depth 32 carries alpha there.
    const QImage::Format format = image->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage view(xcb_get_image_data(image.get()), columns, rows, columns * 4, format);
    // The view only points into the reply's bytes and owns none of them, so the pixels are copied
    // before the picture can leave this method.
    QImage picture = view.copy();
    if (picture.isNull()) return {};
    if (picture.width() == width && picture.height() == height) return picture;
    // The caller's size wins over the window's proportions: an 800 x 600 window asked for at 200 x
    // 200 comes back squeezed to a square.
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace platform::x11
