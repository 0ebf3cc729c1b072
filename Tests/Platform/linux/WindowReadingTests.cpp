/*
 * Checks how raw readings of X11 windows become entries of a window list. The tests fill
 * WindowReading values by hand, with made-up atom numbers, so no X server is needed.
 * windowListEntries takes the readings bottom to top and gives entries front to back, with level,
 * frame and visibility worked out; frontmostAt then searches such entries for a point. The last
 * tests cover the text of names, classes and titles as the server sends it.
 */
#include "Platform/linux/WindowReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Platform/WindowLevels.h"

namespace platform::x11 {
namespace {

// Atom numbers of a pretend server.
enum : xcb_atom_t { normal = 101, dialog, utility, dock, desktopType, foreign, above, hidden, sticky };

// The atoms foreign and sticky are left out on purpose: they play the types and states the code
// does not know.
const WindowLevelAtoms atoms{
    .dockType = dock,
    .desktopType = desktopType,
    .ordinaryTypes = {normal, dialog, utility},
    .aboveState = above,
    .hiddenState = hidden,
};

TEST(WindowReading, TheLevelComesFromTheFirstKnownTypeAndTheAboveState) {
    struct Case {
        std::vector<xcb_atom_t> types;
        std::vector<xcb_atom_t> states;
        std::int32_t level;
    };
    // The above state raises a window to floating but does not lower it, so a dock keeps its level
    // and a desktop window rises. In {utility, dock} the utility type is already a known one, so
    // the dock after it is not looked at.
    const std::vector<Case> cases{
        {{}, {}, windowLevels::normal},
        {{normal}, {}, windowLevels::normal},
        {{dialog}, {sticky}, windowLevels::normal},
        {{dock}, {}, windowLevels::dock},
        {{desktopType}, {}, windowLevels::desktopIcon},
        {{normal}, {above}, windowLevels::floating},
        {{dialog}, {sticky, above}, windowLevels::floating},
        // Kept above, a dock stays at its own, higher level.
        {{dock}, {above}, windowLevels::dock},
        // A type of another convention falls back to the next; the first known decides.
        {{foreign, dock}, {}, windowLevels::dock},
        {{utility, dock}, {}, windowLevels::normal},
        {{foreign}, {}, windowLevels::normal},
        {{desktopType}, {above}, windowLevels::floating},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
        EXPECT_EQ(windowLayer(cases[index].types, cases[index].states, atoms), cases[index].level) << "case " << index;
}

TEST(WindowReading, TheFrameIsTheClientAreaGrownByTheWindowManagersFrame) {
    const zavorovu::Rect client{100, 50, 300, 200};
    // The extents are left, right, top and bottom. The origin moves to 100 - 1 and 50 - 25, and
    // the size grows to 300 + 1 + 2 by 200 + 25 + 4.
    EXPECT_EQ(grownByFrame(client, {1, 2, 25, 4}), (zavorovu::Rect{99, 25, 303, 229}));
    EXPECT_EQ(grownByFrame(client, {}), client);
    EXPECT_EQ(grownByFrame(client, {1, 2, 3}), client) << "a malformed extent";
}

// An ordinary visible window on desktop 0 with no types or states. Tests change the one field they
// are about.
WindowReading reading(xcb_window_t id) {
    return WindowReading{.id = id, .clientArea = zavorovu::Rect{10, 20, 30, 40}, .desktop = 0, .viewable = true};
}

std::vector<std::uint32_t> numbers(const std::vector<WindowListEntry>& entries) {
    std::vector<std::uint32_t> found;
    // An entry without a number shows up as 0, an id that no window here has.
    for (const auto& entry : entries) found.push_back(entry.number.value_or(0));
    return found;
}

TEST(WindowReading, EntriesRunFrontToBackAndLeaveOutWindowsThatWent) {
    auto gone = reading(2);
    gone.gone = true;
    const std::vector<WindowReading> bottomToTop{reading(1), gone, reading(3), reading(4)};
    EXPECT_EQ(numbers(windowListEntries(bottomToTop, 0, atoms, {})), (std::vector<std::uint32_t>{4, 3, 1}));
}

TEST(WindowReading, AnEntrySaysWhatTheWindowSaysAndNothingItDoesNot) {
    WindowReading full = reading(7);
    full.pid = 4321;
    full.className = "Editor";
    full.name = "";
    full.frameExtents = {1, 1, 20, 1};
    // Opacity is a fraction of the largest 32-bit value. This one is half of it to within about
    // 1e-10, which is why the check below allows 1e-9.
    full.opacity = 0x7FFFFFFF;
    full.types = {dialog};
    full.states = {above};
    // The bare window comes last, so it is the topmost and becomes entries[0].
    const auto entries = windowListEntries({full, WindowReading{.id = 8}}, 0, atoms, {});
    ASSERT_EQ(entries.size(), 2u);

    // Front: the bare window, whose fields are missing where it sets none.
    EXPECT_EQ(entries[0].number, 8u);
    EXPECT_EQ(entries[0].ownerPid, std::nullopt);
    EXPECT_EQ(entries[0].ownerName, std::nullopt);
    EXPECT_EQ(entries[0].name, std::nullopt);
    EXPECT_EQ(entries[0].bounds, std::nullopt);
    EXPECT_EQ(entries[0].alpha, 1.0) << "no opacity is opaque";
    EXPECT_EQ(entries[0].layer, windowLevels::normal);
    EXPECT_EQ(entries[0].onScreen, false) << "not viewable";

    EXPECT_EQ(entries[1].ownerPid, 4321);
    EXPECT_EQ(entries[1].ownerName, "Editor");
    EXPECT_EQ(entries[1].name, "") << "an empty name is a name";
    // The client area 10, 20, 30, 40 grown by 1 left, 1 right, 20 at the top and 1 at the bottom.
    EXPECT_EQ(entries[1].bounds, (zavorovu::Rect{9, 0, 32, 61}));
    EXPECT_NEAR(*entries[1].alpha, 0.5, 1e-9);
    EXPECT_EQ(entries[1].layer, windowLevels::floating);
    EXPECT_EQ(entries[1].onScreen, true);
}

TEST(WindowReading, OnScreenIsViewableNotHiddenAndOnTheCurrentDesktop) {
    struct Case {
        bool viewable;
        std::vector<xcb_atom_t> states;
        std::optional<std::uint32_t> desktop;
        std::optional<std::uint32_t> current;
        bool onScreen;
    };
    // The sticky state does not put a window of desktop 2 on desktop 1; only the desktop value for
    // all desktops does.
    const std::vector<Case> cases{
        {true, {}, 1, 1, true},
        {false, {}, 1, 1, false},
        {true, {hidden}, 1, 1, false},
        {true, {sticky}, 2, 1, false},
        {true, {}, desktopMembership::allDesktops, 1, true},
        // Without desktops of the window manager, or of the window, every window is on it.
        {true, {}, 2, std::nullopt, true},
        {true, {}, std::nullopt, 1, true},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        WindowReading window = reading(1);
        window.viewable = cases[index].viewable;
        window.states = cases[index].states;
        window.desktop = cases[index].desktop;
        const auto all = windowListEntries({window}, cases[index].current, atoms, {});
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].onScreen, cases[index].onScreen) << "case " << index;
        // The filter must agree with the flag: a window is listed just when its entry says it is
        // on screen.
        const auto shown = windowListEntries({window}, cases[index].current, atoms, {.onScreenOnly = true});
        EXPECT_EQ(shown.size(), cases[index].onScreen ? 1u : 0u) << "case " << index;
    }
}

TEST(WindowReading, DesktopElementsCanBeLeftOut) {
    WindowReading background = reading(1);
    background.types = {desktopType};
    WindowReading panel = reading(2);
    panel.types = {dock};
    // The unknown type is skipped and the desktop type after it decides, so this window is left
    // out along with the background. The panel stays, as a dock is no desktop element.
    WindowReading foreignFirst = reading(3);
    foreignFirst.types = {foreign, desktopType};
    const std::vector<WindowReading> windows{background, panel, foreignFirst, reading(4)};
    EXPECT_EQ(numbers(windowListEntries(windows, 0, atoms, {})), (std::vector<std::uint32_t>{4, 3, 2, 1}));
    EXPECT_EQ(numbers(windowListEntries(windows, 0, atoms, {.excludeDesktopElements = true})),
              (std::vector<std::uint32_t>{4, 2}));
}

TEST(WindowReading, TheFrontmostWindowOnScreenHoldingThePointIsFound) {
    std::vector<WindowListEntry> frontToBack{
        {.number = 1, .bounds = zavorovu::Rect{0, 0, 100, 100}, .onScreen = false},
        {.number = 2, .bounds = std::nullopt, .onScreen = true},
        {.number = 3, .bounds = zavorovu::Rect{50, 50, 100, 100}, .onScreen = true},
        {.number = 4, .bounds = zavorovu::Rect{0, 0, 100, 100}, .onScreen = true},
    };
    // Windows 3 and 4 both hold this point, and the one nearer the front wins.
    EXPECT_EQ(frontmostAt(frontToBack, {60, 60})->number, 3u);
    EXPECT_EQ(frontmostAt(frontToBack, {10, 10})->number, 4u) << "behind a window off screen";
    EXPECT_EQ(frontmostAt(frontToBack, {0, 0})->number, 4u) << "the top-left corner is inside";
    // Window 3 spans x from 50 up to but not including 150, and window 4 ends at 100.
    EXPECT_EQ(frontmostAt(frontToBack, {150, 60}), std::nullopt) << "the right edge is outside";
    EXPECT_EQ(frontmostAt(frontToBack, {200, 200}), std::nullopt);
}

TEST(WindowReading, NamesOfTheStringTypeAreLatin1) {
    // Each Latin-1 byte from 0x80 up becomes two bytes in UTF-8, so 0xe9 turns into 0xc3 0xa9,
    // while ASCII stays as it is.
    EXPECT_EQ(latin1ToUtf8("Caf\xe9 \xff"), "Caf\xc3\xa9 \xc3\xbf");
    EXPECT_EQ(latin1ToUtf8("plain"), "plain");
    // The length is given because a string built from the literal alone would end at the first
    // zero byte. The value holds two names, each ended by a zero, and the second is the class.
    EXPECT_EQ(wmClassName(std::string("editor\0Editor\0", 14)), "Editor");
    EXPECT_EQ(wmClassName(std::string("editor\0Editor", 13)), "Editor") << "without the final terminator";
    EXPECT_EQ(wmClassName(std::string("editor\0\0", 8)), std::nullopt);
    EXPECT_EQ(wmClassName("editor"), std::nullopt);
    EXPECT_EQ(wmClassName(std::string("m\0M\xfc", 4)), "M\xc3\xbc");
    EXPECT_EQ(wmClassNames(std::string("editor\0Editor\0", 14)),
              (std::pair<std::string, std::string>("editor", "Editor")));
    // Where wmClassName gives nothing for lack of a second name, wmClassNames still returns the
    // first, with the second empty.
    EXPECT_EQ(wmClassNames("no-terminator"), (std::pair<std::string, std::string>("no-terminator", "")));
}

// A title read only as far as the read's length goes loses the character the cut split,
// and nothing more.
TEST(WindowReading, ATitleCutByTheReadEndsOnAWholeCharacter) {
    // The lead byte tells how long a character should be: 0xe2 starts one of three bytes, so two
    // of them are dropped and all three are kept.
    for (const auto& [cut, kept] : std::vector<std::pair<std::string, std::string>>{
             {"plain", "plain"},
             {"ab\xc3", "ab"},
             {"\xe2\x82", ""},
             {"\xe2\x82\xac", "\xe2\x82\xac"},
             {"a\xf0\x9f\x98", "a"},
             {"x\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x80"},
             {"", ""},
         })
        EXPECT_EQ(withoutCutCharacter(cut), kept) << cut;

    // As the X server answers a read that stops short of the whole property.
    const std::string bytes = "T\xc3\xa9l\xc3";
    // A property reply is a header with the value right behind it, so one buffer holds both.
    std::vector<unsigned char> reply(sizeof(xcb_get_property_reply_t) + bytes.size());
    auto* header = reinterpret_cast<xcb_get_property_reply_t*>(reply.data());
    // Format 8 means units of one byte, so value_len is the number of bytes.
    header->format = 8;
    header->value_len = static_cast<std::uint32_t>(bytes.size());
    // Bytes left over on the server mark the title as cut short, so the lone 0xc3 at its end is
    // taken for half a character and dropped.
    header->bytes_after = 4 << 20;
    std::copy(bytes.begin(), bytes.end(), reply.begin() + sizeof(xcb_get_property_reply_t));
    EXPECT_EQ(windowTitle(header, nullptr), "T\xc3\xa9l");
    // With nothing left over, the same 0xc3 was sent by the window itself and is kept.
    header->bytes_after = 0;
    EXPECT_EQ(windowTitle(header, nullptr), bytes) << "a title read whole is kept as sent";
    EXPECT_EQ(windowTitle(nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace platform::x11
