/*
 * Reads typed fields out of a JSON object, and writes records so that strings which are not UTF-8
 * survive. The typed getters reach their field through value(), which refuses a missing key, and
 * check its type before converting. The optional and nullable getters look for the key first and
 * leave the rest to the required getter. recordText swaps each string value that is not UTF-8 for
 * a one-key object, and text() turns that object back into the same bytes.
 */
#include "ZavoRovu/fileops/RecordFields.h"

#include "ZavoRovu/foundation/ByteText.h"
#include "ZavoRovu/foundation/UnicodeText.h"

#include <stdexcept>

namespace zavorovu {

// Only a reference to the JSON is kept, so the document must outlive this reader.
RecordFields::RecordFields(const nlohmann::json& json, std::string_view what, Refusal refusal)
    : json_(json), refusal_(refusal) {
    if (!json_.is_object()) refuse(std::string(what) + " is not an object");
}

void RecordFields::refuse(const std::string& problem) const {
    // The callback is expected to throw. Should it return, the throw below still keeps the
    // [[noreturn]] promise that text() relies on to end without a return.
    if (refusal_ != nullptr) refusal_(problem);
    throw std::invalid_argument(problem);
}

const nlohmann::json& RecordFields::value(const char* key) const {
    const auto found = json_.find(key);
    if (found == json_.end()) refuse(std::string("missing key ") + key);
    return *found;
}

namespace {

constexpr const char* bytesKey = "bytes";

// Rebuilds the value recursively, because dump() throws on a string that is not UTF-8. The single
// byte FF becomes {"bytes": "ff"}; object keys are copied as they are.
nlohmann::json byteExact(const nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (unicode::isValidUtf8(text)) return value;
        return nlohmann::json{{bytesKey, bytetext::hexadecimal(text)}};
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, item] : value.items()) out[key] = byteExact(item);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : value) out.push_back(byteExact(item));
        return out;
    }
    return value;
}

// The bytes of a {"bytes": "<hexadecimal>"} object; none for anything else.
std::optional<std::string> bytesOf(const nlohmann::json& value) {
    // Exactly one key is required, so an object that merely has "bytes" among other members is not
    // taken for a string.
    if (!value.is_object() || value.size() != 1 || !value.contains(bytesKey) || !value.at(bytesKey).is_string())
        return std::nullopt;
    return bytetext::fromHexadecimal(value.at(bytesKey).get_ref<const std::string&>());
}

}  // namespace

std::string recordText(const nlohmann::json& record) { return byteExact(record).dump(); }

std::string RecordFields::text(const char* key) const {
    const nlohmann::json& found = value(key);
    if (found.is_string()) return found.get<std::string>();
    if (auto bytes = bytesOf(found)) return std::move(*bytes);
    refuse(std::string("not a string: ") + key);
}

Uuid RecordFields::uuid(const char* key) const {
    const auto id = Uuid::parse(text(key));
    if (!id) refuse(std::string("not a UUID: ") + key);
    return *id;
}

bool RecordFields::boolean(const char* key) const {
    const nlohmann::json& found = value(key);
    if (!found.is_boolean()) refuse(std::string("not a boolean: ") + key);
    return found.get<bool>();
}

std::optional<std::string> RecordFields::optionalText(const char* key) const {
    if (!has(key)) return std::nullopt;
    return text(key);
}

std::optional<bool> RecordFields::optionalBoolean(const char* key) const {
    if (!has(key)) return std::nullopt;
    return boolean(key);
}

std::optional<std::string> RecordFields::nullableText(const char* key) const {
    // Null is tested here because text() would refuse it as a wrong type.
    if (!has(key) || json_.at(key).is_null()) return std::nullopt;
    return text(key);
}

}  // namespace zavorovu
