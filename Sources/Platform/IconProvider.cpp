#include "Platform/IconProvider.h"

#include <algorithm>
#include <filesystem>

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "Platform/ImagePainting.h"

namespace platform {

namespace {
const QString symbolicKey = QStringLiteral("wharfline-symbolic");
}

QImage IconProvider::renderFallback(FallbackPicture, int) const { return {}; }

void markSymbolic(QImage& image) {
    if (!image.isNull()) image.setText(symbolicKey, QStringLiteral("1"));
}

bool isSymbolic(const QImage& image) { return !image.isNull() && !image.text(symbolicKey).isEmpty(); }

QImage squared(const QImage& image, int side) {
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    paintKept(square, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = image.size().scaled(side, side, Qt::KeepAspectRatio);
        painter.drawImage(
            QRectF((side - fitted.width()) / 2.0, (side - fitted.height()) / 2.0, fitted.width(), fitted.height()),
            image);
    });
    return square;
}

QImage tintedSymbolic(const QImage& image, const QColor& colour) {
    if (image.isNull()) return image;
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    paintKept(tinted, [&](QPainter& painter) {
        painter.drawImage(0, 0, image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), colour);
    });
    return tinted;
}

namespace {

// The format an image file's suffix names, as Qt calls it; empty when it names none.
QByteArray formatBySuffix(const QString& file) {
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    if (suffix == "jpg") return "jpeg";
    static const QByteArray known[] = {"png", "jpeg", "svg", "svgz", "gif", "ico", "bmp", "xpm", "webp"};
    for (const QByteArray& format : known)
        if (suffix == format) return format;
    return {};
}

QImage decodeWith(QImageReader& reader, int pixels, const ImageLimits& limits) {
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A header that states no size is decoded only under Qt's own allocation limit.
    if (size.isValid() && std::int64_t(size.width()) * size.height() > limits.maximumPixels) return {};
    // A drawing is drawn at the size asked, larger or smaller; a bitmap is only reduced.
    const bool drawing = reader.format().startsWith("svg");
    if (pixels > 0 && size.isValid() && (drawing || size.width() > pixels || size.height() > pixels))
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (std::int64_t(image.width()) * image.height() > limits.maximumPixels) return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // A drawing comes painted, with the engine Qt keeps for that: the copy is without it.
    return drawing ? image.copy() : image;
}

}  // namespace

QImage decodeImageFile(const std::string& path, int pixels, const ImageLimits& limits) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > limits.maximumBytes) return {};
    // Told the format, Qt opens only that format's plugin; guessing from the contents
    // opens every one. A file whose suffix misleads is read by its contents after all.
    if (const QByteArray format = formatBySuffix(file); !format.isEmpty()) {
        QImageReader reader(file, format);
        reader.setAutoDetectImageFormat(false);
        if (QImage image = decodeWith(reader, pixels, limits); !image.isNull()) return image;
        if (reader.error() != QImageReader::UnsupportedFormatError && reader.error() != QImageReader::InvalidDataError)
            return {};
    }
    QImageReader reader(file);
    return decodeWith(reader, pixels, limits);
}

}  // namespace platform
