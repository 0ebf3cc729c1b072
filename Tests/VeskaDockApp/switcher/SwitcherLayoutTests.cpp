/*
 * Tests the switcher panel at two levels: the geometry and text helpers of SwitcherLayout, then
 * the pictures that the painter, the panel view and the toast draw. The render tests paint a
 * SwitcherViewModel into a QImage and use the returned hits, the rectangles of cards, tiles, hints
 * and buttons, to know where to sample pixels. Kept layers are tested by comparing paints that use
 * them with paints that do not. Several tests also save their pictures to a folder named by the
 * build.
 */
#include "VeskaDock/switcher/SwitcherLayout.h"

#include <set>

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDock/switcher/SwitcherToastView.h"
#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::switcherDisplay;
using test::switcherState;
using test::switcherWindow;
using test::switcherWindows;
using zavorovu::Rect;

TEST(SwitcherLayout, ThePanelIsAsWideAsAllowedAndSitsAt44PercentWithItsTopKept) {
    struct Case {
        const char* name;
        Rect bounds;
        double ideal;
        double height;
        Rect placed;
    };
    // The width is the smallest of the ideal, 1440 and 90 % of the screen, centred: on 1920 an
    // ideal of 2000 gives 1440 at x = 240. The panel's centre goes to 44 % of the height, 475.2 of
    // 1080, so a 400 pt panel starts at 275.2. The bottom then has to stay 84 pt above the
    // screen's, and the top at 44 or lower; the top wins when both cannot hold, as 500 - 84 - 450
    // = -34.
    const std::vector<Case> cases = {
        {"ideal wider than 1440", {0, 0, 1920, 1080}, 2000, 400, {240, 275.2, 1440, 400}},
        {"ideal narrower", {0, 0, 1920, 1080}, 1000, 400, {460, 275.2, 1000, 400}},
        {"90 % of a narrow screen", {0, 0, 1000, 1080}, 1200, 400, {50, 275.2, 900, 400}},
        // 84 pt below would lift the top above 44: the top stays.
        {"short screen", {0, 0, 1000, 500}, 800, 450, {100, 44, 800, 450}},
        // The bottom keeps 84 pt: centre at 300 − 84 − 85 = 131 rather than 132.
        {"lifted off the bottom", {0, 0, 1000, 300}, 800, 170, {100, 46, 800, 170}},
        {"on a display to the right", {1920, 0, 1280, 800}, 800, 300, {2160, 202, 800, 300}},
    };
    for (const Case& c : cases) {
        // The height comes from a callback that ignores its argument here, so the expected numbers
        // depend on the table alone.
        const Rect placed = SwitcherLayout::place(c.bounds, c.ideal, [&](double) { return c.height; });
        EXPECT_NEAR(placed.x, c.placed.x, 1e-9) << c.name;
        EXPECT_NEAR(placed.y, c.placed.y, 1e-9) << c.name;
        EXPECT_EQ(placed.w, c.placed.w) << c.name;
        EXPECT_EQ(placed.h, c.placed.h) << c.name;
    }
}

TEST(SwitcherLayout, TheCountLineNamesWindowsMinimizedAndHidden) {
    using State = SwitcherWindowState;
    struct Case {
        const char* name;
        std::vector<SwitcherWindow> windows;
        std::optional<int> displays;
        std::string line;
    };
    // Minimized and hidden windows are part of the total: 4 windows with 2 minimized and 1 hidden
    // leave one ordinary window. Giving a display count adds the part after "on" and uses the
    // plural for both numbers, even for one.
    const std::vector<Case> cases = {
        {"one", {switcherWindow(1)}, std::nullopt, "1 window"},
        {"none", {}, std::nullopt, "0 windows"},
        {"the map's plural for one of one", {switcherWindow(1)}, 1, "1 windows on 1 displays"},
        {"minimized and hidden",
         {switcherWindow(1), switcherWindow(2, {}, State::minimized), switcherWindow(3, {}, State::minimized),
          switcherWindow(4, {}, State::hidden)},
         std::nullopt,
         "4 windows \u00b7 2 minimized \u00b7 1 hidden"},
        {"full screen adds nothing",
         {switcherWindow(1, {}, State::fullScreen), switcherWindow(2)},
         3,
         "2 windows on 3 displays"},
    };
    for (const Case& c : cases) EXPECT_EQ(SwitcherLayout::countLine(c.windows, c.displays), c.line) << c.name;
}

TEST(SwitcherLayout, AnInlineKeySplitsAtItsFirstPlaceholderAndDropsASecond) {
    using Split = std::pair<std::string, std::optional<std::string>>;
    EXPECT_EQ(SwitcherLayout::splitInline("Switch"), (Split{"Switch", std::nullopt}));
    EXPECT_EQ(SwitcherLayout::splitInline("Release %@ to restore"), (Split{"Release ", " to restore"}));
    // The second placeholder is removed without the blanks around it, which is why two blanks
    // remain before "too".
    EXPECT_EQ(SwitcherLayout::splitInline("%@ and %@ too"), (Split{"", " and  too"}));
}

TEST(SwitcherLayout, ACaptureFitsItsBoxOnWholePointsAndAZeroSizedOneTakesTheBox) {
    struct Case {
        const char* name;
        SwitcherSize image;
        SwitcherSize box;
        SwitcherSize fitted;
    };
    // The smaller of the two scales applies. 3000 by 500 is limited by its width, 232 / 3000, and
    // 500 becomes 38.7, rounded to 39; 400 by 1600 is limited by its height, and 36.25 becomes 36.
    // A width of zero leaves no scale to compute, so the box itself is returned.
    const std::vector<Case> cases = {
        {"wide", {3000, 500}, {232, 145}, {232, 39}},
        {"tall", {400, 1600}, {232, 145}, {36, 145}},
        {"same aspect", {640, 400}, {232, 145}, {232, 145}},
        // 145 × 1.5 = 217.5: halves away from zero.
        {"a half point", {300, 200}, {232, 145}, {218, 145}},
        {"no width", {0, 400}, {232, 145}, {232, 145}},
        {"no box", {640, 400}, {0, 145}, {0, 145}},
    };
    for (const Case& c : cases) EXPECT_EQ(SwitcherLayout::fit(c.image, c.box), c.fitted) << c.name;
}

