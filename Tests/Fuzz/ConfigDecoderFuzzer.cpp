// The configuration decoder and validator on any bytes: a document ends in a
// configuration or in one of the two refusals. What validates needs no further repair,
// writes (in the layout the fast reader takes) and reads back as itself along both
// readers.

#include "Fuzz/FuzzSupport.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ConfigError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using wharfline::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zavorovu;
    // Ids the input lacks come in order, so that a finding replays alike.
    SequentialUuidGenerator uuids;
    std::optional<AppConfig> validated;
    try {
        validated = decodeAppConfig(wharfline::fuzz::bytesOf(data, size), uuids).validated();
    } catch (const ConfigCodingError&) {
        return 0;
    } catch (const ConfigError&) {
        return 0;
    }
    require(validated->validated() == *validated, "a validated configuration needs no further repair");
    const std::string written = encodeAppConfig(*validated);
    require(hasWrittenLayout(written), "a written configuration is in the written layout");
    require(decodeAppConfig(written, uuids) == *validated, "a validated configuration reads back as itself");
    require(decodeAppConfigJson(parseConfigJson(written), uuids) == *validated,
            "the general reader reads a written configuration as the fast one does");
    return 0;
}
