/*
 * Checks the arithmetic that sizes the settings window, then a pane selection and the layout that
 * moves the window towards the computed frames. The sizing functions are called with literal
 * rectangles whose y grows upward, so a top edge is y plus height. The layout tests join a
 * ShellWindowLayout to a recording surface and a hand-driven scheduler: a content size goes in,
 * resize works out a target frame, and ticks push frames to the surface until that target is
 * reached. Time passes only when a test advances the scheduler.
 */
#include "VeskaDock/settings/ShellSizing.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/settings/SettingsSelection.h"
#include "VeskaDock/settings/ShellWindowLayout.h"

namespace veskadock {
namespace {

using zavorovu::Rect;
using namespace ShellSizing;

// A window of known chrome that only records the frames it was given.
class RecordedSurface final : public ShellWindowSurface {
public:
    Rect frame() const override { return current; }
    // The frame just set is the one read back next, so a resize that starts midway begins from the
    // last step drawn. The history lets a test check the path as well as the end.
    void setFrame(const Rect& frame) override {
        current = frame;
        frames.push_back(frame);
    }
    bool visible() const override { return shown; }
    Chrome chrome() const override { return around; }
    std::optional<std::string> display() const override { return "A"; }
    void setContentRange(Size least, Size most) override { range = {least, most}; }

