/*
 * Compares the digests of Sha256 with fixed hex strings. Each table row feeds a hasher through a
 * callback, and the loop runs it twice on fresh objects, once for hex() and once for bytes(),
 * which must agree.
 */
#include "ZavoRovu/fileops/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zavorovu {
namespace {

// Digests are kept in journals and receipts: each stays the same byte for byte, on the
// standard vectors and on the field encoding of the file engine.
TEST(Sha256, DigestsAreTheStandardOnesAndTheFieldsKeepTheirEncoding) {
    const std::string million(1'000'000, 'a');
    struct Case {
        const char* what;
        std::function<void(Sha256&)> feed;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {"empty", [](Sha256&) {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", [](Sha256& sha) { sha.add("abc"); },
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", [](Sha256& sha) { sha.add("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"); },
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a in uneven chunks",
         [&million](Sha256& sha) {
             // 997 does not divide 64, so the chunks end at shifting places within SHA-256's
             // 64-byte blocks. After 1003 full chunks, 9 bytes remain for the last call.
             for (std::size_t at = 0; at < million.size(); at += 997)
                 sha.add(million.data() + at, std::min<std::size_t>(997, million.size() - at));
         },
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"bytes that are no text", [](Sha256& sha) { sha.add(std::string("\xFF\0\xFE", 3)); },
         "af9ceddc9d8b08ac09e1994bfd20459b5e377425df7354dfce3501992828a5b7"},
        {"a field", [](Sha256& sha) { sha.field("abc"); },
         "c3494ca1a2cf8eeb8a11ded316fb55b83c3bbbedb6313cd50415251e5d09e12f"},
        {"an empty field, a number, bytes",
         [](Sha256& sha) {
             // An empty field is fed here together with a number and plain bytes, so a change in
             // how any of them is encoded changes the digest.
             sha.field("");
             sha.number(42);
             sha.add("tail");
         },
         "ad3c6a54fb0cf25ca9d14409f6dc6dde63c8d8979a417f41a4c205c107ae83bd"},
    };
    for (const Case& c : cases) {
        Sha256 hex;
        c.feed(hex);
        EXPECT_EQ(hex.hex(), c.hex) << c.what;
        // A second object, so that bytes() is checked without a call to hex() before it.
        Sha256 raw;
        c.feed(raw);
        const std::string bytes = raw.bytes();
        ASSERT_EQ(bytes.size(), 32u) << c.what;
        std::string printed;
        for (const char byte : bytes) {
            static constexpr char digits[] = "0123456789abcdef";
            // The high half comes first. Without the cast a signed char holding E3 would shift to
            // -2 and index before the array; with it the result is 14, the digit e.
            printed += digits[static_cast<unsigned char>(byte) >> 4];
            printed += digits[static_cast<unsigned char>(byte) & 0x0F];
        }
        EXPECT_EQ(printed, c.hex) << c.what;
    }
}

}  // namespace
}  // namespace zavorovu
