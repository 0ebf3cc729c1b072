/*
 * Orders and folds names through one ICU collator, opened in the constructor and closed in the
 * destructor. `compare` goes through `sortKey`, so sorting by stored keys and comparing directly
 * agree. Without a collator, keys fall back to the canonically composed text; `folded` never needs
 * one.
 */
#include "ZavoRovu/browser/BrowserCollation.h"

#include "ZavoRovu/foundation/UnicodeText.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace zavorovu {
namespace {

icu::UnicodeString unicodeText(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

}  // namespace

BrowserCollation::BrowserCollation() {
    UErrorCode status = U_ZERO_ERROR;
    // The C locale's tailoring orders by code point, letter case first; it stands for no
    // choice of the user, so the common order serves.
    const std::string_view locale = uloc_getDefault();
    collator_ = ucol_open(locale.starts_with("en_US_POSIX") ? "" : locale.data(), &status);
    if (U_FAILURE(status) || !collator_) {
        status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
    }
    if (!collator_) return;
    status = U_ZERO_ERROR;
    // Secondary strength drops the case level but keeps accents: "a" equals "A" and differs from
    // "á".
    ucol_setStrength(collator_, UCOL_SECONDARY);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
}

BrowserCollation::~BrowserCollation() {
    if (collator_) ucol_close(collator_);
}

std::string BrowserCollation::sortKey(std::string_view name) const {
    if (!collator_) return unicode::canonicallyComposed(name);
    const icu::UnicodeString text = unicodeText(name);
    std::string key(64, '\0');
    // ICU returns the full length needed, NUL included, even when the buffer is too small. A key
    // of 100 bytes fails the first call, is written by the second and is kept as 99.
    int32_t length = ucol_getSortKey(collator_, text.getBuffer(), text.length(), reinterpret_cast<uint8_t*>(key.data()),
                                     int32_t(key.size()));
    if (length > int32_t(key.size())) {
        key.resize(std::size_t(length));
        length = ucol_getSortKey(collator_, text.getBuffer(), text.length(), reinterpret_cast<uint8_t*>(key.data()),
                                 int32_t(key.size()));
    }
    // The key ends with a NUL byte, which orders nothing.
    key.resize(length > 0 ? std::size_t(length - 1) : 0);
    return key;
}

int BrowserCollation::compare(std::string_view a, std::string_view b) const {
    // std::string compares chars as unsigned bytes, which is the order sort keys are made for.
    const int order = sortKey(a).compare(sortKey(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string BrowserCollation::folded(std::string_view text) const {
    icu::UnicodeString folded = unicodeText(unicode::canonicallyComposed(text));
    folded.foldCase();
    std::string result;
    folded.toUTF8String(result);
    // Folding can leave text uncomposed, so it is composed again.
    return unicode::canonicallyComposed(result);
}

}  // namespace zavorovu
