/*
 * Checks the switcher's model without any window or scheduler: which display and item it opens on,
 * what each mode lists, and how displays relate to each other. Fixtures build a state from
 * displays with their windows and the id of the display the user is on. Tests then change its
 * view, mode, query or selection directly and read the items again, which follow the new values at
 * once. The last test covers the window states those items carry.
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
using State = SwitcherWindowState;

// Two ordinary windows, neither minimized, hidden nor full screen, are needed before the selection
// starts at 1; otherwise it stays on the first item.
TEST(SwitcherState, OpensOnTheWindowBehindTheFrontOneOfItsDisplay) {
    struct Case {
        const char* name;
        std::vector<SwitcherWindow> windows;
        int selection;
    };
    // In the last case the ordinary windows are 1 and 3, yet the selection is index 1, which is
    // the hidden window 2. The states decide whether to step on, not which item to land on.
    const std::vector<Case> cases = {
        {"no window", {}, 0},
        {"one ordinary window", {switcherWindow(1)}, 0},
        {"one ordinary among minimized and hidden",
         {switcherWindow(1), switcherWindow(2, "", State::minimized), switcherWindow(3, "", State::hidden)},
         0},
        {"full screen counts as not ordinary", {switcherWindow(1), switcherWindow(2, "", State::fullScreen)}, 0},
        {"two ordinary windows", {switcherWindow(1), switcherWindow(2, "", State::hidden), switcherWindow(3)}, 1},
    };
    for (const auto& c : cases) {
        const auto state = switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}, c.windows)}, "A");
        EXPECT_EQ(state.selection, c.selection) << c.name;
        EXPECT_EQ(state.view, "A") << c.name;
        EXPECT_EQ(state.mode, SwitcherMode::strip) << c.name;
    }

    const auto sized = switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000})}, "A");
    EXPECT_DOUBLE_EQ(sized.maxInnerWidth, 1298);
    EXPECT_DOUBLE_EQ(sized.maxBodyHeight, 722);
    EXPECT_DOUBLE_EQ(sized.screenHeight, 1000);
    // The panel is never wider than 1440 pt before its margins.
    EXPECT_DOUBLE_EQ(switcherState({}, "X", SwitcherFeatures::all(), {3000, 1200}).maxInnerWidth, 1388);
    // Here the cap is not reached: with the same 52 points of margins as above, 1440 - 1388, the
    // panel is 900 wide.
    EXPECT_DOUBLE_EQ(switcherState({}, "X", SwitcherFeatures::all(), {1000, 800}).maxInnerWidth, 848);
}

// With an unknown id the first display becomes both the current and the shown one, and the opening
// selection follows its windows: two ordinary ones give 1. Without displays the unknown id is
// kept, and every mode must cope with having nothing to list.
TEST(SwitcherState, AnUnknownHereFallsBackToTheFirstDisplayAndNoDisplaysSelectNothing) {
    const auto fallback = switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}, switcherWindows(1, 2)),
                                         switcherDisplay("B", 2, {1600, 0, 800, 600})},
                                        "gone");
    EXPECT_EQ(fallback.here, "A");
    EXPECT_EQ(fallback.view, "A");
    EXPECT_EQ(fallback.selection, 1);

    auto empty = switcherState({}, "gone");
    EXPECT_EQ(empty.here, "gone");
    for (auto mode : {SwitcherMode::strip, SwitcherMode::map, SwitcherMode::search}) {
        empty.mode = mode;
        EXPECT_TRUE(empty.items().empty());
        EXPECT_FALSE(empty.selected());
    }
}

// Both ends are tried: -1 and 3 lie just outside three items and give no item, rather than the
// nearest one.
TEST(SwitcherState, SelectedIsTheItemAtTheSelectionOnlyWhileItIsInRange) {
    auto state = switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}, switcherWindows(1, 3))}, "A");
    for (const auto& [selection, key] : std::vector<std::pair<int, std::optional<std::string>>>{
             {-1, std::nullopt}, {0, "w1"}, {2, "w3"}, {3, std::nullopt}}) {
        state.selection = selection;
        const auto item = state.selected();
        EXPECT_EQ(item ? std::optional<std::string>(item->key()) : std::nullopt, key) << selection;
    }
    // An item without a window stands for the further windows of a display, so its key is made
    // from the display's id. The largest 32-bit id shows that window keys are written unsigned; as
    // a signed number it would read -1.
    EXPECT_EQ((SwitcherItem{"B", std::nullopt, 4}.key()), "more-B");
    EXPECT_EQ((SwitcherItem{"B", switcherWindow(4294967295u), 0}.key()), "w4294967295");
}

// The strip follows the view, not the display the user is on, so changing the view alone is enough
// to list other windows. An unknown view lists nothing and does not fall back as the opening does.
TEST(SwitcherState, TheStripListsTheShownDisplaysWindowsInStoredOrder) {
    auto state = switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}, switcherWindows(1, 2)),
                                switcherDisplay("B", 2, {1600, 0, 800, 600}, switcherWindows(7, 3))},
                               "A");
    EXPECT_EQ(keys(state.items()), (std::vector<std::string>{"w1", "w2"}));
    state.view = "B";
    const auto items = state.items();
    EXPECT_EQ(keys(items), (std::vector<std::string>{"w7", "w8", "w9"}));
    for (const auto& item : items) {
        EXPECT_EQ(item.display, "B");
        EXPECT_EQ(item.more, 0);
    }
    state.view = "nowhere";
    EXPECT_TRUE(state.items().empty());
}

// The other display has a meaning of its own when there are exactly two. With three the choice
// would be ambiguous and with one there is none, so both give no value.
TEST(SwitcherState, HereComesFirstAndTheOnlyOtherDisplayNeedsExactlyTwo) {
    const auto two =
        switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}), switcherDisplay("B", 2, {1600, 0, 800, 600})}, "B");
    std::vector<std::string> order;
    for (const auto* display : two.orderedDisplays()) order.push_back(display->id);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(two.onlyOtherDisplay(), "A");
    EXPECT_EQ(two.display("B")->number, 2);
    EXPECT_EQ(two.display("C"), nullptr);

    const auto three =
        switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000}), switcherDisplay("B", 2, {1600, 0, 800, 600}),
                       switcherDisplay("C", 3, {2400, 0, 800, 600})},
                      "B");
    EXPECT_EQ(three.onlyOtherDisplay(), std::nullopt);
    EXPECT_EQ(switcherState({switcherDisplay("A", 1, {0, 0, 1600, 1000})}, "A").onlyOtherDisplay(), std::nullopt);
}

// Direction 1 looks down and -1 up, with y growing downwards. A display may lie twice as far aside
// as it lies below and still count, but not three times; one at the same height is in neither
// direction.
TEST(SwitcherState, TheNeighbourLiesMainlyAboveOrBelowAndTheNearestWins) {
    // Centres are what count: each display is 1000 x 600 with its centre at (cx, cy).
    const auto at = [](const char* id, double cx, double cy) {
        return switcherDisplay(id, 0, {cx - 500, cy - 300, 1000, 600});
    };
    struct Case {
        const char* name;
        std::vector<SwitcherDisplay> displays;
        int direction;
        std::optional<std::string> neighbour;
    };
    // Distance is measured between centres: 300 aside and 700 down is about 762, nearer than 1800
    // straight down. Offsets of 600 and 800 give 1000 on either side, and the tie goes to the
    // display listed first, as the two orders show.
    const std::vector<Case> cases = {
        {"1000 lower and 2000 aside is below", {at("O", 0, 0), at("N", 2000, 1000)}, 1, "N"},
        {"nor is it above", {at("O", 0, 0), at("N", 2000, 1000)}, -1, std::nullopt},
        {"1000 lower and 3000 aside is not", {at("O", 0, 0), at("N", 3000, 1000)}, 1, std::nullopt},
        {"side by side at the same height", {at("O", 0, 0), at("N", 1000, 0)}, 1, std::nullopt},
        {"side by side, upwards", {at("O", 0, 0), at("N", 1000, 0)}, -1, std::nullopt},
        {"straight above", {at("O", 0, 0), at("N", 0, -600)}, -1, "N"},
        {"the nearer of two below", {at("O", 0, 0), at("Far", 0, 1800), at("Near", 300, 700)}, 1, "Near"},
        {"equal distance: the earlier listed", {at("O", 0, 0), at("L", 600, 800), at("R", -600, 800)}, 1, "L"},
        {"equal distance, other order", {at("O", 0, 0), at("R", -600, 800), at("L", 600, 800)}, 1, "R"},
        {"an unknown display has none", {at("X", 0, 0), at("N", 0, 700)}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto state = switcherState(c.displays, c.displays.front().id);
        // The question is always about O, not the display the state opened on. In the last case O
        // is not in the list, so there is nothing to measure from.
        EXPECT_EQ(state.neighbor("O", c.direction), c.neighbour) << c.name;
    }
}

// Search covers the windows of all displays, the current one's first and each display's in stored
// order. A title match does not rank above an application match: for "cafe", window 4 matches by
// its application and still comes before window 5, which matches by its title.
TEST(SwitcherState, SearchMatchesTitleThenApplicationIgnoringCaseAndAccentsHereFirst) {
    const Rect a{0, 0, 1600, 1000};
    const Rect b{1600, 0, 800, 600};
    auto state = switcherState({switcherDisplay("A", 1, a,
                                                {switcherWindow(1, "Notes", std::nullopt, "Editor"),
                                                 switcherWindow(2, "CAFÉ MENU", std::nullopt, "Browser"),
                                                 switcherWindow(3, "Inbox", std::nullopt, "Mail")}),
                                switcherDisplay("B", 2, b,
                                                {switcherWindow(4, "Untitled", std::nullopt, "Cafétéria Planner"),
                                                 switcherWindow(5, "café au lait", std::nullopt, "Browser")})},
                               "B");
    state.mode = SwitcherMode::search;

    struct Case {
        const char* query;
        std::vector<std::string> keys;
    };
    // Spaces and tabs around the query are dropped, and what is left may match anywhere in the
    // text, as "planner" does at the end of a name. A query with nothing left matches every
    // window.
    const std::vector<Case> cases = {
        // An accented capital in the title and an application-name match, here's first.
        {"cafe", {"w4", "w5", "w2"}},
        {"  \tcafe ", {"w4", "w5", "w2"}},
        {"CAFÉ", {"w4", "w5", "w2"}},
        {"planner", {"w4"}},
        {"browser", {"w5", "w2"}},
        {"inbox", {"w3"}},
        {"zzz", {}},
        // Only spaces: every window, here's first.
        {"   ", {"w4", "w5", "w1", "w2", "w3"}},
        {"", {"w4", "w5", "w1", "w2", "w3"}},
        // A line break is not trimmed, so it must match.
        {"cafe\n", {}},
    };
    for (const auto& c : cases) {
        state.query = c.query;
        EXPECT_EQ(keys(state.items()), c.keys) << '"' << c.query << '"';
    }
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

// The raw values are the spelling to be read back, and reading is exact: another case, as in
// "Minimized" or "fullscreen", gives no state instead of a near match.
TEST(SwitcherWindowState, RawValuesRoundTripAndOnlyMinimizedAndHiddenAreDimmed) {
    for (auto state : {SwitcherWindowState::minimized, SwitcherWindowState::hidden, SwitcherWindowState::fullScreen}) {
        EXPECT_EQ(switcherWindowState(rawValue(state)), state);
    }
    EXPECT_EQ(rawValue(SwitcherWindowState::fullScreen), "fullScreen");
    for (const char* other : {"", "Minimized", "fullscreen", "none"})
        EXPECT_EQ(switcherWindowState(other), std::nullopt);

    // A new window has no state, which means an ordinary one and is not dimmed. Full screen is a
    // state as well, so dimming cannot simply test whether there is one.
    SwitcherWindow window;
    EXPECT_FALSE(window.dimmed());
    window.state = SwitcherWindowState::fullScreen;
    EXPECT_FALSE(window.dimmed());
    window.state = SwitcherWindowState::minimized;
    EXPECT_TRUE(window.dimmed());
    window.state = SwitcherWindowState::hidden;
    EXPECT_TRUE(window.dimmed());
}

}  // namespace
}  // namespace veskadock
