#include "VeskaDock/store/ItemSettingsResources.h"

#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "VeskaDock/store/IconTexts.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

namespace {

[[noreturn]] void refuse() { throw zavorovu::ConfigError::invalid(zavorovu::L(texts::invalidIconImage)); }

bool acceptableSize(const QSize& size) {
    const int width = size.width();
    const int height = size.height();
    if (width < 1 || height < 1 || width > ItemSettingsResources::maximumImageSide ||
        height > ItemSettingsResources::maximumImageSide)
        return false;
    return static_cast<long long>(width) * height <= ItemSettingsResources::maximumImagePixels;
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int index = length - 1; index >= 0; --index)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
    return value;
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

// The icon directory announces each image's size in one byte, and the image reader
// reports that, while the image stored behind it (a PNG or a bitmap) may be far larger.
// The stored image's own header decides.
bool iconImagesAcceptable(std::string_view bytes) {
    if (bytes.size() < 6) return false;
    const std::size_t count = littleEndian(bytes, 4, 2);
    if (bytes.size() < 6 + 16 * count) return false;
    static constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
    for (std::size_t entry = 0; entry < count; ++entry) {
        const std::size_t length = littleEndian(bytes, 6 + 16 * entry + 8, 4);
        const std::size_t offset = littleEndian(bytes, 6 + 16 * entry + 12, 4);
        if (offset > bytes.size() || length > bytes.size() - offset) return false;
        const std::string_view image = bytes.substr(offset, length);
        long long width = 0;
        long long height = 0;
        if (image.starts_with(pngSignature)) {
            if (image.size() < 24) return false;
            width = bigEndian32(image, 16);
            height = bigEndian32(image, 20);
        } else {
            if (image.size() < 12) return false;
            // A bitmap's height counts its colour and mask halves together.
            width = static_cast<std::int32_t>(littleEndian(image, 4, 4));
            height = static_cast<std::int32_t>(littleEndian(image, 8, 4));
            height = (height < 0 ? -height : height) / 2;
        }
        if (width > ItemSettingsResources::maximumImageSide || height > ItemSettingsResources::maximumImageSide ||
            !acceptableSize(QSize(static_cast<int>(width), static_cast<int>(height))))
            return false;
    }
    return true;
}

}  // namespace

std::string ItemSettingsResources::validateImage(std::string_view bytes) {
    if (bytes.size() > maximumImageBytes) refuse();
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));

    // Headers first: a small file may announce a huge picture, which is refused before
    // any pixel buffer is allocated for it.
    QBuffer headerBuffer;
    headerBuffer.setData(data);
    headerBuffer.open(QIODevice::ReadOnly);
    QImageReader headers(&headerBuffer);
    headers.setDecideFormatFromContent(true);
    if (!headers.canRead()) refuse();
    const QByteArray format = headers.format().toLower();
    if (format.isEmpty() || !acceptableSize(headers.size())) refuse();
    // Every image of a multi-image file (icons, pages) counts, not only the first.
    // Sequential formats that cannot jump share one canvas, already checked.
    const int count = headers.imageCount();
    for (int index = 1; index < count; ++index) {
        if (!headers.jumpToImage(index)) break;
        if (!acceptableSize(headers.size())) refuse();
    }
    if ((format == "ico" || format == "cur") && !iconImagesAcceptable(bytes)) refuse();

    QBuffer imageBuffer;
    imageBuffer.setData(data);
    imageBuffer.open(QIODevice::ReadOnly);
    QImageReader decoder(&imageBuffer, format);
    // A header that understates its picture still cannot make the decoder allocate more
    // than the largest acceptable image needs (four bytes a pixel).
    decoder.setAllocationLimit(static_cast<int>((maximumImagePixels * 4 + (1 << 20) - 1) >> 20));
    QImage image;
    if (!decoder.read(&image) || image.isNull() || !acceptableSize(image.size())) refuse();
    return format.toStdString();
}

}  // namespace veskadock
