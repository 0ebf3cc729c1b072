/*
 * Covers how a window's title is turned into menu text, and how the listed windows of one process
 * are matched by their bounds with what accessibility reports. The second test feeds the same
 * windows through three situations: accessibility answers with windows, answers with none, or
 * gives no answer.
 */
#include "VeskaDock/windows/WindowMenuTitles.h"

#include <gtest/gtest.h>

namespace veskadock {
namespace {

using zavorovu::Rect;
namespace titles = windowMenuTitles;

TEST(WindowMenuTitlesTest, ATitleReadsAsOneCleanLine) {
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::string> expected;
    };
    // Breaks, blanks and invisible marks at the ends are removed, while each break inside becomes
    // a space of its own: "a\r\nb" therefore gets two spaces. A title with nothing left gives no
    // value instead of an empty string.
    const std::vector<Case> cases = {
        {"one word inside breaks and a tab", "\n\tReport\r\n", "Report"},
        {"nothing visible", " \x01\u200D \u200E", std::nullopt},
        {"a line feed between words", "two\nwords", "two words"},
        {"carriage return and line feed inside", "a\r\nb", "a  b"},
        {"a line separator", "a\u2028b", "a b"},
        {"inner marks kept", "a\u200Db", "a\u200Db"},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableTitle(c.title), c.expected);
    }
}

// The window belongs to process 7 unless the caller changes the pid afterwards.
WindowInfo listed(std::uint32_t id, Rect bounds, std::optional<std::string> title = "Own") {
    WindowInfo window;
    window.id = id;
    window.pid = 7;
    window.bounds = bounds;
    window.nativeTitle = std::move(title);
    return window;
}

TEST(WindowMenuTitlesTest, AccessibilityDecidesWhichWindowsAreRealAndHowTheyAreMarked) {
    const Rect a{0, 0, 400, 300}, b{500, 0, 400, 300};
    const std::vector<WindowInfo> windows = {listed(1, a), listed(2, b), listed(2, b), listed(3, {0, 0, 50, 50}),
                                             listed(4, {1000, 0, 400, 300})};
    // Has the bounds of window 1 but another process, so only the pid keeps it out of the result.
    WindowInfo other = listed(9, a);
    other.pid = 8;
    std::vector<WindowInfo> withOther = windows;
    withOther.push_back(other);
    const std::vector<titles::Native> natives = {
        {a, "Main one", true, true, 1},                                     // minimized wins over main
        {Rect{502, 2, 402, 298}, std::nullopt, true, false, std::nullopt},  // 2 points off: matches
        {Rect{1002.5, 0, 400, 300}, "Far", false, false, std::nullopt},     // 2.5 points off: does not
    };
    const auto found = titles::entries(withOther, 7, natives);
    // An assertion, because the lines below index into the result. Window 2 is listed twice but
    // comes out once; 3 and 4 have no accessibility window within 2 points and are left out.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].title, "Main one");
    EXPECT_EQ(found[0].mark, titles::Mark::minimized);
    EXPECT_EQ(found[1].window.id, 2u);
    // The matching accessibility window has no title, so the listed one is used.
    EXPECT_EQ(found[1].title, "Own");
    EXPECT_EQ(found[1].mark, titles::Mark::main);
    // Readable but empty: nothing listed; unreadable: the window server's own titles.
    EXPECT_TRUE(titles::entries(windows, 7, std::vector<titles::Native>{}).empty());
    const auto fallback = titles::entries(windows, 7, std::nullopt);
    // Five entries go in and four come out; here windows without an accessibility match stay in.
    ASSERT_EQ(fallback.size(), 4u);
    EXPECT_EQ(fallback[0].mark, std::nullopt);
    EXPECT_TRUE(titles::entries(windows, 99, natives).empty());
}

}  // namespace
}  // namespace veskadock
