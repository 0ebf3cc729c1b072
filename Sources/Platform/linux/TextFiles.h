#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// The whole of a file, or none when it cannot be opened or read (a folder, a read
// error). Read without the C++ streams, whose first use sets up a locale.
std::optional<std::string> readTextFile(const std::string& path);

// The pieces of `text` between separators, as reading it with std::getline gives them:
// a separator at the very end closes the last piece and opens none, so an empty text
// has no pieces and "a::b:" has "a", "" and "b". The pieces point into `text`.
std::vector<std::string_view> pieces(std::string_view text, char separator);

// The lines of `text` the same way; a line keeps its CR.
inline std::vector<std::string_view> lines(std::string_view text) { return pieces(text, '\n'); }

}  // namespace platform::x11
