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

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Coordinates.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/store/DockStore.h"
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

struct ShownWindow {
    xcb_window_t window = 0;
    Rect frame;  // window-server space
};

// The first run of the application on a desktop: with an empty data directory the
// welcome window comes up, and finishing it puts the planned Docks on screen.
class X11WelcomeTest : public RunningApplicationTest {
protected:
    // The viewable top-level windows of a process, found below the root and below the
    // window manager's frames.
    std::vector<ShownWindow> windowsOf(std::int64_t pid) {
        XcbConnection& connection = desktop.connection();
        std::vector<ShownWindow> found;
        for (const ProcessWindow& window : viewableWindowsOf(connection, pid))
            found.push_back({window.window, connection.windowServerRect(window.root)});
        return found;
    }

    // The welcome window: the shell window while the welcome flow shows it.
    std::optional<ShownWindow> welcomeWindow() {
        const auto shell = shellWindow();
        if (!shell) return std::nullopt;
        return ShownWindow{shell->window, desktop.connection().windowServerRect(shell->root)};
    }

    // The configuration the application saved, if it saved one yet.
    std::optional<zavorovu::AppConfig> savedConfig() const {
        std::ifstream saved(root() + "/config.json", std::ios::binary);
        if (!saved) return std::nullopt;
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        zavorovu::SequentialUuidGenerator unused;
        try {
            return zavorovu::decodeAppConfig(bytes, unused);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Where the layout rules put each Dock of the application's saved configuration,
    // by the coordinator itself over windows that only record; the displays carry the
    // ids the application gave them, in their order.
    std::vector<Rect> expectedFrames() {
        QTemporaryDir copy;
        std::filesystem::copy(root(), copy.path().toStdString(), std::filesystem::copy_options::recursive);
        std::ifstream saved(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        std::vector<std::string> ids;
        for (const zavorovu::DockConfig& dock : zavorovu::decodeAppConfig(bytes, uuids).docks)
            if (dock.displayIDs.size() == 1) ids.push_back(dock.displayIDs.front());
        return X11DockModel(scheduler, desktop, uuids, copy.path().toStdString(),
                            [ids](const Screen&, std::size_t index, bool) {
                                return index < ids.size() ? ids[index] : "screen-" + std::to_string(index);
                            })
            .restingFrames();
    }

    // A click of the first button at a window-server point, through XTest.
    void click(zavorovu::Point server) {
        XcbConnection& connection = desktop.connection();
        const zavorovu::Point root = connection.rootPoint(server);
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(root.x), static_cast<std::int16_t>(root.y), 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // The key code the server maps the keysym to.
    std::optional<xcb_keycode_t> keycode(xcb_keysym_t keysym) {
        XcbConnection& connection = desktop.connection();
        const xcb_setup_t* setup = xcb_get_setup(connection.raw());
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto mapping = connection.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection.raw(), setup->min_keycode, count).sequence);
        if (!mapping) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count; ++code)
            for (int column = 0; column < perCode; ++column)
                if (symbols[code * perCode + column] == keysym)
                    return static_cast<xcb_keycode_t>(setup->min_keycode + code);
        return std::nullopt;
    }

    void press(xcb_keycode_t code) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
};

TEST_F(X11WelcomeTest, TheWelcomeWindowCreatesThePlannedDocks) {
    const auto primary = desktop.platform().displays().primaryScreen();
    ASSERT_TRUE(primary);
    const CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary->frame);

    // Nothing of the machine's desktop: no applications, no programs, no settings.
    QProcessEnvironment variables = launchEnvironment(true);
    const QString homeFolder = QString::fromStdString(home());
    std::filesystem::create_directories((homeFolder + "/bin").toStdString());
    variables.insert("PATH", homeFolder + "/bin");
    startApplication(variables);
    QProcess& process = application;

    ASSERT_TRUE(waitUntil([&] { return welcomeWindow().has_value(); }, 15))
        << process.readAllStandardError().toStdString();
    // No Dock while setup is pending: the welcome window is the process's only window. The
    // starter configuration may be saved meanwhile, still marked as pending.
    EXPECT_EQ(windowsOf(process.processId()).size(), 1u);
    if (const auto early = savedConfig()) {
        EXPECT_TRUE(early->preferences.contains("setupPending"));
    }
    const ShownWindow welcome = *welcomeWindow();
    QProcess::execute("import", {"-window", "root", WHARFLINE_BUILD_DIR "/welcome-window.png"});

    // Focus it by a click on its empty side margin, then Return twice: to the second
    // step, then create.
    click({welcome.frame.minX() + 12, welcome.frame.minY() + 120});
    const auto returnKey = keycode(0xff0d);
    ASSERT_TRUE(returnKey);
    // The second press is read after the first one's step change, in the server's order.
    press(*returnKey);
    press(*returnKey);

    std::optional<zavorovu::AppConfig> created;
    ASSERT_TRUE(waitUntil(
        [&] {
            created = savedConfig();
            return created && !created->preferences.contains("setupPending");
        },
        10))
        << process.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !welcomeWindow(); }, 5));
    const zavorovu::AppConfig& config = *created;
    // "Hide it" is the default: a Dock along the bottom of every display.
    ASSERT_EQ(config.docks.size(), desktop.platform().displays().screens().size());
    for (const zavorovu::DockConfig& dock : config.docks) EXPECT_EQ(dock.placement.edge, zavorovu::Edge::bottom);

    const std::vector<Rect> expected = expectedFrames();
    ASSERT_EQ(expected.size(), config.docks.size());
    auto covered = [&] {
        const std::vector<ShownWindow> windows = windowsOf(process.processId());
        for (const Rect& frame : expected) {
            const Rect wanted = flip.windowServerRect(frame);
            bool found = false;
            // Along the edge the bar is as long as what it shows, which depends on the
            // applications the application finds; across it and its centre are the plan's.
            for (const ShownWindow& window : windows)
                found =
                    found || (std::abs(window.frame.midX() - wanted.midX()) <= 1 &&
                              window.frame.minY() <= wanted.minY() + 0.5 && window.frame.maxY() >= wanted.maxY() - 0.5);
            if (!found) return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(covered, 15)) << [&] {
        std::string text = "expected";
        for (const Rect& frame : expected) {
            const Rect wanted = flip.windowServerRect(frame);
            text += " " + std::to_string(wanted.x) + "," + std::to_string(wanted.y) + " " + std::to_string(wanted.w) +
                    "x" + std::to_string(wanted.h);
        }
        text += "; windows";
        for (const ShownWindow& window : windowsOf(process.processId()))
            text += " " + std::to_string(window.frame.x) + "," + std::to_string(window.frame.y) + " " +
                    std::to_string(window.frame.w) + "x" + std::to_string(window.frame.h);
        return text;
    }();
    // The welcome card follows beside the primary display's Dock.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const ShownWindow& window : windowsOf(process.processId()))
                if (std::abs(window.frame.w - 428) < 1) return true;
            return false;
        },
        5));
    QProcess::execute("import", {"-window", "root", WHARFLINE_BUILD_DIR "/welcome-docks.png"});
    // The login item the flow asked for.
    EXPECT_TRUE(std::filesystem::exists((homeFolder + "/config/autostart/wharfline.desktop").toStdString()));

    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace platform::test
