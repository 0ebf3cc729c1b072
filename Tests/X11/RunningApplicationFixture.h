#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <ios>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "Platform/Bundle.h"
#include "Platform/Displays.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "X11/EndToEndEvidence.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::test {

// The running application as an end-to-end test meets it: its own process on a data folder
// and a home of the test's own, on the fixture's desktop, which the test looks at and drives
// through the X server. The application ends with the test.
class RunningApplicationTest : public ::testing::Test {
protected:
    RunningApplicationTest() {
        // Pictures an earlier run of this test kept would tell of a failure it no longer has.
        const std::string prefix = testName() + "-";
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(evidence::artifacts, ignored))
            if (file.path().filename().string().starts_with(prefix)) std::filesystem::remove_all(file.path(), ignored);
    }

    ~RunningApplicationTest() override {
        endApplication(application);
        keepDiagnosticsOfAFailure();
    }

    // A failed test's application logs and configuration stay beside its screenshots, in
    // "<test>-data/": the data folder goes with the test.
    void keepDiagnosticsOfAFailure() const {
        if (!::testing::Test::HasFailure()) return;
        std::error_code ignored;
        const std::filesystem::path kept = std::filesystem::path(evidence::artifacts) / (testName() + "-data");
        std::filesystem::remove_all(kept, ignored);
        std::filesystem::create_directories(kept, ignored);
        std::filesystem::copy(root() + "/Diagnostics", kept / "Diagnostics", std::filesystem::copy_options::recursive,
                              ignored);
        std::filesystem::copy(root() + "/config.json", kept / "config.json", ignored);
    }

    static std::string testName() { return evidence::testName(); }

    std::string home() const { return directory.path().toStdString() + "/home"; }
    std::string root() const { return directory.path().toStdString() + "/data"; }

    // The identity the Docks know a display of the fixture by ("DUMMY0", "DUMMY1").
    std::string displayID(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name && screen.uuid) return screen.uuid->text();
        return {};
    }

    // What the application runs in: the test's home for its data and settings, the desktop's
    // data folders below it too with `systemData`, and no session bus unless `bus` names one.
    QProcessEnvironment launchEnvironment(bool systemData, const QString& bus = {}) const {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove("VESKADOCK_DATA_DIR");
        const QString folder = QString::fromStdString(home());
        variables.insert("HOME", folder);
        variables.insert("XDG_DATA_HOME", folder + "/share");
        if (systemData) variables.insert("XDG_DATA_DIRS", folder + "/system");
        variables.insert("XDG_CONFIG_HOME", folder + "/config");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", bus.isEmpty() ? "unix:path=" + directory.path() + "/no-bus" : bus);
        return variables;
    }

    // The desktop's data folders of the run (XDG_DATA_DIRS with `launchEnvironment(true)`).
    std::string systemData() const { return home() + "/system"; }

    // A desktop entry among them that runs the helper client as the application `id`, named
    // `name`, with an icon of one flat colour in the hicolor theme; `run`: the client's
    // arguments after its class; `file`: the entry's file name, when not the id's. Its path.
    std::string writeClientEntry(const std::string& id, const std::string& name, const QColor& colour,
                                 const std::string& run, const std::string& file = {}) const {
        const std::string share = systemData();
        std::filesystem::create_directories(share + "/applications");
        std::filesystem::create_directories(share + "/icons/hicolor/64x64/apps");
        std::ofstream(share + "/icons/hicolor/index.theme")
            << "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n";
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(colour);
        icon.save(QString::fromStdString(share + "/icons/hicolor/64x64/apps/" + id + ".png"));
        const std::string entry = share + "/applications/" + (file.empty() ? id + ".desktop" : file);
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" WHARFLINE_X11_CLIENT
                             << " --class " << id << (run.empty() ? std::string() : " " + run) << "\nIcon=" << id
                             << "\nStartupWMClass=" << id << "\n";
        return entry;
    }

    // Starts the application on the test's data folder, with `more` arguments after it.
    void startApplication(const QProcessEnvironment& variables, const QStringList& more = {}) {
        application.setProcessEnvironment(variables);
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())} + more);
        ASSERT_TRUE(application.waitForStarted(10000));
    }

    // A text of the application's in the language the application speaks here.
    static std::string localized(const std::string& key) {
        const Bundle bundle(std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources");
        return bundle.localizedString(key).value_or(key);
    }

    QImage grab() { return grabRoot(desktop.connection()); }
    std::string screenshot(const std::string& what) { return evidence::keep(grab(), what); }

    template <class Condition>
    ::testing::AssertionResult eventually(const std::string& what, Condition condition, double timeout = 10) {
        return evidence::eventually(
            what, condition, [this] { return grab(); }, timeout);
    }

    // Moves the pointer to a point of the root, in pixels.
    void pointerTo(double x, double y) {
        x11::XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        EXPECT_TRUE(connection.sync());
    }

    // The application's shell window (the welcome flow or the settings), known by its
    // window role: its client window and where it is on the root.
    std::optional<ProcessWindow> shellWindow() {
        return viewableWindowWithRole(desktop.connection(), veskadock::ReleaseShell::windowRole,
                                      application.processId());
    }

    // Presses the keys in order and lets go of them in reverse, as a user types a
    // combination; one key is a press and release of it.
    void type(const std::vector<xcb_keysym_t>& keysyms) {
        x11::XcbConnection& connection = desktop.connection();
        std::vector<xcb_keycode_t> codes;
        for (const xcb_keysym_t keysym : keysyms) {
            const auto code = keycodeOf(connection, keysym);
            ASSERT_TRUE(code) << std::hex << keysym;
            codes.push_back(*code);
        }
        for (const xcb_keycode_t code : codes)
            xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // The application's activation log as it stands.
    std::string activationLog() const {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    }

    // Where the application's viewable windows of these types are: its menus
    // ("_NET_WM_WINDOW_TYPE_POPUP_MENU"), labels ("…_TOOLTIP") and notices ("…_NOTIFICATION").
    std::vector<zavorovu::Rect> popUps(std::initializer_list<const char*> types) {
        return framesOf(viewableWindowsOfType(desktop.connection(), application.processId(), types));
    }

    LayoutRestorer layout;
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    QProcess application;
};

}  // namespace platform::test
