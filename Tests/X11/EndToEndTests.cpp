// How the application starts, answers a second start, a URL and the automation call on the
// session bus, and ends.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndLayoutTest,
                         ::testing::Values(DisplayLayout::secondRight, DisplayLayout::secondLeftLower),
                         [](const auto& info) { return describe(info.param); });

TEST_P(EndToEndLayoutTest, EachDockComesUpOnItsDisplayAndEdgeWithItsIconsAndASignalEndsTheApplicationCleanly) {
    ASSERT_FALSE(displayID("DUMMY0").empty() || displayID("DUMMY1").empty()) << "both displays have a UUID";
    writeConfig(standardConfig());
    const std::string before = readConfig();
    const std::map<std::string, Resting> expected = expectedLayout(written);
    ASSERT_EQ(expected.size(), 2u) << "the disabled Dock has no panel";
    zavorovu::AppConfig allEnabled = written;
    for (auto& dock : allEnabled.docks) dock.enabled = true;
    const Rect spareFrame = expectedFrames(allEnabled).at("Spare");
    const Resting& main = expected.at("Main");
    const Resting& side = expected.at("Side");

    // Where a user looks for them: the bottom of the primary display and the left edge of
    // the second, near the edge each is on.
    const Rect mainRoot = onRoot(main.frame);
    const Rect sideRoot = onRoot(side.frame);
    EXPECT_TRUE(covers(primaryRoot, mainRoot));
    EXPECT_LT(primaryRoot.maxY() - mainRoot.maxY(), 40);
    EXPECT_NEAR(mainRoot.midX(), primaryRoot.midX(), 1);
    EXPECT_TRUE(covers(secondRoot, sideRoot));
    EXPECT_LT(sideRoot.minX() - secondRoot.minX(), 40);
    EXPECT_NEAR(sideRoot.midY(), secondRoot.midY(), 1);
    EXPECT_EQ(main.icons.size(), apps.size());
    EXPECT_EQ(side.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(main.frame) && shows(side.frame); }, 15));
    EXPECT_FALSE(shows(spareFrame)) << "the disabled Dock stays off the screen";
    EXPECT_TRUE(allWithin({primaryRoot, secondRoot})) << describeWindows();
    QImage shot;
    EXPECT_TRUE(eventually("icons-drawn", [&] {
        shot = grabScreen();
        return iconsDrawn(shot, main, zavorovu::Edge::bottom) && iconsDrawn(shot, side, zavorovu::Edge::left);
    }));
    // The desktop of two displays as a user sees it, kept whatever the outcome.
    screenshot("two-display-desktop");

    terminate();
    EXPECT_EQ(readConfig(), before) << "an unchanged configuration stays as it was written";
}

// The Docks of the bus, in order: (id, name) each.
std::vector<std::pair<QString, QString>> listedDocks(const QDBusMessage& reply) {
    std::vector<std::pair<QString, QString>> docks;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return docks;
    const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id;
        QString name;
        argument.beginStructure();
        argument >> id >> name;
        argument.endStructure();
        docks.emplace_back(id, name);
    }
    argument.endArray();
    return docks;
}

