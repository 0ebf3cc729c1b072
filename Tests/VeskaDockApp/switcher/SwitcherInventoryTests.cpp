/*
 * Checks how raw screen and window lists become the displays a switcher shows. displays() orders
 * and numbers the screens, onScreenRows() and hiddenRows() filter window lists down to rows, and
 * assemble() merges those rows with the minimized windows onto the displays. pointerDisplay()
 * picks a display for a pointer position. The filters and the merge are tested apart with
 * hand-made data, so assemble() gets rows here that did not pass through a filter.
 */
#include "VeskaDock/switcher/SwitcherInventory.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace veskadock {
namespace {

namespace Inventory = SwitcherInventory;
using zavorovu::Rect;

// Ordered comparisons with a NaN are false, so a check such as width < 60 would let it through.
// The rows using these two values need a test for finite bounds of its own.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Joins id and number, so one comparison covers the order and the numbering together.
std::vector<std::string> ids(const std::vector<SwitcherDisplay>& displays) {
    std::vector<std::string> result;
    for (const auto& display : displays) result.push_back(display.id + "#" + std::to_string(display.number));
    return result;
}

std::vector<std::uint32_t> windowIds(const SwitcherDisplay& display) {
    std::vector<std::uint32_t> result;
    for (const auto& window : display.windows) result.push_back(window.id);
    return result;
}

TEST(SwitcherInventory, DisplaysAreOrderedLeftThenTopAndNumberedWithShortNames) {
    const std::vector<Inventory::Screen> screens = {
        {"right", "Right", false, {1920, -500, 1280, 2000}, {1920, -500, 1280, 1980}},
        {"lowerLeft", "Lower", false, {0, 0, 1920, 1080}, {0, 25, 1920, 1055}},
        {"upperLeft", "Upper", false, {0, -1080, 1920, 1080}, {0, -1080, 1920, 1080}},
        {"farLeft", "Far", false, {-1280, 900, 1280, 800}, {-1280, 900, 1280, 800}},
    };
    // Sorted by left edge: -1280, then the two screens at 0, then 1920. The tie at 0 goes by top
    // edge, so upperLeft at -1080 precedes lowerLeft at 0, and right comes last although its top
    // is at -500.
    const auto displays = Inventory::displays(screens);
    EXPECT_EQ(ids(displays), (std::vector<std::string>{"farLeft#1", "upperLeft#2", "lowerLeft#3", "right#4"}));
    EXPECT_EQ(displays[2].visible, (Rect{0, 25, 1920, 1055}));
    EXPECT_TRUE(displays[2].windows.empty());

    struct Case {
        std::string name;
        bool builtIn;
        std::string shortName;
    };
    // Eighteen characters stay whole; from nineteen on, the first 17 are kept and an ellipsis
    // makes the eighteenth. The accented name needs characters counted, not UTF-8 bytes: 17 bytes
    // would end two characters earlier. A built-in display gets the fixed name in place of its
    // own.
    const std::vector<Case> cases = {
        {"Eighteen letters!!", false, "Eighteen letters!!"},
        {"Nineteen letters!!!", false, "Nineteen letters!\u2026"},
        {"Écran numéro dix-neuf", false, "Écran numéro dix-\u2026"},
        {"Color LCD", true, "Built-in"},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Inventory::shortName(c.name, c.builtIn), c.shortName) << c.name;

    // The start of the connector name decides, with case respected: eDP1 counts without a dash,
    // edp-1 does not.
    for (const auto& [output, builtIn] : std::vector<std::pair<std::string, bool>>{{"eDP-1", true},
                                                                                   {"eDP1", true},
                                                                                   {"LVDS-1", true},
                                                                                   {"DSI-1", true},
                                                                                   {"DP-1", false},
                                                                                   {"HDMI-A-1", false},
                                                                                   {"DUMMY0", false},
                                                                                   {"edp-1", false},
                                                                                   {"", false}}) {
        EXPECT_EQ(Inventory::isBuiltInOutput(output), builtIn) << output;
    }
}

TEST(SwitcherInventory, OnScreenRowsKeepOrdinaryWindowsOfOtherProcessesFrontToBack) {
    // The defaults describe a window that passes the filter, so an entry below differs from them
    // just in what it tests.
    const auto entry = [](std::uint32_t number, Rect bounds, std::optional<double> alpha = 1.0, std::int32_t layer = 0,
                          std::int32_t pid = 10, std::optional<std::string> name = "Title") {
        platform::WindowListEntry result;
        result.number = number;
        result.ownerPid = pid;
        result.layer = layer;
        result.alpha = alpha;
        result.bounds = bounds;
        result.name = std::move(name);
        return result;
    };
    auto numberless = entry(0, {0, 0, 100, 100});
    numberless.number.reset();
    auto layerless = entry(0, {0, 0, 100, 100});
    layerless.layer.reset();
    // The size limits are inclusive: 60 by 40 stays, 59 wide or 39 high goes. Alpha 0.01 goes,
    // 0.02 stays, and an absent alpha counts as visible. Layer 3, the excluded process 99 and
    // entries without a number or a layer go too. What remains keeps its order.
    const std::vector<platform::WindowListEntry> entries = {
        entry(1, {0, 0, 60, 40}),
        entry(2, {0, 0, 59, 100}),
        entry(3, {0, 0, 100, 39}),
        entry(4, {0, 0, 100, 100}, 0.01),
        entry(5, {0, 0, 100, 100}, std::nullopt),
        entry(6, {0, 0, 100, 100}, 1.0, 3),
        entry(7, {0, 0, 100, 100}, 1.0, 0, 99),
        entry(8, {0, 0, nan, 100}),
        entry(9, {0, 0, 100, infinity}),
        entry(10, {nan, 0, 100, 100}),
        entry(11, {0, 0, 100, 100}, 0.02, 0, 10, ""),
        entry(12, {0, 0, 100, 100}, 1.0, 0, 10, std::nullopt),
        numberless,
        layerless,
    };
    const auto rows = Inventory::onScreenRows(entries, 99);
    EXPECT_EQ(rows, (std::vector<Inventory::Row>{{1, 10, "Title", {0, 0, 60, 40}},
                                                 {5, 10, "Title", {0, 0, 100, 100}},
                                                 {11, 10, std::nullopt, {0, 0, 100, 100}},
                                                 {12, 10, std::nullopt, {0, 0, 100, 100}}}));
}

TEST(SwitcherInventory, HiddenRowsAreTheOffScreenWindowsOfHiddenApplications) {
    const auto info = [](std::uint32_t id, std::int32_t pid, bool onScreen, Rect bounds,
                         std::optional<std::string> native) {
        WindowInfo window;
        window.id = id;
        window.pid = pid;
        window.onScreen = onScreen;
        window.bounds = bounds;
        window.nativeTitle = std::move(native);
        window.title = "shown title";
        return window;
    };
    // Process 5 is the hidden application. Window 2 drops out for being on screen, 3 for belonging
    // to process 6, 4 for being 59 wide and 5 for its NaN height. The rows take nativeTitle,
    // absent for window 6, and not the filler title.
    const auto rows = Inventory::hiddenRows(
        {info(1, 5, false, {0, 0, 300, 200}, ""), info(2, 5, true, {0, 0, 300, 200}, "x"),
         info(3, 6, false, {0, 0, 300, 200}, "x"), info(4, 5, false, {0, 0, 59, 200}, "x"),
         info(5, 5, false, {0, 0, 300, nan}, "x"), info(6, 5, false, {0, 0, 300, 200}, std::nullopt)},
        {5});
    EXPECT_EQ(rows,
              (std::vector<Inventory::Row>{{1, 5, "", {0, 0, 300, 200}}, {6, 5, std::nullopt, {0, 0, 300, 200}}}));
}

TEST(SwitcherInventory, AssemblyListsEachWindowOnceOnTheDisplayHoldingMostOfIt) {
    const auto displays = Inventory::displays({{"A", "Left", false, {0, 0, 1000, 800}, {0, 0, 1000, 800}},
                                               {"B", "Right", false, {1000, 0, 1000, 800}, {1000, 0, 1000, 800}}});
    const Inventory::ApplicationTable apps = {{10, {"Editor", true}}, {11, {"Viewer", true}}, {20, {"Helper", false}}};
    const ReservationProcessIdentity owner(10, std::nullopt, "/usr/share/applications/editor.desktop");
    const auto minimized = [&](std::uint32_t id, std::string title, Rect bounds) {
        WindowInfo window;
        window.id = id;
        window.pid = 10;
        window.title = std::move(title);
        window.bounds = bounds;
        window.minimizedOwner = owner;
        return window;
    };

    // Window 1 has 100 of its 300 pt on A and 200 on B, so it goes to B; window 2 is split 100 to
    // 100, and the tie goes to the earlier display. Window 3 equals A's bounds and counts as full
    // screen, while 4 misses B's by one point. Process 20 is marked false in the table and 30 is
    // not in it, and neither gets a card.
    const std::vector<Inventory::Row> onScreen = {
        {1, 10, "Mostly right", {900, 100, 300, 200}},
        {2, 10, "Halves", {900, 100, 200, 200}},
        {3, 10, "Full", {0, 0, 1000, 800}},
        {4, 10, "One point smaller", {1000, 0, 999, 800}},
        {5, 20, "Accessory", {100, 100, 300, 200}},
        {6, 30, "Unknown process", {100, 100, 300, 200}},
        {7, 11, std::nullopt, {100, 100, 300, 200}},
        {8, 11, std::nullopt, {100, 100, 300, 200}},
        {9, 10, "Off every display", {5000, 5000, 300, 200}},
    };
    const std::vector<Inventory::Row> hidden = {
        {12, 11, "", {1100, 100, 300, 200}},
        {1, 10, "Also hidden", {100, 100, 300, 200}},
    };
    // Sources are merged in the order on screen, hidden, minimized, and a repeated id is skipped.
    // Window 9 lay outside both displays on screen; its minimized entry has bounds on A, yet it is
    // expected nowhere, so an id is used up even when its row was not placed.
    const std::vector<WindowInfo> minimizedWindows = {
        minimized(3, "Listed already", {100, 100, 300, 200}),
        minimized(9, "Offered again", {100, 100, 300, 200}),
        minimized(13, "", {1200, 100, 300, 200}),
        minimized(14, "Minimized", {100, 100, 300, 200}),
        minimized(15, "Broken", {100, 100, nan, 200}),
    };
    // The cache fills in for 7, whose row has no title; 8 has no cached title either and falls
    // back to its application's name, Viewer. The entry for 12 is expected to go unused.
    const std::map<std::uint32_t, std::string> titles = {{7, "Cached seven"}, {13, "Cached thirteen"}, {12, "unused"}};

    const auto assembled = Inventory::assemble(displays, onScreen, hidden, minimizedWindows, apps, titles);
    ASSERT_EQ(assembled.size(), 2u);
    EXPECT_EQ(windowIds(assembled[0]), (std::vector<std::uint32_t>{2, 3, 7, 8, 14}));
    EXPECT_EQ(windowIds(assembled[1]), (std::vector<std::uint32_t>{1, 4, 12, 13}));

    // Returns a copy, or a default window for an unknown id, so a missing window ends in failed
    // expectations and not in an invalid reference.
    const auto find = [&](std::uint32_t id) {
        for (const auto& display : assembled) {
            for (const auto& window : display.windows) {
                if (window.id == id) return window;
            }
        }
        return SwitcherWindow{};
    };
    struct Expected {
        std::uint32_t id;
        std::string title;
        std::optional<SwitcherWindowState> state;
    };
    for (const auto& e : std::vector<Expected>{
             {1, "Mostly right", std::nullopt},
             {3, "Full", SwitcherWindowState::fullScreen},
             {4, "One point smaller", std::nullopt},
             {7, "Cached seven", std::nullopt},
             {8, "Viewer", std::nullopt},
             {12, "", SwitcherWindowState::hidden},
             {13, "Cached thirteen", SwitcherWindowState::minimized},
             {14, "Minimized", SwitcherWindowState::minimized},
         }) {
        const auto window = find(e.id);
        EXPECT_EQ(window.title, e.title) << e.id;
        EXPECT_EQ(window.state, e.state) << e.id;
    }
    EXPECT_EQ(find(7).appName, "Viewer");
    EXPECT_EQ(find(14).minimizedOwner, owner);
    EXPECT_EQ(find(1).minimizedOwner, std::nullopt);
    // The bounds stay whole although the window reaches across both displays: assigning it to B
    // does not clip them.
    EXPECT_EQ(find(1).bounds, (Rect{900, 100, 300, 200}));
}

TEST(SwitcherInventory, ThePointerPicksTheDisplayItIsOnWithAOnePointMargin) {
    const auto displays = Inventory::displays({{"A", "Left", false, {0, 0, 1000, 800}, {0, 0, 1000, 800}},
                                               {"B", "Right", false, {1000, 0, 1000, 800}, {1000, 0, 1000, 800}}});
    struct Case {
        std::optional<zavorovu::Point> pointer;
        std::optional<std::string> display;
    };
    // Half a point below B still counts as B, but 2 pt beyond its right edge does not, and then
    // the first display is taken, not the nearest. An absent pointer gives the first display too.
    for (const auto& c : std::vector<Case>{{zavorovu::Point{500, 400}, "A"},
                                           {zavorovu::Point{1500, 400}, "B"},
                                           {zavorovu::Point{1999.5, 400}, "B"},
                                           {zavorovu::Point{1500, 800.5}, "B"},
                                           {zavorovu::Point{-0.5, -0.5}, "A"},
                                           {zavorovu::Point{2002, 400}, "A"},
                                           {std::nullopt, "A"}}) {
        EXPECT_EQ(Inventory::pointerDisplay(displays, c.pointer), c.display)
            << (c.pointer ? c.pointer->x : -1) << "," << (c.pointer ? c.pointer->y : -1);
    }
    EXPECT_EQ(Inventory::pointerDisplay({}, zavorovu::Point{0, 0}), std::nullopt);
}

}  // namespace
}  // namespace veskadock