    // Top edge at 100 + 560 = 660 and horizontal centre at 100 + 600 / 2 = 400: the two values a
    // resize has to keep.
    Rect current{100, 100, 600, 560};
    bool shown = true;
    // The 72 counts towards the height, so content 400 high makes a frame 472 high.
    Chrome around{72, 0, 0, 0};
    std::vector<Rect> frames;
    // Empty until the layout sets limits, so a test can tell that none were set.
    std::optional<std::pair<Size, Size>> range;
};

TEST(ShellSizing, TheToolbarCapsTheWindowAt640WhileTheWelcomeTakesTheWholeArea) {
    const Rect area{0, 0, 1440, 900};
    const Chrome chrome{72, 0, 0, 0};
    // contentLimit speaks of the content and frameSize adds the chrome back: the capped content is
    // 640 - 72 = 568 high.
    EXPECT_EQ(chrome.frameSize(contentLimit(area, chrome, true)).height, 640);
    EXPECT_EQ(chrome.frameSize(contentLimit(area, chrome, false)).height, 900);
    EXPECT_EQ(contentLimit(area, chrome, true).width, 1440);
    // A short screen is not raised to the cap.
    EXPECT_EQ(chrome.frameSize(contentLimit({0, 0, 800, 500}, chrome, true)).height, 500);
}

TEST(ShellSizing, TheWorkAreaKeepsClearOfReservingDocksAndFallsBackWhenNothingIsLeft) {
    // The bottom Dock takes 70 + 8 = 78 from the height, leaving 1050 - 78 = 972. The width stays
    // whole although the Dock is narrower than the screen.
    const Rect base{0, 0, 1920, 1050};
    // A bottom Dock 70 pt tall: the area starts 8 pt above its top.
    EXPECT_EQ(workArea(base, {{zavorovu::Edge::bottom, {500, 0, 900, 70}}}), (Rect{0, 78, 1920, 972}));
    // Floating Docks take nothing; Docks that would take everything leave the base.
    EXPECT_EQ(workArea(base, {{zavorovu::Edge::floating, {500, 300, 900, 70}}}), base);
    EXPECT_EQ(workArea(base, {{zavorovu::Edge::bottom, {0, 0, 1920, 1050}}}), base);
}

TEST(ShellSizing, AFrameFitsInsideTheAreaCentredOrUnderItsAnchorsTop) {
    const Rect area{0, 100, 1000, 800};
    struct Case {
        Size wanted;
        std::optional<Rect> anchor;
        Rect fitted;
    };
    // The anchor at {100, 500, 200, 200} has its top at 700 and its centre at x 200, so a 400 by
    // 300 frame lands at x 200 - 200 = 0 and y 700 - 300 = 400. The anchor near the corner would
    // give x 750 and y -50; the area moves them to 600 and 100.
    const Case cases[] = {
        // Centred.
        {{600, 400}, std::nullopt, {200, 300, 600, 400}},
        // Rounded up, then centred.
        {{599.2, 399.5}, std::nullopt, {200, 300, 600, 400}},
        // Top edge and horizontal centre of the anchor kept.
        {{400, 300}, Rect{100, 500, 200, 200}, {0, 400, 400, 300}},
        // Pushed back inside at the bottom and the right.
        {{400, 300}, Rect{900, 150, 100, 100}, {600, 100, 400, 300}},
        // Larger than the area both ways: exactly the area.
        {{3000, 2000}, std::nullopt, area},
    };
    for (const Case& c : cases) EXPECT_EQ(fit(c.wanted, c.anchor, area), c.fitted);
}

TEST(ShellSizing, SheetLimitZoomAndTransition) {
    const Rect area{0, 50, 1000, 800};
    // The second argument is the height the sheet hangs from: 600 - 50 leaves 550 above the area's
    // bottom. Hanging from 10 would leave -40, which is raised to 1.
    EXPECT_EQ(sheetLimit(area, 600), (Size{1000, 550}));
    EXPECT_EQ(sheetLimit(area, 10), (Size{1000, 1})) << "never below 1 pt";
    // Zooming fills the height of the area and keeps the window's own x and width.
    EXPECT_EQ(zoomed({200, 400, 600, 300}, {0, 0, 1400, 1000}), (Rect{200, 0, 600, 1000}));
    const Rect from{0, 0, 100, 100}, to{100, 100, 300, 200};
    EXPECT_EQ(transitionFrame(from, to, 0), from);
    EXPECT_EQ(transitionFrame(from, to, 1), to);
    EXPECT_EQ(transitionFrame(from, to, 0.5), (Rect{50, 50, 200, 150}));
    // The easing is t * t * (3 - 2t), slow at both ends: a quarter of the time covers 0.15625 of
    // the way, so x is 15.625 here, while half the time covers exactly half.
    EXPECT_DOUBLE_EQ(transitionFrame(from, to, 0.25).x, 100 * 0.25 * 0.25 * 2.5);
}

TEST(ShellSizing, TheFittedPageAndHowItIsFitted) {
    const PaneHeights heights{{SettingsPane::docks, 900}, {SettingsPane::general, 300}};
    EXPECT_EQ(fittedPage(std::nullopt, heights, SettingsPane::docks), std::nullopt);
    EXPECT_EQ(fittedPage(Size{1000, 560}, heights, SettingsPane::about), std::nullopt) << "not measured yet";
    // Each side takes the smaller of what the page wants and what the limit allows: width 680
    // against 1000, height 900 against 560. The next case is held by the width instead, 500
    // against 680.
    EXPECT_EQ(fittedPage(Size{1000, 560}, heights, SettingsPane::docks), (SizedPane{SettingsPane::docks, {680, 560}}));
    EXPECT_EQ(fittedPage(Size{500, 560}, heights, SettingsPane::general),
              (SizedPane{SettingsPane::general, {500, 300}}));
    EXPECT_EQ(pageWidthFor(std::nullopt), 680);

    const SizedPane docks{SettingsPane::docks, {680, 400}};
    struct Case {
        std::optional<SettingsPane> last;
        SizedPane next;
        bool layout, running, reduceMotion;
        FitDecision decision;
    };
    // The decision's first flag needs a layout and a page with some height. The second also needs
    // an earlier pane, no reduced motion, and either a change of pane or a resize already running;
    // the very first fit therefore goes without it.
    const Case cases[] = {
        {std::nullopt, docks, true, false, false, {true, false}},
        {SettingsPane::docks, docks, true, true, false, {true, true}},
        {SettingsPane::general, docks, true, false, false, {true, true}},
        {SettingsPane::general, docks, true, false, true, {true, false}},
        {SettingsPane::general, docks, false, false, false, {false, false}},
        {SettingsPane::general, {SettingsPane::docks, {680, 0}}, true, false, false, {false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitting(c.last, c.next, c.layout, c.running, c.reduceMotion), c.decision)
            << "last " << (c.last ? int(*c.last) : -1) << " running " << c.running;
}

TEST(SettingsSelection, SelectingThePaneShownChangesNothing) {
    SettingsSelection selection;
    int asked = 0;
    std::vector<SettingsPane> announced;
    selection.willSelect = [&] { ++asked; };
    QObject::connect(&selection, &SettingsSelection::paneChanged,
                     [&](SettingsPane pane) { announced.push_back(pane); });
    // A new selection already stands on the Docks pane, so choosing it must neither ask nor count
    // a revision.
    selection.select(SettingsPane::docks);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(selection.revision(), 0);
    selection.select(SettingsPane::about);
    selection.select(SettingsPane::about);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(selection.revision(), 1);
    EXPECT_EQ(announced, (std::vector{SettingsPane::about}));
}

class ShellWindowLayoutTest : public ::testing::Test {
protected:
    // Scheduler and surface belong to the fixture, so they outlive the layout that each test
    // builds on its own stack and that refers to both.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    RecordedSurface surface;
    Rect area{0, 0, 1440, 900};
};

TEST_F(ShellWindowLayoutTest, AtTwentyFramesASecondTheResizeEndsOnTheSeventhTickAndKeepsItsTarget) {
    ShellWindowLayout layout(
        scheduler, surface, [this](const auto&) { return std::optional(area); }, 0.05);
    layout.installSettingsToolbar();
    ASSERT_TRUE(layout.contentLimit());
    EXPECT_EQ(layout.contentLimit()->height, 640 - 72);
    // The frame becomes 400 + 72 = 472 high. Keeping the top at 660 and the centre at 400 gives y
    // 660 - 472 = 188 and x 400 - 340 = 60.
    layout.setContentSize({680, 400});
    layout.resize(false, true);
    ASSERT_TRUE(layout.resizeTarget());
    const Rect target = *layout.resizeTarget();
    EXPECT_EQ(target, (Rect{60, 188, 680, 472})) << "top edge and centre kept";
    for (int tick = 1; tick <= 6; ++tick) {
        scheduler.advance(0.05);
        EXPECT_TRUE(layout.resizeTarget()) << "running after tick " << tick;
    }
    // Asked again for the same frame while it runs: it goes on from where it is.
    const std::size_t drawn = surface.frames.size();
    layout.resize(false, true);
    EXPECT_EQ(surface.frames.size(), drawn);
    scheduler.advance(0.05);
    EXPECT_FALSE(layout.resizeTarget());
    EXPECT_EQ(surface.current, target);
    // Each tick moved the frame on, never back.
    for (std::size_t index = 1; index < surface.frames.size(); ++index)
        EXPECT_LE(surface.frames[index].h, surface.frames[index - 1].h);
    // The limits arrive when the resize ends. The width is pinned to 680, while the height may
    // grow to the whole area, 828, beyond the 568 that the toolbar cap allows a fitted page.
    ASSERT_TRUE(surface.range);
    EXPECT_EQ(surface.range->first, (Size{680, 400}));
    EXPECT_EQ(surface.range->second, (Size{680, 900 - 72}));
}

TEST_F(ShellWindowLayoutTest, AHiddenWindowOrADragStopsTheAnimationWhereItIs) {
    ShellWindowLayout layout(
        scheduler, surface, [this](const auto&) { return std::optional(area); }, 0.05);
    layout.installSettingsToolbar();
    layout.setContentSize({680, 300});
    layout.resize(false, true);
    scheduler.advance(0.05);
    surface.shown = false;
    scheduler.advance(0.05);
    EXPECT_FALSE(layout.resizeTarget());
    EXPECT_FALSE(surface.range) << "no constraints for a window that went";

    surface.shown = true;
    layout.setContentSize({680, 500});
    layout.resize(false, true);
    // One tick puts the frame somewhere between 372 and 572 high. The half second after the drag
    // begins is longer than a whole resize, so a timer left running would show.
    scheduler.advance(0.05);
    const Rect where = surface.current;
    layout.liveResizeStarted();
    scheduler.advance(0.5);
    EXPECT_EQ(surface.current, where);
    // Not animated, the window takes its frame at once.
    layout.resize(false, false);
    EXPECT_EQ(surface.current.h, 572);
}

TEST_F(ShellWindowLayoutTest, TheLimitIsAnnouncedOnlyWhenItChanges) {
    ShellWindowLayout layout(
        scheduler, surface, [this](const auto&) { return std::optional(area); }, 0.05);
    int announced = 0;
    QObject::connect(&layout, &ShellWindowLayout::contentLimitChanged,
                     [&](const std::optional<Size>&) { ++announced; });
    // The repeated refresh computes the same limit and stays silent. Installing the toolbar lowers
    // the height from 828 to 568, which is a second announcement.
    layout.refresh(std::nullopt, false);
    layout.refresh(std::nullopt, false);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(layout.contentLimit()->height, 900 - 72);
    layout.installSettingsToolbar();
    EXPECT_EQ(announced, 2);
}

}  // namespace
}  // namespace veskadock
