// The file that remembers which of several identical monitors keeps the bare UUID. A
// table that decodes encodes to bytes that decode to the same table, and encodes alike
// every time; loading the file takes exactly what the decoder takes.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "ZavoRovu/storage/StorageFiles.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace {

using veskadock::NativeWindowScreens;
using wharfline::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(wharfline::fuzz::bytesOf(data, size));
    const std::optional<NativeWindowScreens::CollisionOwners> owners = NativeWindowScreens::decodeOwners(bytes);
    if (owners) {
        const std::string encoded = NativeWindowScreens::encodeOwners(*owners);
        require(NativeWindowScreens::decodeOwners(encoded) == owners, "an owner table encodes to itself");
        require(NativeWindowScreens::encodeOwners(*NativeWindowScreens::decodeOwners(encoded)) == encoded,
                "an owner table encodes alike every time");
    }

    const std::string& folder = wharfline::fuzz::Scratch::emptied();
    zavorovu::SequentialUuidGenerator uuids;
    std::ofstream(folder + "/" + std::string(NativeWindowScreens::fileName), std::ios::binary) << bytes;
    NativeWindowScreens screens(zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                [](const std::string&) {});
    screens.load(folder);
    require(screens.collisionOwners() == owners.value_or(NativeWindowScreens::CollisionOwners{}),
            "loading the file takes exactly what the decoder takes");
    return 0;
}
