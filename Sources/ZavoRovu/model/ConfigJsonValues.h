/*
 * Reads single JSON values strictly: a reader checks the stored type and either returns the
 * converted value or calls fail, which throws with the position. The list and map readers build on
 * the single ones and extend the Path by one step per entry, so an error names the exact entry.
 * objectValue, arrayValue and textView hand out references into the tree, which must outlive their
 * use.
 */
#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/ConfigCoding.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces the configuration's decoder and direct reader share: where a value sits
// in the document, and the strict readers of single JSON values. Internal to the
// configuration coding.
namespace zavorovu::configcoding {

using json = nlohmann::json;

// Where a value sits in the document, for messages; built only when one is needed.
struct Path {
    // Marks a step that is a key; with any other index the step is an array element and its key is
    // empty.
    static constexpr std::size_t noIndex = std::numeric_limits<std::size_t>::max();

    // Neither parent nor key is owned, so a Path is usable only while the parent step and the
    // key's characters live. A temporary such as path.child(name) passed as an argument lasts
    // until that call ends.
    const Path* parent = nullptr;
    std::string_view key;
    std::size_t index = noIndex;

    Path child(std::string_view name) const { return Path{this, name, noIndex}; }
    Path element(std::size_t position) const { return Path{this, {}, position}; }
};

// The document itself.
inline const Path root;

std::string describe(const Path& path);

// Throws ConfigCodingError naming the path.
[[noreturn]] void fail(const Path& path, std::string_view problem);

inline const json::object_t& objectValue(const json& value, const Path& path) {
    if (!value.is_object()) fail(path, "expected an object");
    return value.get_ref<const json::object_t&>();
}

inline const json::array_t& arrayValue(const json& value, const Path& path) {
    if (!value.is_array()) fail(path, "expected an array");
    return value.get_ref<const json::array_t&>();
}

// The text inside the tree, for values that are looked up rather than kept.
inline std::string_view textView(const json& value, const Path& path) {
    if (!value.is_string()) fail(path, "expected a text");
    return value.get_ref<const std::string&>();
}

inline std::string textValue(const json& value, const Path& path) { return std::string(textView(value, path)); }

// The key of the object a path that is no UTF-8 is written as.
inline constexpr std::string_view pathBytesKey = "bytes";

// A path written as its text or as the object of its bytes.
std::string filePathValue(const json& value, const Path& path);

inline bool boolValue(const json& value, const Path& path) {
    if (!value.is_boolean()) fail(path, "expected a Boolean");
    return value.get<bool>();
}

// A fraction written with a zero fraction part ("3.0") is the integer; anything that
// would need rounding is refused.
inline std::optional<double> integralFloat(const json& value) {
    const double number = value.get<double>();
    // 3.5 truncates to 3, differs and gives no value; 3.0 passes. Infinity equals its own
    // truncation, so it needs the separate test.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    return number;
}

inline std::int64_t int64Value(const json& value, const Path& path) {
    switch (value.type()) {
        case json::value_t::number_integer: return value.get<std::int64_t>();
        case json::value_t::number_unsigned: {
            // The parser stores integers without a minus sign as unsigned, so ordinary positive
            // values arrive here. 9223372036854775808 is one too many and would not survive the
            // cast.
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                fail(path, "integer out of range");
            }
            return static_cast<std::int64_t>(number);
        }
        case json::value_t::number_float: {
            const auto number = integralFloat(value);
            if (!number) fail(path, "expected an integer");
            // The bounds are -2^63, which fits, and 2^63, which does not. The largest int64 has no
            // exact double and would round up to 2^63, hence >= on that side. The test must
            // precede the cast, which is undefined for values out of range.
            if (*number < -9223372036854775808.0 || *number >= 9223372036854775808.0)
                fail(path, "integer out of range");
            return static_cast<std::int64_t>(*number);
        }
        default: fail(path, "expected an integer");
    }
}

inline std::uint64_t uint64Value(const json& value, const Path& path) {
    switch (value.type()) {
        case json::value_t::number_unsigned: return value.get<std::uint64_t>();
        case json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            // Without this, -1 would wrap to 18446744073709551615.
            if (number < 0) fail(path, "expected an unsigned integer");
            return static_cast<std::uint64_t>(number);
        }
        case json::value_t::number_float: {
            const auto number = integralFloat(value);
            if (!number) fail(path, "expected an unsigned integer");
            // The upper bound is 2^64, the first double that no longer fits. Negative zero is not
            // below 0 and reads as 0.
            if (*number < 0 || *number >= 18446744073709551616.0) fail(path, "integer out of range");
            return static_cast<std::uint64_t>(*number);
        }
        default: fail(path, "expected an unsigned integer");
    }
}

inline std::uint32_t uint32Value(const json& value, const Path& path) {
    // The 64-bit reader does the type checks, so 7.0 is accepted here too; 4294967296 is then
    // refused instead of being cut to 0.
    const std::uint64_t number = uint64Value(value, path);
    if (number > std::numeric_limits<std::uint32_t>::max()) fail(path, "integer out of range");
    return static_cast<std::uint32_t>(number);
}

inline double doubleValue(const json& value, const Path& path) {
    switch (value.type()) {
        case json::value_t::number_float: {
            const double number = value.get<double>();
            if (!std::isfinite(number)) fail(path, "number out of range");
            return number;
        }
        // Integers count as numbers, but beyond 2^53 they may be rounded: 9007199254740993 becomes
        // 9007199254740992.
        case json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
        case json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
        default: fail(path, "expected a number");
    }
}

inline Uuid uuidValue(const json& value, const Path& path) {
    const auto uuid = Uuid::parse(textView(value, path));
    if (!uuid) fail(path, "expected a UUID text");
    return *uuid;
}

inline std::vector<std::string> textListValue(const json& value, const Path& path) {
    const auto& array = arrayValue(value, path);
    std::vector<std::string> texts;
    texts.reserve(array.size());
    // An empty array gives an empty list. One bad element throws, so no partial list is returned.
    for (std::size_t i = 0; i < array.size(); ++i) texts.push_back(textValue(array[i], path.element(i)));
    return texts;
}

inline std::vector<std::string> filePathListValue(const json& value, const Path& path) {
    const auto& array = arrayValue(value, path);
    std::vector<std::string> paths;
    paths.reserve(array.size());
    // Elements are read one by one, so plain texts and byte objects may mix in one list.
    for (std::size_t i = 0; i < array.size(); ++i) paths.push_back(filePathValue(array[i], path.element(i)));
    return paths;
}

inline std::map<std::string, std::string> textMapValue(const json& value, const Path& path) {
    std::map<std::string, std::string> texts;
    // The object iterates in key order, the same order as the result, so the end is the right hint
    // and each insertion avoids a search.
    for (const auto& [key, entry] : objectValue(value, path)) {
        texts.emplace_hint(texts.end(), key, textValue(entry, path.child(key)));
    }
    return texts;
}

}  // namespace zavorovu::configcoding
