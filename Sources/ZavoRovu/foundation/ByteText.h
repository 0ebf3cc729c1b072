#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes that need not be text (file names, paths) where only text may go: kept exact
// in stored documents, escaped where people read them.
namespace zavorovu::bytetext {

// Two lower-case hexadecimal digits per byte.
std::string hexadecimal(std::string_view bytes);

// The bytes the digits stand for; none for an odd count or any other character.
std::optional<std::string> fromHexadecimal(std::string_view digits);

// The bytes as text to show: valid UTF-8 as it is, every other byte as "\xNN".
std::string shown(std::string_view bytes);

}  // namespace zavorovu::bytetext
