#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <xcb/xcb.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "Platform/linux/XcbConnection.h"
#include "X11/X11Leftovers.h"
#include "X11/X11TestClient.h"

namespace platform::test {

// GNOME's window manager in the fixture's openbox's place for one test, run in
// `environment` (a session bus and a home of the test's own, where dconf keeps mutter's
// settings); openbox and the compositor come back as the fixture started them, however
// the test ended. The application is to end before this does.
class MutterWindowManager {
public:
    MutterWindowManager(x11::XcbConnection& connection, const QProcessEnvironment& environment)
        : connection_(connection) {
        // mutter composites the screen itself and gives up when another compositor holds
        // it: the fixture's ends first, and comes back with openbox.
        std::ifstream file(WHARFLINE_X11_STATE "/xcompmgr.pid");
        pid_t compositor = 0;
        if (file >> compositor && compositor > 0) ::kill(compositor, SIGTERM);
        waitUntil([&] { return !composited(); }, 10);
        keepTheFixturesDisplays(environment.value("XDG_CONFIG_HOME").toStdString());
        process_.setProcessEnvironment(environment);
        process_.start("mutter", {"--x11", "--replace"});
        if (process_.waitForStarted(10000)) waitUntil([&] { return running(); }, 20);
    }
    ~MutterWindowManager() {
        // mutter keeps the screen until it ends, and takes no notice of a termination
        // signal while it runs.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
        restoreDesktopProcesses();
        EXPECT_TRUE(waitUntil([&] { return windowManagerName(connection_) == "Openbox"; }, 20)) << "openbox is back";
    }
    MutterWindowManager(const MutterWindowManager&) = delete;
    MutterWindowManager& operator=(const MutterWindowManager&) = delete;

    // Whether mutter holds the screen.
    bool running() { return windowManagerName(connection_) == "Mutter"; }

private:
    // mutter gives each display the mode it prefers unless its settings name one: they name
    // the fixture's two, whose rates are those of the fixture's modelines, and every other
    // output the server has connected (one a test once switched on stays so) as off. A
    // configuration that leaves a connected output out is not taken, and a mode changed
    // under the fixture's X server can bring the server down when mutter ends.
    static void keepTheFixturesDisplays(const std::string& configFolder) {
        if (configFolder.empty()) return;
        const auto namedMonitor = [](const std::string& connector) {
            return "<monitorspec><connector>" + connector +
                   "</connector><vendor>unknown</vendor><product>unknown</product><serial>unknown</serial>"
                   "</monitorspec>";
        };
        const auto monitor = [&](int x, const char* connector, int width, int height, const char* rate, bool primary) {
            std::ostringstream text;
            text << "<logicalmonitor><x>" << x << "</x><y>0</y><scale>1</scale>"
                 << (primary ? "<primary>yes</primary>" : "") << "<monitor>" << namedMonitor(connector) << "<mode><width>"
                 << width << "</width><height>" << height << "</height><rate>" << rate
                 << "</rate></mode></monitor></logicalmonitor>";
            return text.str();
        };
        std::string off;
        for (const std::string& connector : connectedOutputs())
            if (connector != "DUMMY0" && connector != "DUMMY1") off += "<disabled>" + namedMonitor(connector) + "</disabled>";
        std::ofstream(configFolder + "/monitors.xml")
            << "<monitors version=\"2\"><configuration>" << monitor(0, "DUMMY0", 1920, 1080, "59.933878", true)
            << monitor(1920, "DUMMY1", 1280, 800, "59.909545", false) << off << "</configuration></monitors>\n";
    }

    // The outputs the fixture's X server calls connected, on or off.
    static std::vector<std::string> connectedOutputs() {
        QProcess xrandr;
        xrandr.start("xrandr", {"--query"});
        std::vector<std::string> connected;
        if (!xrandr.waitForFinished(20000)) return connected;
        for (const QByteArray& line : xrandr.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 2 && words[1] == "connected") connected.push_back(words[0].toStdString());
        }
        return connected;
    }

    bool composited() {
        auto owner = connection_.reply<xcb_get_selection_owner_reply_t>(
            xcb_get_selection_owner(connection_.raw(), connection_.atom("_NET_WM_CM_S0")).sequence);
        return owner && owner->owner != XCB_WINDOW_NONE;
    }

    x11::XcbConnection& connection_;
    QProcess process_;
};

}  // namespace platform::test
