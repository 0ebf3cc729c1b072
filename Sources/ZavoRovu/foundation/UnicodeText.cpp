/*
 * Decodes, validates, measures, cuts, trims and composes UTF-8 text with ICU. Scalar work runs
 * directly on the bytes, while grapheme boundaries and composition need a UTF-16 copy of the text.
 * characterCount and characterPrefix share one break iterator per thread, so each sets its own
 * text before moving it.
 */
#include "ZavoRovu/foundation/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zavorovu::unicode {

namespace {

// Break iterators are costly to create; each thread keeps one.
icu::BreakIterator& characterIterator() {
    // The initialiser runs once per thread. If ICU fails there, the null pointer stays, and each
    // later call on that thread throws as well.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    if (!iterator) throw std::runtime_error("ICU character break iterator is unavailable");
    return *iterator;
}

}  // namespace

// `offset` must lie below the text's size, because the macro reads a byte before it compares with
// the length. For the bytes C3 A9 at offset 0 it returns U+00E9 and leaves the offset at 2.
char32_t decodeScalar(std::string_view text, std::size_t& offset) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto index = static_cast<std::int32_t>(offset);
    UChar32 scalar = 0;
    U8_NEXT_OR_FFFD(bytes, index, length, scalar);
    offset = static_cast<std::size_t>(index);
    return static_cast<char32_t>(scalar);
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        UChar32 scalar = 0;
        U8_NEXT(bytes, index, length, scalar);
        // U8_NEXT reports a malformed sequence as a negative scalar, so a genuine U+FFFD in the
        // text still counts as valid.
        if (scalar < 0) return false;
    }
    return true;
}

std::string shownBytes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::string shown;
    shown.reserve(bytes.size());
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 scalar = 0;
        U8_NEXT(data, index, length, scalar);
        const bool control = scalar >= 0 && (scalar < 0x20 || scalar == 0x7F);
        if (scalar >= 0 && !control) {
            shown.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
            continue;
        }
        // A malformed sequence can span several bytes, and each gets its own escape. A line feed,
        // 0x0A, has the halves 0 and 10 and is shown as "\x0A".
        for (std::int32_t at = start; at < index; ++at) {
            shown += "\\x";
            shown += digits[data[at] >> 4];
            shown += digits[data[at] & 0x0F];
        }
    }
    return shown;
}

std::size_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    const auto string =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    auto& iterator = characterIterator();
    iterator.setText(string);
    std::size_t count = 0;
    // first() stands on boundary 0, which is not counted; each next() then ends one character. For
    // "e", U+0301, "x" the boundaries are 2 and 3, so the count is 2.
    iterator.first();
    while (iterator.next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::string characterPrefix(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    const auto string =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    auto& iterator = characterIterator();
    iterator.setText(string);
    std::int32_t end = iterator.first();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t next = iterator.next();
        // The text has fewer than `count` characters, so it is returned byte for byte without the
        // trip through UTF-16.
        if (next == icu::BreakIterator::DONE) return std::string(text);
        end = next;
    }
    std::string out;
    // `end` counts UTF-16 units, so it may index only the converted string, not the UTF-8 bytes.
    string.tempSubString(0, end).toUTF8String(out);
    return out;
}

bool isWhitespaceOrNewline(char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)); }

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!isWhitespaceOrNewline(decodeScalar(text, next))) break;
        start = next;
    }
    // Scalars are decoded forwards only, so the whole rest is scanned and `end` moves past each
    // scalar that is not white space. For "  a b " the start is 2 and the end 5, giving "a b".
    // Text of white space alone leaves both at its size and gives an empty string.
    std::size_t end = start;
    std::size_t offset = start;
    while (offset < text.size()) {
        const char32_t scalar = decodeScalar(text, offset);
        if (!isWhitespaceOrNewline(scalar)) end = offset;
    }
    return std::string(text.substr(start, end - start));
}

std::string canonicallyComposed(std::string_view text) {
    // Plain ASCII is composed already, and most names are plain ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU canonical composition is unavailable");
    // "e" followed by U+0301 becomes the single scalar U+00E9; malformed bytes have already turned
    // into U+FFFD in the conversion.
    const icu::UnicodeString composed = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()))), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU canonical composition failed");
    std::string result;
    composed.toUTF8String(result);
    return result;
}

}  // namespace zavorovu::unicode
