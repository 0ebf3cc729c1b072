#include "Platform/IconProvider.h"

#include <QFileInfo>
#include <QImageReader>

namespace platform {

QImage decodeImageFile(const std::string& path, int pixels, const ImageLimits& limits) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > limits.maximumBytes) return {};
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A header that states no size is decoded only under Qt's own allocation limit.
    if (size.isValid() && std::int64_t(size.width()) * size.height() > limits.maximumPixels) return {};
    if (pixels > 0 && size.isValid() && (size.width() > pixels || size.height() > pixels))
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (std::int64_t(image.width()) * image.height() > limits.maximumPixels) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace platform
