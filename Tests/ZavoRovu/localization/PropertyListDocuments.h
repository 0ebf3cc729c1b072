#pragma once

// Property lists that libplist cannot be handed as they are: it recurses once per
// nesting level, and stops the process at a key or text holding a NUL character. Every
// reader of property lists from outside refuses them.

#include <cstdint>
#include <string>

namespace zavorovu::test {

// <dict><key>a</key> followed by `depth` nested arrays.
inline std::string nestedXml(int depth) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (int level = 0; level < depth; ++level) xml += "<array>";
    for (int level = 0; level < depth; ++level) xml += "</array>";
    return xml + "<key>b</key><string>c</string></dict></plist>";
}

// The same in the binary form: object 0 the dictionary, 1 the key, 2.. the arrays.
inline std::string nestedBinary(int depth) {
    std::string bytes = "bplist00";
    std::string offsets;
    const auto append32 = [](std::string& out, std::uint64_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
    };
    const std::uint64_t count = static_cast<std::uint64_t>(depth) + 2;
    append32(offsets, bytes.size());
    bytes += "\xD1";
    append32(bytes, 1);
    append32(bytes, 2);
    append32(offsets, bytes.size());
    bytes +=
        "\x51"
        "a";
    for (std::uint64_t index = 2; index < count; ++index) {
        append32(offsets, bytes.size());
        if (index + 1 == count) {
            bytes += "\xA0";
        } else {
            bytes += "\xA1";
            append32(bytes, index + 1);
        }
    }
    const std::uint64_t tableOffset = bytes.size();
    bytes += offsets;
    bytes += std::string(6, '\0');
    bytes += "\x04\x04";
    for (const std::uint64_t value : {count, std::uint64_t{0}, tableOffset}) {
        append32(bytes, value >> 32);
        append32(bytes, value & 0xFFFFFFFF);
    }
    return bytes;
}

// A binary dictionary of one entry, its key the UTF-16 text "a<NUL>b", its value "v".
inline std::string binaryWithNulInKey() {
    std::string bytes = "bplist00";
    const std::string key("\0a\0\0\0b", 6);
    bytes += "\xD1\x01\x02";
    const char keyOffset = static_cast<char>(bytes.size());
    bytes += "\x63";
    bytes += key;
    const char valueOffset = static_cast<char>(bytes.size());
    bytes += "\x51v";
    const char tableOffset = static_cast<char>(bytes.size());
    bytes += std::string{'\x08', keyOffset, valueOffset};
    bytes += std::string(6, '\0');
    bytes += std::string("\x01\x01", 2);
    bytes += std::string(7, '\0') + '\x03' + std::string(8, '\0') + std::string(7, '\0') + tableOffset;
    return bytes;
}

// An XML dictionary whose text holds a NUL byte: the reader keeps it, and reading the
// text stops the process.
inline std::string xmlWithNulInText() {
    return std::string(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>orientation</key><string>le\0ft</string></dict></plist>",
        124);
}

}  // namespace zavorovu::test
