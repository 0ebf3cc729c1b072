/*
 * Checks which applications a new Dock begins with: the default browser, then a terminal. The
 * fixture builds a small installation in a temporary folder, with program files and desktop
 * entries, and replaces the command runner and the link reader by lambdas that answer from
 * browserOutput and alternative. A test sets those two answers or removes entry files, reads the
 * entries, and compares the items that come back.
 */
#include "VeskaDock/shell/StarterApplications.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

namespace veskadock {
namespace {

using platform::x11::DesktopEntries;
using platform::x11::DesktopEnvironment;

class StarterApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders must exist before program and entry write into them, as a file stream
        // creates no directories.
        std::filesystem::create_directories(applications);
        std::filesystem::create_directories(bin);
        program("firefox-esr");
        program("xterm");
        program("gnome-terminal");
        program("gnome-terminal.wrapper");
        entry("firefox-esr.desktop", "Firefox ESR", "firefox-esr %u", "Network;WebBrowser;");
        entry("xterm.desktop", "XTerm", "xterm", "System;TerminalEmulator;");
        entry("org.gnome.Terminal.desktop", "Terminal", "gnome-terminal", "GNOME;System;TerminalEmulator;");
    }

    void program(const std::string& name) {
        const std::string path = bin + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file exists when its
        // permissions are set. A stream creates it without the execute bit; owner_all adds that.
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    void entry(const std::string& id, const std::string& name, const std::string& exec, const std::string& categories) {
        std::ofstream(applications + "/" + id) << "[Desktop Entry]\nType=Application\nName=" << name
                                               << "\nExec=" << exec << "\nCategories=" << categories << "\n";
    }

    // Looks in the temporary folders for entries and programs. Call it after the files are in
    // place; the tests that remove entries do so first.
    DesktopEntries entries() const {
        DesktopEnvironment environment;
        environment.applicationDirectories = {applications};
        environment.executableSearchPath = {bin};
        return DesktopEntries(environment);
    }

    StarterApplications::Environment environment(const DesktopEntries& installed) {
        return {[this](const std::vector<std::string>& arguments, double timeout) -> std::optional<std::string> {
                    commands.push_back(arguments);
                    // The lambda checks its timeout and records the arguments, so a test can
                    // compare the exact command afterwards.
                    EXPECT_EQ(timeout, StarterApplications::commandTimeout);
                    return browserOutput;
                },
                [this](const std::string& path) -> std::optional<std::string> {
                    // This is the single link that may be asked for; an unset alternative plays a
                    // system without it.
                    EXPECT_EQ(path, "/usr/bin/x-terminal-emulator");
                    return alternative;
                },
                installed};
    }

    // Must stay the first member: the initializers of applications and bin below read its path,
    // and members are initialized in the order of declaration.
    QTemporaryDir temporary;
    std::string applications = temporary.path().toStdString() + "/share/applications";
    std::string bin = temporary.path().toStdString() + "/bin";
    // The line break is there as a command prints it; the id has to be found in spite of it.
    std::optional<std::string> browserOutput = std::string("firefox-esr.desktop\n");
    std::optional<std::string> alternative;
    std::vector<std::vector<std::string>> commands;
};

TEST_F(StarterApplicationsTest, TheDefaultBrowserAndTheAlternativesTerminal) {
    // No entry has the wrapper as its Exec. The entry expected for it is the one that runs
    // gnome-terminal.
    alternative = bin + "/gnome-terminal.wrapper";
    const DesktopEntries installed = entries();
    zavorovu::SequentialUuidGenerator uuids;
    const std::vector<zavorovu::DockItem> items = StarterApplications::items(environment(installed), uuids);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, zavorovu::ItemKind::app);
    EXPECT_EQ(items[0].name, "Firefox ESR");
    EXPECT_EQ(items[0].target, applications + "/firefox-esr.desktop");
    EXPECT_EQ(items[1].target, applications + "/org.gnome.Terminal.desktop");
    EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"xdg-settings", "get", "default-web-browser"}}));
}

TEST_F(StarterApplicationsTest, FallsBackToATerminalEmulatorEntryAndLeavesOutWhatIsMissing) {
    struct Case {
        const char* name;
        std::optional<std::string> browser;
        std::optional<std::string> alternative;
        // File names without their folder, since the temporary path differs from run to run.
        std::vector<std::string> targets;
    };
    // Browser and terminal are settled independently: a missing, unknown or malformed browser id
    // leaves just the terminal. With no usable alternative the terminal is
    // org.gnome.Terminal.desktop, though xterm.desktop is in the same category; the xterm entry
    // comes out when the alternative points to its program.
    const std::vector<Case> cases = {
        {"no alternative",
         std::string("firefox-esr.desktop"),
         std::nullopt,
         {"firefox-esr.desktop", "org.gnome.Terminal.desktop"}},
        {"alternative of no entry",
         std::string("firefox-esr.desktop"),
         std::string("/nowhere/term"),
         {"firefox-esr.desktop", "org.gnome.Terminal.desktop"}},
        {"the xterm alternative", std::nullopt, std::string("XTERM"), {"xterm.desktop"}},
        {"an unknown browser", std::string("chromium.desktop\n"), std::nullopt, {"org.gnome.Terminal.desktop"}},
        {"browser output that is no id",
         std::string("../../etc/x.desktop"),
         std::nullopt,
         {"org.gnome.Terminal.desktop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browserOutput = c.browser;
        // XTERM is a marker for the xterm program in the temporary folder. Other values, such as
        // /nowhere/term, are passed on as they are.
        alternative = c.alternative && *c.alternative == "XTERM" ? std::optional(bin + "/xterm") : c.alternative;
        const DesktopEntries installed = entries();
        zavorovu::SequentialUuidGenerator uuids;
        std::vector<std::string> targets;
        for (const auto& item : StarterApplications::items(environment(installed), uuids))
            targets.push_back(std::filesystem::path(item.target).filename().string());
        EXPECT_EQ(targets, c.targets);
    }
}

TEST_F(StarterApplicationsTest, NoTerminalAtAll) {
    // The terminal programs stay in bin; without a desktop entry they must not yield an item. What
    // remains is the browser.
    std::filesystem::remove(applications + "/xterm.desktop");
    std::filesystem::remove(applications + "/org.gnome.Terminal.desktop");
    const DesktopEntries installed = entries();
    zavorovu::SequentialUuidGenerator uuids;
    EXPECT_EQ(StarterApplications::items(environment(installed), uuids).size(), 1u);
}

}  // namespace
}  // namespace veskadock