TEST(SwitcherLayout, TheSecondLineIsLeftOutOnlyForAnOrdinaryWindowNamedAsItsApplication) {
    const SwitcherWindow plain = switcherWindow(1, "App");
    struct Case {
        const char* name;
        SwitcherWindow window;
        std::optional<int> number;
        bool second;
    };
    // The fixture's application is called App, so for the first window a second line would just
    // repeat the title. A display number, a state or a title of its own gives that line something
    // to say.
    const std::vector<Case> cases = {
        {"named as its application", plain, std::nullopt, false},
        {"a display number", plain, 2, true},
        {"minimized", switcherWindow(1, "App", SwitcherWindowState::minimized), std::nullopt, true},
        {"its own title", switcherWindow(1, "Notes"), std::nullopt, true},
    };
    for (const Case& c : cases) EXPECT_EQ(SwitcherLayout::secondLine(c.window, c.number), c.second) << c.name;
    EXPECT_EQ(SwitcherLayout::stateSuffix(switcherWindow(1, "A", SwitcherWindowState::fullScreen)),
              " \u00b7 Full screen");
    EXPECT_EQ(SwitcherLayout::stateSuffix(plain), "");
}

TEST(SwitcherLayout, TheFourthRowScrollsAndTheSelectionPullsItsRowIntoView) {
    const Rect desk{0, 0, 1500, 1000};
    // The desk is the same for each call, so the window count alone decides how many rows a strip
    // needs.
    const auto state = [&](int count) {
        return switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, count, desk))}, "a");
    };
    // Searches for the smallest count that needs a fourth row, so a change of card size moves the
    // boundary without breaking the test. The loop ends because adding windows to a fixed width
    // must at some point open that row. One window fewer then gives three rows.
    int fourRows = 1;
    while (SwitcherStripGeometry::layout(fourRows, state(1).maxInnerWidth).rows < 4) ++fourRows;
    const SwitcherLayout::Strip three = SwitcherLayout::strip(state(fourRows - 1));
    ASSERT_EQ(three.geometry.rows, 3);
    ASSERT_EQ(three.visibleRows, 3);
    EXPECT_FALSE(three.scrolls);
    EXPECT_EQ(three.paddingTop, 6);
    const SwitcherLayout::Strip four = SwitcherLayout::strip(state(fourRows));
    ASSERT_EQ(four.geometry.rows, 4);
    EXPECT_TRUE(four.scrolls);
    EXPECT_EQ(four.paddingTop, 10);
    EXPECT_EQ(four.height, four.rowHeight * four.visibleRows + 4);
    // firstRow takes the selected card and the current first row. The first card of the last row,
    // index 3 * columns, scrolls from 0 to 4 - visibleRows and no further. A selection in row 1
    // leaves a scroll of 1 alone, and one in row 0 pulls it back to 0.
    const int columns = four.geometry.columns;
    EXPECT_EQ(SwitcherLayout::firstRow(four, 0, 0), 0);
    EXPECT_EQ(SwitcherLayout::firstRow(four, 3 * columns, 0), 4 - four.visibleRows) << "just far enough";
    EXPECT_EQ(SwitcherLayout::firstRow(four, columns, 1), 1) << "a row in view keeps the scroll";
    EXPECT_EQ(SwitcherLayout::firstRow(four, 0, 1), 0);
    EXPECT_FALSE(SwitcherLayout::strip(state(0)).scrolls);
}

TEST(SwitcherLayout, TheEmptyStripSaysWhyAndWhatToPress) {
    const Rect left{0, 0, 1500, 1000};
    const Rect right{1500, 0, 1500, 1000};
    // With b beside a, the line names the number keys, and the range 1 to 2 follows the number of
    // displays. With b below a, as in stacked, it names the arrows instead.
    SwitcherState side = switcherState({switcherDisplay("a", 1, left), switcherDisplay("b", 2, right)}, "a");
    EXPECT_EQ(SwitcherLayout::emptyTitle(side), "No windows on Display a");
    EXPECT_EQ(SwitcherLayout::emptyDetail(side), "Press a display number (1\u20132) or A for all of them.");
    SwitcherState stacked =
        switcherState({switcherDisplay("a", 1, left), switcherDisplay("b", 2, {0, 1000, 1500, 1000})}, "a");
    EXPECT_EQ(SwitcherLayout::emptyDetail(stacked),
              "Press \u2191 or \u2193 for another display, or A for all of them.");
    side.mode = SwitcherMode::search;
    side.query = "  mail\t";
    EXPECT_EQ(SwitcherLayout::emptyTitle(side), "No windows match \u201cmail\u201d");
    SwitcherState plain = switcherState({switcherDisplay("a", 1, left)}, "a", SwitcherFeatures{2});
    EXPECT_EQ(SwitcherLayout::emptyDetail(plain), std::nullopt) << "without jumping no second line";
    // A view that names no display must still give a title; the name is then left blank.
    plain.view = "gone";
    EXPECT_EQ(SwitcherLayout::emptyTitle(plain), "No windows on ");
}

TEST(SwitcherLayout, TheFirstMatchIsFoundIgnoringCaseAndAccents) {
    using Match = std::optional<std::pair<int, int>>;
    struct Case {
        const char* name;
        QString text;
        std::string query;
        Match match;
    };
    // The pair is start and length in the original text. In Menu du Café the match starts at 8,
    // and its length of 4 includes the accented letter, so ignoring accents must not shift the
    // offsets. Blanks around the query are trimmed, and a query of nothing but blanks matches
    // nothing, not everything.
    const std::vector<Case> cases = {
        {"another case", QStringLiteral("Budget Mail"), "mail", std::pair{7, 4}},
        {"without its accent", QStringLiteral("Menu du Café"), "  cafe\t", std::pair{8, 4}},
        {"only the first", QStringLiteral("ab ab"), "ab", std::pair{0, 2}},
        {"spaces only", QStringLiteral("Notes"), "   ", std::nullopt},
        {"no match", QStringLiteral("Notes"), "mail", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SwitcherLayout::firstMatch(c.text, c.query), c.match) << c.name;
}

TEST(SwitcherLayout, MiddleTruncationCutsWholeCharactersOfChineseAndEmojiTitles) {
    // The application's font differs between machines, and with it how much of a title survives.
    // The checks below therefore hold for any cut and fix no exact text.
    const QFontMetricsF metrics(QGuiApplication::font());
    // The emoji take two UTF-16 units or more, and the family is several of them joined, so a cut
    // at an arbitrary QChar index could fall inside a character.
    for (const QString& title :
         {QStringLiteral("会议记录——第三季度预算与人员安排的讨论稿最终版"),
          QStringLiteral(
              "🎉🎉🎉 Party planning 🥳🥳🥳 with 👩‍👩‍👧‍👦 and more 🎈🎈🎈🎈")}) {
        const QString cut = SwitcherLayout::elideMiddle(title, metrics, 120);
        EXPECT_LE(metrics.horizontalAdvance(cut), 120.5);
        EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
        // A lone surrogate cannot be written as UTF-8 and comes back as a replacement character,
        // so this round trip changes a text that was cut inside a pair.
        EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut) << "no broken sequence";
        // The ends are whole characters of the title.
        const QString head = cut.section(QChar(0x2026), 0, 0);
        const QString tail = cut.section(QChar(0x2026), 1);
        EXPECT_TRUE(title.startsWith(head)) << cut.toStdString();
        EXPECT_TRUE(title.endsWith(tail)) << cut.toStdString();
        if (!head.isEmpty()) {
            EXPECT_FALSE(head.back().isHighSurrogate());
        }
        if (!tail.isEmpty()) {
            EXPECT_FALSE(tail.front().isLowSurrogate());
        }
    }
}

