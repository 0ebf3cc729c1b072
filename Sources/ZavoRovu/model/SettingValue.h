#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value conventions shared by the string-keyed settings (application preferences
// and item options). Readers never rewrite what is stored: a misspelled or out-of-range
// text stays in the file and keeps reading as the default or the clamp.
namespace zavorovu::SettingValue {

using Settings = std::map<std::string, std::string>;

// The stored text, or none when the key is absent. Keys compare exactly.
const std::string* find(const Settings& settings, std::string_view key);

// A flag that is on only when the stored text is exactly "true".
bool isOnWhenTrue(const Settings& settings, std::string_view key);
// A flag that is off only when the stored text is exactly "false".
bool isOnUnlessFalse(const Settings& settings, std::string_view key);

// Writers that leave no stored form for the default: on stores "true", off removes.
void setOnWhenTrue(Settings& settings, std::string_view key, bool on);
// On removes the key, off stores "false".
void setOnUnlessFalse(Settings& settings, std::string_view key, bool on);

// Decimal text parsed without regard to the process locale; absent or unparsable text
// gives none. The whole text must be the number (no surrounding spaces).
std::optional<double> number(const Settings& settings, std::string_view key);
std::optional<std::int64_t> wholeNumber(const Settings& settings, std::string_view key);

// The stored text when present and not empty.
std::optional<std::string> nonEmptyText(const Settings& settings, std::string_view key);

// Entries split at commas and line breaks, each trimmed of white space; empty entries
// are dropped.
std::vector<std::string> commaOrLineList(std::string_view text);
// Entries split at line breaks only, kept byte for byte (they are paths); empty
// entries are dropped.
std::vector<std::string> lineList(std::string_view text);

}  // namespace zavorovu::SettingValue
