#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform::x11 {

// SHA-1 of a few bytes, for name-based UUIDs. Our own, because asking libcrypto for one
// digest loads and registers all of its providers, which costs the running application
// megabytes of resident memory for the display identities it derives at start.
std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> bytes);

}  // namespace platform::x11
