/*
 * Turns typed letters into a row choice: the folded input extends the running prefix or starts it
 * over, the rows it begins are gathered in order, and the next one after the current row is taken,
 * wrapping at the end.
 */
#include "VeskaDock/menus/MenuTypeSelection.h"

#include "VeskaDock/menus/TextFolding.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace veskadock::menuTypeSelection {

namespace {

std::vector<std::size_t> candidates(const std::vector<std::optional<std::string>>& titles, const std::string& query) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] && textFolding::startsWith(*titles[i], query)) found.push_back(i);
    return found;
}

// `found` must be ascending and not empty: past the last match it wraps to front(), which an empty
// list does not have.
std::size_t firstAfter(const std::vector<std::size_t>& found, std::optional<std::size_t> current) {
    if (current)
        for (std::size_t index : found)
            if (index > *current) return index;
    return found.front();
}

}  // namespace

Match match(const std::string& input, const std::string& continuing,
            const std::vector<std::optional<std::string>>& titles, std::optional<std::size_t> current) {
    const std::string key = textFolding::fold(input);
    // With `continuing` "s", another "s" searches "s" again rather than "ss", so rows {0, 1} with
    // current 0 give 1, and then 0.
    const bool repetition = continuing == key;
    const std::string query = repetition ? key : continuing + key;
    if (const auto found = candidates(titles, query); !found.empty()) {
        if (current && !repetition && !continuing.empty() &&
            std::find(found.begin(), found.end(), *current) != found.end())
            return {query, current};
        return {query, firstAfter(found, current)};
    }
    // Nothing begins with the longer prefix, so the new letter alone becomes the prefix, even when
    // it too matches no row.
    const auto found = candidates(titles, key);
    if (found.empty()) return {key, std::nullopt};
    return {key, firstAfter(found, current)};
}

bool selects(const std::string& input) {
    if (input.empty()) return false;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const int8_t type = u_charType(c);
        const bool mark = type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
        if (!u_isalpha(c) && !u_isdigit(c) && !mark) return false;
        // A character outside the basic plane takes two UTF-16 units, so a step of one would land
        // inside it.
        i += U16_LENGTH(c);
    }
    return true;
}

}  // namespace veskadock::menuTypeSelection
