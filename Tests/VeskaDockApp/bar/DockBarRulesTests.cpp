/*
 * Checks the pure decision and measuring functions of DockBarRules with tables of plain values, so
 * no view, window or scheduler is needed. A row holds the inputs and expected result of one
 * situation, and the loop under the table builds a fresh configuration, calls the rule and
 * compares. The bar's chain is followed in part: a fitted style gives cross measures and control
 * sizes, these feed the layout, and a content decision feeds the pointer rules. Sizes are compared
 * exactly or as doubles, so a change to a constant in the rules shows up here as a changed number.
 */
#include "VeskaDock/bar/DockBarRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskadock {
namespace {

using namespace DockBarRules;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::Placement;
using zavorovu::Rect;

// Everything except the edge stays at its default, and several tests lean on those defaults, such
// as the icon size of 48 and padding of 7 behind the control sizes. Returning a new value lets a
// case change its Dock without touching the next.
DockConfig dockOn(Edge edge) {
    DockConfig dock;
    dock.placement.edge = edge;
    return dock;
}

// Two things hide the content in these rows: auto-hide while not revealed, and a notch whose idle
// mode is "hidden" while not expanded. A hidden Dock may still keep its content, so content and
// hidden are checked apart.
TEST(DockBarRulesTest, ContentFollowsConcealmentCollapseAndNotch) {
    struct Case {
        const char* name;
        bool autoHide, notch, floating, collapse, native, revealed, expanded, collapsed;
        std::string notchIdle;
        Content content;
        bool hidden;
        bool retainAsked;  // what the collapsed query is told about the tucked surface
    };
    // The last column is true exactly in the rows that auto-hide and are not floating, revealed or
    // not. Rows are positional with a long run of bools, so a new field has to go into every row
    // at the same place, or values slide into a neighbouring field without a compile error.
    const std::vector<Case> cases{
        {"plain Dock: native surface", false, false, false, false, true, true, true, false, "pill",
         Content::nativeSurface, false, false},
        {"collapsed: folded control", false, false, false, true, true, true, false, true, "pill", Content::folded,
         false, false},
        {"native presentation off: stack", false, false, false, false, false, true, true, false, "pill", Content::stack,
         false, false},
        {"notch Dock never native", false, true, false, false, true, true, true, false, "show", Content::stack, false,
         false},
        {"auto-hiding bottom Dock keeps its tucked surface", true, false, false, false, true, false, true, false,
         "pill", Content::nativeSurface, true, true},
        {"auto-hiding floating Dock without collapse: native, hidden", true, false, true, false, true, false, true,
         false, "pill", Content::nativeSurface, true, false},
        {"auto-hiding floating Dock with collapse: nothing", true, false, true, true, true, false, true, false, "pill",
         Content::empty, true, false},
        {"auto-hiding, stack path, tucked and collapsed: folded", true, false, false, true, false, false, false, true,
         "pill", Content::folded, true, true},
        {"auto-hiding, stack path, tucked: stack", true, false, false, false, false, false, true, false, "pill",
         Content::stack, true, true},
        {"auto-hiding, stack path, floating: nothing", true, false, true, false, false, false, true, false, "pill",
         Content::empty, true, false},
        {"hidden notch idle: nothing", false, true, false, false, true, true, false, false, "hidden", Content::empty,
         true, false},
        {"hidden notch idle, expanded: stack", false, true, false, false, true, true, true, false, "hidden",
         Content::stack, false, false},
        {"revealed auto-hiding collapsed Dock: folded", true, false, false, true, true, true, false, true, "pill",
         Content::folded, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockConfig dock = dockOn(c.floating ? Edge::floating : Edge::bottom);
        dock.behavior.autoHide = c.autoHide;
        dock.behavior.collapse = c.collapse;
        dock.behavior.notchIdle = c.notchIdle;
        dock.style.notch = c.notch;
        // Starts empty so that the final comparison proves two things: the collapsed query was
        // called at all, and with which flag. A rule that skipped the query when the answer seemed
        // not to matter would leave this empty and fail even the rows that expect false.
        std::optional<bool> asked;
        // The lambda plays the owner of the collapsed state: it notes the retain flag it is given
        // and answers from the table. It captures locals by reference, so the inputs must not
        // outlive this pass of the loop.
        ContentInputs inputs{c.native, c.revealed, c.expanded, [&](bool retain) {
                                 asked = retain;
                                 return c.collapsed;
                             }};
        const ContentDecision decision = decideContent(dock, dock.placement, inputs);
        EXPECT_EQ(decision.content, c.content);
        EXPECT_EQ(decision.hidden, c.hidden);
        EXPECT_EQ(asked, std::optional(c.retainAsked));
    }
}

TEST(DockBarRulesTest, ContentEdgeAndAlignmentFollowThePlacement) {
    struct Case {
        Edge edge;
        bool verticalStyle;
        bool vertical;
        ViewEdge content;
    };
    // A vertical style overrides the placement's own side: a top Dock goes from the top edge to
    // the leading one. Without that style only left and right are vertical, and floating is
    // treated like bottom.
    const std::vector<Case> cases{
        {Edge::bottom, false, false, ViewEdge::bottom},   {Edge::top, false, false, ViewEdge::top},
        {Edge::left, false, true, ViewEdge::leading},     {Edge::right, false, true, ViewEdge::trailing},
        {Edge::floating, false, false, ViewEdge::bottom}, {Edge::top, true, true, ViewEdge::leading},
        {Edge::bottom, true, true, ViewEdge::leading},    {Edge::floating, true, true, ViewEdge::leading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(zavorovu::rawValue(c.edge)) + (c.verticalStyle ? " vertical style" : ""));
        DockConfig dock = dockOn(c.edge);
        dock.style.vertical = c.verticalStyle;
        EXPECT_EQ(isVertical(dock, dock.placement), c.vertical);
        // Takes the expected orientation from the table, not the result of isVertical, so an error
        // in one rule does not also fail the check of the other.
        EXPECT_EQ(contentEdge(c.edge, c.vertical), c.content);
    }

    struct AlignmentCase {
        double a;
        Alignment row, column;
        double fraction;
    };
    // The values 0.25 and 0.75 are the borders and both belong to the centre. In a column a low
    // value means bottom and a high one top, the reverse of reading downwards, while the fraction
    // runs 0, 0.5, 1 the same way for both orientations.
    for (const AlignmentCase& c : std::vector<AlignmentCase>{{0.1, Alignment::leading, Alignment::bottom, 0},
                                                             {0.25, Alignment::center, Alignment::center, 0.5},
                                                             {0.75, Alignment::center, Alignment::center, 0.5},
                                                             {0.9, Alignment::trailing, Alignment::top, 1}}) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(fullWidthAlignment(c.a, false), c.row);
        EXPECT_EQ(fullWidthAlignment(c.a, true), c.column);
        EXPECT_EQ(fullAlignmentFraction(c.a), c.fraction);
    }
}

TEST(DockBarRulesTest, CrossMeasuresComeFromTheFittedStyle) {
    struct Case {
        double iconSize, padding, thickness;
        bool vertical;
        CrossMeasures expected;
    };
    // Automatic size is icon plus twice the padding plus 1: 48 + 14 + 1 = 63. A larger thickness
    // spreads its surplus evenly: 80 - 63 = 17 gives an inset of 8.5 and a third measure of 48 +
    // 17 = 65. Vertical adds 0.5 to the inset and 1 to the third measure, so the last row, with 24
    // + 8 + 1 = 33 and a surplus of 7, gives 0.5 + 3.5 and 24 + 1 + 7 = 32.
    const std::vector<Case> cases{
        {48, 7, 0, false, {63, 0, 48}},         {48, 7, 0, true, {63, 0.5, 49}},
        {48, 7, 80, false, {80, 8.5, 65}},      {48, 7, 50, false, {63, 0, 48}},  // thinner than the icons: automatic
        {24, 4, 40, true, {40, 0.5 + 3.5, 32}},
    };
    for (const Case& c : cases) {
        zavorovu::DockStyle style;
        style.iconSize = c.iconSize;
        style.padding = c.padding;
        style.thickness = c.thickness;
        EXPECT_EQ(crossMeasures(style, c.vertical), c.expected) << c.iconSize << " " << c.thickness;
    }
}

TEST(DockBarRulesTest, FitLimitIsThePaddedUsableLengthLessForty) {
    // The two rectangles differ only in height, 900 against 875, which lets the vertical case
    // below tell which of them is used.
    const Screen screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    using State = SystemDockReservation::State;
    DockConfig bottom = dockOn(Edge::bottom);
    // With no screen known there is nothing to measure, and the limit falls back to a fixed 800.
    EXPECT_EQ(fitLimit(bottom, bottom.placement, false, std::nullopt, State::unknown), 800);
    EXPECT_EQ(fitLimit(bottom, bottom.placement, false, screen, State::unknown), 1400);

    DockConfig padded = bottom;
    padded.placement.leftPadding = 100;
    padded.placement.rightPadding = 50;
    // 1440 - 100 - 50 - 40 = 1250. The same paddings stay set when the notch is switched on next,
    // so the return to 1400 can only come from the notch.
    EXPECT_EQ(fitLimit(padded, padded.placement, false, screen, State::unknown), 1250);
    padded.style.notch = true;
    EXPECT_EQ(fitLimit(padded, padded.placement, false, screen, State::unknown), 1400) << "a notch ignores paddings";

    DockConfig left = dockOn(Edge::left);
    // 875 - 40 = 835; the full height of 900 would have given 860. The hidden state of the system
    // Dock gives the same limit here as the unknown one.
    EXPECT_EQ(fitLimit(left, left.placement, true, screen, State::unknown), 835);
    EXPECT_EQ(fitLimit(left, left.placement, true, screen, State::hidden), 835);
}

TEST(DockBarRulesTest, ChromeListsTheControlsInOrderWithTheirSizes) {
    DockConfig dock = dockOn(Edge::bottom);
    // Filled by hand instead of by fit(), so the overflow flag can be set per case without needing
    // enough items to overflow a screen.
    zavorovu::DockContentFit fit;
    fit.style = dock.style;  // icon 48, padding 7: control 48 across
    using Role = Chrome::Role;
    struct Case {
        const char* name;
        bool collapse, overflow, handle, atEnd, vertical;
        std::string text;
        std::vector<Chrome> expected;
    };
    // Whole lists are compared, so order counts as much as size: collapse, then overflow, with the
    // grip before or after them. Sizes are width by height; in a vertical bar the 28 of the grip
    // becomes its height, and the width is 49, the 48 of the icon plus the extra 1 of a vertical
    // bar.
    const std::vector<Case> cases{
        {"handle only", false, false, true, false, false, "", {{Role::leadingGrip, {28, 48}}}},
        {"nothing", false, false, false, false, false, "", {}},
        {"all, handle at the end",
         true,
         true,
         true,
         true,
         false,
         "",
         {{Role::collapse, {48, 48}}, {Role::overflow, {28, 48}}, {Role::trailingGrip, {28, 48}}}},
        {"vertical with text",
         true,
         false,
         true,
         false,
         true,
         "折叠此处吧",  // five characters: 12 + 60
         {{Role::leadingGrip, {49, 28}}, {Role::collapse, {49, 72}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockConfig d = dock;
        d.behavior.collapse = c.collapse;
        d.behavior.collapseText = c.text;
        zavorovu::DockContentFit f = fit;
        f.hasOverflow = c.overflow;
        EXPECT_EQ(chrome(d, f, c.vertical, c.handle, c.atEnd), c.expected);
    }
}

TEST(DockBarRulesTest, CollapseControlLengthAndSymbols) {
    zavorovu::DockStyle style;
    style.iconSize = 48;
    // Two characters ask for 12 + 2 * 12 = 36, less than the icon, so the icon size wins. Counting
    // UTF-8 bytes instead would give 12 + 6 * 12 = 84 and miss the expected 48.
    EXPECT_EQ(collapseLength(style, "折叠"), 48);
    style.iconSize = 24;
    // Nine characters would ask for 12 + 9 * 12 = 120, but the length stops at 72. Empty text with
    // the same small icon gives 32, above both the 12 of the formula and the icon's 24.
    EXPECT_EQ(collapseLength(style, "123456789"), 72);
    EXPECT_EQ(collapseLength(style, ""), 32);

    zavorovu::DockBehavior behavior;
    struct Case {
        std::string anchor;
        bool vertical;
        std::string expansion;
    };
    // The arrow points the way the bar unfolds, away from its anchor: a bar held at its end opens
    // towards the left or up. A centre anchor counts like a start. The fallback symbol below
    // depends on the orientation alone.
    for (const Case& c : std::vector<Case>{{"end", false, "chevron.left"},
                                           {"end", true, "chevron.up"},
                                           {"start", false, "chevron.right"},
                                           {"center", true, "chevron.down"}}) {
        behavior.collapseAnchor = c.anchor;
        EXPECT_EQ(expansionSymbol(behavior, c.vertical), c.expansion) << c.anchor << c.vertical;
        EXPECT_EQ(collapseFallbackSymbol(c.vertical), c.vertical ? "chevron.up" : "chevron.left");
    }
}

TEST(DockBarRulesTest, TextsOfTheControls) {
    // The count shown is the remainder, 23 - 20 = 3, not the total.
    EXPECT_EQ(overflowHelp(23, 20), "更多：3 个项目");
    EXPECT_EQ(snapText(Edge::left), "松开吸附到左侧");
    // Floating is not an edge to snap to, so it shares the general wording with the case of no
    // edge at all.
    EXPECT_EQ(snapText(Edge::floating), "松开吸附到边缘");
    EXPECT_EQ(snapText(std::nullopt), "松开吸附到边缘");
    EXPECT_EQ(gripHelp(true), "位置已锁定；右键可解锁");
    EXPECT_EQ(gripHelp(false), "按住六点把手拖动整个 Dock");
}

TEST(DockBarRulesTest, HandleSide) {
    const Rect screen{0, 0, 1440, 900};
    struct Case {
        const char* name;
        Edge edge;
        std::string position, side;
        Rect resting;
        bool moving;
        std::optional<bool> kept;
        bool knownScreen;
        bool expected;
    };
    // The edge rows set the two settings against each other to show that only handlePosition
    // counts there; the floating rows do the same for floatingHandleSide. Automatic looks at the
    // resting place: at x 20 there is little room on the left, so the handle goes to the end,
    // while x 600 leaves it at the start. Without a screen the room can't be judged, and automatic
    // falls back to the start.
    const std::vector<Case> cases{
        {"edge Dock, start", Edge::bottom, "start", "end", {600, 0, 200, 60}, false, std::nullopt, true, false},
        {"edge Dock, end", Edge::bottom, "end", "start", {600, 0, 200, 60}, false, std::nullopt, true, true},
        {"floating near the left border: end",
         Edge::floating,
         "start",
         "automatic",
         {20, 300, 200, 60},
         false,
         std::nullopt,
         true,
         true},
        {"floating in the middle: start",
         Edge::floating,
         "end",
         "automatic",
         {600, 300, 200, 60},
         false,
         std::nullopt,
         true,
         false},
        {"floating, start mode ignores the room",
         Edge::floating,
         "end",
         "start",
         {20, 300, 200, 60},
         false,
         std::nullopt,
         true,
         false},
        {"floating, end mode", Edge::floating, "start", "end", {600, 300, 200, 60}, false, std::nullopt, true, true},
        {"unknown screen: start",
         Edge::floating,
         "start",
         "automatic",
         {20, 300, 200, 60},
         false,
         std::nullopt,
         false,
         false},
        {"unknown screen, end mode",
         Edge::floating,
         "start",
         "end",
         {20, 300, 200, 60},
         false,
         std::nullopt,
         false,
         true},
        {"during a drag the side is kept", Edge::bottom, "end", "start", {600, 0, 200, 60}, true, false, true, false},
        {"a kept side counts only while moving",
         Edge::bottom,
         "end",
         "start",
         {600, 0, 200, 60},
         false,
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockConfig dock = dockOn(c.edge);
        dock.behavior.handlePosition = c.position;
        dock.behavior.floatingHandleSide = c.side;
        // The kept side is passed in both of the last rows with the same value, false, and wins
        // over an "end" position only while moving. This stops the handle from changing sides
        // under the pointer in the middle of a drag.
        HandleSideInputs inputs{c.moving, c.kept, c.resting, c.knownScreen ? std::optional(screen) : std::nullopt};
        EXPECT_EQ(permanentHandleEnd(dock, dock.placement, false, inputs), c.expected);
    }
}

TEST(DockBarRulesTest, LayoutPlacesPlateControlsAndStripAlongTheBar) {
    DockConfig dock = dockOn(Edge::bottom);
    std::vector<DockItem> items(3);
    for (auto& item : items) item.kind = ItemKind::app;
    // Fitted without a screen, so the length is not tied to a display. The checks below are
    // written against barLength rather than a literal, which keeps them valid when the length of
    // an item changes.
    const zavorovu::DockContentFit f =
        fit(dock, dock.placement, items, false, true, std::nullopt, SystemDockReservation::State::unknown);
    const auto list = chrome(dock, f, false, true, false);
    // A panel taller than the plate: the plate hugs the bottom.
    const Layout l = layout({0, 0, f.barLength, 100}, f, list, false, ViewEdge::bottom, 0.5);
    // The plate is 63 thick, so in a panel of 100 it starts at 100 - 63 = 37. The grip, 48 high,
    // is centred in it: (63 - 48) / 2 = 7.5.
    EXPECT_EQ(l.plate, (ViewRect{0, 37, f.barLength, 63}));
    // Fatal on purpose: the next lines index the first control, and going on with an empty list
    // would read out of range.
    ASSERT_EQ(l.chrome.size(), 1u);
    EXPECT_EQ(l.chrome[0].frame, (ViewRect{3.5, 37 + 7.5, 28, 48}));
    // The strip begins after the end inset of 3.5, the grip's 28 and a gap of 2, at 33.5, and ends
    // 3.5 before the far end, so both ends have the same inset.
    EXPECT_DOUBLE_EQ(l.strip.x, 3.5 + 28 + 2);
    EXPECT_DOUBLE_EQ(l.strip.right() + 3.5, f.barLength);

    // Top: the plate hugs the top; right: the trailing side, the handle at the end.
    const Layout top = layout({0, 0, f.barLength, 100}, f, list, false, ViewEdge::top, 0.5);
    EXPECT_EQ(top.plate.y, 0);
    DockConfig right = dockOn(Edge::right);
    const auto column =
        fit(right, right.placement, items, true, true, std::nullopt, SystemDockReservation::State::unknown);
    // The panel is 40 longer than the content, and the last argument, 1, puts all of that spare
    // length before the content. With 0.5 the content would sit 20 from each end and the grip
    // would miss the end inset checked below.
    const Layout r = layout({0, 0, 100, column.barLength + 40}, column, chrome(right, column, true, true, true), true,
                            ViewEdge::trailing, 1);
    EXPECT_EQ(r.plate, (ViewRect{37, 0, 63, column.barLength + 40}));
    ASSERT_EQ(r.chrome.size(), 1u);
    EXPECT_EQ(r.chrome[0].role, Chrome::Role::trailingGrip);
    EXPECT_DOUBLE_EQ(r.chrome[0].frame.bottom() + 3.5, column.barLength + 40) << "aligned to the end";
    EXPECT_DOUBLE_EQ(r.chrome[0].frame.x, 37 + (63 - 49) / 2.0);
}

TEST(DockBarRulesTest, MovingStartsAndEndsInOrder) {
    std::vector<std::string> calls;
    // The hooks are filled by position, and each one writes its name to the shared list, so the
    // list shows the order of the calls as well as which were made. Swapping two hooks of the same
    // signature would compile and only mislabel the calls.
    MovingHooks hooks{[&] { calls.push_back("popovers"); },
                      [&] { calls.push_back("dropHover"); },
                      [&] { calls.push_back("pending"); },
                      [&] { calls.push_back("resetHover"); },
                      [&](bool v) { calls.push_back(v ? "changed(true)" : "changed(false)"); },
                      [&](bool) { calls.push_back("revealed"); },
                      [&](bool) { calls.push_back("expanded"); },
                      [&] { calls.push_back("hoverEnded"); }};
    MovingState state;
    // Starting a move records the handle's side in the state. Popovers, drop hover, pending work
    // and hover are dealt with before the change is announced, and the revealed and expanded hooks
    // come after it.
    applyMoving(true, true, state, hooks);
    EXPECT_TRUE(state.isMoving);
    EXPECT_EQ(state.dragHandleAtEnd, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"popovers", "dropHover", "pending", "resetHover", "changed(true)",
                                               "revealed", "expanded"}));
    // The list keeps growing across calls, so it is emptied to compare the end of the move alone.
    calls.clear();
    // The handle argument is still true here, yet the state must come out empty: a remembered side
    // belongs to one move only.
    applyMoving(false, true, state, hooks);
    EXPECT_FALSE(state.isMoving);
    EXPECT_EQ(state.dragHandleAtEnd, std::nullopt);
    EXPECT_EQ(calls, (std::vector<std::string>{"pending", "changed(false)", "hoverEnded"}));
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

using namespace DockBarRules;

TEST(DockBarPointerRulesTest, TrackingAndStripVisibility) {
    const ContentDecision native{Content::nativeSurface, false};
    const ContentDecision tucked{Content::nativeSurface, true};
    const ContentDecision folded{Content::folded, false};
    const ContentDecision stack{Content::stack, false};
    struct Case {
        const char* name;
        ContentDecision decision;
        PointerInputs in;
        bool tracking, strip;
    };
    // Empty inputs describe an ordinary visible Dock, and each designated field departs from that.
    // Tracking is the stricter answer: wherever it is on the strip is visible too, but a folded
    // bar, an open overflow or a dragged item turn off tracking alone. The last row shows that a
    // missing reveal does not matter by itself when the decision is not hidden.
    const std::vector<Case> cases{
        {"shown", native, {}, true, true},
        {"hidden", tucked, {.revealed = false}, false, false},
        {"folded", folded, {}, false, true},
        {"moving", native, {.isMoving = true}, false, false},
        {"overflow open", native, {.overflowShown = true}, false, true},
        {"item dragged", stack, {.draggingItem = true}, false, true},
        {"pointer blocked", native, {.desktopPointerBlocked = true}, false, false},
        {"pointer blocked with a popover",
         native,
         {.desktopPointerBlocked = true, .popoverOrMenuOpen = true},
         false,
         true},
        {"panel hidden", stack, {.panelVisible = false}, false, false},
        {"stack not revealed still shows", stack, {.revealed = false}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pointerTrackingEnabled(c.decision, c.in), c.tracking);
        EXPECT_EQ(stripVisible(c.decision, c.in), c.strip);
    }
}

TEST(DockBarPointerRulesTest, SurfaceHoverGoesToThePanelOnlyForPlainDocks) {
    struct Case {
        const char* name;
        std::function<void(zavorovu::DockConfig&)> change;
        bool overflow, fullscreen;
        SurfaceHover expected;
    };
    // Each lambda edits a default Dock, so some rows rest on defaults: the floating row with a
    // handle needs the handle visible by default, and the reserving desktop row needs reserveSpace
    // on. An open overflow is checked on an otherwise plain Dock, where the hover would have gone
    // to the panel.
    const std::vector<Case> cases{
        {"plain", [](auto&) {}, false, false, SurfaceHover::panelHover},
        {"overflow open", [](auto&) {}, true, false, SurfaceHover::ignored},
        {"full screen revealed", [](auto&) {}, false, true, SurfaceHover::pointerChanged},
        {"auto-hide", [](auto& d) { d.behavior.autoHide = true; }, false, false, SurfaceHover::pointerChanged},
        {"collapse", [](auto& d) { d.behavior.collapse = true; }, false, false, SurfaceHover::pointerChanged},
        {"notch", [](auto& d) { d.style.notch = true; }, false, false, SurfaceHover::pointerChanged},
        {"floating without handle",
         [](auto& d) {
             d.placement.edge = zavorovu::Edge::floating;
             d.behavior.floatingHandleVisible = false;
         },
         false, false, SurfaceHover::pointerChanged},
        {"floating with handle", [](auto& d) { d.placement.edge = zavorovu::Edge::floating; }, false, false,
         SurfaceHover::panelHover},
        {"desktop level, no reservation",
         [](auto& d) {
             d.behavior.level = "desktop";
             d.behavior.reserveSpace = false;
         },
         false, false, SurfaceHover::pointerChanged},
        {"desktop level, reserving", [](auto& d) { d.behavior.level = "desktop"; }, false, false,
         SurfaceHover::panelHover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zavorovu::DockConfig dock;
        c.change(dock);
        EXPECT_EQ(surfaceHover(dock, c.overflow, c.fullscreen), c.expected);
    }
}

TEST(DockBarPointerRulesTest, EdgeScreenDropTypesAndOverflowClosing) {
    // The second rectangle differs from the first in origin and height, so the expected result can
    // only be that one. No screen and a floating edge both yield no rectangle.
    const Screen screen{{0, 0, 1440, 900}, {0, 40, 1440, 835}};
    zavorovu::DockConfig dock;
    EXPECT_EQ(edgeScreen(dock, dock.placement, screen, SystemDockReservation::State::unknown),
              (zavorovu::Rect{0, 40, 1440, 835}));
    EXPECT_EQ(edgeScreen(dock, dock.placement, std::nullopt, SystemDockReservation::State::unknown), std::nullopt);
    dock.placement.edge = zavorovu::Edge::floating;
    EXPECT_EQ(edgeScreen(dock, dock.placement, screen, SystemDockReservation::State::unknown), std::nullopt);

    EXPECT_EQ(acceptedDropTypes(Content::nativeSurface).size(), 2u);
    EXPECT_EQ(acceptedDropTypes(Content::stack).front(), "text/uri-list");

    const ContentDecision shown{Content::nativeSurface, false};
    // Overflow closes when the second decision is hidden or folded after a shown first one, or
    // when the last flag is false with nothing else changed. Equal shown decisions leave it open,
    // and so do two folded ones: being folded already is not a reason to close again.
    EXPECT_TRUE(closesOverflow(shown, {Content::nativeSurface, true}, true, true));
    EXPECT_TRUE(closesOverflow(shown, {Content::folded, false}, true, true));
    EXPECT_TRUE(closesOverflow(shown, shown, true, false));
    EXPECT_FALSE(closesOverflow(shown, shown, true, true));
    EXPECT_FALSE(closesOverflow({Content::folded, false}, {Content::folded, false}, true, true));
}

}  // namespace
}  // namespace veskadock
