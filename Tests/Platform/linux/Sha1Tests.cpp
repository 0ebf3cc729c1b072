/*
 * Compares sha1 with known digests, written as lowercase hexadecimal text, for messages from empty
 * to a million bytes, with lengths around the 64-byte block where padding changes.
 */
#include "Platform/linux/Sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform::x11 {
namespace {

std::string hex(const std::array<std::uint8_t, 20>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        // The high half of the byte comes first, so 0xda gives "da".
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string digestOf(std::string_view text) {
    // Passes the text's own bytes by pointer and length, so zero bytes would count too.
    return hex(sha1({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

TEST(Sha1, GivesTheStandardDigests) {
    struct Case {
        std::string message;
        std::string digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // Exactly one block before the padding.
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // A failure names the message by its length, since printing the longest would flood the
    // output.
    for (const Case& each : cases) EXPECT_EQ(digestOf(each.message), each.digest) << each.message.size() << " bytes";
}

}  // namespace
}  // namespace platform::x11
