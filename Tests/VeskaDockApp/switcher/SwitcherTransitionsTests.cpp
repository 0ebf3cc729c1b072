/*
 * Checks the switcher's state as a plain value: each transition changes the state in place and
 * returns an effect that tells the caller what to do, such as render, slide or commit. No window
 * system is involved; the tests build displays and windows from fixtures, set mode, view and
 * selection directly, call a transition and compare both effect and state. The selection is an
 * index into items(), whose content depends on the mode: strip lists the viewed display, map folds
 * crowded displays, and search lists the windows of all displays.
 */
#include "VeskaDock/switcher/SwitcherState.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::keys;
using test::switcherDisplay;
using test::switcherState;
using test::switcherWindow;
using test::switcherWindows;
using zavorovu::Rect;
using Kind = SwitcherEffect::Kind;

// The three desks stand side by side with touching edges, at x = 0 to 1600, 1600 to 2400 and 2400
// to 3200. The overlap cases further down rely on the border at 1600.
constexpr Rect deskA{0, 0, 1600, 1000};
constexpr Rect deskB{1600, 0, 800, 600};
constexpr Rect deskC{2400, 0, 800, 600};

// A with windows 1 and 2; B to its right with five windows (11-15), which its map tile
// folds into one card and a more-windows cell of four.
SwitcherState twoDisplays(std::string here = "A") {
    return switcherState({switcherDisplay("A", 1, deskA, switcherWindows(1, 2, deskA)),
                          switcherDisplay("B", 2, deskB, switcherWindows(11, 5, deskB))},
                         std::move(here));
}

// B and C hold one window each, 11 and 21. With two other displays to choose from, a send without
// a target can't settle on one by itself.
SwitcherState threeDisplays() {
    return switcherState({switcherDisplay("A", 1, deskA, switcherWindows(1, 2, deskA)),
                          switcherDisplay("B", 2, deskB, switcherWindows(11, 1, deskB)),
                          switcherDisplay("C", 3, deskC, switcherWindows(21, 1, deskC))},
                         "A");
}

SwitcherState oneDisplay(int windows) {
    return switcherState({switcherDisplay("A", 1, deskA, switcherWindows(1, windows, deskA))}, "A");
}

// Returns a copy, so the item stays valid when the state changes afterwards. at() throws for an
// index past the end, and a negative index turns into a huge one and throws as well.
SwitcherItem itemOf(const SwitcherState& state, int index) { return state.items().at(static_cast<std::size_t>(index)); }

TEST(SwitcherTransitions, NextWrapsBothWaysAndBringsAStraySelectionBack) {
    struct Case {
        int selection;
        int step;
        int expected;
    };
    // The result is selection plus step, wrapped into 0 to 3. From 9, one step gives 10 and wraps
    // to 2; from -6 it gives -5 and wraps to 3. In C++ -5 % 4 is -1, so a bare remainder would not
    // do for negative sums.
    for (const auto& c : std::vector<Case>{{3, 1, 0}, {0, -1, 3}, {9, 1, 2}, {1, 2, 3}, {-6, 1, 3}, {2, -9, 1}}) {
        auto state = oneDisplay(4);
        state.selection = c.selection;
        EXPECT_EQ(state.next(c.step), SwitcherEffect::of(Kind::render));
        EXPECT_EQ(state.selection, c.expected) << c.selection << " + " << c.step;
    }
    auto empty = oneDisplay(0);
    empty.selection = 5;
    // With no items there is nothing to wrap into, so even a stray selection is left as it was.
    EXPECT_EQ(empty.next(1), SwitcherEffect::of(Kind::none));
    EXPECT_EQ(empty.selection, 5);
}

