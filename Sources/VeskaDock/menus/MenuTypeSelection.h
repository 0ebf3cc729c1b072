#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veskadock {

// Typing in an open menu: a longer prefix narrows the choice and stays on the current row
// while it still matches, the same letter again cycles through the rows it begins, a
// letter that does not continue the prefix starts over, and titles in other scripts are
// reached by the letters of their Latin transliteration.
namespace menuTypeSelection {

// How long typed letters continue the prefix, in seconds.
inline constexpr double continuation = 0.75;

struct Match {
    // The folded prefix typed so far.
    std::string prefix;
    std::optional<std::size_t> index;

    friend bool operator==(const Match&, const Match&) = default;
};

// `titles` holds one entry per row, none for a row that cannot be selected.
Match match(const std::string& input, const std::string& continuing,
            const std::vector<std::optional<std::string>>& titles, std::optional<std::size_t> current);

// Whether typed characters may select at all: letters, marks and digits only.
bool selects(const std::string& input);

}  // namespace menuTypeSelection

}  // namespace veskadock
