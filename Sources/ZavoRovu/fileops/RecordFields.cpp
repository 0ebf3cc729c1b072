#include "ZavoRovu/fileops/RecordFields.h"

#include <stdexcept>

namespace zavorovu {

RecordFields::RecordFields(const nlohmann::json& json, std::string_view what, Refusal refusal)
    : json_(json), refusal_(refusal) {
    if (!json_.is_object()) refuse(std::string(what) + " is not an object");
}

void RecordFields::refuse(const std::string& problem) const {
    if (refusal_ != nullptr) refusal_(problem);
    throw std::invalid_argument(problem);
}

const nlohmann::json& RecordFields::value(const char* key) const {
    const auto found = json_.find(key);
    if (found == json_.end()) refuse(std::string("missing key ") + key);
    return *found;
}

std::string RecordFields::text(const char* key) const {
    const nlohmann::json& found = value(key);
    if (!found.is_string()) refuse(std::string("not a string: ") + key);
    return found.get<std::string>();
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
    if (!has(key) || json_.at(key).is_null()) return std::nullopt;
    return text(key);
}

}  // namespace zavorovu
