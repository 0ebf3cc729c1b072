/*
 * Compares TemplateMatcher with ICU's regular expressions, which act as the reference for what a
 * key with {} holes matches. One helper runs the matcher, the other turns the same key into an
 * anchored expression and runs that; both return the captured values in the same shape, so the
 * results can be compared directly. Chosen cases hold both to a written answer, and random keys
 * and texts hold them to each other.
 */
#include "ZavoRovu/localization/TemplateMatcher.h"

#include "ZavoRovu/foundation/UnicodeText.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <random>

namespace zavorovu {
namespace {

using Values = std::optional<std::vector<std::string>>;

// A key that makes no template and a text that does not match both return nullopt. The first is
// therefore reported as a failure too, or it would pass for an expected mismatch.
Values matchValues(std::string_view key, std::string_view text) {
    const auto matcher = TemplateMatcher::make(key);
    if (!matcher) ADD_FAILURE() << "no template for " << key;
    if (!matcher) return std::nullopt;
    const auto values = matcher->match(text);
    if (!values) return std::nullopt;
    return std::vector<std::string>(values->begin(), values->end());
}

// What the anchored dot-all expression the templates stand for finds, as ICU runs it.
Values regexValues(std::string_view key, std::string_view text) {
    std::string pattern = "^";
    std::size_t start = 0;
    while (true) {
        const auto found = key.find("{}", start);
        const auto piece = key.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
        // Writing each scalar as a hexadecimal escape keeps characters such as "." or "(" literal.
        // The key "a{}b" becomes ^\x{61}(.+?)\x{62}$.
        unicode::forEachScalar(piece, [&](char32_t scalar) {
            std::array<char, 16> digits{};
            const auto end =
                std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<unsigned>(scalar), 16).ptr;
            pattern += "\\x{" + std::string(digits.data(), end) + "}";
        });
        if (found == std::string_view::npos) break;
        // At least one scalar, so a hole is never empty, and reluctant, so an earlier hole takes
        // as little as the rest of the key allows.
        pattern += "(.+?)";
        // After a hole at the end of the key, start equals the key's size; substr then gives an
        // empty piece and the loop ends on the next round.
        start = found + 2;
    }
    pattern += "$";
    UErrorCode status = U_ZERO_ERROR;
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Dot-all lets a hole run across line breaks. The matcher refers to input rather than copying
    // it, so input has to be a named variable that outlives it.
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, UREGEX_DOTALL, status);
    EXPECT_TRUE(U_SUCCESS(status)) << pattern;
    // find leaves the anchors to decide. matches would demand the entire input and so refuse a
    // final line break, which "$" lets pass.
    if (!matcher.find(status)) return std::nullopt;
    std::vector<std::string> values;
    for (int32_t group = 1; group <= matcher.groupCount(); ++group) {
        std::string value;
        matcher.group(group, status).toUTF8String(value);
        values.push_back(value);
    }
    return values;
}

// A hole is exactly "{}", with nothing between the braces, and \xE4\xB8 is a three-byte sequence
// cut short. A hole needs no fixed text around it, and adjacent holes count separately.
TEST(TemplateMatcherTests, KeysWithoutHoleOrValidTextMakeNoTemplate) {
    EXPECT_FALSE(TemplateMatcher::make("没有空位"));
    EXPECT_FALSE(TemplateMatcher::make("{ }"));
    EXPECT_FALSE(TemplateMatcher::make("\xE4\xB8{}"));
    ASSERT_TRUE(TemplateMatcher::make("{}"));
    EXPECT_EQ(TemplateMatcher::make("{}{}x{}")->holeCount(), 3u);
}

