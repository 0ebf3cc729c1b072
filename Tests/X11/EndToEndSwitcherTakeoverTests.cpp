#include "X11/EndToEndFixture.h"
#include "X11/EndToEndSwitcherFixture.h"
#include "X11/MutterWindowManager.h"

namespace platform::test {
namespace {

// ---- What the switcher's takeover leaves of openbox's settings ----------------------------

// openbox's settings kept in a dotfiles folder, rc.xml a link to them, as many users have
// it; the fixture's own file comes back as it was, a plain file, after the test.
class EndToEndSwitcherSettingsTest : public EndToEndSwitcherTest, public ::testing::WithParamInterface<const char*> {
protected:
    EndToEndSwitcherSettingsTest() {
        if (rc.empty()) return;
        dotfiles = directory.path().toStdString() + "/dotfiles";
        std::filesystem::create_directories(dotfiles);
        kept = dotfiles + "/rc.xml";
        std::ofstream(kept) << original;
        std::filesystem::remove(rc);
        std::filesystem::create_symlink(kept, rc);
    }
    ~EndToEndSwitcherSettingsTest() override {
        if (rc.empty()) return;
        std::filesystem::remove(rc);
        std::ofstream(rc) << original;
        std::filesystem::remove(rc + veskadock::OpenboxSwitcherTakeover::recordSuffix);
        QProcess::execute("openbox", {"--reconfigure"});
    }

    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    std::string dotfiles;
    std::string kept;
};

// The user binds a key of their own while the switcher holds Alt+Tab; quitting, or the
// watchdog after the application was killed, gives openbox its Alt+Tab back into the file
// as the user left it, and the link stays a link.
TEST_P(EndToEndSwitcherSettingsTest, AKeybindAddedWhileItRunsStaysAndTheLinkStaysALink) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    ASSERT_TRUE(cyclingBound()) << "openbox starts with its Alt+Tab";
    launch();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    EXPECT_TRUE(std::filesystem::is_symlink(rc)) << "taking Alt+Tab writes through the link";

    // As obconf or an editor would: a keybind of the user's own, and openbox told.
    const std::string mine =
        R"(<keybind key="W-F11"><action name="Execute"><command>true</command></action></keybind>)";
    std::string edited = fileText(kept);
    const std::size_t end = edited.find("</keyboard>");
    ASSERT_NE(end, std::string::npos);
    edited.insert(end, mine + "\n  ");
    std::ofstream(kept) << edited;
    ASSERT_EQ(QProcess::execute("openbox", {"--reconfigure"}), 0);

    if (std::string(GetParam()) == "quit") {
        terminate();
    } else {
        ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGKILL), 0);
        application.waitForFinished(5000);
    }
    EXPECT_TRUE(eventually(
        "Alt+Tab is back", [&] { return cyclingBound(); }, 5));
    EXPECT_TRUE(eventually("the note is gone", [&] {
        return !std::filesystem::exists(rc + veskadock::OpenboxSwitcherTakeover::recordSuffix);
    }));
    EXPECT_TRUE(std::filesystem::is_symlink(rc)) << "the link stays a link";
    const std::string back = fileText(kept);
    EXPECT_EQ(occurrences(back, mine), 1u) << "the user's keybind stays";
    EXPECT_EQ(occurrences(back, R"(<keybind key="A-Tab">)"), occurrences(original, R"(<keybind key="A-Tab">)"));
    EXPECT_EQ(occurrences(back, R"(<keybind key="A-S-Tab">)"), occurrences(original, R"(<keybind key="A-S-Tab">)"));
    EXPECT_EQ(occurrences(back, "<keybind "), occurrences(original, "<keybind ") + 1) << back;
}

INSTANTIATE_TEST_SUITE_P(HowItEnds, EndToEndSwitcherSettingsTest, ::testing::Values("quit", "killed"));

// ---- Which trigger holds what ------------------------------------------------------------

// "option" takes a combination openbox leaves free, so openbox keeps its own Alt+Tab while
// the application runs; after either trigger and a quit, Alt+Tab switches with openbox's.
class EndToEndSwitcherTriggerTest : public EndToEndSwitcherTest, public ::testing::WithParamInterface<const char*> {
protected:
    EndToEndSwitcherTriggerTest() {
        zavorovu::AppConfig config = standardConfig();
        config.preferences["displaySwitcher"] = GetParam();
        writeConfig(config);
    }
    // openbox's own cycling: Alt+Tab, pressed and let go, makes the other of the two
    // windows active, and no panel of ours comes up. `openbox --reconfigure` only asks:
    // openbox grabs its keys again once it has read its settings, so a press before that
    // reaches no one.
    bool openboxSwitches(std::uint32_t one, std::uint32_t other) {
        std::uint32_t to = other;
        if (!waitUntil(
                [&] {
                    const auto active = activeWindow();
                    if (active == other) to = one;
                    return active == one || active == other;
                },
                5))
            return false;
        const bool switched = waitUntil(
            [&] {
                if (activeWindow() == to) return true;
                xdotool({"key", "alt+Tab"});
                return waitUntil([&] { return activeWindow() == to; }, 2);
            },
            10);
        return switched && panel() == XCB_WINDOW_NONE;
    }
};

