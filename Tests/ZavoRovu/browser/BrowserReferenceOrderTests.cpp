/*
 * Checks BrowserReferenceOrder::applying, which works out a new stored order from the stored
 * paths, those on screen, the dragged ones and the place of the drop. The cases are tables run
 * through outcome(), which turns either the new order or the refusal into one string.
 */
#include "ZavoRovu/browser/BrowserReferenceOrder.h"

#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavorovu {
namespace {

using Paths = std::vector<std::string>;
using I = BrowserReferenceInsertion;

// Joins the paths with commas and removes the last one; the check for an empty result is needed
// because pop_back on an empty string is undefined.
std::string outcome(const Paths& references, const Paths& visible, const Paths& dragged, const I& at, bool local) {
    try {
        std::string joined;
        for (const auto& path : BrowserReferenceOrder::applying(references, visible, dragged, at, local))
            joined += path + ",";
        if (!joined.empty()) joined.pop_back();
        return joined;
    } catch (const ConfigError& error) {
        return error.message();
    }
}

// Stored a, b, c, d, e; a search hides c and e and the screen shows d, b, a.
TEST(BrowserReferenceOrder, TheWorkedExample) {
    const Paths stored{"a", "b", "c", "d", "e"}, shown{"d", "b", "a"};
    // The screen order first fills the places of the visible rows: d, b, a go where a, b, d stood
    // and c and e stay put, giving d,b,c,a,e. Then the dragged rows are taken out and put in at
    // the anchor: without a that is d,b,c,e, and a before d gives a,d,b,c,e. From elsewhere only
    // paths not yet stored are added. If nothing would move or be added, the stored order stays as
    // it was.
    const struct {
        const char* what;
        Paths dragged;
        I at;
        bool local;
        std::string result;
    } cases[] = {
        {"a before d", {"a"}, I::before("d"), true, "a,d,b,c,e"},
        {"d after a", {"d"}, I::after("a"), true, "b,c,a,d,e"},
        {"b and d to the end, in screen order", {"b", "d"}, I::end(), true, "c,a,e,d,b"},
        {"a onto itself", {"a"}, I::after("a"), true, "a,b,c,d,e"},
        {"x and b from elsewhere before b", {"x", "b"}, I::before("b"), false, "d,x,b,c,a,e"},
        {"b from elsewhere to the end", {"b"}, I::end(), false, "a,b,c,d,e"},
        {"x and y from elsewhere keep their order", {"y", "x"}, I::end(), false, "d,b,c,a,e,y,x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome(stored, shown, c.dragged, c.at, c.local), c.result);
    }
}

TEST(BrowserReferenceOrder, RefusalsAndCleaning) {
    const Paths stored{"a", "b", "c"};
    // In the case with duplicates the lists shrink to a,b,c stored, c,b on screen and c dragged.
    // Screen order gives a,c,b, and moving c before a gives c,a,b. The anchor a is not on screen:
    // it only has to be stored.
    const struct {
        const char* what;
        Paths references, visible, dragged;
        I at;
        bool local;
        std::string result;
    } cases[] = {
        {"nothing dragged", stored, stored, {"", ""}, I::end(), false, "文件列表已改变，请重新拖动"},
        {"129 dragged", stored, stored,
         [] {
             Paths many;
             // Counts from 0 to 128, which makes 129 different paths.
             for (int i = 0; i < 129; ++i) many.push_back("/x" + std::to_string(i));
             return many;
         }(),
         I::end(), false, "文件列表已改变，请重新拖动"},
        {"a row that is no longer stored", stored, {"a", "z"}, {"a"}, I::end(), true, "文件列表已改变，请重新拖动"},
        {"a local drag of a hidden row", stored, {"a", "b"}, {"c"}, I::end(), true, "拖动的项目已不在当前列表"},
        {"an anchor that went", stored, stored, {"x"}, I::before("q"), false, "放置位置已改变"},
        {"duplicates and empty paths",
         {"a", "", "b", "a", "c"},
         {"c", "c", "b"},
         {"c", ""},
         I::before("a"),
         true,
         "c,a,b"},
        // Composed and decomposed forms are one path.
        {"canonically equal paths", {"caf\xC3\xA9", "b"}, {"b"}, {"cafe\xCC\x81"}, I::end(), false, "caf\xC3\xA9,b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome(c.references, c.visible, c.dragged, c.at, c.local), c.result);
    }
}

}  // namespace
}  // namespace zavorovu
