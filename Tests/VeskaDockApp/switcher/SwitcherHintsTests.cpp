/*
 * Checks which hint chips and footer actions SwitcherState offers in strip, map and search mode.
 * Each test builds display layouts with the shared fixtures, copies them and changes the mode,
 * selection, view, query or features, then compares the whole vector returned by hints() or
 * footer(). Order and completeness therefore count as much as content: one extra chip fails a
 * case. The cases of a table share one expectation, so the case name is streamed into the failure
 * to tell them apart.
 */
#include "VeskaDock/switcher/SwitcherHints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherState.h"
#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::switcherDisplay;
using test::switcherState;
using test::switcherWindow;
using test::switcherWindows;
using zavorovu::Rect;
using Hint = SwitcherHint;
using HintKind = SwitcherHint::Kind;
using Footer = SwitcherFooterItem;
using FooterKind = SwitcherFooterItem::Kind;

// Y grows downwards: upper ends at -900 + 900 = 0, where lower begins, and lowest begins at 1000,
// where lower ends. right and farRight continue left along its top edge. The touching edges are
// what make these displays neighbours for the arrow chips.
constexpr Rect left{0, 0, 1600, 1000};
constexpr Rect right{1600, 0, 800, 600};
constexpr Rect farRight{2400, 0, 800, 600};
constexpr Rect lower{0, 0, 1600, 1000};
constexpr Rect upper{0, -900, 1440, 900};
constexpr Rect lowest{0, 1000, 1600, 900};

// Takes the state by value and returns the changed copy, so one const fixture can serve several
// cases. The selection is not checked here, which lets a case pass 40 or -1 to mean that nothing
// is selected.
SwitcherState with(SwitcherState state, SwitcherMode mode, int selection) {
    state.mode = mode;
    state.selection = selection;
    return state;
}

