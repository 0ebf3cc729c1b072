#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veskadock {

// Texts as a user's typing compares them: a menu's type-select and a search field.
namespace textFolding {

// The text without case, diacritics or width differences (UTF-8 in and out): "Éclair"
// and "ｅｃｌａｉｒ" both give "eclair". Text that is not valid UTF-8 gives "".
std::string fold(std::string_view text);

// The text transliterated into Latin script ("设置" gives "she zhi"), folded as `fold`
// folds; none when the transliteration is not available or changes nothing.
std::optional<std::string> foldedLatin(std::string_view text);

// Whether a typed query (folded already) begins the text, or its Latin transliteration.
bool startsWith(std::string_view text, std::string_view foldedQuery);

}  // namespace textFolding

}  // namespace veskadock
