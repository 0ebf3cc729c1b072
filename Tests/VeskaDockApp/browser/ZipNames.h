#pragma once

// The names a zip archive's central directory holds, read from its bytes as they are,
// with each entry's UTF-8 flag; no archive library stands between the test and the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskadock::test {

struct ZipName {
    std::string name;
    bool utf8 = false;
    bool operator==(const ZipName&) const = default;
};

inline std::uint32_t zipField(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t index = width; index > 0; --index)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index - 1]);
    return value;
}

// None when the bytes are no archive with a plain end record (no comment, no Zip64).
inline std::optional<std::vector<ZipName>> zipNames(std::string_view bytes) {
    constexpr std::size_t endRecord = 22, centralHeader = 46;
    if (bytes.size() < endRecord || zipField(bytes, bytes.size() - endRecord, 4) != 0x06054b50) return std::nullopt;
    const std::size_t end = bytes.size() - endRecord;
    const std::uint32_t count = zipField(bytes, end + 10, 2);
    std::size_t at = zipField(bytes, end + 16, 4);
    std::vector<ZipName> names;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (at + centralHeader > end || zipField(bytes, at, 4) != 0x02014b50) return std::nullopt;
        const std::size_t nameLength = zipField(bytes, at + 28, 2);
        const std::size_t rest = nameLength + zipField(bytes, at + 30, 2) + zipField(bytes, at + 32, 2);
        if (at + centralHeader + rest > end) return std::nullopt;
        names.push_back(
            {std::string(bytes.substr(at + centralHeader, nameLength)), (zipField(bytes, at + 8, 2) & 0x0800) != 0});
        at += centralHeader + rest;
    }
    return names;
}

}  // namespace veskadock::test
