#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Coordinates.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "X11/X11DataFolder.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DockModel.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using namespace veskadock;
using x11::XcbConnection;
using zavorovu::Rect;

// The application as it is started on a desktop: its configured Docks come up on screen
// at launch, and a termination signal ends it cleanly.
class X11ApplicationTest : public RunningApplicationTest {
protected:
    X11ApplicationTest() {
        zavorovu::AppConfig config(uuids);
        for (const auto& [name, edge] : {std::pair{"Top", zavorovu::Edge::top}, {"Left", zavorovu::Edge::left}}) {
            zavorovu::DockConfig dock(name, uuids);
            dock.placement.edge = edge;
            for (int i = 0; i < 4; ++i)
                dock.items.emplace_back(zavorovu::ItemKind::file, "Item " + std::to_string(i),
                                        "/srv/items/" + std::to_string(i), zavorovu::ItemsMode::separate, uuids);
            config.docks.push_back(std::move(dock));
        }
        config = savedForm(std::move(config));
        writeDataFolder(root(), config);
    }

    // Where the layout rules put each Dock on this desktop, by the coordinator itself
    // over windows that only record.
    std::vector<Rect> expectedFrames() {
        QTemporaryDir copy;
        std::filesystem::copy(root(), copy.path().toStdString(), std::filesystem::copy_options::recursive);
        return X11DockModel(scheduler, desktop, uuids, copy.path().toStdString(), numberedDisplayID).restingFrames();
    }

    // The viewable top-level windows of a process, in window-server space, looked for
    // below the root and below the window manager's frames.
    std::vector<Rect> viewableWindowsOf(std::int64_t pid) {
        XcbConnection& connection = desktop.connection();
        std::vector<Rect> found;
        for (const ProcessWindow& window : platform::test::viewableWindowsOf(connection, pid))
            found.push_back(connection.windowServerRect(window.root));
        return found;
    }

    // Whether a viewable window of the process covers each Dock's frame (all: every Dock
    // shows; none: every Dock is hidden).
    enum class Cover { all, none };
    bool docksAre(std::int64_t pid, Cover cover) {
        const auto primary = desktop.platform().displays().primaryScreen();
        if (!primary) return false;
        const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);
        const std::vector<Rect> windows = viewableWindowsOf(pid);
        for (const Rect& frame : expected_) {
            const Rect wanted = flip.windowServerRect(frame);
            bool found = false;
            for (const Rect& window : windows)
                found = found || (window.minX() <= wanted.minX() + 0.5 && window.maxX() >= wanted.maxX() - 0.5 &&
                                  window.minY() <= wanted.minY() + 0.5 && window.maxY() >= wanted.maxY() - 0.5);
            if (found != (cover == Cover::all)) return false;
        }
        return true;
    }

    // Presses a key with modifiers through XTest, as the keyboard would, and lets go.
    void type(const std::vector<xcb_keysym_t>& keysyms) {
        XcbConnection& connection = desktop.connection();
        const auto& setup = *xcb_get_setup(connection.raw());
        const int count = setup.max_keycode - setup.min_keycode + 1;
        const auto mapping = connection.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection.raw(), setup.min_keycode, static_cast<std::uint8_t>(count)).sequence);
        ASSERT_TRUE(mapping);
        const xcb_keysym_t* table = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perKeycode = mapping->keysyms_per_keycode;
        std::vector<std::uint8_t> codes;
        for (const xcb_keysym_t keysym : keysyms)
            for (int index = 0; index < count * perKeycode; ++index)
                if (table[index] == keysym) {
                    codes.push_back(static_cast<std::uint8_t>(setup.min_keycode + index / perKeycode));
                    break;
                }
        ASSERT_EQ(codes.size(), keysyms.size());
        for (const std::uint8_t code : codes)
            xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // The Docks of the configuration the application saved last.
    std::size_t savedDocks() {
        std::ifstream saved(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        try {
            return zavorovu::decodeAppConfig(bytes, uuids).docks.size();
        } catch (const std::exception&) {
            return 0;
        }
    }

    // Starts the application on its data and waits until its Docks show and it has done
    // what it does a second after launch: no configured Dock owns the display, so it gives
    // the display a Dock of its own (on the bottom edge, where neither configured one is)
    // and saves it.
    void launch(QProcess& process, const QProcessEnvironment& variables) {
        if (expected_.empty()) expected_ = expectedFrames();
        ASSERT_EQ(expected_.size(), 2u);
        process.setProcessEnvironment(variables);
        process.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return docksAre(process.processId(), Cover::all); }, 15))
            << process.readAllStandardError().toStdString();
        ASSERT_TRUE(waitUntil([&] { return savedDocks() == 3; }, 15)) << process.readAllStandardError().toStdString();
    }

    static void stop(QProcess& process) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    std::vector<Rect> expected_;
};

