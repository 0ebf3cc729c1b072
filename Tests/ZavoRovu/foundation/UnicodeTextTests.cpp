#include <gtest/gtest.h>

#include "ZavoRovu/foundation/UnicodeText.h"

#include <string>
#include <vector>

namespace unicode = zavorovu::unicode;

TEST(UnicodeText, CountsUserPerceivedCharacters) {
    struct Case {
        const char* text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"每个 Dock", 7},
        {"e\xCC\x81", 1},                                     // e + combining acute
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1},  // ZWJ sequence
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},              // flag
        {"\r\n", 1},
        {"a\xFF"
         "b",
         3},  // invalid byte counts once
    };
    for (const auto& c : cases) EXPECT_EQ(unicode::characterCount(c.text), c.count) << c.text;
}

TEST(UnicodeText, PrefixNeverSplitsACharacter) {
    EXPECT_EQ(unicode::characterPrefix("he\xCC\x81llo", 2), "he\xCC\x81");
    EXPECT_EQ(unicode::characterPrefix("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAx", 1), "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(unicode::characterPrefix("abc", 10), "abc");
    EXPECT_EQ(unicode::characterPrefix("abc", 0), "");
    EXPECT_EQ(unicode::characterPrefix("每个组件", 2), "每个");
}

TEST(UnicodeText, TrimsUnicodeWhitespaceAndNewlines) {
    EXPECT_EQ(unicode::trimmingWhitespaceAndNewlines("  a b \n"), "a b");
    // no-break space, ideographic space, line separator, next line, tab
    EXPECT_EQ(unicode::trimmingWhitespaceAndNewlines("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8\xC2\x85\t"), "x");
    EXPECT_EQ(unicode::trimmingWhitespaceAndNewlines(" \n\t "), "");
    // zero-width space is not white space
    EXPECT_EQ(unicode::trimmingWhitespaceAndNewlines("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
}

TEST(UnicodeText, ComposesCanonically) {
    // "e" with a combining acute accent, and the precomposed letter
    EXPECT_EQ(unicode::canonicallyComposed("Cafe\xCC\x81"), "Caf\xC3\xA9");
    EXPECT_EQ(unicode::canonicallyComposed("Caf\xC3\xA9"), "Caf\xC3\xA9");
    EXPECT_EQ(unicode::canonicallyComposed("Dock"), "Dock");
    EXPECT_EQ(unicode::canonicallyComposed(""), "");
    EXPECT_EQ(unicode::canonicallyComposed("每个组件"), "每个组件");
}

TEST(UnicodeText, ValidatesUtf8) {
    EXPECT_TRUE(unicode::isValidUtf8("每个 Dock"));
    EXPECT_FALSE(unicode::isValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(unicode::isValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(unicode::isValidUtf8("\xE6\xAF"));      // truncated
}

TEST(UnicodeText, ShowsBytesThatAreNotTextAsEscapes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"UTF-8 text", "caf\xC3\xA9 每个.txt", "caf\xC3\xA9 每个.txt"},
        {"a Latin-1 byte", "caf\xE9-latin1.txt", "caf\\xE9-latin1.txt"},
        {"a replacement character written as text", "caf\xEF\xBF\xBD", "caf\xEF\xBF\xBD"},
        {"a truncated sequence", "a\xE6\xAF", "a\\xE6\\xAF"},
        {"an overlong sequence", "\xC0\xAF", "\\xC0\\xAF"},
        {"control characters", "a\nb\x7F", "a\\x0Ab\\x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unicode::shownBytes(c.bytes), c.shown);
    }
    EXPECT_NE(unicode::shownBytes("caf\xE9"), unicode::shownBytes("caf\xE8"));
}
