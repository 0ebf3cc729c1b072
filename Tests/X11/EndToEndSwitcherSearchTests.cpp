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

    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    ASSERT_TRUE(openSwitcher());
    // The search stays open without Alt.
    ASSERT_TRUE(xdotool({"key", "slash"}));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    // The keysym as such, not its Unicode form.
    ASSERT_TRUE(xdotool({"key", "Cyrillic_tse"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually("the window found is focused", [&] { return activeWindow() == wanted; }));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

}  // namespace
}  // namespace platform::test