TEST_F(X11ApplicationTest, ConfiguredDocksAreOnScreenAtLaunchAndASignalEndsItPromptly) {
    const std::vector<Rect> expected = expectedFrames();
    ASSERT_EQ(expected.size(), 2u);
    const auto primary = desktop.platform().displays().primaryScreen();
    ASSERT_TRUE(primary);
    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);

    QProcess process;
    process.setProcessEnvironment(launchEnvironment(true));
    process.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(root())});
    ASSERT_TRUE(process.waitForStarted(10000));

    // Every Dock has a viewable panel whose frame covers where the layout puts it.
    auto covered = [&] {
        const std::vector<Rect> windows = viewableWindowsOf(process.processId());
        for (const Rect& frame : expected) {
            const Rect wanted = flip.windowServerRect(frame);
            bool found = false;
            for (const Rect& window : windows)
                found = found || (window.minX() <= wanted.minX() + 0.5 && window.maxX() >= wanted.maxX() - 0.5 &&
                                  window.minY() <= wanted.minY() + 0.5 && window.maxY() >= wanted.maxY() - 0.5);
            if (!found) return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(covered, 15)) << process.readAllStandardError().toStdString();
    // A picture of the desktop with both Docks, for whoever looks at what the tests saw.
    QProcess::execute("import", {"-window", "root", WHARFLINE_BUILD_DIR "/application-docks.png"});

    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST_F(X11ApplicationTest, TheGlobalHotKeyTogglesTheDocks) {
    QProcess process;
    launch(process, launchEnvironment(true));
    if (HasFatalFailure()) return;
    // Control, Alt and Super with D: the default Control-Option-Command-D.
    const std::vector<xcb_keysym_t> hotKey{0xffe3, 0xffe9, 0xffeb, 0x64};
    type(hotKey);
    EXPECT_TRUE(waitUntil([&] { return docksAre(process.processId(), Cover::none); }, 10))
        << "hidden; " << process.readAllStandardError().toStdString();
    type(hotKey);
    EXPECT_TRUE(waitUntil([&] { return docksAre(process.processId(), Cover::all); }, 10))
        << "shown again; " << process.readAllStandardError().toStdString();
    stop(process);
}

TEST_F(X11ApplicationTest, ASecondLaunchHandsItsURLToTheRunningOneAndExits) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QProcess process;
    launch(process, launchEnvironment(true, bus.address()));
    if (HasFatalFailure()) return;

    QProcess second;
    second.setProcessEnvironment(launchEnvironment(true, bus.address()));
    second.start(VESKADOCK_EXECUTABLE,
                 {"--data-dir", QString::fromStdString(root()), "--background-launch", "wharfline://hide"});
    ASSERT_TRUE(second.waitForStarted(10000));
    EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return docksAre(process.processId(), Cover::none); }, 10))
        << "the running instance hid its Docks";
    stop(process);
}

}  // namespace
}  // namespace platform::test
