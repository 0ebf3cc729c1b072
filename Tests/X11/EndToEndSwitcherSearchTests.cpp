#include "X11/EndToEndFixture.h"
#include "X11/EndToEndSwitcherFixture.h"

namespace platform::test {
namespace {

// A keysym bound to a spare keycode for as long as it lives, as a layout that has it
// binds it. xdotool would otherwise bind one only for the moment of its key and take it
// back at once: a program that reads the key's symbols a little later, as the switcher
// does, finds none.
class BoundKeysym {
public:
    explicit BoundKeysym(const QString& keysym) {
        QProcess table;
        table.start("xmodmap", {"-pke"});
        if (!table.waitForFinished(10000)) return;
        for (const QString& line : QString::fromUtf8(table.readAllStandardOutput()).split('\n')) {
            const QStringList words = line.simplified().split(' ');
            if (words.size() == 3 && words[0] == "keycode" && words[2] == "=") keycode_ = words[1];
        }
        if (!keycode_.isEmpty() && QProcess::execute("xmodmap", {"-e", "keycode " + keycode_ + " = " + keysym}) != 0)
            keycode_.clear();
    }
    ~BoundKeysym() {
        if (!keycode_.isEmpty()) QProcess::execute("xmodmap", {"-e", "keycode " + keycode_ + " ="});
    }
    bool isBound() const { return !keycode_.isEmpty(); }

private:
    QString keycode_;
};

// What a key types into the switcher's search: a keysym of the old Cyrillic block, as a
// Russian layout sends it, finds the window of that title, and Return focuses it.
TEST_F(EndToEndSwitcherTest, ACyrillicLetterTypedIntoTheSearchFindsItsWindow) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    const BoundKeysym tse("Cyrillic_tse");
    ASSERT_TRUE(tse.isBound()) << "no spare keycode";
    X11TestClient client("e2e-switcher-search");
    // Back to front: the one searched for is the last in the strip.
    const std::uint32_t wanted = client.open("wanted", 480, 320, "Отчёт цеха");
    client.open("budget", 480, 320, "Budget");
    const std::uint32_t front = client.open("notes", 480, 320, "Notes");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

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
