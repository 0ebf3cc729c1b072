/*
 * Converts a configuration to and from JSON; decodeBytes parses the text and hands it to decode,
 * which checks only presence and types, so a caller still has to run validated on the result.
 */
#include "ZavoRovu/storage/ConfigCoding.h"

#include "ZavoRovu/model/ConfigError.h"

namespace zavorovu::configcoding {

AppConfig decode(const nlohmann::json& document) {
    AppConfig config;
    config.version = document.at("version").get<std::int64_t>();
    // A document without preferences decodes to an empty map, while a missing version throws from
    // at().
    if (document.contains("preferences")) {
        config.preferences = document.at("preferences").get<std::map<std::string, std::string>>();
    }
    return config;
}

AppConfig decodeBytes(std::string_view bytes) { return decode(nlohmann::json::parse(bytes)); }

nlohmann::json encode(const AppConfig& config) {
    return nlohmann::json{{"version", config.version}, {"preferences", config.preferences}};
}

AppConfig validated(const AppConfig& config) {
    if (config.version != 1) throw ConfigError::invalid("unsupported version");
    return config;
}

AppConfig emptyConfiguration() { return AppConfig{}; }

std::string prettyBytes(const nlohmann::json& document) { return document.dump(2); }

}  // namespace zavorovu::configcoding
