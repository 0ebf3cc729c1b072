#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zavorovu {

// A UUID value. Its text is 36 upper-case hexadecimal characters with hyphens.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;  // the nil UUID
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4) UUID.
    static Uuid random();

    // Accepts exactly the 8-4-4-4-12 form, hexadecimal digits in either case.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const Bytes& bytes() const { return bytes_; }
    bool isNil() const;

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

// Where new UUIDs come from, so that tests can make them predictable.
class UuidGenerator {
public:
    virtual ~UuidGenerator() = default;
    virtual Uuid next() = 0;

    // The random generator; stateless, shared by every caller that does not inject one.
    static UuidGenerator& system();
};

// Hands out 00000000-0000-4000-8000-000000000001, ...002 and so on.
class SequentialUuidGenerator final : public UuidGenerator {
public:
    explicit SequentialUuidGenerator(std::uint64_t first = 1) : counter_(first) {}
    Uuid next() override;

private:
    std::uint64_t counter_;
};

}  // namespace zavorovu

template <>
struct std::hash<zavorovu::Uuid> {
    std::size_t operator()(const zavorovu::Uuid& uuid) const noexcept;
};
