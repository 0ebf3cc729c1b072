#include "VeskaDock/menus/TextFolding.h"

#include "ZavoRovu/foundation/SearchFolding.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace veskadock::textFolding {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// One folding for every text a user types against: the switcher's search uses it too.
std::string folded(const icu::UnicodeString& text) { return zavorovu::unicode::searchFolded(utf8(text)); }

// One transform per thread: building it reads ICU's rule data, which takes a while.
const icu::Transliterator* latinTransform() {
    thread_local const std::unique_ptr<icu::Transliterator> transform = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return transform.get();
}

bool valid(std::string_view text, icu::UnicodeString& out) {
    out = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Invalid sequences come back as U+FFFD; a text that held one on purpose is rare
    // enough to count as invalid too.
    return out.indexOf(static_cast<UChar32>(0xFFFD)) < 0;
}

}  // namespace

std::string fold(std::string_view text) {
    icu::UnicodeString unicode;
    if (!valid(text, unicode)) return {};
    return folded(unicode);
}

std::optional<std::string> foldedLatin(std::string_view text) {
    icu::UnicodeString unicode;
    if (!valid(text, unicode)) return std::nullopt;
    const icu::Transliterator* transform = latinTransform();
    if (!transform) return std::nullopt;
    icu::UnicodeString latin = unicode;
    transform->transliterate(latin);
    if (latin == unicode) return std::nullopt;
    return folded(latin);
}

bool startsWith(std::string_view text, std::string_view foldedQuery) {
    if (fold(text).starts_with(foldedQuery)) return true;
    const auto latin = foldedLatin(text);
    return latin && latin->starts_with(foldedQuery);
}

}  // namespace veskadock::textFolding
