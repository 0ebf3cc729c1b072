/*
 * Checks three helpers of the IBus input method on plain strings and bits, with no daemon running:
 * finding the address file for a display, taking the address out of its text, and marking key
 * releases.
 */
#include <gtest/gtest.h>

#include "Platform/linux/IBusInputMethod.h"

namespace platform::x11 {
namespace {

// The daemon's file is named by the machine, the display's host and its number alone.
TEST(IBusInputMethodTest, TheAddressFileIsNamedByTheMachineTheHostAndTheDisplaysNumber) {
    // An empty host becomes "unix" and the screen after the dot is dropped, so ":97.0" ends in
    // "unix-97". A display without a colon or without a numeric display gives no path.
    const struct {
        const char* display;
        std::optional<std::string> file;
    } cases[] = {
        {":0", "/c/ibus/bus/m-unix-0"},
        {":97.0", "/c/ibus/bus/m-unix-97"},
        {"box:12.1", "/c/ibus/bus/m-box-12"},
        {"", std::nullopt},
        {"box", std::nullopt},
        {":x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ibusAddressFile("/c", "m", c.display), c.file) << c.display;
}

TEST(IBusInputMethodTest, TheAddressIsReadFromItsLineOfTheFile) {
    EXPECT_EQ(ibusAddressOf("# made by the daemon\nIBUS_ADDRESS=unix:abstract=/tmp/x,guid=1\nIBUS_DAEMON_PID=7\n"),
              "unix:abstract=/tmp/x,guid=1");
    EXPECT_EQ(ibusAddressOf("IBUS_DAEMON_PID=7\n"), std::nullopt);
    EXPECT_EQ(ibusAddressOf("IBUS_ADDRESS=\n"), std::nullopt);
    EXPECT_EQ(ibusAddressOf(""), std::nullopt);
}

TEST(IBusInputMethodTest, AReleaseCarriesItsMarkAndAPressNone) {
    constexpr std::uint32_t release = 1u << 30;
    EXPECT_EQ(ibusKeyState(0x5, true), 0x5u);
    EXPECT_EQ(ibusKeyState(0x5, false), 0x5u | release);
    // A press clears a release bit already in the state: 0x40000005 comes back as 0x5.
    EXPECT_EQ(ibusKeyState(0x5 | release, true), 0x5u);
}

}  // namespace
}  // namespace platform::x11
