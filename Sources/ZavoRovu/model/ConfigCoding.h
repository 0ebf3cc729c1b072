#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

// JSON coding of the configuration. Decoding is strict about types: a key present
// with a value of the wrong type makes the whole document unreadable; absent or null
// optional keys take their defaults; unknown keys are ignored; items of kinds this
// version does not know are dropped. Decoding applies no limits or repairs; callers
// pass the result through AppConfig::validated().
namespace zavorovu {

// A document that cannot be read as a configuration, or a configuration that cannot
// be written. The message names the offending value by its path in the document.
class ConfigCodingError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused before any value is built; the configuration
// itself needs six levels.
inline constexpr int maximumConfigDocumentDepth = 64;

// Decodes a whole "config.json" document. Missing ids are drawn from `uuids`.
// Throws ConfigCodingError for bytes that are not JSON (also duplicate keys in one
// object, or nesting beyond the bound) or not a configuration.
AppConfig decodeAppConfig(std::string_view bytes, UuidGenerator& uuids);

// Whether the bytes are laid out exactly as encodeAppConfig writes them, which
// decodeAppConfig reads straight into the records. Anything else takes the general,
// slower path; tests use this to notice when the two layouts drift apart.
bool hasWrittenLayout(std::string_view bytes);

// Encodes pretty-printed (two spaces) with the keys of every object sorted by their
// bytes, without a final line break: the same configuration always gives the same
// bytes. Throws ConfigCodingError for a number that is not finite or a text that is
// not UTF-8.
std::string encodeAppConfig(const AppConfig& config);

// The records on their own as JSON values, for documents that embed them (the
// numbers as encodeAppConfig writes them; dump(2) lays them out alike).
nlohmann::json encodeJson(const AppConfig& config);
nlohmann::json encodeJson(const DockConfig& dock);
nlohmann::json encodeJson(const DockItem& item);
nlohmann::json encodeJson(const Placement& placement);
nlohmann::json encodeJson(const DockStyle& style);
nlohmann::json encodeJson(const DockBehavior& behavior);

AppConfig decodeAppConfigJson(const nlohmann::json& value, UuidGenerator& uuids);
DockConfig decodeDockConfigJson(const nlohmann::json& value, UuidGenerator& uuids);
// Returns an item of kind unknown for a kind this version does not know.
DockItem decodeDockItemJson(const nlohmann::json& value, UuidGenerator& uuids);
Placement decodePlacementJson(const nlohmann::json& value);
DockStyle decodeDockStyleJson(const nlohmann::json& value);
DockBehavior decodeDockBehaviorJson(const nlohmann::json& value);

// Parses JSON text with the depth bound and the duplicate-key refusal of the decoder.
nlohmann::json parseConfigJson(std::string_view bytes);

}  // namespace zavorovu