TEST(SwitcherTransitions, CommitSwitchesToAWindowOpensAFoldedDisplayOrDismisses) {
    auto state = twoDisplays();
    state.selection = 1;
    // The copy shows that committing a window changes nothing in the state; the switch is left to
    // whoever handles the effect.
    const auto before = state;
    EXPECT_EQ(state.commit(), SwitcherEffect::with(Kind::commit, itemOf(before, 1)));
    EXPECT_EQ(state, before);

    // The strip of A has two windows, so index 2 is past the end and there is nothing to switch
    // to.
    state.selection = 2;
    EXPECT_EQ(state.commit(), SwitcherEffect::of(Kind::dismiss));

    auto map = twoDisplays();
    map.mode = SwitcherMode::map;
    ASSERT_EQ(keys(map.items()), (std::vector<std::string>{"w1", "w2", "w11", "more-B"}));
    EXPECT_EQ(map.items()[3].more, 4);
    // Index 3 is the more-windows cell. Committing it switches to no window: it opens B's full
    // strip at its first card.
    map.selection = 3;
    EXPECT_EQ(map.commit(), SwitcherEffect::of(Kind::crossFade));
    EXPECT_EQ(map.mode, SwitcherMode::strip);
    EXPECT_EQ(map.view, "B");
    EXPECT_EQ(map.selection, 0);
}

TEST(SwitcherTransitions, BringMovesOnlyWindowsOfOtherDisplaysHere) {
    auto state = twoDisplays();
    state.mode = SwitcherMode::search;
    ASSERT_EQ(keys(state.items()), (std::vector<std::string>{"w1", "w2", "w11", "w12", "w13", "w14", "w15"}));

    // Index 3 is w12 on B, while here is A, so the window can be brought over.
    state.selection = 3;
    EXPECT_EQ(state.bring(), SwitcherEffect::with(Kind::bring, itemOf(state, 3)));
    // Already here: switch to it.
    state.selection = 0;
    EXPECT_EQ(state.bring(), SwitcherEffect::with(Kind::commit, itemOf(state, 0)));
    // Seven items end at index 6, so nothing is selected.
    state.selection = 7;
    EXPECT_EQ(state.bring(), SwitcherEffect::of(Kind::none));

    auto still = twoDisplays();
    // Only the move bit is cleared. The same selection as above, w12, now has no effect.
    still.features = SwitcherFeatures{15 & ~static_cast<int>(SwitcherFeature::move)};
    still.mode = SwitcherMode::search;
    still.selection = 3;
    EXPECT_EQ(still.bring(), SwitcherEffect::of(Kind::none));

    auto map = twoDisplays();
    map.mode = SwitcherMode::map;
    map.selection = 3;  // the more-windows cell
    EXPECT_EQ(map.bring(), SwitcherEffect::of(Kind::none));
}

TEST(SwitcherTransitions, SendGoesStraightToTheOnlyOtherDisplayElseOpensThePicker) {
    struct Case {
        const char* name;
        SwitcherState state;
        std::optional<std::string> to;
        SwitcherEffect expected;
        bool picker;
    };
    // Dereferences the selection without a check, so it may only be used on states in which
    // something is selected.
    const auto selectedOf = [](const SwitcherState& state) { return *state.selected(); };
    const auto two = twoDisplays();
    const auto three = threeDisplays();
    // Views B, so the selected window is w11. Send works only on windows of the display that is
    // here; this one gives no effect and opens no picker.
    auto elsewhere = twoDisplays();
    elsewhere.view = "B";
    elsewhere.selection = 0;
    auto still = twoDisplays();
    still.features = SwitcherFeatures{11};
    // A target counts only if it names another known display. With "A", which is here, or the
    // unknown "Z", the picker opens instead, even when there is just one other display to send to.
    // With no other display at all, nothing happens.
    const std::vector<Case> cases = {
        {"two displays, no target", two, std::nullopt, SwitcherEffect::send(selectedOf(two), "B"), false},
        {"two displays, the other named", two, "B", SwitcherEffect::send(selectedOf(two), "B"), false},
        {"three displays, no target", three, std::nullopt, SwitcherEffect::of(Kind::render), true},
        {"three displays, one named", three, "C", SwitcherEffect::send(selectedOf(three), "C"), false},
        {"here named", three, "A", SwitcherEffect::of(Kind::render), true},
        {"an unknown display", two, "Z", SwitcherEffect::of(Kind::render), true},
        {"a window of another display", elsewhere, std::nullopt, SwitcherEffect::of(Kind::none), false},
        {"one display", oneDisplay(2), std::nullopt, SwitcherEffect::of(Kind::none), false},
        {"without the move feature", still, "B", SwitcherEffect::of(Kind::none), false},
    };
    // Taken by copy because send() changes the state and the table is const.
    for (auto c : cases) {
        // Only the cases that end in a send start with the picker open, so the check for false
        // below proves that it was closed. The picker cases start with it closed and must open it.
        c.state.sendPick = !c.picker && c.expected.kind == Kind::send;  // a send closes an open picker
        EXPECT_EQ(c.state.send(c.to), c.expected) << c.name;
        EXPECT_EQ(c.state.sendPick, c.picker) << c.name;
    }
}