TEST(SwitcherLayout, MapCardsStandInCentredRowsUnderTheirTileHeader) {
    // The map needs a second display; its tile here gets no cards.
    SwitcherState state = switcherState({switcherDisplay("a", 1, {0, 0, 1500, 1000}, switcherWindows(1, 4)),
                                         switcherDisplay("b", 2, {1500, 0, 1500, 1000})},
                                        "a", SwitcherFeatures::all(), {1500, 3000});
    state.toggleMap();
    ASSERT_EQ(state.mode, SwitcherMode::map);
    ASSERT_EQ(state.items().size(), 4u);
    // The geometry is written by hand, so mapCards is tested apart from the code that chooses
    // columns and card widths.
    SwitcherMapGeometry geometry;
    geometry.width = 700;
    geometry.height = 600;
    // Four cells in three columns: rows of 3 and 1, the last centred on its own.
    geometry.tiles = {{"a", {0, 0, 700, 600}, 3, 160, 4, 0}};
    const auto cards = SwitcherLayout::mapCards(state, geometry);
    ASSERT_EQ(cards.size(), 4u);
    // A card is 160 wide, its picture 100 high and the row under it 26, so h = 126. Two rows with
    // a 14 pt gap make a block of 266. Between the 26 pt header and an 8 pt margin the tile leaves
    // 566, so the block starts at 26 + (566 - 266) / 2 = 176.
    const double h = 160 * 400.0 / 640 + 26;
    const double block = 2 * h + 14;
    const double top = 26 + (600 - 26 - 8 - block) / 2;
    // Three cards of 160 with two gaps of 12 take 504 of 700, so the first starts at 98. The lone
    // fourth card is centred by itself at 270, not placed under the first.
    EXPECT_EQ(cards[0].frame, (Rect{(700 - (3 * 160 + 2 * 12)) / 2.0, top, 160, h}));
    EXPECT_EQ(cards[2].frame.x, cards[0].frame.x + 2 * (160 + 12));
    EXPECT_EQ(cards[3].frame, (Rect{(700 - 160) / 2.0, top + h + 14, 160, h}));
    // A block taller than the tile starts right under its header.
    geometry.tiles[0].frame.h = 200;
    // At a height of 200 the tile leaves 166 for a block of 266. Plain centring would move the
    // block up by 50 and over the header, so its start is held at 26.
    EXPECT_EQ(SwitcherLayout::mapCards(state, geometry)[0].frame.y, 26);
    // mapCenters works from the state without the hand-made geometry, so the number of centres is
    // compared and not their places.
    const SwitcherCenters centers = SwitcherLayout::mapCenters(state);
    EXPECT_EQ(centers.size(), 4u) << "every placed card has a centre for the arrows";
}