TEST_P(EndToEndSwitcherTriggerTest, OpenboxKeepsOrGetsBackItsOwnAltTab) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    const bool option = std::string(GetParam()) == "option";
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    X11TestClient client("e2e-switcher-trigger");
    const std::uint32_t behind = client.open("behind", 480, 320, "Behind");
    const std::uint32_t front = client.open("front", 480, 320, "Front");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    launch();
    if (option) {
        // Super+Tab opens ours once the application holds it.
        ASSERT_TRUE(eventually(
            "Super+Tab opens the switcher",
            [&] {
                if (panel() != XCB_WINDOW_NONE) return true;
                xdotool({"keyup", "super"});
                xdotool({"keydown", "super", "key", "Tab"});
                return waitUntil([&] { return panel() != XCB_WINDOW_NONE; }, 1);
            },
            15));
        ASSERT_TRUE(xdotool({"keyup", "super"}));
        EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
        EXPECT_TRUE(cyclingBound()) << "openbox's keybinds stay";
        EXPECT_TRUE(openboxSwitches(front, behind)) << "openbox's Alt+Tab works meanwhile";
    } else {
        ASSERT_TRUE(eventually(
            "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    }
    terminate();
    ASSERT_TRUE(cyclingBound());
    EXPECT_TRUE(openboxSwitches(front, behind)) << "Alt+Tab is openbox's after the quit";
}

INSTANTIATE_TEST_SUITE_P(Triggers, EndToEndSwitcherTriggerTest, ::testing::Values("option", "command"));

// ---- GNOME's window manager -------------------------------------------------------------

// mutter in openbox's place on the fixture, on a session bus of the test's own whose
// dconf keeps its settings in the test's home; openbox takes the screen back afterwards.
class EndToEndSwitcherMutterTest : public EndToEndSwitcherTest, public ::testing::WithParamInterface<const char*> {
protected:
    EndToEndSwitcherMutterTest() {
        std::filesystem::create_directories(directory.path().toStdString() + "/home/config");
        bus.setProcessEnvironment(withSystemData(variables()));
        bus.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        if (!bus.waitForStarted(10000) || !waitUntil([&] { return bus.canReadLine(); }, 10)) return;
        address = QString::fromUtf8(bus.readLine()).trimmed();
        mutter = std::make_unique<MutterWindowManager>(desktop.connection(), withSystemData(variables(address)));
    }
    ~EndToEndSwitcherMutterTest() override {
        endApplication(application);
        mutter.reset();
        bus.kill();
        bus.waitForFinished(5000);
    }

    // The system's data folders after the test's own: GNOME's settings schemas are there.
    static QProcessEnvironment withSystemData(QProcessEnvironment environment) {
        environment.insert("XDG_DATA_DIRS", environment.value("XDG_DATA_DIRS") + ":/usr/local/share:/usr/share");
        return environment;
    }
    void launchWithSystemData() { startApplication(withSystemData(variables(address))); }
    std::string windowManager() { return windowManagerName(desktop.connection()); }
    // A key of GNOME's window-manager keybindings as gsettings prints it.
    std::string key(const std::string& name) {
        QProcess tool;
        tool.setProcessEnvironment(withSystemData(variables(address)));
        tool.start("gsettings", {"get", "org.gnome.desktop.wm.keybindings", QString::fromStdString(name)});
        if (!tool.waitForFinished(10000)) return {};
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toStdString();
    }
    bool setKey(const std::string& name, const std::string& value) {
        QProcess tool;
        tool.setProcessEnvironment(withSystemData(variables(address)));
        tool.start("gsettings", {"set", "org.gnome.desktop.wm.keybindings", QString::fromStdString(name),
                                 QString::fromStdString(value)});
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }
    std::string note() const { return root() + "/switcher-window-manager-keys.txt"; }

    QProcess bus;
    QString address;
    std::unique_ptr<MutterWindowManager> mutter;
};

// With Alt+Tab chosen the switcher empties GNOME's window-cycling keys and holds Alt+Tab
// itself; quitting, or the watchdog after a kill, sets back only the keys still empty,
// and a key the user set meanwhile keeps the user's value.
TEST_P(EndToEndSwitcherMutterTest, AltTabIsTheSwitchersWhileItRunsAndGNOMEsKeysComeBackAfter) {
    ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
    ASSERT_EQ(windowManager(), "Mutter") << "mutter took the screen";
    const std::string applications = key("switch-applications");
    const std::string backward = key("switch-applications-backward");
    ASSERT_NE(applications.find("<Alt>Tab"), std::string::npos) << applications;
    // No window is needed: the switcher opens on an empty strip too.
    launchWithSystemData();
    // The keys go empty one after the other.
    ASSERT_TRUE(eventually(
        "GNOME's Alt+Tab is off",
        [&] { return key("switch-applications") == "@as []" && key("switch-applications-backward") == "@as []"; }, 15));
    EXPECT_TRUE(std::filesystem::exists(note()));
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    ASSERT_TRUE(openSwitcher());
    screenshot("panel");
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));

    // The user binds one of the keys anew meanwhile.
    ASSERT_TRUE(setKey("switch-applications-backward", "['<Shift><Super>Tab']"));
    if (std::string(GetParam()) == "quit") {
        terminate();
    } else {
        ASSERT_EQ(::kill(static_cast<pid_t>(application.processId()), SIGKILL), 0);
        application.waitForFinished(5000);
    }
    EXPECT_TRUE(eventually(
        "GNOME's Alt+Tab is back", [&] { return key("switch-applications") == applications; }, 10));
    EXPECT_EQ(key("switch-applications-backward"), "['<Shift><Super>Tab']") << "the user's value stands";
    EXPECT_TRUE(eventually("the note is gone", [&] { return !std::filesystem::exists(note()); }));
    EXPECT_NE(backward, key("switch-applications-backward"));
}

INSTANTIATE_TEST_SUITE_P(HowItEnds, EndToEndSwitcherMutterTest, ::testing::Values("quit", "killed"));

}  // namespace
}  // namespace platform::test