TEST(SwitcherTransitions, TheMapKeepsTheSelectionByKeyOrByItsFoldedCell) {
    // A visible window keeps its key both ways.
    auto state = twoDisplays();
    // The map lists w1, w2, w11 and more-B, so w2 happens to have index 1 in both modes. The way
    // back is the stronger check: w11 is index 2 in the map but index 0 in B's strip.
    state.selection = 1;
    EXPECT_EQ(state.toggleMap(), SwitcherEffect::of(Kind::crossFade));
    EXPECT_EQ(state.mode, SwitcherMode::map);
    EXPECT_EQ(state.selected()->key(), "w2");
    state.selection = 2;  // w11, on B
    EXPECT_EQ(state.toggleMap(), SwitcherEffect::of(Kind::crossFade));
    EXPECT_EQ(state.mode, SwitcherMode::strip);
    EXPECT_EQ(state.view, "B");
    EXPECT_EQ(state.selected()->key(), "w11");

    // A window the map folds away selects its display's more-windows cell, and that cell
    // brings back its display's strip from the start.
    state.selection = 2;  // w13
    state.toggleMap();
    EXPECT_EQ(state.selected()->key(), "more-B");
    state.toggleMap();
    EXPECT_EQ(state.view, "B");
    EXPECT_EQ(state.selection, 0);

    // Nothing selected in the map: back to here's strip.
    state.toggleMap();
    // Index 99 matches no cell, so there is neither a key nor a display to go back to. The view
    // was B before and must fall back to A.
    state.selection = 99;
    state.toggleMap();
    EXPECT_EQ(state.view, "A");
    EXPECT_EQ(state.selection, 0);

    // Three states in which the map can't be opened: during a search, with one display only, and
    // with the feature turned off.
    auto search = twoDisplays();
    search.mode = SwitcherMode::search;
    search.query = "x";
    EXPECT_EQ(search.toggleMap(), SwitcherEffect::of(Kind::none));
    auto single = oneDisplay(3);
    EXPECT_EQ(single.toggleMap(), SwitcherEffect::of(Kind::none));
    auto noMap = twoDisplays();
    // 13 is 15 with the bit of value 2 cleared. Two displays are present, so the feature set alone
    // is what stops the map here.
    noMap.features = SwitcherFeatures{13};
    EXPECT_EQ(noMap.toggleMap(), SwitcherEffect::of(Kind::none));
    EXPECT_EQ(noMap.mode, SwitcherMode::strip);
}

TEST(SwitcherTransitions, JumpSlidesTowardsTheTypedDisplayOrBumps) {
    auto state = threeDisplays();
    // The argument is a display's number, not its index. Display 1 is already in view, so the
    // strip only bumps, with direction 0; no display has the number 7, so that does nothing.
    EXPECT_EQ(state.jump(1), SwitcherEffect::bump(0));
    EXPECT_EQ(state.jump(7), SwitcherEffect::of(Kind::none));
    // The slide carries a direction, not a distance: going from A to C passes B and still gives 1.
    EXPECT_EQ(state.jump(3), SwitcherEffect::slide(1));
    EXPECT_EQ(state.view, "C");
    // C has one window, so index 1 is already past its end. The jump must start the new strip at 0
    // instead of carrying the index over.
    state.selection = 1;
    EXPECT_EQ(state.jump(1), SwitcherEffect::slide(-1));
    EXPECT_EQ(state.view, "A");
    EXPECT_EQ(state.selection, 0);

    auto search = threeDisplays();
    search.mode = SwitcherMode::search;
    search.query = "Window";
    search.selection = 2;
    // Leaving search changes the mode as well as the display, so the effect is a cross-fade and
    // not a slide. The query is kept.
    EXPECT_EQ(search.jump(2), SwitcherEffect::of(Kind::crossFade));
    EXPECT_EQ(search.mode, SwitcherMode::strip);
    EXPECT_EQ(search.view, "B");
    EXPECT_EQ(search.selection, 0);
    EXPECT_EQ(search.query, "Window");

    auto off = threeDisplays();
    // 14 is 15 with the lowest bit cleared. Unlike jump(1) above, this gives no bump, and the view
    // stays on A.
    off.features = SwitcherFeatures{14};
    EXPECT_EQ(off.jump(2), SwitcherEffect::of(Kind::none));
    EXPECT_EQ(off.view, "A");
}

