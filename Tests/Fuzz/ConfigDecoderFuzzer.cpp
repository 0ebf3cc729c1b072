// libFuzzer target for the configuration decoder and validator. It is not part of the
// normal build (the suite has a bounded random-input test); build it by hand with
// clang, for example after `cmake --build --preset default`:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -ISources \
//     Tests/Fuzz/ConfigDecoderFuzzer.cpp Sources/ZavoRovu/foundation/*.cpp \
//     Sources/ZavoRovu/localization/*.cpp Sources/ZavoRovu/model/*.cpp \
//     $(pkg-config --cflags --libs uuid icu-uc icu-i18n) -o build/ConfigDecoderFuzzer
//   build/ConfigDecoderFuzzer -max_total_time=60

#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ConfigError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zavorovu;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Ids the input lacks come in order, so that a finding replays alike.
    SequentialUuidGenerator uuids;
    try {
        const AppConfig validated = decodeAppConfig(bytes, uuids).validated();
        // What validates must write and read back as itself.
        if (!(decodeAppConfig(encodeAppConfig(validated), uuids) == validated)) std::abort();
    } catch (const ConfigCodingError&) {
    } catch (const ConfigError&) {}
    return 0;
}
