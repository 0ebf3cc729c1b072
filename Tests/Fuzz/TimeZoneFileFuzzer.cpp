// A compiled zone file as the backup calendar reads it from the system's zone folder,
// which anyone with the rights may have replaced or cut short. A file is refused or read
// whole; every offset it gives, for any instant or wall time, lies within the widest
// offsets a zone file may hold.

#include "Fuzz/FuzzSupport.h"
#include "ZavoRovu/storage/TimeZoneFile.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

using wharfline::fuzz::require;

bool isZoneOffset(std::int32_t offset) { return offset >= -89'999 && offset <= 93'599; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto zone = zavorovu::TimeZoneFile::parsed(wharfline::fuzz::bytesOf(data, size));
    if (!zone) return 0;
    const std::int64_t instants[] = {std::numeric_limits<std::int64_t>::min(),
                                     -(std::int64_t{1} << 60) - 1,
                                     -62'167'219'200,
                                     -2'422'054'408,
                                     -1,
                                     0,
                                     1,
                                     1'000'000'000,
                                     1'711'846'800,
                                     4'102'444'800,
                                     31'494'784'780'800,
                                     std::int64_t{1} << 60,
                                     std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t instant : instants) {
        require(isZoneOffset(zone->offsetAt(instant)), "an instant's offset is a zone offset");
        require(isZoneOffset(zone->offsetForLocal(instant)), "a wall time's offset is a zone offset");
    }
    return 0;
}