TEST(SwitcherTransitions, UpAndDownMoveBetweenRowsThenToTheDisplayAboveOrBelow) {
    // Seven cards stand in rows of four on the lower display; one display lies above.
    constexpr Rect lower{0, 0, 1600, 1000};
    constexpr Rect upper{0, -900, 1440, 900};
    // The upper desk ends at y = 0, where the lower one begins, so one lies directly above the
    // other. The view starts on "Low", the display that is here.
    const auto stacked = [&](int selection, SwitcherFeatures features = SwitcherFeatures::all()) {
        auto state = switcherState({switcherDisplay("Up", 1, upper, switcherWindows(31, 2, upper)),
                                    switcherDisplay("Low", 2, lower, switcherWindows(1, 7, lower))},
                                   "Low", features);
        state.selection = selection;
        return state;
    };
    // The table below is worked out for rows of four: cards 0 to 3 above, 4 to 6 below. If the
    // layout gave another column count, its numbers would mean nothing, so the test stops here.
    ASSERT_EQ(SwitcherStripGeometry::layout(7, stacked(0).maxInnerWidth).columns, 4);

    struct Case {
        const char* name;
        SwitcherState state;
        SwitcherArrow arrow;
        SwitcherEffect effect;
        std::string view;
        int selection;
    };
    // Up and Down move by one row, which is four cards. Down from 1 gives 5; down from 3 would
    // give 7, which doesn't exist, so it lands on 6. Past the outer rows they go to the
    // neighbouring display and start at 0, or bump and keep the selection if that isn't possible.
    // Left and Right wrap within the strip, from 0 to 6 and back.
    const std::vector<Case> cases = {
        {"down from 3 lands on the last card", stacked(3), SwitcherArrow::down, SwitcherEffect::of(Kind::render), "Low",
         6},
        {"down from 1", stacked(1), SwitcherArrow::down, SwitcherEffect::of(Kind::render), "Low", 5},
        {"up from the second row", stacked(5), SwitcherArrow::up, SwitcherEffect::of(Kind::render), "Low", 1},
        {"up from the top row goes to the display above", stacked(2), SwitcherArrow::up, SwitcherEffect::slide(-1),
         "Up", 0},
        {"down from the last row, nothing below", stacked(6), SwitcherArrow::down, SwitcherEffect::bump(1), "Low", 6},
        {"up without the jump feature", stacked(2, SwitcherFeatures{14}), SwitcherArrow::up, SwitcherEffect::bump(-1),
         "Low", 2},
        {"left is one step back", stacked(0), SwitcherArrow::left, SwitcherEffect::of(Kind::render), "Low", 6},
        {"right is one step on", stacked(6), SwitcherArrow::right, SwitcherEffect::of(Kind::render), "Low", 0},
    };
    for (auto c : cases) {
        // The empty second argument is the spatial choice; a strip works out its rows itself and
        // gets by without one.
        EXPECT_EQ(c.state.arrow(c.arrow, {}), c.effect) << c.name;
        EXPECT_EQ(c.state.view, c.view) << c.name;
        EXPECT_EQ(c.state.selection, c.selection) << c.name;
    }

    // Up from the upper display's single row: nothing above it.
    auto top = stacked(0);
    top.view = "Up";
    EXPECT_EQ(top.arrow(SwitcherArrow::up, {}), SwitcherEffect::bump(-1));
    // The bump before left the view on the upper display. Its two cards form a single row, so Down
    // leaves it at once.
    EXPECT_EQ(top.arrow(SwitcherArrow::down, {}), SwitcherEffect::slide(1));
    EXPECT_EQ(top.view, "Low");
}

