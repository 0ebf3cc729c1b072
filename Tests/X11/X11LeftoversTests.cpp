#include "X11/X11Leftovers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include "Platform/linux/ProcessInfo.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

// What one test can leave behind: how it is left, what is there once it is, and what
// the guard is to name.
struct Leftover {
    const char* name;
    std::function<void(QTemporaryDir&)> leave;
    std::function<bool()> there;
    std::vector<std::string> named;
};

// Whether the process runs; a zombie has ended.
bool running(pid_t pid) { return pid > 0 && x11::process::startTicks(pid).has_value(); }

pid_t detached(const QString& program, const QStringList& arguments, const QProcessEnvironment& variables = {}) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!variables.isEmpty()) process.setProcessEnvironment(variables);
    qint64 pid = 0;
    return process.startDetached(&pid) ? static_cast<pid_t>(pid) : 0;
}

bool anyNamed(const std::vector<std::string>& items, const std::string& text) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return item.find(text) != std::string::npos; });
}

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

pid_t leftPid = 0;
QWidget* leftWidget = nullptr;

class LeftoverGuardTest : public ::testing::TestWithParam<Leftover> {
protected:
    ~LeftoverGuardTest() override {
        delete leftWidget;
        leftWidget = nullptr;
        if (running(leftPid)) ::kill(leftPid, SIGKILL);
        leftPid = 0;
    }
    QTemporaryDir directory;
};

TEST_P(LeftoverGuardTest, WhatATestLeavesIsNamedAndEnded) {
    const Leftover& leftover = GetParam();
    leftover.leave(directory);
    ASSERT_TRUE(waitUntil(leftover.there, 30)) << "left: " << leftover.name;

    const std::vector<std::string> items = endLeftovers();
    std::string all;
    for (const std::string& item : items) all += "\n  " + item;
    for (const std::string& text : leftover.named) EXPECT_TRUE(anyNamed(items, text)) << text << " in" << all;
    EXPECT_FALSE(anyNamed(items, "could not end")) << all;
    EXPECT_FALSE(leftover.there()) << "ended";
    EXPECT_FALSE(running(leftPid)) << "the process is gone";
    EXPECT_TRUE(endLeftovers().empty()) << "nothing is left once it was ended";
}

// The fixture's openbox, by the id its state folder keeps.
pid_t fixtureOpenbox() {
    std::ifstream file(WHARFLINE_X11_STATE "/openbox.pid");
    pid_t pid = 0;
    return file >> pid ? pid : 0;
}

bool shows(const std::string& title) {
    x11::XcbConnection connection;
    for (const xcb_window_t window : windowsAndFrames(connection)) {
        auto name = connection.property(window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
        if (!name || x11::XcbConnection::text(name.get()) != title) continue;
        auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(connection.raw(), window).sequence);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return true;
    }
    return false;
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, LeftoverGuardTest,
    ::testing::Values(
        // An application a Dock launched, detached from the application as launches are.
        Leftover{"client",
                 [](QTemporaryDir&) {
                     leftPid = detached(WHARFLINE_X11_CLIENT,
                                        {"--class", "leftover-client", "--window", "Forgotten document"});
                 },
                 [] { return shows("Forgotten document"); },
                 {"X11TestClient --class leftover-client", "\"Forgotten document\""}},
        // A window of the test process itself.
        Leftover{"window",
                 [](QTemporaryDir&) {
                     leftWidget = new QWidget;
                     leftWidget->setWindowTitle("Forgotten panel");
                     leftWidget->resize(200, 120);
                     leftWidget->show();
                 },
                 [] { return shows("Forgotten panel"); },
                 {"\"Forgotten panel\", still mapped"}},
        // An instance of the application that has not ended: it holds the global hot key,
        // which the next instance would report as taken.
        Leftover{"instance",
                 [](QTemporaryDir& directory) {
                     QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
                     const QString home = directory.path() + "/home";
                     variables.insert("HOME", home);
                     variables.insert("XDG_DATA_HOME", home + "/share");
                     variables.insert("XDG_CONFIG_HOME", home + "/config");
                     variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
                     leftPid = detached(VESKADOCK_EXECUTABLE, {"--data-dir", directory.path() + "/data"}, variables);
                 },
                 // Looked at once its windows show, after it took its hot keys: a look
                 // grabs the key for a moment, which would take it from an instance
                 // still starting.
                 [] {
                     x11::XcbConnection connection;
                     return !viewableWindowsOf(connection, leftPid).empty() && !heldHotKeys().empty();
                 },
                 {"(" VESKADOCK_EXECUTABLE " --data-dir", "the global hot key of all Docks"}},
        // Another window manager that replaced the fixture's (as the tests of GNOME's do):
        // once it is ended the fixture's own comes back.
        Leftover{"windowManager",
                 [](QTemporaryDir&) { detached("openbox", {"--replace"}); },
                 [] { return !running(fixtureOpenbox()); },
                 {"(/usr/bin/openbox --replace)", "in place of the fixture's openbox, which was started again"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::test
