#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// A set of the flags of an enumeration whose cases are single bits.
template <class Flag>
class Flags {
    static_assert(std::is_enum_v<Flag>);

public:
    using Bits = std::underlying_type_t<Flag>;

    constexpr Flags() = default;
    constexpr Flags(Flag flag) : bits_(static_cast<Bits>(flag)) {}  // implicit, for `a | b`
    static constexpr Flags fromBits(Bits bits) {
        Flags flags;
        flags.bits_ = bits;
        return flags;
    }

    constexpr bool contains(Flags flags) const { return flags.bits_ != 0 && (bits_ & flags.bits_) == flags.bits_; }
    constexpr bool intersects(Flags flags) const { return (bits_ & flags.bits_) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr Bits bits() const { return bits_; }

    constexpr Flags& operator|=(Flags other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr Flags without(Flags other) const { return fromBits(bits_ & ~other.bits_); }
    friend constexpr Flags operator|(Flags a, Flags b) { return a |= b; }
    friend constexpr Flags operator&(Flags a, Flags b) { return fromBits(a.bits_ & b.bits_); }
    friend constexpr bool operator==(Flags, Flags) = default;

private:
    Bits bits_ = 0;
};

// "a|b": the names of the flags of `flags`, in the order `names` lists them; "none" for
// the empty set. For logs and test messages.
template <class Flag, std::size_t Count>
std::string describeFlags(Flags<Flag> flags, const std::pair<Flag, const char*> (&names)[Count], char separator = '|') {
    std::string text;
    for (const auto& [flag, name] : names) {
        if (!flags.contains(flag)) continue;
        if (!text.empty()) text += separator;
        text += name;
    }
    return text.empty() ? "none" : text;
}

}  // namespace platform