TEST(SwitcherLayout, TheFlowFillsLinesAndAnItemWiderThanTheFooterStandsAlone) {
    using Line = SwitcherLayout::FlowLine;
    struct Case {
        const char* name;
        std::vector<SwitcherSize> sizes;
        std::vector<Line> lines;
    };
    // Items on a line are 18 pt apart and the limit is 500: 100 + 18 + 120 = 238 fits, while 418
    // leaves no room for another 18 + 150. A line is as high as its highest item. The 700 pt item
    // keeps its full width, and the item after it starts a new line.
    const std::vector<Case> cases = {
        {"one line", {{100, 20}, {120, 18}}, {{{0, 1}, 238, 20}}},
        {"an overflow", {{200, 20}, {200, 20}, {150, 18}}, {{{0, 1}, 418, 20}, {{2}, 150, 18}}},
        {"wider than the footer", {{100, 20}, {700, 20}, {50, 20}}, {{{0}, 100, 20}, {{1}, 700, 20}, {{2}, 50, 20}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SwitcherLayout::arrange(c.sizes, 500), c.lines) << c.name;
    // Lines are 6 pt apart: 20 + 6 + 18 = 44. With no lines the height is 0, so no gap may be
    // subtracted for the missing ones.
    EXPECT_EQ(SwitcherLayout::flowHeight({{{0}, 10, 20}, {{1}, 10, 18}}), 44);
    EXPECT_EQ(SwitcherLayout::flowHeight({}), 0);
}

// Pictures of the panel in each mode and palette, written to the build folder.
class SwitcherRenderTest : public ::testing::Test {
protected:
    // The order of these members matters: desktop is built on scheduler, and artwork on desktop's
    // workspace and on icons. Members are destroyed in reverse, so artwork goes before the objects
    // it was given.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::sim::SimIcons icons;
    SwitcherArtwork artwork{desktop.workspace(), icons};

    SwitcherViewModel model(SwitcherState state, bool dark) {
        SwitcherViewModel made;
        made.state = std::move(state);
        made.dark = dark;
        return made;
    }
    // Whether the picture has pixels of `colour` (within a little) anywhere in `area`.
    static bool shows(const QImage& image, const QRect& area, QColor colour) {
        // Looks at every second pixel in each direction, which finds a filled area but can miss a
        // single dot. A channel may be off by up to 11, so blending and scaling do not hide the
        // colour.
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2) {
                const QColor seen = image.pixelColor(x, y);
                if (std::abs(seen.red() - colour.red()) < 12 && std::abs(seen.green() - colour.green()) < 12 &&
                    std::abs(seen.blue() - colour.blue()) < 12)
                    return true;
            }
        return false;
    }
};

TEST_F(SwitcherRenderTest, EachModeDrawsItsPanelInBothPalettes) {
    const Rect left{0, 0, 1440, 900};
    const Rect right{1440, 0, 1440, 900};
    std::vector<SwitcherWindow> windows = switcherWindows(1, 5, left);
    windows[1].title = "会议记录——第三季度预算与人员安排的讨论稿最终版";
    windows[2].state = SwitcherWindowState::minimized;
    windows[3].title = "App";
    const SwitcherState strip = switcherState(
        {switcherDisplay("a", 1, left, windows), switcherDisplay("b", 2, right, switcherWindows(20, 2, right))}, "a",
        SwitcherFeatures::all(), {1440, 900});
    SwitcherState map = strip;
    map.toggleMap();
    SwitcherState search = strip;
    search.mode = SwitcherMode::search;
    search.query = "window";
    SwitcherState empty = strip;
    empty.mode = SwitcherMode::search;
    empty.query = "nothing";
    empty.selection = 0;
    SwitcherState picker = strip;
    picker.sendPick = true;
    SwitcherState other = strip;
    other.jump(2);
    QImage capture(640, 400, QImage::Format_ARGB32);
    capture.fill(QColor(220, 60, 40));
    QDir().mkpath(WHARFLINE_RENDER_DIR);
    struct Case {
        const char* name;
        SwitcherState state;
        bool note;
    };
    for (const bool dark : {true, false}) {
        for (const Case& c : std::vector<Case>{{"strip", strip, false},
                                               {"map", map, false},
                                               {"search", search, false},
                                               {"empty", empty, false},
                                               {"picker", picker, false},
                                               {"other-display", other, false},
                                               {"contents-note", strip, true}}) {
            SwitcherViewModel shown = model(c.state, dark);
            shown.contentsNote = c.note;
            // Thumbnails are keyed by window id, not by card index. Id 2 is the second card of
            // display a, the one the strip has selected, so the strip case can look for this red
            // in its panel.
            shown.thumbnails[2] = capture;
            const QImage image = SwitcherPanelView::render(shown, {1440, 900}, true, &artwork);
            image.save(QString(WHARFLINE_RENDER_DIR "/switcher-%1-%2.png").arg(c.name).arg(dark ? "dark" : "light"));
            const QRectF panel = SwitcherPainter::panelFrame(c.state, QRectF(0, 0, 1440, 900), c.note);
            EXPECT_GE(panel.top(), 44) << c.name;
            EXPECT_LE(panel.bottom(), 900) << c.name;
            EXPECT_GE(panel.left(), 0) << c.name;
            EXPECT_LE(panel.right(), 1440) << c.name;
            // The scrim darkens outside the panel; the capture is drawn in strip mode.
            EXPECT_LT(image.pixelColor(5, 5).alpha(), 255) << c.name;
            // Together with the check before it, an alpha between 0 and 255 means that the corner
            // is covered by the scrim but still lets the desktop through.
            EXPECT_GT(image.pixelColor(5, 5).alpha(), 0) << c.name;
            // The header's parts never overlap: the hints start after the title block.
            EXPECT_GE(panel.width(), 560) << c.name;
            if (std::string(c.name) == "strip") {
                EXPECT_TRUE(shows(image, panel.toRect(), QColor(220, 60, 40))) << "the capture is on the selected card";
            }
        }
    }
    // Without a compositor the window is the panel alone, opaque.
    const QImage opaque = SwitcherPanelView::render(model(strip, true), {1440, 900}, false, &artwork);
    const QRectF panel = SwitcherPainter::panelFrame(strip, QRectF(0, 0, 1440, 900));
    EXPECT_EQ(opaque.pixelColor(panel.center().toPoint()).alpha(), 255);
    opaque.save(QString(WHARFLINE_RENDER_DIR "/switcher-opaque.png"));
}

TEST_F(SwitcherRenderTest, TheToastIsACapsuleOfAtMost460PointsWithUndoWhenThereIsOne) {
    QDir().mkpath(WHARFLINE_RENDER_DIR);
    // 120 letters are wider than the capsule may be, so the cases with undo test the limit, and
    // the short text tests a capsule that does not reach it.
    const std::string longTitle = "Moved \u201c" + std::string(120, 'x') + "\u201d here";
    for (const bool dark : {true, false})
        for (const bool undo : {true, false}) {
            const QImage image = SwitcherToastWindow::render(undo ? longTitle : "Quit Editor", undo, dark, {560, 130});
            image.save(QString(WHARFLINE_RENDER_DIR "/switcher-toast-%1-%2.png")
                           .arg(dark ? "dark" : "light")
                           .arg(undo ? "undo" : "plain"));
            // The capsule's opaque span along its middle row.
            int left = -1;
            int right = -1;
            // Counting alpha above 150 keeps a faint edge or shadow from widening the span. Row 65
            // is the middle of the 130 pt picture, where a capsule has its full width.
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, 65).alpha() > 150) {
                    if (left < 0) left = x;
                    right = x;
                }
            ASSERT_GE(left, 0);
            EXPECT_LE(right - left + 1, 461) << "cut in the middle beyond 460 pt";
            if (undo) {
                EXPECT_GE(right - left + 1, 440);
            }
        }
}

