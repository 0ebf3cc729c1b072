#pragma once

#include "ZavoRovu/model/AppConfig.h"

#include <optional>
#include <string_view>

namespace zavorovu::configcoding {

// The configuration in a document laid out exactly as encodeAppConfig writes it, read
// straight into the records; none for any other document, which the general decoder
// then reads (to the same configuration, or to its refusal).
std::optional<AppConfig> readWrittenConfig(std::string_view bytes);

}  // namespace zavorovu::configcoding
