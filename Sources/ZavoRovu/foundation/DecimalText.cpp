/*
 * Parses and formats numbers through from_chars and to_chars, which ignore the locale. The parsers
 * strip an optional plus, then demand that the whole text was consumed. Failed parses give none,
 * except that a double out of range becomes an infinity or a zero.
 */
#include "ZavoRovu/foundation/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zavorovu::decimal {

namespace {

// from_chars accepts a leading minus but no plus, so the plus is removed here. An empty result
// tells the callers to refuse the text.
std::string_view withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+-1" and "++1" are not numbers.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {};
    }
    return text;
}

template <typename Integer>
std::optional<Integer> parseInteger(std::string_view text) {
    text = withoutPlus(text);
    if (text.empty()) return std::nullopt;
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // "12a" stops before the letter and is refused; 9223372036854775808 is consumed whole but
    // overflows std::int64_t and is refused by its error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    text = withoutPlus(text);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Tested before the error, because from_chars also reports where the number ended when it is
    // out of range. "1e999x" is thus refused rather than read as infinity.
    if (end != text.data() + text.size()) return std::nullopt;
    // from_chars leaves value untouched in this case, so the result is worked out from the text.
    if (error == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, keeping the sign.
        const bool negative = text.front() == '-';
        bool hasNonZeroDigitBeforeExponent = false;
        bool largeExponent = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == 'e' || c == 'E') {
                // The sign of the exponent decides: "1e999" becomes infinity, "-1e-999" becomes
                // -0.0.
                largeExponent = i + 1 < text.size() && text[i + 1] != '-';
                break;
            }
            if (c >= '1' && c <= '9') hasNonZeroDigitBeforeExponent = true;
        }
        if (hasNonZeroDigitBeforeExponent && largeExponent) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInt64(std::string_view text) { return parseInteger<std::int64_t>(text); }

std::optional<std::uint64_t> parseUInt64(std::string_view text) {
    // Refused up front, so "-0" fails just as "-1" does.
    if (!text.empty() && text.front() == '-') return std::nullopt;
    return parseInteger<std::uint64_t>(text);
}

std::string formatShortest(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return {};
    return std::string(buffer.data(), end);
}

// A negative digit count is treated as zero. With 2 digits, 1.5 gives "1.50".
std::string formatFixed(double value, int fractionDigits) {
    std::array<char, 512> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, fractionDigits < 0 ? 0 : fractionDigits);
    // A result too long for the buffer falls back to the shortest form, which may have another
    // number of fraction digits or an exponent.
    if (error != std::errc()) return formatShortest(value);
    return std::string(buffer.data(), end);
}

std::string formatInteger(std::int64_t value) {
    // The longest value, the minimum of std::int64_t, takes 20 characters, so the conversion
    // cannot run out of room.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error;
    return std::string(buffer.data(), end);
}

}  // namespace zavorovu::decimal
