#include "VeskaDock/switcher/SwitcherSearchText.h"

#include <gtest/gtest.h>

namespace veskadock {
namespace {

// One step, one Backspace and one Delete are one character as the user sees it,
// whatever its bytes: an accent that follows its letter, a flag of two symbols.
TEST(SwitcherSearchText, TheCaretStepsAndDeletesByWholeCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t first;
    };
    for (const Case& c :
         {Case{"ASCII", "ab", 1}, Case{"two bytes", "\u00e9b", 2}, Case{"a letter and its accent", "e\u0301b", 3},
          Case{"a flag", "\U0001F1E9\U0001F1EAb", 8}, Case{"Chinese", "\u62a5\u544a", 3}}) {
        SCOPED_TRACE(c.what);
        SwitcherSearchText edit = SwitcherSearchText::at(c.text, 0);
        edit.right();
        EXPECT_EQ(edit.caret, c.first);
        edit.left();
        EXPECT_EQ(edit.caret, 0u);
        EXPECT_EQ(SwitcherSearchText::at(c.text, c.first - 1).caret, 0u) << "inside a character snaps back";
        edit.deleteForward();
        EXPECT_EQ(edit.text, c.text.substr(c.first));
        edit = SwitcherSearchText::at(c.text, c.first);
        edit.backspace();
        EXPECT_EQ(edit.text, c.text.substr(c.first));
        EXPECT_EQ(edit.caret, 0u);
        edit.backspace();
        EXPECT_EQ(edit.text, c.text.substr(c.first)) << "nothing before the start";
        edit.end();
        edit.deleteForward();
        EXPECT_EQ(edit.text, c.text.substr(c.first)) << "nothing after the end";
    }
}

TEST(SwitcherSearchText, WhatGoesInIsOneLineAndAPasteKeepsItsBeginningPastTheLength) {
    SwitcherSearchText edit = SwitcherSearchText::at("ab", 1);
    edit.insert("x\r\n\ty\x07z");
    EXPECT_EQ(edit.text, "ax yzb");
    EXPECT_EQ(edit.caret, 5u);

    edit = {};
    std::string long_(SwitcherSearchText::longest - 1, 'a');
    edit.insert(long_);
    // A character of three bytes does not fit in the one byte left.
    edit.insert("\u62a5b");
    EXPECT_EQ(edit.text, long_);
    edit.insert("bc");
    EXPECT_EQ(edit.text, long_ + "b");
    EXPECT_EQ(edit.caret, SwitcherSearchText::longest);
}

}  // namespace
}  // namespace veskadock