TEST(TemplateMatcherTests, MatchesAsTheAnchoredExpressionDoes) {
    struct Case {
        std::string key;
        std::string text;
        Values expected;
    };
    // With two holes the first stops at the earliest place that lets the rest match: in "把 a 移到 b
    // 移到 c" it takes a, and the last hole, bound to the end, takes "b 移到 c". In "axbx\n" the
    // second hole likewise takes bx and leaves the final break out.
    const std::vector<Case> cases = {
        {"打开失败：{}", "打开失败：权限不足", std::vector<std::string>{"权限不足"}},
        {"打开失败：{}", "打开失败：", std::nullopt},       // a hole is never empty
        {"打开失败：{}", "无法打开失败：x", std::nullopt},  // anchored at the start
        {"{}失败", "保存失败了", std::nullopt},             // and at the end
        {"{}{}", "甲乙丙",
         std::vector<std::string>{"甲", "乙丙"}},  // the first of two adjacent holes takes one character
        {"把 {} 移到 {}", "把 a 移到 b 移到 c", std::vector<std::string>{"a", "b 移到 c"}},
        {"错误：{}。", "错误：第一行\n第二行。", std::vector<std::string>{"第一行\n第二行"}},
        {"错误：{}", "错误：\r\n", std::vector<std::string>{"\r\n"}},      // a CR LF pair is one character
        {"a{}\nb", "a\r\nb", std::nullopt},                                // so no hole ends inside it
        {"复制到 {}", "复制到 桌面\n", std::vector<std::string>{"桌面"}},  // "$" before a final line break
        {"复制到 {}", "复制到 桌面\n\n", std::vector<std::string>{"桌面\n"}},
        {"复制到 {}", "复制到 桌面\r\n", std::vector<std::string>{"桌面"}},
        {"{}x{}", "axbx\n", std::vector<std::string>{"a", "bx"}},
        {"Ab{}", "ab!", std::nullopt},  // case-sensitive
        {"🇩🇪{}", "🇩🇪🇫🇷", std::vector<std::string>{"🇫🇷"}},
        {"e{}", "e\u0301\u0301",
         std::vector<std::string>{"\u0301\u0301"}},  // holes count scalars, not user-perceived characters
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(matchValues(testCase.key, testCase.text), testCase.expected)
            << testCase.key << " / " << testCase.text;
        EXPECT_EQ(regexValues(testCase.key, testCase.text), testCase.expected)
            << testCase.key << " / " << testCase.text;
    }
}

// Even a hole must not capture bad bytes. The expression is not consulted here, because ICU's
// conversion would turn such bytes into U+FFFD and then match them.
TEST(TemplateMatcherTests, TextThatIsNotValidUtf8MatchesNothing) {
    EXPECT_EQ(matchValues("{}中", "\xFF中"), std::nullopt);
    EXPECT_EQ(matchValues("打开失败：{}", "打开失败：\xE4\xB8"), std::nullopt);
}

TEST(TemplateMatcherTests, AgreesWithTheExpressionOnRandomTexts) {
    // A small alphabet makes keys and texts agree often enough to be worth comparing. Most of it
    // is line breaks, where "." and "$" have their special cases, and "\r" followed by "\n" also
    // forms pairs.
    const std::array<std::string_view, 8> alphabet = {"a", "b", "中", "\r", "\n", "\u2028", "\u0085", "\v"};
    // The fixed seed repeats the sequence, so with the same standard library a failing round fails
    // again on the next run.
    std::mt19937 random(20261226);
    auto randomText = [&](std::size_t maximum) {
        std::string text;
        const auto length = std::uniform_int_distribution<std::size_t>(0, maximum)(random);
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string key = randomText(2);
        const auto holes = std::uniform_int_distribution<int>(1, 3)(random);
        // At least one hole is added to each key, since without one no template would be made and
        // matchValues would report a failure.
        for (int hole = 0; hole < holes; ++hole) key += "{}" + randomText(2);
        const std::string text = randomText(9);
        ASSERT_EQ(matchValues(key, text), regexValues(key, text)) << "key " << key << " text " << text;
    }
}

}  // namespace
}  // namespace zavorovu
