#pragma once

#include <string>
#include <string_view>

// Text folded for matching what a user types: case and diacritics are ignored, and no
// locale is applied (a Turkish dotted capital I folds to a plain i everywhere).
namespace zavorovu::unicode {

// Full case folding, then compatibility decomposition without the nonspacing marks
// (so widths fold too: "ＡＢＣ" gives "abc"), composed again, as UTF-8. Invalid byte
// sequences fold to U+FFFD.
std::string searchFolded(std::string_view text);

// Whether `text` contains `query`, both folded here; an empty query is contained in
// every text.
bool containsFolded(std::string_view text, std::string_view query);

}  // namespace zavorovu::unicode
