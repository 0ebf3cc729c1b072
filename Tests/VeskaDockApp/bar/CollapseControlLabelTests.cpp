/*
 * Checks the font size of a bar's collapse control and its choice between a symbol, stacked
 * characters and a single line of text.
 */
#include "VeskaDock/bar/CollapseControlLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskadock {
namespace {

using namespace CollapseControlLabel;

TEST(CollapseControlLabelTest, FontSizeFitsTheCharacters) {
    struct Case {
        std::string text;
        double length;
        double expected;
    };
    // The expected sizes follow (length − 12) / characters, capped at 18: two characters in 20
    // give 4, four in 60 give 12. Empty text gets the cap.
    for (const Case& c : std::vector<Case>{{"", 60, 18},
                                           {"收起", 20, 4},
                                           {"A", 32, 18},  // 20 would be larger than 18
                                           {"四个字符", 60, 12},
                                           {"👨‍👩‍👧ab", 48, 12}})  // a family is one character
        EXPECT_DOUBLE_EQ(fontSize(c.text, c.length), c.expected) << c.text;
}

TEST(CollapseControlLabelTest, ContentBySymbolAndOrientation) {
    zavorovu::DockBehavior behavior;
    Content symbol = content(behavior, 60, "chevron.left", false);
    EXPECT_EQ(symbol.kind, Content::Kind::symbol);
    EXPECT_EQ(symbol.symbol, "chevron.left");
    EXPECT_EQ(symbol.fontSize, 18);
    behavior.collapseSymbol = "star";
    EXPECT_EQ(content(behavior, 60, "chevron.left", false).symbol, "star");

    // collapseSymbol is still "star" here, so this also shows that a text takes precedence over a
    // symbol.
    behavior.collapseText = "四个字符";
    const Content stacked = content(behavior, 60, "chevron.up", true);
    EXPECT_EQ(stacked.kind, Content::Kind::stackedCharacters);
    EXPECT_EQ(stacked.characters, (std::vector<std::string>{"四", "个", "字", "符"}));
    EXPECT_EQ(stacked.fontSize, 12);
    // The row is 2 points taller than the font size of 12.
    EXPECT_EQ(stacked.characterHeight, 14);

    // The same kind of text stays on one line when the last argument is false.
    behavior.collapseText = "abc";
    const Content line = content(behavior, 48, "chevron.left", false);
    EXPECT_EQ(line.kind, Content::Kind::line);
    EXPECT_EQ(line.text, "abc");
    EXPECT_EQ(line.fontSize, 12);
}

}  // namespace
}  // namespace veskadock
