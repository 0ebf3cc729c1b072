// Percent decoding, which every address reader leans on. Text decodes exactly when
// each "%" starts an escape of two hexadecimal digits, to one byte per escape; any bytes
// escaped decode back to themselves, and so does what a decoding gave.

#include "Fuzz/FuzzSupport.h"
#include "ZavoRovu/foundation/Url.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using wharfline::fuzz::require;

std::string escapedEach(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

// Only the "%" signs escaped: the least a text needs to decode to itself.
std::string escapedPercents(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) out += c == '%' ? std::string("%25") : std::string(1, c);
    return out;
}

// What the format says: every "%" is followed by two hexadecimal digits.
std::optional<std::size_t> escapesIn(std::string_view text) {
    std::size_t escapes = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') continue;
        if (text.size() - index < 3 || zavorovu::hexDigitValue(text[index + 1]) < 0 ||
            zavorovu::hexDigitValue(text[index + 2]) < 0)
            return std::nullopt;
        ++escapes;
        index += 2;
    }
    return escapes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = wharfline::fuzz::bytesOf(data, size);
    const std::optional<std::string> decoded = zavorovu::percentDecoded(text);
    const std::optional<std::size_t> escapes = escapesIn(text);
    require(decoded.has_value() == escapes.has_value(), "text decodes exactly when each % starts an escape");
    if (decoded) {
        require(decoded->size() == text.size() - 2 * *escapes, "each escape decodes to one byte");
        require(zavorovu::percentDecoded(escapedPercents(*decoded)) == decoded, "decoded text escapes back");
    }
    require(zavorovu::percentDecoded(escapedEach(text)) == std::string(text), "escaped bytes decode to themselves");
    require(zavorovu::percentDecoded(escapedPercents(text)) == std::string(text),
            "bytes with their % signs escaped decode to themselves");
    return 0;
}
