#include "ZavoRovu/foundation/Uuid.h"

#include <uuid/uuid.h>

#include <algorithm>

#include "ZavoRovu/foundation/Url.h"

namespace zavorovu {

namespace {

class SystemUuidGenerator final : public UuidGenerator {
public:
    Uuid next() override { return Uuid::random(); }
};

}  // namespace

Uuid Uuid::random() {
    uuid_t raw;
    uuid_generate_random(raw);
    Bytes bytes;
    std::copy(std::begin(raw), std::end(raw), bytes.begin());
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid::Bytes bytes{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // the hyphen already stands there
        out[at++] = digits[bytes_[i] >> 4];
        out[at++] = digits[bytes_[i] & 0x0F];
    }
    return out;
}

bool Uuid::isNil() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](std::uint8_t b) { return b == 0; });
}

UuidGenerator& UuidGenerator::system() {
    static SystemUuidGenerator generator;
    return generator;
}

Uuid SequentialUuidGenerator::next() {
    Uuid::Bytes bytes{};
    bytes[6] = 0x40;  // version 4
    bytes[8] = 0x80;  // RFC 4122 variant
    std::uint64_t value = counter_++;
    for (int i = 15; i >= 10; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return Uuid(bytes);
}

}  // namespace zavorovu

std::size_t std::hash<zavorovu::Uuid>::operator()(const zavorovu::Uuid& uuid) const noexcept {
    std::size_t h = 1469598103934665603ULL;
    for (auto b : uuid.bytes()) h = (h ^ b) * 1099511628211ULL;
    return h;
}