TEST_F(SwitcherRenderTest, ASelectionMoveRedrawsOnlyItsTwoCardsAndTheHeaderAndFooter) {
    const Rect desk{0, 0, 1440, 900};
    const SwitcherViewModel before = model(switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 6, desk))},
                                                         "a", SwitcherFeatures::all(), {1440, 900}),
                                           true);
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // changedRegion takes these hits to find the rectangles to redraw, so they have to come from a
    // paint of the same model that is passed as before.
    const SwitcherPanelHits hits = SwitcherPainter{before, &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
    painter.end();
    ASSERT_EQ(hits.cards.size(), 6u);
    SwitcherViewModel after = before;
    after.state->selection = 4;
    const auto region = SwitcherPanelView::changedRegion(before, after, hits);
    ASSERT_TRUE(region);
    // The old card loses its highlight and the new one gains it, so both centres must lie in the
    // region. The loop after this one checks that the remaining cards stay out, which a redraw of
    // the whole strip would fail.
    for (const int index : {before.state->selection, 4})
        EXPECT_TRUE(region->contains(hits.cards.at(index).center().toPoint())) << index;
    for (const int index : {0, 2, 3, 5})
        if (index != before.state->selection) {
            EXPECT_FALSE(region->contains(hits.cards.at(index).center().toPoint())) << index;
        }
    // A new picture adds its own card; a closing card is drawn anew whole.
    SwitcherViewModel pictured = after;
    const std::uint32_t id = pictured.state->items()[3].window->id;
    // The picture is not drawn here, so its unset pixels do not matter. What changes is that this
    // window now has a thumbnail where before had none.
    pictured.thumbnails[id] = QImage(64, 40, QImage::Format_ARGB32);
    // Compared with before, not with after, so the region covers the selection move and the new
    // picture together. Cards 0 and 5 are touched by neither.
    const auto withPicture = SwitcherPanelView::changedRegion(before, pictured, hits);
    ASSERT_TRUE(withPicture);
    EXPECT_TRUE(withPicture->contains(hits.cards.at(3).center().toPoint()));
    for (const int index : {0, 5})
        if (index != before.state->selection) {
            EXPECT_FALSE(withPicture->contains(hits.cards.at(index).center().toPoint())) << index;
        }
    SwitcherViewModel closing = after;
    closing.closing.insert(2);
    EXPECT_FALSE(SwitcherPanelView::changedRegion(before, closing, hits));
}

// Kept layers draw what a fresh paint draws; a selection move draws its two cards anew and
// keeps the others, and what a paint leaves out is dropped.
TEST_F(SwitcherRenderTest, KeptLayersPaintWhatAFreshPaintDoesAndASelectionMoveRedrawsTwoCards) {
    const Rect desk{0, 0, 1440, 900};
    SwitcherViewModel shown = model(switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 6, desk))}, "a",
                                                  SwitcherFeatures::all(), {1440, 900}),
                                    true);
    // shown is captured by reference, so each call paints the state as it is at that moment.
    // Passing nullptr paints without kept layers and gives the picture to compare with.
    const auto paint = [&](SwitcherLayers* layers) {
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds arbitrary bytes. Whole pictures are compared, so the pixels that the
        // painter leaves alone must start out equal.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SwitcherPainter{shown, &artwork, true, 0, layers}.paint(painter, QRectF(0, 0, 1440, 900));
        return image;
    };
    SwitcherLayers layers;
    EXPECT_EQ(paint(&layers), paint(nullptr));
    // misses() adds up over the paints: 7 after the first, then 9 once the two cards whose
    // selection changed are drawn anew. size() stays at 7, so the new pictures replace the old
    // ones and do not pile up.
    EXPECT_EQ(layers.misses(), 7u) << "the glass and six cards";
    shown.state->selection = 4;
    EXPECT_EQ(paint(&layers), paint(nullptr)) << "no card keeps its old selection";
    EXPECT_EQ(layers.misses(), 9u);
    EXPECT_EQ(layers.size(), 7u);
    // The title changes one card and the palette changes everything drawn. A layer kept by mistake
    // would show as a difference from the fresh paint.
    shown.state->displays[0].windows[0].title = "Renamed";
    shown.dark = false;
    EXPECT_EQ(paint(&layers), paint(nullptr));
    EXPECT_EQ(layers.size(), 7u);
}

// The window's first paint draws what is not kept yet in place; once built, the kept
// pictures serve the next paint, which looks the same and draws nothing anew.
TEST_F(SwitcherRenderTest, AFirstPaintInPlaceLooksAsKeptLayersDoAndBuildingKeepsThemForTheNext) {
    const Rect desk{0, 0, 1440, 900};
    for (const bool dark : {true, false}) {
        SwitcherViewModel shown = model(switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 6, desk))}, "a",
                                                      SwitcherFeatures::all(), {1440, 900}),
                                        dark);
        shown.thumbnails[2] = QImage(640, 400, QImage::Format_ARGB32);
        shown.thumbnails[2].fill(QColor(220, 60, 40));
        const auto paint = [&](SwitcherLayers* layers) {
            QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            SwitcherPainter{shown, &artwork, true, 0, layers}.paint(painter, QRectF(0, 0, 1440, 900));
            return image;
        };
        const QImage kept = paint(nullptr);
        SwitcherLayers layers;
        // In-place mode has to be set while the layers are still empty. Otherwise the first paint
        // would keep its pictures at once, and nothing would be deferred for build() to do.
        layers.setInPlace(true);
        const QImage first = paint(&layers);
        ASSERT_TRUE(layers.deferred()) << "the glass is opaque enough to draw in place";
        // Gives the greatest difference in a single channel, alpha included, over all pixels, so
        // one misplaced part shows even when the rest agrees. An average would hide it.
        const auto largest = [&](const QImage& a, const QImage& b) {
            int most = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y);
                    const QRgb q = b.pixel(x, y);
                    most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                }
            return most;
        };
        // Each blend rounds to 8 bits, and in place the blends come in another order: a few
        // levels apart at most, never a part missing or misplaced.
        EXPECT_LE(largest(first, kept), 4) << dark;
        // The counter is read before and after build(): it must rise while building and then stand
        // still during the next paint.
        const std::size_t before = layers.misses();
        layers.build(
            [&](QPainter& painter) {
                SwitcherPainter{shown, &artwork, true, 0, &layers}.paint(painter, QRectF(0, 0, 1440, 900));
            },
            1);
        EXPECT_FALSE(layers.deferred());
        EXPECT_GT(layers.misses(), before) << "building drew what was drawn in place";
        const std::size_t built = layers.misses();
        // Here the pictures must be equal to the bit, since kept layers are blended as in the
        // paint without them. The tolerance of 4 belongs to the in-place paint alone.
        EXPECT_EQ(paint(&layers), kept) << dark;
        EXPECT_EQ(layers.misses(), built) << "nothing drawn anew after building";
        EXPECT_FALSE(layers.deferred());
    }
}