TEST_F(EndToEndTest, TheAutomationCallShowsAndHidesDocksAndTheConfigurationKeepsWhatItEnabled) {
    ASSERT_FALSE(displayID("DUMMY0").empty() || displayID("DUMMY1").empty());
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    zavorovu::AppConfig allEnabled = written;
    for (auto& dock : allEnabled.docks) dock.enabled = true;
    const std::map<std::string, Resting> enabled = expectedLayout(allEnabled);
    const Rect spareFrame = enabled.at("Spare").frame;

    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    // The one well-known name on the private bus is the application's.
    QDBusConnection client = bus.connect("end-to-end");
    QString service;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& name : client.interface()->registeredServiceNames().value())
                if (!name.startsWith(':') && name != "org.freedesktop.DBus") service = name;
            return !service.isEmpty();
        },
        10));
    auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, AutomationService::objectPath,
                                                              AutomationService::interfaceName(service), method);
        message.setArguments(arguments);
        return client.call(message, QDBus::Block, 10000);
    };
    auto id = [&](const std::string& name) {
        for (const auto& dock : written.docks)
            if (dock.name == name) return QString::fromStdString(dock.id.text());
        return QString();
    };

    const auto listed = listedDocks(call("ListDocks", {}));
    EXPECT_EQ(listed, (std::vector<std::pair<QString, QString>>{
                          {id("Main"), "Main"}, {id("Side"), "Side"}, {id("Spare"), "Spare"}}))
        << "every Dock, the disabled one too, in order";

    const QDBusMessage hidden = call("SetVisibility", {QStringLiteral("hide"), QStringList{id("Side")}});
    EXPECT_EQ(hidden.type(), QDBusMessage::ReplyMessage) << hidden.errorMessage().toStdString();
    EXPECT_TRUE(eventually("side-hidden", [&] {
        return !shows(frames.at("Side")) && shows(frames.at("Main")) && iconsGone(grabScreen(), enabled.at("Side"));
    }));

    const QDBusMessage shown = call("SetVisibility", {QStringLiteral("show"), QStringList{id("Spare"), id("Side")}});
    EXPECT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EXPECT_TRUE(eventually("spare-and-side-shown", [&] {
        const QImage shot = grabScreen();
        return shows(spareFrame) && shows(frames.at("Side")) && shows(frames.at("Main")) &&
               iconsDrawn(shot, enabled.at("Spare"), zavorovu::Edge::top) &&
               iconsDrawn(shot, enabled.at("Side"), zavorovu::Edge::left);
    }));
    auto spareEnabled = [&] {
        try {
            zavorovu::SequentialUuidGenerator decoding;
            for (const auto& dock : zavorovu::decodeAppConfig(readConfig(), decoding).docks)
                if (dock.name == "Spare") return dock.enabled;
        } catch (const std::exception&) {}
        return false;
    };
    EXPECT_TRUE(waitUntil(spareEnabled, 10)) << "config.json records the Dock the call enabled";

    const QDBusMessage refused = call("SetVisibility", {QStringLiteral("hide"), QStringList{"not-a-dock"}});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(shows(spareFrame) && shows(frames.at("Side")) && shows(frames.at("Main")))
        << "a refused call changes nothing";

    terminate();
    EXPECT_TRUE(spareEnabled()) << "the configuration is intact after the exit";
}

// A script or a link hands "wharfline://manager" to the running application, by starting
// it again with the URL: the running one shows its settings window, the new one ends.
TEST_F(EndToEndTest, TheManagerURLGivenToTheRunningApplicationShowsItsSettingsWindow) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    EXPECT_FALSE(shellWindowShown()) << "set up already, the application shows no window by itself";

    EXPECT_EQ(launchAgain(bus.address(), {"wharfline://manager"}), 0) << secondLaunchErrors;
    EXPECT_TRUE(eventually("settings-window", [&] { return shellWindowShown(); })) << logged();
    screenshot("settings-window");
    terminate();
}

// With no Dock on screen and its window closed, starting the application again is the
// user's way back: the running one shows its window and the new launch ends quietly.
TEST_F(EndToEndTest, StartingTheApplicationAgainShowsTheWindowOfTheRunningOne) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    EXPECT_FALSE(shellWindowShown());

    EXPECT_EQ(launchAgain(bus.address()), 0) << secondLaunchErrors;
    EXPECT_TRUE(eventually("window-again", [&] { return shellWindowShown(); })) << logged();
    EXPECT_EQ(application.state(), QProcess::Running) << "the first one runs on";
    screenshot("window-again");
    terminate();
}

// A configuration the application cannot read is put aside and the user is told, on the
// start that found it, what happened and where the old file went.
TEST_F(EndToEndTest, AnUnreadableConfigurationIsToldOfWithWhereTheOldFileWent) {
    writeConfig(standardConfig());
    std::ofstream(configPath(), std::ios::trunc) << "{\"version\": 5, \"docks\": [";
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("told-in-window", [&] { return shellWindowShown(); })) << logged();
    std::string kept;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& file : std::filesystem::directory_iterator(root()))
            if (file.path().filename().string().starts_with("config.json.damaged-")) kept = file.path().string();
        return !kept.empty() && logged().find(kept) != std::string::npos;
    })) << "the log names "
        << kept << ": " << logged();
    std::ifstream old(kept);
    std::stringstream bytes;
    bytes << old.rdbuf();
    EXPECT_EQ(bytes.str(), "{\"version\": 5, \"docks\": [") << "the old file is kept as it was";
    screenshot("told-in-window");
    terminate();
}

