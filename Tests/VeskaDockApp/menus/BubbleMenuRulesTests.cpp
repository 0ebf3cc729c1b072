/*
 * Checks the rules behind a bubble menu without opening a window: which rows a menu's items
 * become, how large the bubble is and where it lies, how typed letters find a row, and how the
 * highlight moves. Items from the small helpers go through DockMenu::make and bubbleMenuRows, and
 * the resulting rows feed either the geometry functions or a BubbleMenuLevel. Title widths follow
 * a fixed rule rather than a font, so the expected sizes can be worked out by hand. Two of the
 * tests are tables, whose case name is printed on failure.
 */
#include "VeskaDock/menus/BubbleMenuGeometry.h"
#include "VeskaDock/menus/BubbleMenuLevel.h"
#include "VeskaDock/menus/DockMenu.h"
#include "VeskaDock/menus/MenuTypeSelection.h"
#include "VeskaDock/menus/TextFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskadock {
namespace {

using zavorovu::Point;
using zavorovu::Rect;

// Markers are prefixes put in front of an item's title; marks are what a finished row carries
// beside it. Feeding in the one and expecting the other shows that the prefix is taken off.
const std::string alternate(menuMarkers::alternate);
const std::string diamond(menuMarkers::diamond);
const std::string check(menuMarks::check);
const std::string mark(menuMarks::diamond);

DockMenuItem item(std::string title, bool enabled = true) {
    return DockMenuItem::button(
        std::move(title), [] {}, enabled);
}

DockMenuItem on(std::string title) {
    DockMenuItem made = item(std::move(title));
    made.on = true;
    return made;
}

DockMenuItem hidden(std::string title) {
    DockMenuItem made = item(std::move(title));
    made.hidden = true;
    return made;
}

// Made enabled, so the "off" expected of "Windows" comes from bubbleMenuRows and not from the
// item.
DockMenuItem header(std::string title) {
    DockMenuItem made = item(std::move(title));
    made.sectionHeader = true;
    return made;
}

// "title/mark/enabled" per row, "-" for a separator.
std::vector<std::string> shown(const std::vector<DockMenuItem>& items, bool option) {
    std::vector<std::string> out;
    for (const BubbleMenuRow& row : bubbleMenuRows(*DockMenu::make(items), option))
        out.push_back(row.kind == BubbleMenuRow::Kind::separator
                          ? "-"
                          : row.title + "/" + (row.mark.empty() ? "" : row.mark) + "/" + (row.enabled ? "on" : "off"));
    return out;
}

TEST(BubbleMenuRows, SeparatorsAlternatesAndMarks) {
    const auto sep = DockMenuItem::separator;
    struct Case {
        const char* name;
        std::vector<DockMenuItem> items;
        bool option;
        std::vector<std::string> rows;
    };
    // In the second case "H" is hidden and does not part the separators around it, so the two
    // between A and B count as one, and those at either end vanish. An alternate brings its own
    // enabled state, hence "off" in place of an enabled "Close". Where it reaches back over a
    // separator, that separator is left with no row after it and goes too. An item with both a
    // diamond prefix and a check shows the check.
    const std::vector<Case> cases{
        {"only separators and hidden items", {sep(), hidden("A"), sep()}, false, {}},
        {"leading, doubled and trailing separators",
         {sep(), item("A"), sep(), hidden("H"), sep(), item("B"), sep(), sep()},
         false,
         {"A//on", "-", "B//on"}},
        {"alternate hidden with Option up", {item("Close"), item(alternate + "Close All")}, false, {"Close//on"}},
        {"alternate in place with Option down",
         {item("Close"), item(alternate + "Close All", false), item("Next")},
         true,
         {"Close All//off", "Next//on"}},
        {"alternate reaches back over a separator",
         {item("Close"), sep(), item(alternate + "Close All")},
         true,
         {"Close All//on"}},
        {"alternate first is never shown", {item(alternate + "Lone"), item("A")}, true, {"A//on"}},
        {"diamond marker and check",
         {item(diamond + "Front"), on(diamond + "Both"), on("Checked")},
         false,
         {"Front/" + mark + "/on", "Both/" + check + "/on", "Checked/" + check + "/on"}},
        {"section header is a disabled row", {header("Windows"), item("One")}, false, {"Windows//off", "One//on"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.items, c.option), c.rows) << c.name;
}

std::vector<BubbleMenuRow> rowsOf(const std::vector<DockMenuItem>& items) {
    return bubbleMenuRows(*DockMenu::make(items), false);
}

// Seven points per character.
double measure(const std::string& title) { return 7.0 * static_cast<double>(title.size()); }

TEST(BubbleMenuGeometry, SizesAndPlacements) {
    const auto three = rowsOf({item("One"), DockMenuItem::separator(), item("Two"), item("Three")});
    // Three rows of 24, a separator of 11 and 5 each above and below make 93. The longest title,
    // "Three", measures 35, far under the least width.
    const ViewSize body = bubbleGeometry::bodySize(three, measure);
    EXPECT_EQ(body.h, 10 + 3 * 24 + 11) << "body: 93 pt";
    EXPECT_EQ(body.w, 180) << "short titles: the least width";
    const Rect area{0, 0, 1440, 900};
    // Screen y grows upwards: the tip is the bottom of the frame, and the tail adds 8 to the
    // body's 93.
    const auto above = bubbleGeometry::withTail(body, BubbleTail::bottom, {700, 80}, area);
    EXPECT_EQ(above.frame.h, 101) << "with a bottom tail";
    EXPECT_EQ(above.frame.minX(), 700 - 32) << "an unconstrained tail 32 pt from the left edge";
    EXPECT_EQ(above.frame.minY(), 80);
    EXPECT_EQ(above.tailOffset, 32);
    EXPECT_EQ(bubbleGeometry::withTail(body, BubbleTail::top, {700, 860}, area).frame.h, 101);

    const auto wide = rowsOf({item(std::string(200, 'x'))});
    EXPECT_EQ(bubbleGeometry::bodySize(wide, measure).w, 380) << "a very long title: the widest";

    // A tip at x 10 would put the left edge at -22. The frame moves right by 28 to x 6, and the
    // tail offset shrinks by the same 28, from 32 to 4, so that it still names the tip.
    const auto clamped = bubbleGeometry::withTail(body, BubbleTail::bottom, {10, 80}, area);
    EXPECT_EQ(clamped.frame.minX(), 6) << "left edge 6 pt inside the area";
    EXPECT_EQ(clamped.tailOffset, 4);
    EXPECT_EQ(bubbleGeometry::tailCentre(clamped.tailOffset, body.w), 21) << "never nearer than 21 pt to the side";

    // The tip lies 4 pt left of the Dock's edge at 1396, level with the middle of the icon, 400 +
    // 24.
    const auto side = bubbleGeometry::anchor({1400, 400, 48, 48}, Rect{1396, 100, 44, 600}, zavorovu::Edge::right);
    EXPECT_EQ(side.tail, BubbleTail::right);
    EXPECT_EQ(side.tip, (Point{1392, 424}));
    const auto left = bubbleGeometry::withTail(body, side.tail, side.tip, area);
    EXPECT_EQ(left.frame.maxX(), 1392) << "left of the Dock, its right edge at the tip";
    EXPECT_EQ(left.frame.maxY(), side.tip.y + 32) << "the tip 32 pt below the top";

    const Rect parent{1000, 300, 200, 200};
    const ViewSize sub = bubbleGeometry::bodySize(three, measure);
    // The parent ends at 1200 and the submenu is 180 wide, so it spans 1197 to 1377. That fits
    // into 1440 but not into 1300, where it goes to the other side and ends at 1003.
    EXPECT_EQ(bubbleGeometry::beside(sub, {1005, 400, 190, 24}, parent, area).minX(), 1197) << "right, 3 pt over";
    EXPECT_EQ(bubbleGeometry::beside(sub, {1005, 400, 190, 24}, parent, Rect{0, 0, 1300, 900}).maxX(), 1003)
        << "no room on the right: on the left, 3 pt over";
    EXPECT_EQ(bubbleGeometry::beside(sub, {1005, 20, 190, 24}, parent, area).minY(), 6) << "raised above the bottom";
}

// A notice too wide for the widest panel (an unreadable profile list) wraps whole onto more
// lines, the panel as wide as it gets and taller by each line; a row that can be chosen
// keeps one line.
TEST(BubbleMenuGeometry, ANoticeTooWideWrapsRatherThanLosingItsMiddle) {
    // measure counts bytes, three of them for the apostrophe, so 68 bytes make 476 pt, over the
    // widest 380. The last escape ends before the "t" because that is no hex digit.
    const std::string notice = "Can\xE2\x80\x99t Read Profiles. Open the Browser and Try Again, which is long";
    // The third title, at 560 pt, is wider than the notice, so its single line below comes from
    // its being enabled, not from its length.
    auto rows = rowsOf({item("One"), item(notice, false), item(std::string(80, 'x'))});
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_FALSE(rows[1].enabled);
    // wrap writes the line counts into the rows, and bodySize, rowRect and rowAt read them there,
    // so it has to run first.
    bubbleGeometry::wrap(rows, measure);
    EXPECT_EQ(rows[0].lines, 1);
    EXPECT_EQ(rows[1].lines, 2) << "476 pt in lines of some 250";
    EXPECT_EQ(rows[2].lines, 1) << "a row to choose stays one line";
    const ViewSize body = bubbleGeometry::bodySize(rows, measure);
    EXPECT_EQ(body.w, bubbleGeometry::maximumWidth);
    EXPECT_EQ(body.h, 10 + 3 * 24 + bubbleGeometry::wrappedLineHeight);
    // The wrapped row takes 24 + 16. Unlike the screen frames, y here runs down from the top of
    // the body.
    EXPECT_EQ(bubbleGeometry::rowRect(rows, 2, body.w).y, 5 + 24 + 40) << "the rows below move down";
    EXPECT_EQ(bubbleGeometry::rowAt(rows, body.w, 50, 5 + 24 + 40 + 1), std::optional<std::size_t>(2));

    // Short enough, it stays on one line.
    auto fits = rowsOf({item("No Profiles Available", false)});
    bubbleGeometry::wrap(fits, measure);
    EXPECT_EQ(fits[0].lines, 1);
}

TEST(MenuTypeSelection, TypedLettersFindRows) {
    struct Key {
        std::string text;
        double at;
        std::optional<std::size_t> highlighted;
    };
    struct Case {
        const char* name;
        std::vector<std::string> titles;
        std::optional<std::size_t> start;
        std::vector<Key> keys;
    };
    // Letters that follow closely add up to a prefix: from row 2, "s" goes round to row 0, "a"
    // makes "sa" and moves to row 1, and "f" makes "saf", which row 1 still matches. A repeated
    // letter instead steps through the rows that begin with it. After a gap of a second, "s" is a
    // new search that goes on from the highlighted row.
    const std::vector<Case> cases{
        {"the same letter cycles, another starts over",
         {"Safari", "Settings", "Mail"},
         std::nullopt,
         {{"s", 1, 0}, {"s", 1.2, 1}, {"s", 1.4, 0}, {"m", 1.6, 2}}},
        {"a prefix narrows and stays", {"Settings", "Safari", "Mail"}, 2, {{"s", 1, 0}, {"a", 1.2, 1}, {"f", 1.4, 1}}},
        {"after a pause the next row of the letter", {"Safari", "Settings", "Mail"}, 0, {{"s", 1, 1}, {"s", 2, 0}}},
        {"a punctuation mark changes nothing", {"Safari", "Mail"}, 1, {{".", 1, 1}}},
        {"Chinese by its transliteration", {"Mail", "设置"}, std::nullopt, {{"s", 1, 1}}},
        {"an accented capital by its letter", {"Mail", "Écran"}, std::nullopt, {{"e", 1, 1}}},
        {"fullwidth letters fold", {"Mail", "ｓｐａｃｅ"}, std::nullopt, {{"s", 1, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<DockMenuItem> items;
        for (const auto& title : c.titles) items.push_back(item(title));
        BubbleMenuLevel level(0, DockMenu::make(items));
        // A level remembers the letters typed so far, so each case gets its own. The rows are set
        // before the highlight, which is an index into them.
        level.setRows(bubbleMenuRows(*level.menu(), false), false);
        level.highlight(c.start);
        for (const Key& key : c.keys) {
            level.search(key.text, key.at);
            EXPECT_EQ(level.highlighted(), key.highlighted) << c.name << ": after " << key.text << " at " << key.at;
        }
    }
}

TEST(TextFolding, CaseDiacriticsWidthAndScript) {
    EXPECT_EQ(textFolding::fold("Éclair"), "eclair");
    EXPECT_EQ(textFolding::fold("ＡＢＣ"), "abc");
    // One letter becomes two, so positions in a folded title need not match those in the title
    // itself.
    EXPECT_EQ(textFolding::fold("Straße"), "strasse");
    EXPECT_EQ(textFolding::foldedLatin("设置"), std::optional<std::string>("she zhi"));
    EXPECT_EQ(textFolding::foldedLatin("Mail"), std::nullopt) << "Latin already";
    EXPECT_EQ(textFolding::fold("\xff\xfe"), "") << "not UTF-8";
    // The title is compared in its Latin form, which lets a Latin keyboard reach a Cyrillic row.
    EXPECT_TRUE(textFolding::startsWith("Москва", "mo"));
}

TEST(BubbleMenuLevel, KeyboardMovesWrapOverEnabledRows) {
    // Separators and disabled rows keep their index: A is 0, B is 1, the separator 2 and C 3.
    BubbleMenuLevel level(0, DockMenu::make({item("A"), item("B", false), DockMenuItem::separator(), item("C")}));
    level.setRows(bubbleMenuRows(*level.menu(), false), false);
    // moved tells where a step would lead and leaves the highlight alone, so the next line starts
    // from nothing as well.
    EXPECT_EQ(level.moved(1), 0u) << "down from nothing: the first";
    EXPECT_EQ(level.moved(-1), 3u) << "up from nothing: the last";
    level.highlight(3);
    EXPECT_EQ(level.moved(1), 0u) << "wraps past the end";
    level.highlight(1);
    EXPECT_EQ(level.highlighted(), std::nullopt) << "a disabled row is never highlighted; the highlight goes";
    level.setRows(bubbleMenuRows(*DockMenu::make({item("A")}), false), true);
    EXPECT_EQ(level.highlighted(), std::nullopt) << "a highlight past the rows goes";
}

}  // namespace
}  // namespace veskadock