TEST(SwitcherTransitions, TheMapAndSearchAskTheSpatialChoice) {
    std::vector<SwitcherArrow> asked;
    const auto answering = [&](std::optional<int> index) {
        // `index` is captured by value because it is a parameter that is gone once the outer
        // lambda returns. `asked` outlives both lambdas and is shared, so it collects the arrows
        // of all the calls below.
        return [&asked, index](SwitcherArrow arrow) {
            asked.push_back(arrow);
            return index;
        };
    };
    auto map = twoDisplays();
    map.mode = SwitcherMode::map;
    map.selection = 0;
    EXPECT_EQ(map.arrow(SwitcherArrow::right, answering(2)), SwitcherEffect::of(Kind::render));
    EXPECT_EQ(map.selection, 2);
    // When the spatial choice finds no target, the selection stays and nothing needs to be drawn
    // again.
    EXPECT_EQ(map.arrow(SwitcherArrow::up, answering(std::nullopt)), SwitcherEffect::of(Kind::none));
    EXPECT_EQ(map.selection, 2);

    auto search = twoDisplays();
    search.mode = SwitcherMode::search;
    EXPECT_EQ(search.arrow(SwitcherArrow::down, answering(4)), SwitcherEffect::of(Kind::render));
    EXPECT_EQ(search.selection, 4);
    // Left and Right in search are steps, never spatial.
    EXPECT_EQ(search.arrow(SwitcherArrow::left, answering(0)), SwitcherEffect::of(Kind::render));
    EXPECT_EQ(search.selection, 3);
    EXPECT_EQ(asked, (std::vector<SwitcherArrow>{SwitcherArrow::right, SwitcherArrow::up, SwitcherArrow::down}));
}

TEST(SwitcherTransitions, CloseAndQuitNeedAWindowCell) {
    auto state = twoDisplays();
    state.selection = 0;
    EXPECT_EQ(state.closeSelectedWindow(), SwitcherEffect::with(Kind::closeWindow, itemOf(state, 0)));
    // Closing only returned an effect and left the window in the list, so quit still finds the
    // same item at index 0.
    EXPECT_EQ(state.quitSelectedApp(), SwitcherEffect::with(Kind::quit, itemOf(state, 0)));
    state.selection = -1;
    EXPECT_EQ(state.closeSelectedWindow(), SwitcherEffect::of(Kind::none));
    EXPECT_EQ(state.quitSelectedApp(), SwitcherEffect::of(Kind::none));
    auto map = twoDisplays();
    map.mode = SwitcherMode::map;
    // The more-windows cell stands for several windows, so there is no single one to close and no
    // single application to quit.
    map.selection = 3;
    EXPECT_EQ(map.closeSelectedWindow(), SwitcherEffect::of(Kind::none));
    EXPECT_EQ(map.quitSelectedApp(), SwitcherEffect::of(Kind::none));
}

