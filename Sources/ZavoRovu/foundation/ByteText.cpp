/*
 * Converts bytes to hexadecimal and back without loss, and separately makes bytes readable by
 * escaping whatever is not valid UTF-8. The readable form is for display only: a backslash already
 * in the text is not escaped, so it cannot be reversed reliably.
 */
#include "ZavoRovu/foundation/ByteText.h"

#include "ZavoRovu/foundation/Url.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace zavorovu::bytetext {

namespace {

constexpr char digits[] = "0123456789abcdef";

void appendHex(std::string& out, unsigned char byte) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

}  // namespace

std::string hexadecimal(std::string_view bytes) {
    std::string out;
    out.reserve(2 * bytes.size());
    // The cast matters where char is signed: a byte above 7F would otherwise shift to a negative
    // index.
    for (const char c : bytes) appendHex(out, static_cast<unsigned char>(c));
    return out;
}

std::optional<std::string> fromHexadecimal(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "4a" gives 4 * 16 + 10 = 74, the letter J.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string shown(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::string out;
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 scalar = 0;
        // U8_NEXT moves index past what it read and sets a negative scalar for an ill-formed
        // sequence. The bytes 41 FF 42 come out as A\xffB.
        U8_NEXT(data, index, length, scalar);
        if (scalar >= 0) {
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
            continue;
        }
        // One byte at a time, so that a byte that starts a valid sequence is not swallowed.
        out += "\\x";
        appendHex(out, data[start]);
        index = start + 1;
    }
    return out;
}

}  // namespace zavorovu::bytetext
