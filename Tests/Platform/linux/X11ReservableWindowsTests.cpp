/*
 * Checks which X11 client windows count as reservable and which process a menu window belongs to.
 * Each case changes one plain client window, passes it to classify with a fixed Context, and
 * compares whether it is listed, whether it is eligible and whether it is reported as maximized.
 * The same test covers reading by id and turning ids back into window numbers. menuOwner is
 * checked separately on lists of window types. No X server is involved: the atoms, pids and frames
 * are plain values made up here.
 */
#include "Platform/linux/X11ReservableWindows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

using zavorovu::Rect;

// The atoms only have to differ from one another, because the code under test learns their meaning
// from the Context or from the list of menu types.
constexpr xcb_atom_t normal = 10, fullScreen = 11, hidden = 12, maxVert = 13, maxHorz = 14, dialog = 15, dock = 16;
constexpr xcb_atom_t popupMenu = 20, dropdownMenu = 21, menu = 22;

// Builds a window that passes every test of classify: normal type, mapped, on desktop 0 and owned
// by process 100. A case then spoils one property at a time.
ClientWindow client(xcb_window_t id, Rect frame) {
    ClientWindow made;
    made.id = id;
    made.pid = 100;
    made.types = {normal};
    made.mapped = true;
    made.desktop = 0;
    made.frame = frame;
    return made;
}

TEST(X11ReservableWindowsTests, NormalWindowsOfOtherLiveProcessesOnTheDesktopAreReservableAndSomeNotEligible) {
    const Rect big{0, 0, 800, 600};
    struct Case {
        const char* name;
        ClientWindow window;
        // Listed, and eligible when listed.
        bool listed;
        // Compared only for listed windows, so false beside an unlisted window carries no further
        // claim.
        bool eligible;
    };
    // Applies a change to a fresh copy of the 800 x 600 window, so no case sees the changes of
    // another.
    auto with = [&](auto change) {
        ClientWindow made = client(7, big);
        change(made);
        return made;
    };
    const std::vector<Case> cases{
        {"a normal window", client(7, big), true, true},
        {"exactly 160 x 100", client(7, {0, 0, 160, 100}), true, true},
        {"159 wide", client(7, {0, 0, 159, 100}), false, false},
        {"99 high", client(7, {0, 0, 160, 99}), false, false},
        {"ours", with([](ClientWindow& w) { w.pid = 1; }), false, false},
        {"ours, titled but undecorated", with([](ClientWindow& w) {
             w.pid = 1;
             w.named = true;
             w.frameExtents = {0, 0, 0, 0};
         }),
         false, false},
        {"ours, titled and decorated (the settings window)", with([](ClientWindow& w) {
             w.pid = 1;
             w.named = true;
             w.frameExtents = {1, 1, 24, 1};
         }),
         true, true},
        {"no pid", with([](ClientWindow& w) { w.pid = 0; }), false, false},
        {"of a process that ended", with([](ClientWindow& w) { w.pid = 666; }), false, false},
        {"unmapped", with([](ClientWindow& w) { w.mapped = false; }), false, false},
        {"a dialog", with([](ClientWindow& w) {
             w.types = {dialog, normal};
         }),
         false, false},
        {"a Dock", with([](ClientWindow& w) { w.types = {dock}; }), false, false},
        {"untyped", with([](ClientWindow& w) { w.types = {}; }), true, true},
        {"untyped and transient", with([](ClientWindow& w) {
             w.types = {};
             w.transientFor = 9;
         }),
         false, false},
        {"on another desktop", with([](ClientWindow& w) { w.desktop = 1; }), false, false},
        {"on every desktop", with([](ClientWindow& w) { w.desktop = ClientWindow::allDesktops; }), true, true},
        {"in full screen", with([](ClientWindow& w) { w.states = {fullScreen}; }), true, false},
        {"hidden", with([](ClientWindow& w) { w.states = {hidden}; }), true, false},
        // No strut keeps it clear of a Dock between two displays.
        {"maximized vertically", with([](ClientWindow& w) { w.states = {maxVert}; }), true, true},
        {"maximized horizontally", with([](ClientWindow& w) { w.states = {maxHorz}; }), true, true},
    };
    // Process 1 is ours and desktop 0 is the current one, which is what the cases with pid 1 and
    // desktop 1 rely on. The last member tells whether a process lives; only 666 does not.
    const X11ReservableWindows::Context context{1,      0,       normal,  fullScreen,
                                                hidden, maxVert, maxHorz, [](std::int32_t pid) { return pid != 666; }};
    for (const Case& c : cases) {
        const std::vector<ReservableWindow> read = X11ReservableWindows::classify({c.window}, context, std::nullopt);
        // This must be an ASSERT, since front() below is undefined on an empty result.
        ASSERT_EQ(read.size(), c.listed ? 1u : 0u) << c.name;
        if (!c.listed) continue;
        EXPECT_EQ(read.front().id, "7") << c.name;
        EXPECT_EQ(read.front().frame, c.window.frame) << c.name;
        EXPECT_EQ(read.front().eligible, c.eligible) << c.name;
        // One axis is enough to be reported as maximized.
        EXPECT_EQ(read.front().maximized, c.window.hasState(maxVert) || c.window.hasState(maxHorz)) << c.name;
    }

    // A read by ids reads only those; ids are the XIDs and only those.
    const std::vector<ClientWindow> two{client(7, big), client(8, big)};
    const auto named = X11ReservableWindows::classify(two, context, std::set<std::string>{"8"});
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named.front().id, "8");
    EXPECT_EQ(X11ReservableWindows::windowOf("8"), 8u);
    // The whole string must be a positive decimal number: empty text, zero, a trailing letter, a
    // sign and a prefix are all refused.
    for (const char* bad : {"", "0", "8x", "-8", "own:1"}) EXPECT_FALSE(X11ReservableWindows::windowOf(bad)) << bad;
}

TEST(X11ReservableWindowsTests, AMenuWindowStandsForItsProcessOrTheOwnerOfTheWindowItIsTransientFor) {
    // The last two arguments of menuOwner are the window's own pid and the pid of the window it is
    // transient for. Zero means unknown there and nobody in the result.
    const std::vector<xcb_atom_t> menus{popupMenu, dropdownMenu, menu};
    EXPECT_EQ(X11MenuWindows::menuOwner({popupMenu}, menus, 42, 0), 42);
    EXPECT_EQ(X11MenuWindows::menuOwner({dropdownMenu}, menus, 0, 43), 43);
    EXPECT_EQ(X11MenuWindows::menuOwner({menu}, menus, 42, 43), 42) << "its own pid first";
    EXPECT_EQ(X11MenuWindows::menuOwner({normal}, menus, 42, 43), 0) << "a tooltip or a normal window is no menu";
    EXPECT_EQ(X11MenuWindows::menuOwner({}, menus, 42, 43), 0);
    EXPECT_EQ(X11MenuWindows::menuOwner({popupMenu}, menus, 0, 0), 0) << "a menu that names nobody";
}

}  // namespace
}  // namespace platform::x11
