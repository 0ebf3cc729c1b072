#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text operations that depend on Unicode, on UTF-8 text. Invalid byte sequences count
// as one replacement character each and are never dropped silently.
namespace zavorovu::unicode {

// Number of user-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view text);

// The first `count` user-perceived characters, never cutting one in half.
std::string characterPrefix(std::string_view text, std::size_t count);

// Removes white space and line separators, as Unicode's White_Space property defines
// them, from both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

bool isWhitespaceOrNewline(char32_t scalar);

bool isValidUtf8(std::string_view text);

// A file name as it is shown: its UTF-8 text as it is, every byte that is not part of
// it and every control character as "\xNN", so names that differ only in such bytes
// look different.
std::string shownBytes(std::string_view bytes);

// The text in canonical composition (NFC), so that canonically equivalent texts are
// equal as bytes and order by their scalar values.
std::string canonicallyComposed(std::string_view text);

// Calls `visit` with each scalar; invalid sequences yield U+FFFD.
template <typename Visitor>
void forEachScalar(std::string_view text, Visitor&& visit);

// Decodes the scalar at `offset`, advancing it; invalid sequences yield U+FFFD and
// advance by one byte.
char32_t decodeScalar(std::string_view text, std::size_t& offset);

template <typename Visitor>
void forEachScalar(std::string_view text, Visitor&& visit) {
    std::size_t offset = 0;
    while (offset < text.size()) visit(decodeScalar(text, offset));
}

}  // namespace zavorovu::unicode