TEST(SwitcherUpdates, AddedMinimizedWindowsGoWhereTheyOverlapMostAndKeepTheSelection) {
    auto state = twoDisplays("B");
    state.mode = SwitcherMode::search;
    ASSERT_EQ(keys(state.items()).front(), "w11");
    // Search lists the windows of the display that is here first: w11 to w15 take indices 0 to 4,
    // and w1 follows at 5.
    state.selection = 5;  // w1, on A
    const auto before = state;

    // Already listed: nothing changes, whatever the record says.
    state.addMinimized({switcherWindow(1, "again", SwitcherWindowState::minimized)});
    EXPECT_EQ(state, before);

    // Each window goes to the display it overlaps most. Window 40 spans x = 1200 to 1800, 400 of
    // it on A and 200 on B. Window 41 has 100 on each. Window 42 has 50 on A and 350 on B. Window
    // 43 touches neither and is left out. The second record for 40 lies on B, but the first one
    // has already placed it.
    state.addMinimized({
        // More of it on A than on B.
        switcherWindow(40, "", SwitcherWindowState::minimized, "App", 100, {1200, 100, 600, 300}),
        // Equal parts on A and B: the earlier display.
        switcherWindow(41, "", SwitcherWindowState::minimized, "App", 100, {1500, 100, 200, 300}),
        // Mostly on B, which is here: it comes before the selected window in the list.
        switcherWindow(42, "", SwitcherWindowState::minimized, "App", 100, {1550, 100, 400, 300}),
        // On no display.
        switcherWindow(43, "", SwitcherWindowState::minimized, "App", 100, {-900, -900, 100, 100}),
        // Given twice.
        switcherWindow(40, "", SwitcherWindowState::minimized, "App", 100, {1700, 100, 300, 300}),
    });
    EXPECT_EQ(keys(state.items()),
              (std::vector<std::string>{"w11", "w12", "w13", "w14", "w15", "w42", "w1", "w2", "w40", "w41"}));
    EXPECT_EQ(state.selected()->key(), "w1");
    // w42 joins B's windows ahead of w1, so the index has to grow from 5 to 6 for the selection to
    // stay on the same window.
    EXPECT_EQ(state.selection, 6);

    // In strip mode new windows go to the end and the index stays.
    auto strip = twoDisplays();
    strip.selection = 1;
    strip.addMinimized({switcherWindow(50, "", SwitcherWindowState::minimized, "App", 100, {20, 20, 300, 200})});
    EXPECT_EQ(keys(strip.items()), (std::vector<std::string>{"w1", "w2", "w50"}));
    EXPECT_EQ(strip.selection, 1);
}

TEST(SwitcherUpdates, RemovalClampsTheSelectionAndTitlesFillInWithoutEmptyOnes) {
    auto state = oneDisplay(4);
    state.selection = 3;
    // The argument's type picks the overload: a set of std::uint32_t names windows, a single
    // std::int32_t names a process.
    state.remove(std::set<std::uint32_t>{4});
    EXPECT_EQ(keys(state.items()), (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_EQ(state.selection, 2);
    // The selection is brought back into range even if the given id matches no window. With an
    // empty list it rests at 0, so a selection of 0 doesn't prove that an item exists.
    state.selection = -4;
    state.remove(std::set<std::uint32_t>{77});
    EXPECT_EQ(state.selection, 0);
    state.remove(std::set<std::uint32_t>{1, 2, 3});
    EXPECT_TRUE(state.items().empty());
    EXPECT_EQ(state.selection, 0);

    // Windows 1, 3 and 4 belong to process 7 and window 2 to process 8. Window 4 is on B, outside
    // the viewed strip, to show that removing a process reaches every display.
    auto mixed =
        switcherState({switcherDisplay("A", 1, deskA,
                                       {switcherWindow(1, "one", std::nullopt, "App", 7),
                                        switcherWindow(2, "two", std::nullopt, "Other", 8),
                                        switcherWindow(3, "three", std::nullopt, "App", 7)}),
                       switcherDisplay("B", 2, deskB, {switcherWindow(4, "four", std::nullopt, "App", 7, deskB)})},
                      "A");
    mixed.selection = 2;
    mixed.remove(std::int32_t{7});
    EXPECT_EQ(keys(mixed.items()), (std::vector<std::string>{"w2"}));
    // B loses its only window but stays in the state as a display with an empty list.
    EXPECT_TRUE(mixed.display("B")->windows.empty());
    EXPECT_EQ(mixed.selection, 0);

    auto titled = oneDisplay(3);
    titled.selection = 2;
    // Only window 1 changes. An empty title must not wipe out the known "Window 2", and id 9
    // belongs to no listed window, so it is ignored.
    titled.updateTitles({{1, "Report"}, {2, ""}, {9, "Nobody"}});
    EXPECT_EQ(titled.display("A")->windows[0].title, "Report");
    EXPECT_EQ(titled.display("A")->windows[1].title, "Window 2");
    EXPECT_EQ(titled.selection, 2);
}

}  // namespace
}  // namespace veskadock