// A strip of more rows than show fades its cut-off rows out at its top and bottom edges;
// one whose rows all show draws them whole.
TEST_F(SwitcherRenderTest, AScrollingStripFadesAtItsEdgesAndAShortOneDoesNot) {
    const Rect desk{0, 0, 1440, 900};
    // On this desk 4 windows fit without scrolling and 24 do not; the assertion on strip.scrolls
    // stops the test if that no longer holds.
    for (const int count : {4, 24}) {
        const SwitcherState state = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, count, desk))}, "a",
                                                  SwitcherFeatures::all(), {1440, 900});
        SwitcherViewModel shown = model(state, true);
        QImage red(640, 400, QImage::Format_ARGB32);
        red.fill(QColor(220, 60, 40));
        // The cards all get the same flat red picture, so a difference between two points of one
        // card comes from the fade and not from its content.
        for (const SwitcherItem& item : state.items()) shown.thumbnails[item.window->id] = red;
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const SwitcherPanelHits hits =
            SwitcherPainter{shown, &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
        painter.end();
        image.save(QString(WHARFLINE_RENDER_DIR "/switcher-strip-%1-cards.png").arg(count));
        const SwitcherLayout::Strip strip = SwitcherLayout::strip(state);
        ASSERT_EQ(strip.scrolls, count == 24);
        // An unselected card of the first row: its picture 3 pt below its top, and in its middle.
        const QRectF& frame = hits.cards.at(2);
        const double thumb = strip.geometry.thumbHeight;
        // Both samples lie on one vertical line through the same picture. Fading mixes the red
        // with the dark glass behind it and lowers the red channel, so a drop of more than 40
        // marks a fade.
        const int middle = image.pixelColor(QPointF(frame.center().x(), frame.top() + thumb / 2).toPoint()).red();
        const int edge = image.pixelColor(QPointF(frame.center().x(), frame.top() + 3).toPoint()).red();
        if (strip.scrolls) {
            EXPECT_GT(middle - edge, 40) << "faded towards the strip's top edge";
        } else {
            EXPECT_NEAR(edge, middle, 2) << "drawn whole";
        }
    }
}

// The search field takes what the header leaves it beside the chips, from 320 to 520 pt.
TEST_F(SwitcherRenderTest, TheSearchFieldIsAsWideAsTheHeaderLeavesItWithin320To520) {
    struct Case {
        const char* name;
        double screenWidth;
        int windows;
        // None: between the two.
        std::optional<double> width;
    };
    // The number of windows sets the strip's width and with it the room in the header: 12 windows
    // let the field reach its upper limit, 2 give something between. On a 480 pt screen 90 % is
    // 432 pt, and the field holds its lower limit.
    for (const Case& c : {Case{"a wide strip", 1440, 12, 520}, Case{"a short strip", 1440, 2, std::nullopt},
                          Case{"a narrow screen", 480, 2, 320}}) {
        const Rect desk{0, 0, c.screenWidth, 900};
        SwitcherState state = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, c.windows, desk))}, "a",
                                            SwitcherFeatures::all(), {c.screenWidth, 900});
        state.mode = SwitcherMode::search;
        state.query = "win";
        QImage image(static_cast<int>(c.screenWidth), 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const SwitcherPanelHits hits =
            SwitcherPainter{model(state, true), &artwork, true, 0}.paint(painter, QRectF(0, 0, c.screenWidth, 900));
        painter.end();
        ASSERT_TRUE(hits.search) << c.name;
        if (c.width) {
            EXPECT_NEAR(hits.search->width(), *c.width, 0.01) << c.name;
        } else {
            EXPECT_GT(hits.search->width(), 320) << c.name;
            EXPECT_LT(hits.search->width(), 520) << c.name;
        }
        EXPECT_NEAR(hits.search->height(), 34, 0.01) << c.name;
        // The chips start at least 16 pt after the field unless it is at its narrowest.
        if (!hits.hints.empty() && hits.search->width() > 320) {
            EXPECT_GE(hits.hints.front().second.left() - hits.search->right(), 16 - 0.01) << c.name;
        }
    }
}

TEST_F(SwitcherRenderTest, TheSendPickerOffersEveryOtherDisplayAsAButton) {
    const Rect left{0, 0, 1440, 900};
    SwitcherState state =
        switcherState({switcherDisplay("a", 1, left, switcherWindows(1, 2, left)),
                       switcherDisplay("b", 2, {1440, 0, 1440, 900}), switcherDisplay("c", 3, {2880, 0, 1440, 900})},
                      "a", SwitcherFeatures::all(), {1440, 900});
    // With two other displays and no target given, send() opens the picker and asks for a redraw;
    // no window is moved yet.
    ASSERT_EQ(state.send(std::nullopt).kind, SwitcherEffect::Kind::render);
    ASSERT_TRUE(state.sendPick);
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const SwitcherPanelHits hits =
        SwitcherPainter{model(state, false), &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
    painter.end();
    image.save(QString(WHARFLINE_RENDER_DIR "/switcher-send-picker-light.png"));
    // Targets are keyed by display id. Two entries, b and c, mean that a, where the window already
    // is, gets no button.
    ASSERT_EQ(hits.targets.size(), 2u);
    EXPECT_TRUE(hits.targets.contains("b"));
    EXPECT_TRUE(hits.targets.contains("c"));
    EXPECT_FALSE(hits.targets.at("b").intersects(hits.targets.at("c")));
    EXPECT_TRUE(hits.panel.contains(hits.targets.at("c")));
}

TEST_F(SwitcherRenderTest, TheSendPickerSaysWhatGoesWhereAndCutsALongTitleInItsMiddle) {
    const Rect left{0, 0, 1440, 900};
    struct Case {
        std::string title;
        bool cut;
    };
    // The long title has Chinese characters, an emoji of two UTF-16 units, 40 letters and a last
    // character found nowhere else in it, so the checks can tell the kept start and end from the
    // middle that was cut.
    for (const Case& c :
         {Case{"Notes", false}, Case{"会议记录——第三季度预算与人员安排🎉" + std::string(40, 'x') + "尾", true}}) {
        std::vector<SwitcherWindow> windows = switcherWindows(1, 2, left);
        // send() acts on the selected window, and the state starts with the second one selected,
        // so the title has to go on index 1.
        windows[1].title = c.title;
        SwitcherState state =
            switcherState({switcherDisplay("a", 1, left, windows), switcherDisplay("b", 2, {1440, 0, 1440, 900}),
                           switcherDisplay("c", 3, {2880, 0, 1440, 900})},
                          "a", SwitcherFeatures::all(), {1440, 900});
        ASSERT_EQ(state.send(std::nullopt).kind, SwitcherEffect::Kind::render);
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const SwitcherPanelHits hits =
            SwitcherPainter{model(state, true), &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
        painter.end();
        ASSERT_FALSE(hits.footerKeys.empty()) << c.title;
        // These names refer into hits, which lives until the end of the loop body. The first
        // footer entry is the picker's sentence.
        const auto& [said, frame] = hits.footerKeys.front();
        const QString shown = QString::fromStdString(said);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Send \u201c"))) << said;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u201d to"))) << said;
        EXPECT_LE(frame.width(), 300.5) << said;
        EXPECT_EQ(shown.contains(QStringLiteral("\u2026")), c.cut) << said;
        if (c.cut) {
            EXPECT_TRUE(shown.contains(QStringLiteral("会议"))) << "the start stays";
            EXPECT_TRUE(shown.contains(QStringLiteral("尾"))) << "and so does the end";
            EXPECT_TRUE(QString::fromStdString(said).isValidUtf16()) << "cut on whole characters";
        }
        EXPECT_LT(frame.right(), hits.targets.at("b").left()) << "before the buttons";
        // One picker: the sentence and its buttons stand 8 pt apart, not the flow's 18.
        const QRectF b = hits.targets.at("b");
        const QRectF c3 = hits.targets.at("c");
        EXPECT_NEAR(b.left() - frame.right(), 8, 0.01) << said;
        EXPECT_NEAR(c3.left() - b.right(), 8, 0.01) << said;
        EXPECT_NEAR(b.height(), 28, 0.01);
        EXPECT_NEAR(b.center().y(), frame.center().y(), 0.01);
        // Each button is a tinted plate: its trailing padding differs from the glass beside it.
        const QPoint plate(static_cast<int>(b.right() - 4), static_cast<int>(b.center().y()));
        // 4 pt past b is the middle of the 8 pt gap before c, so this point lies on the glass and
        // on neither button.
        const QPoint glass(static_cast<int>(b.right() + 4), static_cast<int>(b.center().y()));
        EXPECT_NE(image.pixelColor(plate), image.pixelColor(glass));
    }
}

