#pragma once

#include "Platform/linux/WindowManagerCheck.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings file of the openbox that runs on the display, as the application finds it;
// empty without one.
inline std::string openboxSettingsFile(XcbConnection& connection) {
    const auto manager = windowManagerCheck(connection, connection.root());
    if (!manager) return {};
    const auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return veskadock::OpenboxSwitcherTakeover::configFile(manager->name, manager->openboxConfigFile,
                                                          manager->openboxPid, variable("DISPLAY").value_or(""),
                                                          variable)
        .value_or("");
}

// openbox holds Alt+Tab for its own cycling: with the takeover chosen the application
// turns openbox's binding off, holds Alt+Tab itself, and gives the binding back when it
// ends, however it ends.
class EndToEndSwitcherTest : public EndToEndTest {
protected:
    EndToEndSwitcherTest() {
        rc = openboxSettingsFile(desktop.connection());
        original = fileText(rc);
        zavorovu::AppConfig config = standardConfig();
        config.preferences["displaySwitcher"] = "command";
        writeConfig(config);
    }
    ~EndToEndSwitcherTest() override {
        // A failed test leaves openbox as it found it.
        if (!rc.empty() && fileText(rc) != original) {
            std::ofstream(rc) << original;
            QProcess::execute("openbox", {"--reconfigure"});
        }
        std::filesystem::remove(rc + veskadock::OpenboxSwitcherTakeover::recordSuffix);
    }

    bool cyclingBound() { return fileText(rc).find("key=\"A-Tab\"") != std::string::npos; }
    static bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }
    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        return cardinal(connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    }
    // Alt stays held: the switcher is up on the pointer's display. The keys are the
    // application's a moment after the window manager let go of them.
    bool openSwitcher() {
        return eventually("Alt+Tab opens the switcher", [&] {
            if (panel() != XCB_WINDOW_NONE) return true;
            xdotool({"keyup", "alt"});
            xdotool({"keydown", "alt", "key", "Tab"});
            return waitUntil([&] { return panel() != XCB_WINDOW_NONE; }, 1);
        });
    }
    // Launched with Alt+Tab taken over from openbox, and the switcher open on the
    // pointer's display in its search, which stays open without Alt.
    void launchIntoSearch() {
        launch();
        ASSERT_TRUE(eventually(
            "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
        movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
        ASSERT_TRUE(openSwitcher());
        ASSERT_TRUE(xdotool({"key", "slash"}));
        ASSERT_TRUE(xdotool({"keyup", "alt"}));
    }
    xcb_window_t panel() {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window) == "Switch windows") return window.window;
        return XCB_WINDOW_NONE;
    }

    std::string rc;
    std::string original;
};

}  // namespace platform::test
