#include "X11/EndToEndFixture.h"
#include "X11/EndToEndSwitcherFixture.h"

#include <algorithm>
#include <optional>
#include <vector>

#define XK_CYRILLIC
#include <X11/keysym.h>

namespace platform::test {
namespace {

// A keysym on a key the keyboard leaves empty, for as long as it lives: xdotool then
// presses that key, rather than binding a spare one around each press and unbinding it
// before a busy application has read the key's symbol.
class SpareKey {
public:
    SpareKey(x11::XcbConnection& connection, xcb_keysym_t keysym) : connection_(connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection.raw());
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto mapping = connection.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection.raw(), setup->min_keycode, count).sequence);
        if (!mapping) return;
        width_ = mapping->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int code = count - 1; code >= 0 && !code_; --code)
            if (std::all_of(symbols + code * width_, symbols + (code + 1) * width_,
                            [](xcb_keysym_t symbol) { return symbol == 0; }))
                code_ = static_cast<xcb_keycode_t>(setup->min_keycode + code);
        if (code_) write(keysym);
    }
    ~SpareKey() {
        if (code_) write(0);
    }
    bool bound() const { return code_.has_value(); }

private:
    void write(xcb_keysym_t keysym) {
        std::vector<xcb_keysym_t> row(width_, keysym);
        xcb_change_keyboard_mapping(connection_.raw(), 1, *code_, width_, row.data());
        connection_.sync();
    }
    x11::XcbConnection& connection_;
    std::uint8_t width_ = 0;
    std::optional<xcb_keycode_t> code_;
};

// What a key types into the switcher's search: a keysym of the old Cyrillic block, as a
// Russian layout sends it, finds the window of that title, and Return focuses it.
TEST_F(EndToEndSwitcherTest, ACyrillicLetterTypedIntoTheSearchFindsItsWindow) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    X11TestClient client("e2e-switcher-search");
    // Back to front: the one searched for is the last in the strip.
    const std::uint32_t wanted = client.open("wanted", 480, 320, "Отчёт цеха");
    client.open("budget", 480, 320, "Budget");
    const std::uint32_t front = client.open("notes", 480, 320, "Notes");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    const SpareKey tse(desktop.connection(), XK_Cyrillic_tse);
    ASSERT_TRUE(tse.bound());
    ASSERT_NO_FATAL_FAILURE(launchIntoSearch());
    // The keysym as such, not its Unicode form.
    ASSERT_TRUE(xdotool({"key", "Cyrillic_tse"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually("the window found is focused", [&] { return activeWindow() == wanted; }));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

// Ctrl+V pastes the clipboard's text at the caret, and the caret moves: the pasted word,
// Home and a letter typed before it make the title only the wanted window has. Typed at
// the end instead, or without the paste, the letters would find the window in front.
TEST_F(EndToEndSwitcherTest, APasteAndALetterTypedAtTheCaretFindTheWindow) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    X11TestClient client("e2e-switcher-paste");
    const std::uint32_t wanted = client.open("wanted", 480, 320, "Quarterly report");
    client.open("decoy", 480, 320, "uarterlyQ notes");
    const std::uint32_t front = client.open("front", 480, 320, "Budget");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));
    ASSERT_EQ(client.command("copy uarterly"), "copied");

    ASSERT_NO_FATAL_FAILURE(launchIntoSearch());
    ASSERT_TRUE(xdotool({"key", "ctrl+v", "Home", "Q"}));
    screenshot("pasted");
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually("the window found is focused", [&] { return activeWindow() == wanted; }));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

}  // namespace
}  // namespace platform::test
