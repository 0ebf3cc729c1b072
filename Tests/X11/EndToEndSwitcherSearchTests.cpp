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

// The desktop's input-method daemon on the test's own home, with a Chinese engine in
// force: it writes its bus's address where the application looks for it. It ends with
// the test, and its engine with it.
class InputMethodDaemon {
public:
    InputMethodDaemon(QProcessEnvironment environment, const std::string& configHome, const std::string& engine)
        : configHome_(configHome), engine_(engine) {
        environment.insert("XDG_CACHE_HOME", environment.value("HOME") + "/cache");
        // The engine reads its settings' schemas among the system's data.
        environment.insert("XDG_DATA_DIRS", environment.value("XDG_DATA_DIRS") + ":/usr/share");
        environment_ = environment;
        daemon_.setProcessEnvironment(environment_);
        daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon_.start("ibus-daemon", {"--panel=disable", "--emoji-extension=disable", "--config=disable"});
    }
    ~InputMethodDaemon() { stop(); }

    // Whether it ended.
    bool stop() {
        if (daemon_.state() == QProcess::NotRunning) return true;
        ibus({"exit"});
        if (daemon_.waitForFinished(5000)) return true;
        daemon_.kill();
        daemon_.waitForFinished(5000);
        return false;
    }
    InputMethodDaemon(const InputMethodDaemon&) = delete;
    InputMethodDaemon& operator=(const InputMethodDaemon&) = delete;

    // The daemon answers on its bus with the engine in force.
    bool ready() {
        if (daemon_.state() != QProcess::Running) return false;
        std::error_code ignored;
        if (!std::filesystem::exists(configHome_ + "/ibus/bus", ignored)) return false;
        if (ibus({"engine"}) == engine_) return true;
        ibus({"engine", QString::fromStdString(engine_)});
        return ibus({"engine"}) == engine_;
    }

private:
    std::string ibus(const QStringList& arguments) {
        QProcess command;
        command.setProcessEnvironment(environment_);
        command.start("ibus", arguments);
        if (!command.waitForFinished(10000)) {
            command.kill();
            command.waitForFinished();
            return {};
        }
        return QString::fromUtf8(command.readAllStandardOutput()).trimmed().toStdString();
    }

    std::string configHome_;
    std::string engine_;
    QProcessEnvironment environment_;
    QProcess daemon_;
};

// Chinese typed into the switcher's search through the desktop's input method: "ni3"
// composes 你 and Space commits it, so the window of that title is found. The keys
// reaching the search without the input method would find the window titled with them.
TEST_F(EndToEndSwitcherTest, ChineseTypedThroughTheInputMethodFindsItsWindow) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    InputMethodDaemon daemon(variables(), home() + "/config", "m17n:zh:tonepy");
    ASSERT_TRUE(eventually("the input method runs its Chinese engine", [&] { return daemon.ready(); }, 30));
    X11TestClient client("e2e-switcher-input-method");
    const std::uint32_t wanted = client.open("wanted", 480, 320, "\u4f60\u597d notes");
    client.open("decoy", 480, 320, "ni3 draft");
    const std::uint32_t front = client.open("front", 480, 320, "Budget");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    ASSERT_NO_FATAL_FAILURE(launchIntoSearch());
    ASSERT_TRUE(xdotool({"key", "n", "i", "3"}));
    screenshot("composed");
    ASSERT_TRUE(xdotool({"key", "space"}));
    screenshot("committed");
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually("the window found is focused", [&] { return activeWindow() == wanted; }));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

// The input method ending while the search is open takes no key with it: the keys after
// it are the search's own.
TEST_F(EndToEndSwitcherTest, AnInputMethodEndingMidSearchLeavesTheKeysToTheSearch) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    InputMethodDaemon daemon(variables(), home() + "/config", "m17n:zh:tonepy");
    ASSERT_TRUE(eventually("the input method runs its Chinese engine", [&] { return daemon.ready(); }, 30));
    X11TestClient client("e2e-switcher-input-method-gone");
    const std::uint32_t wanted = client.open("wanted", 480, 320, "Budget");
    const std::uint32_t front = client.open("front", 480, 320, "Notes");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    ASSERT_NO_FATAL_FAILURE(launchIntoSearch());
    ASSERT_TRUE(daemon.stop()) << "the daemon ends when told";
    ASSERT_TRUE(xdotool({"key", "B", "u", "d"}));
    screenshot("typed");
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually("the window found is focused", [&] { return activeWindow() == wanted; }));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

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
