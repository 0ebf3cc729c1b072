/*
 * Checks where a coach mark card is placed and what its texts say, without showing a window.
 * Placement is a chain of plain calculations: the frame to point at is found inside a panel, the
 * screen is picked from that frame, an origin is derived from the Dock's edge, and the origin is
 * clamped to the usable area. Coordinates grow upwards, so an origin is the lower left corner of
 * its rectangle.
 */
#include "VeskaDock/shell/CoachMarks.h"

#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>

namespace veskadock {
namespace {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

// The anchor's centre is (300, 230) and half the card is 214 by 125. The card overlaps the anchor
// by 12 on the side it opens from: for the right edge x is 100 - 428 + 12 = -316, for the left
// edge 500 - 12 = 488. The other edges share one rule, with the card centred above at (86, 248). A
// negative x is fine here, as clamping is a separate step.
TEST(CoachMarksTests, OriginByEdge) {
    const Rect anchor{100, 200, 400, 60};
    const CoachMark::Size size{428, 250};
    struct Case {
        Edge edge;
        Point expected;
    };
    for (const Case& c : std::vector<Case>{{Edge::right, {100 - 428 + 12, 230 - 125}},
                                           {Edge::left, {500 - 12, 230 - 125}},
                                           {Edge::bottom, {300 - 214, 260 - 12}},
                                           {Edge::top, {300 - 214, 260 - 12}},
                                           {Edge::floating, {300 - 214, 260 - 12}}}) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        EXPECT_EQ(CoachMark::origin({anchor, c.edge}, size), c.expected);
    }
}

TEST(CoachMarksTests, ClampKeepsTheCardInsideTheUsableArea) {
    const Rect usable{0, 40, 1000, 700};  // above a bottom strip, below a top bar
    const CoachMark::Size size{300, 200};
    struct Case {
        const char* name;
        Point proposed;
        Point expected;
    };
    // The largest allowed origin is the far side of the area less the card: 1000 - 300 = 700
    // across and 40 + 700 - 200 = 540 up.
    for (const Case& c : std::vector<Case>{{"inside", {100, 100}, {100, 100}},
                                           {"past the right edge", {900, 100}, {700, 100}},
                                           {"past the left edge", {-50, 100}, {0, 100}},
                                           {"above a top Dock", {100, 720}, {100, 540}},
                                           {"below the usable area", {100, 0}, {100, 40}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoachMark::clamped(c.proposed, size, usable), c.expected);
    }
}

TEST(CoachMarksTests, ACardWiderThanTheUsableAreaIsPinnedAtItsLeftEdge) {
    const Rect usable{1920, 0, 300, 800};
    // The right limit would be 2220 - 428 = 1792, left of the area's own start at 1920. The left
    // limit has to be applied last, or the card would begin outside the area.
    for (double x : {1800.0, 2000.0, 2400.0}) EXPECT_EQ(CoachMark::clamped({x, 100}, {428, 200}, usable).x, 1920) << x;
}

TEST(CoachMarksTests, ScreenOfTheAnchor) {
    const std::vector<Rect> frames{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(CoachMark::screenIndex({2000, 0, 400, 60}, frames), 1u);
    // The centre decides before any overlap.
    EXPECT_EQ(CoachMark::screenIndex({1800, 0, 400, 60}, frames), 1u);
    // The centre (1905, -45) lies in neither frame, so overlap decides: the top 10 units reach
    // into the first frame. Without overlap, as in the next line, there is no screen.
    EXPECT_EQ(CoachMark::screenIndex({1900, -100, 10, 110}, frames), 0u);
    EXPECT_EQ(CoachMark::screenIndex({5000, 0, 10, 10}, frames), std::nullopt);
}

TEST(CoachMarksTests, AnchorFrameOfAPanel) {
    const Rect panel{100, 0, 600, 120};
    EXPECT_EQ(CoachMark::anchorFrame(panel, std::nullopt, std::nullopt), panel);
    // The inner rectangle is relative to the panel, so its x becomes 100 + 50 = 150. In the slide
    // below, y runs from -40 to 30 and is cut to 0 to 30, which leaves a height of 30.
    EXPECT_EQ(CoachMark::anchorFrame(panel, Rect{50, 10, 500, 70}, std::nullopt), (Rect{150, 10, 500, 70}));
    // A slide keeps only what is inside the panel, and the panel when nothing is.
    EXPECT_EQ(CoachMark::anchorFrame(panel, Rect{50, -40, 500, 70}, Rect{}), (Rect{150, 0, 500, 30}));
    EXPECT_EQ(CoachMark::anchorFrame(panel, Rect{50, -200, 500, 70}, Rect{}), panel);
}

TEST(CoachMarksTests, SwitcherSecondTipFollowsTheDisplays) {
    EXPECT_EQ(CoachMark::texts(CoachMark::Kind::switcher, true).tips[1].symbol, "arrow.up.arrow.down");
    EXPECT_EQ(CoachMark::texts(CoachMark::Kind::switcher, false).tips[1].symbol, "rectangle.3.group");
    const CoachMark::Texts welcome = CoachMark::texts(CoachMark::Kind::welcome, false);
    // An empty primary text means that the welcome card offers no such choice; the switcher's card
    // has one.
    EXPECT_TRUE(welcome.primary.empty());
}

// The welcome card promises only what this desktop has and the Docks do: no menus of a
// right click (not built), no menu bar (this desktop has none).
TEST(CoachMarksTests, TheWelcomeCardPromisesOnlyWhatThereIs) {
    const CoachMark::Texts welcome = CoachMark::texts(CoachMark::Kind::welcome, false);
    ASSERT_EQ(welcome.tips.size(), 1u);
    EXPECT_EQ(welcome.tips[0].text, zavorovu::L("Drag an app or folder onto the Dock to keep it."));
    EXPECT_TRUE(welcome.footnote.empty());
    std::string all = welcome.title + welcome.detail + welcome.footnote;
    for (const CoachMark::Tip& tip : welcome.tips) all += tip.text;
    for (const char* promise : {"Right-click", "menu bar"}) EXPECT_EQ(all.find(promise), std::string::npos) << promise;
}

// The switcher's card names the keys in force here (Alt+Tab, taken from the window
// manager) and nothing of another system, in every language the bundle has.
TEST(CoachMarksTests, TheSwitcherCardNamesAltTabAndTheWindowManagersSwitcher) {
    // Both display layouts are read because the second tip differs between them.
    for (const bool aboveOrBelow : {false, true}) {
        const CoachMark::Texts texts = CoachMark::texts(CoachMark::Kind::switcher, aboveOrBelow);
        std::string all = texts.title + texts.detail + texts.primary + texts.dismiss;
        for (const CoachMark::Tip& tip : texts.tips) all += tip.text;
        for (const char* foreign : {"\u2318", "\u2325", "macOS", "Command", "Option"})
            EXPECT_EQ(all.find(foreign), std::string::npos) << foreign;
        EXPECT_EQ(texts.primary, zavorovu::L("Use Alt+Tab"));
        EXPECT_NE(texts.tips[0].text.find("Alt"), std::string::npos);
        EXPECT_NE(texts.detail.find("window manager"), std::string::npos);
    }
}

}  // namespace
}  // namespace veskadock
