/*
 * Checks the numbers behind a Dock name's bubble: its size, the place of its tip and the body left
 * once the tip has its band. Text sizes come from callbacks that answer with fixed advances, so
 * the results don't depend on installed fonts. Measuring is also checked for how often it lays
 * text out, because repeated pairs are answered from a memo or a cache. The tip and body functions
 * are static and work on rectangles alone.
 */
#include "VeskaDock/hover/DockNameMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Rect;
using Size = DockNameMeasure::Size;

// A text layout of fixed advances: 8 pt a character of the name (16.4 pt tall), 7 pt a
// character of the detail, wrapped in 15 pt lines. It records what it was asked.
struct FixedText {
    std::vector<std::string> names;
    // The name callback captures this object, so it must outlive the measure built from it; the
    // tests declare it first.
    DockNameMeasure::Text text() {
        DockNameMeasure::Text t;
        t.nameSize = [this](const std::string& name) {
            names.push_back(name);
            return Size{8.0 * double(name.size()), 16.4};
        };
        t.detailWidth = [](const std::string& detail) { return 7.0 * double(detail.size()); };
        // Rounds up to whole lines: 200 characters are 1400 pt, which at 252 pt wide fill 5.6
        // lines, so 6 lines or 90 pt. A cut at three keeps 45 pt, and 17 + 3 + 45 + 14 gives the
        // 79 expected below.
        t.detailHeight = [](const std::string& detail, double width) {
            return 15 * std::ceil(7.0 * double(detail.size()) / width);
        };
        t.detailLine = [] { return 15.0; };
        return t;
    }
};

TEST(DockNameMeasure, TheBubbleFitsItsTextsWithinItsLimits) {
    struct Case {
        const char* name;
        std::string text, detail;
        std::string shown;
        Size size;
    };
    const Case cases[] = {
        // 17 + 8 tall; 5 × 8 + 28 wide.
        {"one line", "Files", "", "Files", {68, 25}},
        {"two lines joined by one space", "Web\nBrowser", "", "Web Browser", {116, 25}},
        {"blank lines vanish", "\n\nWeb\r\n\u2028Browser\n", "", "Web Browser", {116, 25}},
        {"a detail of spaces is no detail", "Files", "  \n ", "Files", {68, 25}},
        {"a one-letter name is a capsule", "X", "", "X", {37, 25}},
        {"a long name stops at 280", std::string(60, 'a'), "", std::string(60, 'a'), {280, 25}},
        // 17 + 3 + one line + 14; the detail (9 × 7) is narrower than the name.
        {"with a detail", "Terminal", "3 windows", "Terminal", {92, 49}},
        // 80 characters of 7 pt in 252 pt: three lines at most.
        {"a detail of many lines is cut at three", "Notes", std::string(200, 'b'), "Notes", {280, 79}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder and measure for each case keep earlier layouts and cached sizes out of
        // the count of names.
        FixedText text;
        DockNameMeasure measure(text.text());
        EXPECT_EQ(measure.measure(c.text, c.detail), c.size);
        // Stops the case here if the name was not laid out exactly once, since the next line reads
        // the first entry.
        ASSERT_EQ(text.names.size(), 1u);
        EXPECT_EQ(text.names[0], c.shown);
    }
}

TEST(DockNameMeasure, EachPairIsLaidOutOnceUntilTheCacheFillsOrTheFontsChange) {
    FixedText text;
    DockNameMeasure measure(text.text());
    const Size files = measure.measure("Files", "");
    EXPECT_EQ(measure.measure("Files", ""), files) << "the last pair";
    measure.measure("Mail", "");
    EXPECT_EQ(measure.measure("Files", ""), files) << "from the cache";
    EXPECT_EQ(measure.measurements(), 2u);

    // Adds 126 distinct names to Files and Mail, which brings the cache to 128 entries without
    // emptying it.
    for (int i = 0; i < 126; ++i) measure.measure("app " + std::to_string(i), "");
    EXPECT_EQ(measure.cached(), 128u);
    EXPECT_EQ(measure.measurements(), 128u);
    measure.measure("the 129th", "");
    EXPECT_EQ(measure.cached(), 1u) << "emptied, holding only the newest";
    measure.measure("Files", "");
    // The 129th name was layout 129. Files went with the emptied cache, so asking for it again
    // costs layout 130.
    EXPECT_EQ(measure.measurements(), 130u);

    // Files without a detail is also the pair measured last, so only the changed third argument
    // can force a new layout here.
    measure.measure("Files", "", 7);
    EXPECT_EQ(measure.measurements(), 131u) << "another font empties the cache and the memo";
    EXPECT_EQ(measure.cached(), 1u);
}

TEST(DockNameMeasure, TheTipPointsAtTheIconClearOfTheRoundedEnds) {
    struct Case {
        const char* name;
        Rect icon, frame;
        Edge edge;
        bool detail;
        double tip;
    };
    // A 200 × 31 label (25 pt body and the tip): radius min(200, 25) / 2 = 12.5.
    const Rect label{100, 100, 200, 31};
    // The tip is the icon's middle measured from the frame's start: 150 + 24 - 100 = 74. For the
    // icon at 60 that gives -16, which is held at 12.5 + 2 = 14.5 and rounds to 15. A 20 pt bubble
    // has radius 10, so the limits 12 and 8 cross and the middle, 10, is used.
    const Case cases[] = {
        {"under the icon", {150, 40, 48, 48}, label, Edge::bottom, false, 74},
        {"halves round away from zero", {150.5, 40, 48, 48}, label, Edge::bottom, false, 75},
        {"near the start it stops r + 2 in", {60, 40, 48, 48}, label, Edge::bottom, false, 15},
        {"near the end", {400, 40, 48, 48}, label, Edge::bottom, false, 186},
        {"a detail's corner is at most 12", {60, 40, 48, 48}, {100, 100, 200, 55}, Edge::top, true, 14},
        {"a short bubble keeps the tip in its middle", {0, 40, 48, 48}, {100, 100, 20, 31}, Edge::bottom, false, 10},
        {"a side Dock's tip runs along y and sits in the middle",
         {10, 300, 48, 48},
         {70, 100, 120, 31},
         Edge::left,
         false,
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockNameMeasure::tipPosition(c.icon, c.frame, c.edge, c.detail), c.tip);
    }
}

TEST(DockNameMeasure, TheBodyLeavesTheTipBandOnTheDocksSide) {
    const Size size{100, 31};
    // The tip band is 6 pt deep. With y growing upwards, a bottom Dock's tip takes the low side,
    // so the body starts at y = 6 and is 31 - 6 = 25 tall.
    EXPECT_EQ(DockNameMeasure::body(size, Edge::bottom), (Rect{0, 6, 100, 25}));
    EXPECT_EQ(DockNameMeasure::body(size, Edge::top), (Rect{0, 0, 100, 25}));
    EXPECT_EQ(DockNameMeasure::body(size, Edge::left), (Rect{6, 0, 94, 31}));
    EXPECT_EQ(DockNameMeasure::body(size, Edge::right), (Rect{0, 0, 94, 31}));
    EXPECT_EQ(DockNameMeasure::body(size, Edge::floating), (Rect{0, 0, 100, 31})) << "no tip";
    EXPECT_EQ(DockNameMeasure::body(size, std::nullopt), (Rect{0, 0, 100, 31}));
}

}  // namespace
}  // namespace veskadock::test
