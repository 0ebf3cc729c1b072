/*
 * Checks the rules the Linux accessibility code rests on: packing a window and one of its parts
 * into a single reference, choosing a subrole from window types, translating X errors, and reading
 * a process's state and start time. Most cases work on plain values and need no X server. The
 * exception is the test's own process, whose entry is read from the running system.
 */
#include "Platform/linux/AccessibilityRules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/linux/ProcessStat.h"

namespace platform::x11 {
namespace {

TEST(X11AccessibilityReferences, KeepWindowsAndTheirButtonsApart) {
    // The window id fills the low 32 bits of a reference and the part's tag sits above them. The
    // window itself has tag 0, so its reference equals its id.
    const xcb_window_t window = 0x1c00007;
    const auto windowReference = encodeReference(window);
    const auto minimize = encodeReference(window, ElementPart::minimizeButton);
    const auto close = encodeReference(window, ElementPart::closeButton);
    EXPECT_EQ(windowReference, window) << "a window element is named by its window id";
    EXPECT_NE(minimize, windowReference);
    EXPECT_NE(close, minimize);
    EXPECT_EQ(decodeReference(windowReference), (ElementReference{window, ElementPart::window}));
    EXPECT_EQ(decodeReference(minimize), (ElementReference{window, ElementPart::minimizeButton}));
    EXPECT_EQ(decodeReference(close), (ElementReference{window, ElementPart::closeButton}));
    // The largest id a window can have keeps its tag.
    EXPECT_EQ(decodeReference(encodeReference(0xFFFFFFFF, ElementPart::closeButton)),
              (ElementReference{0xFFFFFFFF, ElementPart::closeButton}));

    // Decoding must refuse whatever encoding can't produce for a real window: a zero id, with or
    // without a tag, and a tag that stands for no part.
    EXPECT_EQ(decodeReference(0), std::nullopt) << "the application element is no window";
    EXPECT_EQ(decodeReference(std::uint64_t{1} << 32), std::nullopt) << "a button of no window";
    EXPECT_EQ(decodeReference((std::uint64_t{7} << 32) | window), std::nullopt) << "an unknown tag";
}

TEST(X11AccessibilitySubroles, FollowTheWindowTypes) {
    xcb_ewmh_connection_t atoms{};
    xcb_atom_t next = 100;
    // Interned atoms normally come from an X server. Here they are numbered from 100 upward, which
    // is enough because the rule only compares them.
    for (xcb_atom_t* atom :
         {&atoms._NET_WM_WINDOW_TYPE_NORMAL, &atoms._NET_WM_WINDOW_TYPE_DIALOG, &atoms._NET_WM_WINDOW_TYPE_UTILITY,
          &atoms._NET_WM_WINDOW_TYPE_TOOLBAR, &atoms._NET_WM_WINDOW_TYPE_MENU, &atoms._NET_WM_WINDOW_TYPE_DOCK,
          &atoms._NET_WM_WINDOW_TYPE_SPLASH, &atoms._NET_WM_WINDOW_TYPE_DESKTOP,
          &atoms._NET_WM_WINDOW_TYPE_NOTIFICATION})
        *atom = next++;
    const xcb_atom_t unknown = 900;  // another desktop's own type, listed before the standard one

    // The first type in the list that is known decides, so an unknown one is skipped and utility
    // before dialog gives a floating window. The transient flag matters only when no known type is
    // listed, and then makes the window a dialog.
    const struct {
        std::vector<xcb_atom_t> types;
        bool transient;
        std::string_view subrole;
    } cases[] = {
        {{atoms._NET_WM_WINDOW_TYPE_NORMAL}, false, ax::subrole::standardWindow},
        {{atoms._NET_WM_WINDOW_TYPE_NORMAL}, true, ax::subrole::standardWindow},
        {{atoms._NET_WM_WINDOW_TYPE_DIALOG}, false, ax::subrole::dialog},
        {{atoms._NET_WM_WINDOW_TYPE_UTILITY}, false, ax::subrole::floatingWindow},
        {{atoms._NET_WM_WINDOW_TYPE_TOOLBAR}, false, ax::subrole::floatingWindow},
        {{atoms._NET_WM_WINDOW_TYPE_MENU}, false, ax::subrole::floatingWindow},
        {{unknown, atoms._NET_WM_WINDOW_TYPE_DIALOG, atoms._NET_WM_WINDOW_TYPE_NORMAL}, false, ax::subrole::dialog},
        {{atoms._NET_WM_WINDOW_TYPE_UTILITY, atoms._NET_WM_WINDOW_TYPE_DIALOG}, false, ax::subrole::floatingWindow},
        {{}, false, ax::subrole::standardWindow},
        {{}, true, ax::subrole::dialog},
        {{unknown}, true, ax::subrole::dialog},
        {{atoms._NET_WM_WINDOW_TYPE_DOCK}, false, "AXUnknown"},
        {{atoms._NET_WM_WINDOW_TYPE_SPLASH}, false, "AXUnknown"},
        {{atoms._NET_WM_WINDOW_TYPE_NOTIFICATION}, true, "AXUnknown"},
    };
    for (const auto& each : cases) {
        std::string listed;
        for (const auto type : each.types) listed += std::to_string(type) + " ";
        EXPECT_EQ(subroleOf(each.types, each.transient, atoms), each.subrole)
            << "types " << listed << (each.transient ? "transient" : "");
    }
}

TEST(X11AccessibilityErrors, MapXErrorsOntoTheEnumeration) {
    EXPECT_EQ(errorOfX(0), ax::Error::success);
    // Errors about a window or drawable that doesn't exist mean that the element is gone. Other X
    // errors are plain failures.
    EXPECT_EQ(errorOfX(XCB_WINDOW), ax::Error::invalidUIElement);
    EXPECT_EQ(errorOfX(XCB_DRAWABLE), ax::Error::invalidUIElement);
    EXPECT_EQ(errorOfX(XCB_VALUE), ax::Error::failure);
    EXPECT_EQ(errorOfX(XCB_MATCH), ax::Error::failure);
    EXPECT_EQ(errorOfX(XCB_ACCESS), ax::Error::failure);
}

TEST(ProcessStat, ReadsTheStateAndStartTimePastAnyName) {
    // What follows the state letter in a stat line. The start time is field 22 of the whole line,
    // which makes it the nineteenth value here, 987654.
    const std::string tail = " 1 1234 1234 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 987654 1000 200";
    // An empty state marks text that must be rejected: too few fields, no parentheses around the
    // name, or a start time that isn't a number.
    const struct {
        std::string text;
        std::optional<char> state;
        std::uint64_t startTime;
    } cases[] = {
        {"4242 (client) S" + tail + "\n", 'S', 987654},
        {"4242 (a) b) Z c) R" + tail, 'R', 987654},  // the name ends at the last parenthesis
        {"4242 (with spaces ) Z" + tail, 'Z', 987654},
        {"4242 (short) S 1 2 3", std::nullopt, 0},
        {"4242 client S" + tail, std::nullopt, 0},
        {"4242 (client) S 1 1234 1234 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 12x 1000", std::nullopt, 0},
    };
    for (const auto& each : cases) {
        const auto stat = parseProcessStat(each.text);
        ASSERT_EQ(stat.has_value(), each.state.has_value()) << each.text;
        if (!stat) continue;
        EXPECT_EQ(stat->state, *each.state) << each.text;
        EXPECT_EQ(stat->startTime, each.startTime) << each.text;
    }
    // A zombie has ended and only waits to be reaped, so it doesn't count as running.
    EXPECT_FALSE((ProcessStat{'Z', 1}.isRunning()));
    EXPECT_TRUE((ProcessStat{'S', 1}.isRunning()));

    const auto own = readProcessStat(static_cast<std::int32_t>(::getpid()));
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->isRunning());
    // Two reads of a living process must agree on the start time, since pid and start time
    // together are used to recognise it.
    EXPECT_EQ(readProcessStat(static_cast<std::int32_t>(::getpid()))->startTime, own->startTime)
        << "the start time names the process";
    EXPECT_FALSE(readProcessStat(0).has_value());
}

// The second argument is the start time noted earlier for the pid, and the first is what the pid
// shows now. A process that has vanished still matches, but a different start time means that the
// pid was reused.
TEST(ProcessStat, TellsAProcessFromALaterOneWithItsPid) {
    const ProcessStat running{'S', 5000};
    EXPECT_TRUE(mayComeFrom(running, 5000));
    EXPECT_TRUE(mayComeFrom(ProcessStat{'Z', 5000}, 5000)) << "it has quit and not been reaped yet";
    EXPECT_TRUE(mayComeFrom(std::nullopt, 5000)) << "its windows go after it";
    EXPECT_FALSE(mayComeFrom(ProcessStat{'S', 7000}, 5000)) << "a later process with the same pid";
    EXPECT_FALSE(mayComeFrom(running, std::nullopt)) << "it was gone before it was looked at";
    // With no start time noted there is nothing to match against, so even a vanished process is
    // refused.
    EXPECT_FALSE(mayComeFrom(std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace platform::x11
