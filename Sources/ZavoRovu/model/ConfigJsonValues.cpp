/*
 * Puts the position of a value into words, throws errors that carry it, and reads file paths in
 * either of their two written forms.
 */
#include "ZavoRovu/model/ConfigJsonValues.h"

#include "ZavoRovu/foundation/ByteText.h"
#include "ZavoRovu/foundation/DecimalText.h"

namespace zavorovu::configcoding {

std::string describe(const Path& path) {
    // Parent links lead from the value up to the root, so the steps are collected first and then
    // walked backwards. The root itself adds no step: key a, element 2, key b gives "a[2].b".
    std::vector<const Path*> chain;
    for (const Path* step = &path; step && step->parent; step = step->parent) chain.push_back(step);
    if (chain.empty()) return "the document";
    std::string text;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if ((*step)->index != Path::noIndex) {
            text += "[" + decimal::formatInteger(static_cast<std::int64_t>((*step)->index)) + "]";
        } else {
            if (!text.empty()) text += ".";
            text += (*step)->key;
        }
    }
    return text;
}

void fail(const Path& path, std::string_view problem) {
    throw ConfigCodingError(describe(path) + ": " + std::string(problem));
}

std::string filePathValue(const json& value, const Path& path) {
    if (value.is_string()) return value.get<std::string>();
    // An object with any further key beside the bytes falls through to the last refusal.
    if (value.is_object() && value.size() == 1 && value.contains(pathBytesKey)) {
        const json& digits = value.at(pathBytesKey);
        if (!digits.is_string()) fail(path.child(pathBytesKey), "expected a text");
        if (auto bytes = bytetext::fromHexadecimal(digits.get_ref<const std::string&>())) return std::move(*bytes);
        fail(path.child(pathBytesKey), "not hexadecimal digits");
    }
    fail(path, "expected a text or the bytes of a path");
}

}  // namespace zavorovu::configcoding