// The README's example of a hand-written configuration starts as written: read, not set
// aside, and its magnification still on once the application saved it again (it gains a
// Dock for each display at the first start).
TEST_F(EndToEndTest, TheReadmesHandWrittenConfigurationKeepsItsMagnification) {
    std::ifstream readme(WHARFLINE_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    const std::size_t section = all.find("### A configuration written by hand");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = all.find("```json\n", section);
    const std::size_t close = all.find("```", open + 8);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    const std::string example = all.substr(open + 8, close - open - 8);

    writeConfig(standardConfig());
    std::ofstream(configPath(), std::ios::trunc) << example;
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    zavorovu::SequentialUuidGenerator decoding;
    std::optional<zavorovu::AppConfig> saved;
    ASSERT_TRUE(eventually("saved-again", [&] {
        try {
            saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            return saved->docks.size() > 1;
        } catch (const std::exception&) {
            return false;
        }
    })) << logged();
    terminate();
    for (const auto& file : std::filesystem::directory_iterator(root()))
        EXPECT_FALSE(file.path().filename().string().starts_with("config.json.damaged-")) << "the example was read";
    const zavorovu::DockConfig& main = saved->docks.front();
    EXPECT_EQ(main.name, "Main");
    EXPECT_TRUE(main.style.magnification);
    EXPECT_EQ(main.style.magnificationScale, 2.0);
}

// `scripts/run --xvfb` as a developer tries the application: started from a home of the
// user's own, it runs on a virtual desktop of its own, which the test reaches through
// the display the script names.
class RunScriptTest : public ::testing::Test {
protected:
    RunScriptTest() {
        for (const char* folder : {"/.config/autostart", "/.local/share"})
            std::filesystem::create_directories(userHome() + folder);
    }
    ~RunScriptTest() override {
        // The script stops its desktop on SIGTERM; a kill would leave it running.
        if (script.state() == QProcess::NotRunning) return;
        script.terminate();
        if (!script.waitForFinished(20000)) script.kill();
    }

    std::string userHome() const { return directory.path().toStdString() + "/home"; }
    std::string session() const { return directory.path().toStdString() + "/session"; }

    // The home as the user has it, the default data folder in it, no display.
    void start() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(userHome());
        variables.insert("HOME", home);
        variables.insert("XDG_CONFIG_HOME", home + "/.config");
        variables.insert("XDG_DATA_HOME", home + "/.local/share");
        variables.remove("VESKADOCK_DATA_DIR");
        variables.remove("DISPLAY");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        variables.insert("WHARFLINE_RUN_EXECUTABLE", VESKADOCK_EXECUTABLE);
        variables.insert("WHARFLINE_RUN_SESSION", QString::fromStdString(session()));
        script.setProcessEnvironment(variables);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(WHARFLINE_SOURCE_DIR "/scripts/run", {"--xvfb"});
        ASSERT_TRUE(script.waitForStarted(10000));
    }

    // What the script said so far.
    const std::string& said() {
        output += script.readAll().toStdString();
        return output;
    }
    // The word after `prefix` in what the script said, up to a space, a newline or one of
    // `stops`; empty until it says it.
    std::string saidAfter(const std::string& prefix, const std::string& stops = {}) {
        const std::string& text = said();
        const std::size_t at = text.find(prefix);
        if (at == std::string::npos) return {};
        const std::size_t end = text.find_first_of(" \n" + stops, at + prefix.size());
        if (end == std::string::npos) return {};
        return text.substr(at + prefix.size(), end - at - prefix.size());
    }

    // Every file and folder under the user's home, as paths below it.
    std::vector<std::string> userFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(userHome()))
            files.push_back(std::filesystem::relative(entry.path(), userHome()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    QTemporaryDir directory;
    QProcess script;
    std::string output;
};

TEST_F(RunScriptTest, TheVirtualDesktopRunWritesItsLoginItemAndDataIntoAHomeOfItsOwn) {
    const std::vector<std::string> before = userFiles();
    start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !saidAfter("DISPLAY=").empty(); }, 60)) << said();
    XcbConnection connection(saidAfter("DISPLAY="));
    ASSERT_TRUE(connection.isConnected());

    // The first start: the welcome window, known by the shell's window role, and the
    // screenshot of it.
    std::optional<Rect> welcome;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (const auto shell = viewableWindowWithRole(connection, veskadock::ReleaseShell::windowRole))
                welcome = shell->root;
            return welcome.has_value();
        },
        20))
        << said();
    ASSERT_TRUE(waitUntil([&] { return said().find("Screenshot of the desktop: ") != std::string::npos; }, 20))
        << said();

    // Its defaults taken: a click to focus it, then Return to the second step and to create.
    const auto atRoot = [&](double x, double y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    };
    atRoot(welcome->x + 12, welcome->y + 120);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const std::optional<xcb_keycode_t> returnKey = keycodeOf(connection, 0xff0d);
    ASSERT_TRUE(returnKey);
    for (int press = 0; press < 2; ++press) {
        xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *returnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *returnKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    ASSERT_TRUE(connection.sync());

    // The Docks it created are kept in its own data folder, and the login item it asked
    // for in its own home starts the application on that folder.
    const std::string data = session() + "/data";
    const std::string userData = userHome() + "/.local/share/Wharfline";
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::filesystem::exists(data + "/config.json") || std::filesystem::exists(userData + "/config.json");
        },
        15))
        << said();
    EXPECT_TRUE(std::filesystem::exists(data + "/config.json"));
    const std::string entry = session() + "/home/.config/autostart/wharfline.desktop";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(entry); }, 10));
    std::ifstream file(entry);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" --background-launch --data-dir "), std::string::npos) << text;
    EXPECT_NE(text.find(data + "\n"), std::string::npos) << text;

    // Ended as a user ends it from the terminal: the desktop goes, the user's home is as it was.
    ASSERT_EQ(::kill(static_cast<pid_t>(script.processId()), SIGTERM), 0);
    ASSERT_TRUE(script.waitForFinished(20000)) << said();
    EXPECT_EQ(userFiles(), before) << said();
    EXPECT_FALSE(std::filesystem::exists(userData));
    EXPECT_TRUE(std::filesystem::is_empty(userHome() + "/.config/autostart"));
}