TEST(SwitcherHints, TheFirstMatchingRuleDecidesTheChips) {
    const auto sideBySide = switcherState({switcherDisplay("A", 1, left, switcherWindows(1, 2, left)),
                                           switcherDisplay("B", 2, right, switcherWindows(11, 2, right))},
                                          "A");
    const auto three = switcherState(
        {switcherDisplay("A", 1, left, switcherWindows(1, 2, left)),
         switcherDisplay("B", 2, right, switcherWindows(11, 2, right)), switcherDisplay("C", 3, farRight)},
        "A");
    // Puts Up, with one window, over Low, with the given number. The view is replaced after
    // construction, so the shown display can differ from the Low the state was built with.
    const auto stacked = [](int windows, std::string view, int selection) {
        auto state = switcherState({switcherDisplay("Up", 1, upper, switcherWindows(31, 1, upper)),
                                    switcherDisplay("Low", 2, lower, switcherWindows(1, windows, lower))},
                                   "Low");
        state.view = std::move(view);
        state.selection = selection;
        return state;
    };
    // The picker is opened in strip mode and in map mode, and both cases expect the single
    // pickDisplay chip: an open picker outranks the mode.
    auto picking = three;
    picking.sendPick = true;
    auto pickingInMap = with(three, SwitcherMode::map, 0);
    pickingInMap.sendPick = true;
    auto searching = switcherState(
        {switcherDisplay(
             "A", 1, left,
             {switcherWindow(1, "Report draft"), switcherWindow(2, "report final"), switcherWindow(3, "Notes")}),
         switcherDisplay("B", 2, right, {switcherWindow(4, "Old REPORT"), switcherWindow(5, "Mail")})},
        "A");
    searching.mode = SwitcherMode::search;
    // Matches Report draft, report final and Old REPORT but neither Notes nor Mail, so the chip
    // says 3 of 5. The count ignores case and spans both displays.
    searching.query = "report";
    auto noMatches = searching;
    noMatches.query = "nothing";
    const auto oneDisplay = switcherState({switcherDisplay("A", 1, left, switcherWindows(1, 3, left))}, "A");
    auto noJump = stacked(2, "Low", 0);
    // With these features the layout that otherwise gets an above chip is expected to show neither
    // arrow nor number chips, just allDisplays and search.
    noJump.features = SwitcherFeatures{14};
    const auto threeStacked =
        switcherState({switcherDisplay("Up", 1, upper), switcherDisplay("Mid", 2, lower, switcherWindows(1, 2, lower)),
                       switcherDisplay("Down", 3, lowest)},
                      "Mid");

    struct Case {
        const char* name;
        SwitcherState state;
        std::vector<SwitcherHint> hints;
    };
    // Map selections index the cards of all displays in order: A holds 0 and 1, so 2 is B's first
    // window and mapReturn names Short B. In the strip, arrow chips depend on the selected row: of
    // seven windows in two rows, index 5 is in the lower row and gets no above chip, while index 1
    // is in the upper row and gets one. With one row and a single stacked neighbour, the arrow
    // chip stands without a number chip.
    const std::vector<Case> cases = {
        {"the picker open", picking, {Hint::of(HintKind::pickDisplay)}},
        {"the picker open in the map", pickingInMap, {Hint::of(HintKind::pickDisplay)}},
        {"map, two displays, a window here",
         with(sideBySide, SwitcherMode::map, 0),
         {Hint::of(HintKind::move), Hint::mapReturn(std::nullopt)}},
        {"map, three displays, a window of B",
         with(three, SwitcherMode::map, 2),
         {Hint::of(HintKind::move), Hint::openDisplayNumbers(3), Hint::mapReturn("Short B")}},
        {"map, nothing selected",
         with(three, SwitcherMode::map, 40),
         {Hint::of(HintKind::move), Hint::openDisplayNumbers(3), Hint::mapReturn(std::nullopt)}},
        {"search, three of five", searching, {Hint::matches(3, 5)}},
        {"search, none of five", noMatches, {Hint::matches(0, 5)}},
        {"strip, one display, one row", oneDisplay, {Hint::of(HintKind::search)}},
        {"strip, stacked, one row, the lower shown",
         stacked(2, "Low", 0),
         {Hint::above("Short Up"), Hint::of(HintKind::allDisplays), Hint::of(HintKind::search)}},
        {"strip, stacked, two rows, the second row selected",
         stacked(7, "Low", 5),
         {Hint::of(HintKind::rows), Hint::displayNumbers(2), Hint::of(HintKind::allDisplays),
          Hint::of(HintKind::search)}},
        {"strip, stacked, two rows, the first row selected",
         stacked(7, "Low", 1),
         {Hint::of(HintKind::rows), Hint::above("Short Up"), Hint::displayNumbers(2), Hint::of(HintKind::allDisplays),
          Hint::of(HintKind::search)}},
        {"strip, side by side",
         sideBySide,
         {Hint::displayNumbers(2), Hint::of(HintKind::allDisplays), Hint::of(HintKind::search)}},
        {"strip, the upper display's single row",
         stacked(0, "Up", 0),
         {Hint::below("Short Low"), Hint::of(HintKind::allDisplays), Hint::of(HintKind::search)}},
        {"strip, between two displays",
         threeStacked,
         {Hint::above("Short Up"), Hint::below("Short Down"), Hint::displayNumbers(3), Hint::of(HintKind::allDisplays),
          Hint::of(HintKind::search)}},
        {"strip, without jumping", noJump, {Hint::of(HintKind::allDisplays), Hint::of(HintKind::search)}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.state.hints(), c.hints) << c.name;

    // A shown display without any window still has a row, the first and the last.
    auto empty = switcherState({switcherDisplay("Up", 1, upper), switcherDisplay("Low", 2, lower)}, "Low");
    // The strip of Up has no cards, so the below chip must not depend on finding the row of a
    // selected window.
    empty.view = "Up";
    EXPECT_EQ(empty.hints(), (std::vector<Hint>{Hint::below("Short Low"), Hint::of(HintKind::allDisplays),
                                                Hint::of(HintKind::search)}));
}

TEST(SwitcherFooter, TheFirstMatchingRuleDecidesTheActions) {
    const auto window = [](std::uint32_t id, std::optional<SwitcherWindowState> state, Rect on) {
        return switcherWindow(id, "", state, "Editor", 100, {on.x + 10, on.y + 10, 300, 200});
    };
    const auto two =
        switcherState({switcherDisplay("A", 1, left,
                                       {window(1, std::nullopt, left), window(2, SwitcherWindowState::minimized, left),
                                        window(3, SwitcherWindowState::hidden, left),
                                        window(4, SwitcherWindowState::fullScreen, left)}),
                       switcherDisplay("B", 2, right, switcherWindows(11, 5, right))},
                      "A");
    auto three = two;
    three.displays.push_back(switcherDisplay("C", 3, farRight));
    const auto one = switcherState({switcherDisplay("A", 1, left, {window(1, std::nullopt, left)})}, "A");
    // Each call starts from a fresh copy of two, so a query, selection or feature set does not
    // leak into the next case.
    const auto search = [&](std::string query, int selection, SwitcherFeatures features = SwitcherFeatures::all()) {
        auto state = two;
        state.mode = SwitcherMode::search;
        state.query = std::move(query);
        state.selection = selection;
        state.features = features;
        return state;
    };
    auto otherDisplay = with(two, SwitcherMode::map, 4);  // w11
    auto otherStill = otherDisplay;
    otherStill.features = SwitcherFeatures{11};
    auto picker = with(three, SwitcherMode::strip, 0);
    picker.sendPick = true;
    auto pickerAway = picker;
    // Selection 30 names no window, and the case expects just close: with nothing to send, the
    // open picker no longer decides the footer.
    pickerAway.selection = 30;

    const auto closing = [](std::string app = "Editor") {
        return std::vector<Footer>{Footer::of(FooterKind::closeWindow), Footer::quit(std::move(app))};
    };
    const auto plus = [](std::vector<Footer> first, const std::vector<Footer>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };

    struct Case {
        const char* name;
        SwitcherState state;
        std::vector<SwitcherFooterItem> footer;
    };
    // A send action names its target when there is one other display, Short B, and leaves the name
    // out with three displays, where a choice is needed. A full-screen window can be sent but has
    // no release action. In the map, A's windows take 0 to 3, w11 is 4, and 5 is the cell for the
    // rest of B. Window 13 matches one window on B, so bringing it here is offered as well.
    const std::vector<Case> cases = {
        {"a minimized window here, two displays", with(two, SwitcherMode::strip, 1),
         plus({Footer::of(FooterKind::releaseToRestore), Footer::sendTo("Short B")}, closing())},
        {"a hidden window here, three displays", with(three, SwitcherMode::strip, 2),
         plus({Footer::of(FooterKind::releaseToShow), Footer::sendTo(std::nullopt)}, closing())},
        {"a full-screen window here", with(two, SwitcherMode::strip, 3), plus({Footer::sendTo("Short B")}, closing())},
        {"an ordinary window, one display", one, closing()},
        {"a window of another display", otherDisplay,
         plus({Footer::of(FooterKind::releaseToSwitchThere), Footer::of(FooterKind::bringHere)}, closing("App"))},
        {"a window of another display without moving", otherStill,
         plus({Footer::of(FooterKind::releaseToSwitchThere)}, closing("App"))},
        {"the more-windows cell",
         with(two, SwitcherMode::map, 5),
         {Footer::openDisplay("Short B"), Footer::of(FooterKind::close)}},
        {"nothing selected", with(two, SwitcherMode::strip, -1), {Footer::of(FooterKind::close)}},
        {"search, one match elsewhere",
         search("Window 13", 0),
         {Footer::of(FooterKind::returnSwitch), Footer::of(FooterKind::shiftReturnBring),
          Footer::of(FooterKind::back)}},
        {"search, one match elsewhere without moving",
         search("Window 13", 0, SwitcherFeatures{11}),
         {Footer::of(FooterKind::returnSwitch), Footer::of(FooterKind::back)}},
        {"search, several matches here",
         search("Window", 1),
         {Footer::of(FooterKind::tabNext), Footer::of(FooterKind::returnSwitch), Footer::of(FooterKind::back)}},
        {"search, no matches", search("zzz", 0), {Footer::of(FooterKind::back)}},
        {"the picker",
         picker,
         {Footer::sendPicker("Window 1", {{"B", 2, "Short B"}, {"C", 3, "Short C"}}), Footer::of(FooterKind::cancel)}},
        {"the picker with the selection moved to nothing", pickerAway, {Footer::of(FooterKind::close)}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.state.footer(), c.footer) << c.name;
}

}  // namespace
}  // namespace veskadock
