#include "ZavoRovu/model/SettingValue.h"

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/UnicodeText.h"

namespace zavorovu::SettingValue {

namespace {

bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

// Splits at every scalar for which `isSeparator` holds; the pieces are byte ranges of
// the original text, so nothing inside an entry is re-encoded.
template <typename Predicate>
std::vector<std::string_view> split(std::string_view text, Predicate isSeparator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t scalarStart = offset;
        const char32_t scalar = unicode::decodeScalar(text, offset);
        if (isSeparator(scalar)) {
            parts.push_back(text.substr(start, scalarStart - start));
            start = offset;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

const std::string* find(const Settings& settings, std::string_view key) {
    const auto found = settings.find(std::string(key));
    return found == settings.end() ? nullptr : &found->second;
}

bool isOnWhenTrue(const Settings& settings, std::string_view key) {
    const auto* value = find(settings, key);
    return value && *value == "true";
}

bool isOnUnlessFalse(const Settings& settings, std::string_view key) {
    const auto* value = find(settings, key);
    return !(value && *value == "false");
}

void setOnWhenTrue(Settings& settings, std::string_view key, bool on) {
    if (on) {
        settings[std::string(key)] = "true";
    } else {
        settings.erase(std::string(key));
    }
}

void setOnUnlessFalse(Settings& settings, std::string_view key, bool on) {
    if (on) {
        settings.erase(std::string(key));
    } else {
        settings[std::string(key)] = "false";
    }
}

std::optional<double> number(const Settings& settings, std::string_view key) {
    const auto* value = find(settings, key);
    if (!value) return std::nullopt;
    return decimal::parseDouble(*value);
}

std::optional<std::int64_t> wholeNumber(const Settings& settings, std::string_view key) {
    const auto* value = find(settings, key);
    if (!value) return std::nullopt;
    return decimal::parseInt64(*value);
}

std::optional<std::string> nonEmptyText(const Settings& settings, std::string_view key) {
    const auto* value = find(settings, key);
    if (!value || value->empty()) return std::nullopt;
    return *value;
}

std::vector<std::string> commaOrLineList(std::string_view text) {
    std::vector<std::string> entries;
    for (const auto part : split(text, [](char32_t scalar) { return scalar == U',' || isLineBreak(scalar); })) {
        auto entry = unicode::trimmingWhitespaceAndNewlines(part);
        if (!entry.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> lineList(std::string_view text) {
    std::vector<std::string> entries;
    for (const auto part : split(text, isLineBreak)) {
        if (!part.empty()) entries.emplace_back(part);
    }
    return entries;
}

}  // namespace zavorovu::SettingValue
