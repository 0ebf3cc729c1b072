#include "ZavoRovu/foundation/SearchFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace zavorovu::unicode {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string searchFolded(std::string_view text) {
    // Titles are mostly ASCII, where folding is lowering and nothing decomposes.
    if (isAscii(text)) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    icu::UnicodeString string =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    string.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    // Compatibility decomposition also takes widths and ligatures apart; the marks go after it.
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFKDInstance(status);
    if (U_SUCCESS(status) && decomposition) {
        icu::UnicodeString decomposed = decomposition->normalize(string, status);
        if (U_SUCCESS(status)) string = decomposed;
    }
    icu::UnicodeString bare;
    for (std::int32_t index = 0; index < string.length();) {
        const UChar32 scalar = string.char32At(index);
        index += U16_LENGTH(scalar);
        if (u_charType(scalar) != U_NON_SPACING_MARK) bare.append(scalar);
    }
    // Composed again, so Hangul and the like compare as the syllables a user types.
    status = U_ZERO_ERROR;
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && composition) {
        icu::UnicodeString composed = composition->normalize(bare, status);
        if (U_SUCCESS(status)) bare = composed;
    }
    std::string folded;
    bare.toUTF8String(folded);
    return folded;
}

bool containsFolded(std::string_view text, std::string_view query) {
    if (query.empty()) return true;
    return searchFolded(text).find(searchFolded(query)) != std::string::npos;
}

}  // namespace zavorovu::unicode