// Without a session bus only the data folder tells a second launch of the running one:
// the second says so and ends, and leaves the first and its configuration alone.
TEST_F(EndToEndTest, ASecondLaunchOnTheDataFolderOfARunningOneWithoutASessionBusSaysSoAndEnds) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")); }, 15))
        << logged();
    const std::string before = readConfig();
    const auto writtenAt = std::filesystem::last_write_time(configPath());

    EXPECT_EQ(launchAgain({}), 0) << secondLaunchErrors;
    EXPECT_NE(secondLaunchErrors.find("already running on the data folder " + root()), std::string::npos)
        << secondLaunchErrors;
    EXPECT_EQ(application.state(), QProcess::Running) << "the first one runs on";
    EXPECT_TRUE(shows(frames.at("Main"))) << describeWindows();
    EXPECT_EQ(readConfig(), before);
    EXPECT_EQ(std::filesystem::last_write_time(configPath()), writtenAt) << "the second launch wrote no configuration";
    screenshot("first-runs-on");
    terminate();
}

// A platform plugin other than X11's, named in the environment, is set aside and said
// so: the Docks show on the X server all the same.
TEST_F(EndToEndTest, APlatformPluginOtherThanX11sIsSetAsideAndTheDocksShowOnTheXServer) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    for (const std::string plugin : {"offscreen", "wayland"}) {
        SCOPED_TRACE(plugin);
        QProcessEnvironment environment = variables();
        environment.insert("QT_QPA_PLATFORM", QString::fromStdString(plugin));
        applicationLog.clear();
        application.setProcessEnvironment(environment);
        application.start(VESKADOCK_EXECUTABLE, {"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
        EXPECT_TRUE(eventually(
            "docks-" + plugin, [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15))
            << logged();
        EXPECT_NE(logged().find("needs X11"), std::string::npos) << logged();
        EXPECT_NE(logged().find("QT_QPA_PLATFORM=\"" + plugin + "\""), std::string::npos);
        screenshot("docks-" + plugin);
        if (application.state() == QProcess::Running) terminate();
    }
}

}  // namespace
}  // namespace platform::test
