#include <gtest/gtest.h>

#include "ZavoRovu/foundation/ByteText.h"

namespace bytetext = zavorovu::bytetext;

TEST(ByteText, ShowsTextAsItIsAndEveryOtherByteEscaped) {
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"report", "report"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\\xe9"},                    // Latin-1
        {"\xE6\xAF", "\\xe6\\xaf"},                 // cut short
        {"\xC0\xAF", "\\xc0\\xaf"},                 // overlong
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},        // surrogate
        {"\xFF\xE2\x9C\x93", "\\xff\xE2\x9C\x93"},  // the valid sequence after it stays
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},           // a real replacement character
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(bytetext::shown(c.bytes), c.shown) << c.bytes;
}

TEST(ByteText, HexadecimalRoundTripsEveryByte) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string digits = bytetext::hexadecimal(all);
    EXPECT_EQ(digits.substr(0, 8), "00010203");
    EXPECT_EQ(bytetext::fromHexadecimal(digits), all);
    EXPECT_EQ(bytetext::fromHexadecimal("E9ff"), std::string("\xE9\xFF"));
    EXPECT_EQ(bytetext::fromHexadecimal("abc"), std::nullopt);
    EXPECT_EQ(bytetext::fromHexadecimal("zz"), std::nullopt);
    EXPECT_EQ(bytetext::fromHexadecimal(""), std::string());
}