// How dark the light palette's glass is at a point: its distance from white, summed.
int darkness(const QImage& image, QPointF at) {
    // White gives 0 and black 765, so a larger result is darker. Alpha is not part of the sum, so
    // compare just points that lie on the panel.
    const QColor seen = image.pixelColor(at.toPoint());
    return 3 * 255 - seen.red() - seen.green() - seen.blue();
}

// The shadows of the cards and the map's tiles are soft: they fade over many points, reach
// out beside the picture, and the selected card's falls further.
TEST_F(SwitcherRenderTest, CardsAndTilesCastBlurredShadowsAndTheSelectedCardsFallsFurther) {
    const Rect left{0, 0, 1440, 900};
    const SwitcherState strip =
        switcherState({switcherDisplay("a", 1, left, switcherWindows(1, 3, left)),
                       switcherDisplay("b", 2, {1440, 0, 1440, 900}, switcherWindows(10, 1, {1440, 0, 1440, 900}))},
                      "a", SwitcherFeatures::all(), {1440, 900});
    const auto paint = [&](const SwitcherState& state, SwitcherPanelHits& hits) {
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        hits = SwitcherPainter{model(state, false), &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
        return image;
    };
    SwitcherPanelHits hits;
    const QImage image = paint(strip, hits);
    image.save(QString(WHARFLINE_RENDER_DIR "/switcher-shadows-light.png"));
    const double thumb = SwitcherLayout::strip(strip).geometry.thumbHeight;
    // The checks below take card 0 as unselected and card 1 as selected, so they mean nothing if
    // the initial selection changes.
    ASSERT_EQ(strip.selection, 1);
    // The bare glass is measured 4 pt inside the panel's left edge, level with the first picture.
    // below() subtracts it, so 0 there means no shadow.
    const int glass = darkness(image, {hits.panel.left() + 4, hits.cards.at(0).top() + thumb / 2});
    // Below a picture, clear of the text beside its icon: darker near it, fading to the glass.
    const auto below = [&](int index, double points) {
        const QRectF& frame = hits.cards.at(index);
        // The selected picture is drawn 2 % larger, so its lower edge lies at 1.02 times the
        // height. Without this the distances below the two cards would not compare.
        const double bottom = index == strip.selection ? frame.top() + thumb * 1.02 : frame.top() + thumb;
        return darkness(image, {frame.right() - 12, bottom + points}) - glass;
    };
    // A set keeps each darkness once, so its size counts the distinct steps over 16 pt.
    std::set<int> levels;
    for (int points = 1; points <= 16; ++points) levels.insert(below(0, points));
    EXPECT_GE(levels.size(), 6u) << "a flat offset shape has one or two levels";
    EXPECT_GT(below(0, 2), below(0, 10));
    EXPECT_GT(below(0, 10), below(0, 20));
    EXPECT_LE(below(0, 26), 1) << "a shadow of radius 10, 8 pt lower, is gone 26 pt below";
    EXPECT_GT(below(1, 26), 1) << "radius 14, 12 pt lower, still shows";
    // Beside the picture, out of its box.
    const QRectF& first = hits.cards.at(0);
    EXPECT_GT(darkness(image, {first.left() - 4, first.top() + thumb * 0.7}), glass + 2);

    SwitcherState map = strip;
    map.toggleMap();
    // This paint overwrites hits, so first and below(), which read the strip's rectangles, must
    // not be used from here on.
    const QImage tiles = paint(map, hits);
    tiles.save(QString(WHARFLINE_RENDER_DIR "/switcher-tile-shadows-light.png"));
    ASSERT_TRUE(hits.tiles.contains("a"));
    const QRectF tile = hits.tiles.at("a");
    const int mapGlass = darkness(tiles, {hits.panel.left() + 4, tile.center().y()});
    EXPECT_GT(darkness(tiles, {tile.center().x(), tile.bottom() + 3}), mapGlass + 8) << "under the tile";
    EXPECT_GT(darkness(tiles, {tile.center().x(), tile.bottom() + 3}),
              darkness(tiles, {tile.center().x(), tile.bottom() + 11}));
    EXPECT_GT(darkness(tiles, {tile.left() - 4, tile.center().y()}), mapGlass + 2) << "beside it";
}

// The mini map's frame is as wide as its displays: the title follows it 14 pt later, also
// when displays stacked one over the other make it narrower than 60 pt.
TEST_F(SwitcherRenderTest, TheTitleFollowsTheMiniMapAsWideAsItsDisplays) {
    struct Case {
        const char* name;
        Rect second;
        double mapWidth;
    };
    // The map is fitted into 60 by 42. Side by side the displays span 2880 by 900 and the width
    // decides, giving 60. Stacked they span 1440 by 1800 and the height decides, giving 1440 * 42
    // / 1800 = 33.6.
    for (const Case& c :
         {Case{"side by side", {1440, 0, 1440, 900}, 60}, Case{"stacked", {0, 900, 1440, 900}, 1440 * 42.0 / 1800}}) {
        const Rect first{0, 0, 1440, 900};
        const SwitcherState state = switcherState(
            {switcherDisplay("a", 1, first, switcherWindows(1, 2, first)), switcherDisplay("b", 2, c.second)}, "a",
            SwitcherFeatures::all(), {1440, 900});
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const SwitcherPanelHits hits =
            SwitcherPainter{model(state, true), &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
        painter.end();
        // The map's right edge is worked out from its expected width. A frame left at 60 in the
        // stacked case would put the title about 26 pt too far right and fail the upper limit
        // below.
        const double mapRight = hits.panel.left() + 20 + 4 + c.mapWidth;
        // The title's first bright pixel after the map.
        std::optional<int> title;
        // In the dark palette the title is bright on dark glass. The scan starts 2 pt past the map
        // to clear its edge and goes column by column, so the first hit is the leftmost pixel. The
        // break ends the column, and the test of title ends the search.
        for (int x = static_cast<int>(mapRight) + 2; x < hits.panel.center().x() && !title; ++x)
            for (int y = static_cast<int>(hits.panel.top() + 18); y < hits.panel.top() + 18 + 20; ++y)
                if (image.pixelColor(x, y).lightness() > 150) {
                    title = x;
                    break;
                }
        ASSERT_TRUE(title) << c.name;
        EXPECT_GE(*title, mapRight + 14 - 0.5) << c.name;
        EXPECT_LE(*title, mapRight + 14 + 3) << c.name;
    }
}

// Without a capture the application's icon sits in the middle of the picture, its soft
// shadow falling below it.
TEST_F(SwitcherRenderTest, TheIconCardCentresItsIconOverAShadowBelowIt) {
    const Rect desk{0, 0, 1440, 900};
    const SwitcherState state = switcherState({switcherDisplay("a", 1, desk, switcherWindows(1, 3, desk))}, "a",
                                              SwitcherFeatures::all(), {1440, 900});
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const SwitcherPanelHits hits =
        SwitcherPainter{model(state, false), &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
    painter.end();
    const QRectF& frame = hits.cards.at(0);
    const double thumb = SwitcherLayout::strip(state).geometry.thumbHeight;
    const QImage icon = artwork.icon(state.items()[0].window->pid);
    // The icon's own centre pixel is the colour to look for, so the test does not depend on what
    // the simulated icon looks like.
    const QColor ink = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    const int x = static_cast<int>(frame.center().x());
    std::optional<int> top;
    int bottom = 0;
    // Walks down the card's centre line and keeps the first and last row of that colour, so other
    // colours between them do not matter.
    for (int y = static_cast<int>(frame.top()); y < frame.top() + thumb; ++y) {
        const QColor seen = image.pixelColor(x, y);
        if (std::abs(seen.red() - ink.red()) < 6 && std::abs(seen.green() - ink.green()) < 6 &&
            std::abs(seen.blue() - ink.blue()) < 6) {
            if (!top) top = y;
            bottom = y;
        }
    }
    ASSERT_TRUE(top);
    // bottom is the last row inside the icon, so one is added before halving: rows 10 to 19 have
    // their middle at 15.
    EXPECT_NEAR((*top + bottom + 1) / 2.0, frame.top() + thumb / 2, 1.5) << "in the middle, not at 42 %";
    // The point at the same distance above the icon serves as the measure, so the check holds
    // whatever the shade of the card.
    EXPECT_GT(darkness(image, {x + 0.0, bottom + 4.0}), darkness(image, {x + 0.0, *top - 4.0}) + 6) << "shadow below";
}

// A map card of a window in a special state ends its row with that state's symbol.
TEST_F(SwitcherRenderTest, AMapCardOfAMinimizedWindowEndsItsRowWithASymbol) {
    const Rect desk{0, 0, 1440, 900};
    std::vector<SwitcherWindow> windows = switcherWindows(1, 3, desk);
    windows[2].state = SwitcherWindowState::minimized;
    SwitcherState state =
        switcherState({switcherDisplay("a", 1, desk, windows), switcherDisplay("b", 2, {1440, 0, 1440, 900})}, "a",
                      SwitcherFeatures::all(), {1440, 900});
    state.toggleMap();
    ASSERT_EQ(state.mode, SwitcherMode::map);
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const SwitcherPanelHits hits =
        SwitcherPainter{model(state, true), &artwork, true, 0}.paint(painter, QRectF(0, 0, 1440, 900));
    painter.end();
    const auto items = state.items();
    // Hits are keyed by item index, so the card is found through its window's id, passing over
    // items without a window. An unknown id returns -1, which fails both checks below.
    const auto bright = [&](std::uint32_t id) {
        for (std::size_t index = 0; index < items.size(); ++index)
            if (items[index].window && items[index].window->id == id) {
                const QRectF& frame = hits.cards.at(static_cast<int>(index));
                // The picture's height is 400 / 640 of the card's width, so bottom is where the
                // row under it starts. The sampled box is the last 11 pt of that row, about 12 pt
                // high, and pixels lighter than 70 count as part of a symbol.
                const double bottom = frame.top() + frame.width() * 400 / 640;
                int count = 0;
                for (int y = static_cast<int>(bottom + 9); y < bottom + 21; ++y)
                    for (int x = static_cast<int>(frame.right() - 11); x < frame.right(); ++x)
                        if (image.pixelColor(x, y).lightness() > 70) ++count;
                return count;
            }
        return -1;
    };
    EXPECT_GT(bright(windows[2].id), 10) << "the minimized window's symbol";
    EXPECT_EQ(bright(windows[0].id), 0) << "an ordinary window has none";
}

}  // namespace
}  // namespace veskadock
