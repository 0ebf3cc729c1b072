#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <string>
#include <vector>

namespace veskadock::test {

// An encoded picture of `width` by `height` pixels; one bit a pixel keeps large ones cheap.
inline std::string encodedImage(int width, int height, const char* format = "png") {
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes.toStdString();
}

// An icon file holding `images` (PNG bytes) behind a directory that announces each as
// 16 by 16 pixels, whatever they really hold.
inline std::string iconFile(const std::vector<std::string>& images) {
    std::string file;
    auto put16 = [&](std::uint32_t value) {
        file += static_cast<char>(value & 0xff);
        file += static_cast<char>((value >> 8) & 0xff);
    };
    auto put32 = [&](std::uint32_t value) {
        put16(value & 0xffff);
        put16(value >> 16);
    };
    put16(0);
    put16(1);
    put16(static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& image : images) {
        file += '\x10';
        file += '\x10';
        file += '\0';
        file += '\0';
        put16(1);
        put16(32);
        put32(static_cast<std::uint32_t>(image.size()));
        put32(offset);
        offset += static_cast<std::uint32_t>(image.size());
    }
    for (const auto& image : images) file += image;
    return file;
}

}  // namespace veskadock::test
