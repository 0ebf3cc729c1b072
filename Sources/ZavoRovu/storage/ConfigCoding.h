#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zavorovu {

// Stand-in for the model's configuration until it is merged: just enough fields to
// tell configurations apart and to fail validation.
struct AppConfig {
    std::int64_t version = 1;
    std::map<std::string, std::string> preferences;
    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

// What the configuration file and its backups need of the model's coding. Every
// failure is thrown: JSON or decoding errors, ConfigError from validation.
namespace configcoding {

AppConfig decode(const nlohmann::json& document);
// Parses the bytes as JSON first.
AppConfig decodeBytes(std::string_view bytes);
nlohmann::json encode(const AppConfig& config);
AppConfig validated(const AppConfig& config);
// The configuration recovery falls back to: the starter configuration without Docks.
AppConfig emptyConfiguration();

// Pretty-printed with the keys of every object sorted: the same value always gives
// the same bytes.
std::string prettyBytes(const nlohmann::json& document);

}  // namespace configcoding
}  // namespace zavorovu
