// ---- Files dropped on an application item ----------------------------------------------

// Drops on an application of the test's own: an entry of the helper client that writes
// the arguments it was started with to a file, listed after the standard Docks' items.
class EndToEndApplicationDropTest : public EndToEndDropTest {
protected:
    std::string share() const { return directory.path().toStdString() + "/home/system/applications"; }
    std::string record() const { return directory.path().toStdString() + "/arguments.txt"; }

    // Writes the entry `id` (a desktop-file id) with `more` lines, and starts the application
    // with it at the end of Main; `onViewer` is the item's middle.
    void launchWithViewer(const std::string& id, const std::string& more, zavorovu::Point& onViewer,
                          const QString& sessionBus = {}, const std::map<std::string, std::string>& preferences = {}) {
        // The desktop's MIME database, in the data folders the test gives the application.
        std::error_code ignored;
        std::filesystem::create_directory_symlink("/usr/share/mime", share() + "/../mime", ignored);
        const std::string entry = share() + "/" + id;
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" WHARFLINE_X11_CLIENT
                             << " --class e2e-viewer --window viewer --record-arguments " << record()
                             << " %F\nIcon=e2e-amber\nMimeType=text/plain;\n"
                             << more;
        zavorovu::AppConfig config = standardConfig();
        config.docks[0].items.emplace_back(zavorovu::ItemKind::app, "Viewer", entry, zavorovu::ItemsMode::separate,
                                           uuids);
        for (const auto& [key, value] : preferences) config.preferences[key] = value;
        writeConfig(config);
        const Resting main = expectedLayout(written).at("Main");
        ASSERT_EQ(main.icons.size(), apps.size() + 1);
        onViewer = {main.icons.back().midX(), main.icons.back().midY()};
        movePointer({960, 540});
        launch(sessionBus);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "icons-drawn",
            [&] {
                return iconsDrawn(grabScreen(), {main.frame, {main.icons.begin(), main.icons.end() - 1}},
                                  zavorovu::Edge::bottom);
            },
            15));
    }

    std::vector<std::string> recordedArguments() const {
        std::vector<std::string> lines;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Text files dropped on an application whose entry lists text and takes files (%F) start
// it with each file's path as one argument of its own, spaces in its name and all, and a
// name that is not UTF-8 as its very bytes.
TEST_F(EndToEndApplicationDropTest, AFileDroppedOnAnApplicationReachesItsArguments) {
    zavorovu::Point onViewer;
    launchWithViewer("e2e-viewer.desktop", "", onViewer);
    if (HasFatalFailure()) return;
    const std::string home = directory.path().toStdString() + "/home";
    std::filesystem::create_directories(home + "/Downloads");
    const std::string notes = home + "/Downloads/meeting notes.txt";
    const std::string latin1 = home + "/Downloads/caf\xE9-latin1.txt";
    std::ofstream(notes) << "agenda\n";
    std::ofstream(latin1) << "menu\n";

    EXPECT_EQ(dropFiles({notes, latin1}, onViewer, "copy"), "dragged copy");
    ASSERT_TRUE(eventually(
        "viewer-started", [&] { return !processesOfClass("e2e-viewer").empty(); }, 15));
    for (const pid_t pid : processesOfClass("e2e-viewer")) launched.push_back(pid);
    ASSERT_TRUE(waitUntil([&] { return !recordedArguments().empty() && recordedArguments().back() == latin1; }))
        << "the last argument, in the place of %F";
    const std::vector<std::string> arguments = recordedArguments();
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), notes), 1) << "the file is one argument";
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(arguments[arguments.size() - 2], notes) << "in the order dropped";
    screenshot("viewer-started");
}

// A running application started on the session bus (DBusActivatable) gets files dropped on
// its entry through its own Open, as file URIs of their bytes (a space escaped, and a byte
// of a name that is not UTF-8); no second instance is started.
TEST_F(EndToEndApplicationDropTest, AFileDroppedOnARunningBusApplicationReachesItsOpen) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    struct Instance final : QDBusVirtualObject {
        std::vector<QDBusMessage> calls;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            calls.push_back(message);
            connection.send(message.createReply());
            return true;
        }
    } instance;
    QDBusConnection running = bus.connect(QStringLiteral("viewer instance"));
    ASSERT_TRUE(running.registerService(QStringLiteral("org.wharfline.E2eViewer")));
    ASSERT_TRUE(
        running.registerVirtualObject(QStringLiteral("/org/wharfline/E2eViewer"), &instance, QDBusConnection::SubPath));

    zavorovu::Point onViewer;
    launchWithViewer("org.wharfline.E2eViewer.desktop", "DBusActivatable=true\n", onViewer, bus.address());
    if (HasFatalFailure()) return;
    const std::string notes = directory.path().toStdString() + "/home/meeting notes.txt";
    const std::string latin1 = directory.path().toStdString() + "/home/caf\xE9-latin1.txt";
    std::ofstream(notes) << "agenda\n";
    std::ofstream(latin1) << "menu\n";

    EXPECT_EQ(dropFiles({notes, latin1}, onViewer, "copy"), "dragged copy");
    const auto opened = [&] {
        for (const QDBusMessage& call : instance.calls)
            if (call.member() == "Open") return true;
        return false;
    };
    ASSERT_TRUE(eventually("open-called", opened, 10)) << logged();
    for (const QDBusMessage& call : instance.calls) {
        if (call.member() != "Open") continue;
        EXPECT_EQ(call.interface(), "org.freedesktop.Application");
        ASSERT_FALSE(call.arguments().isEmpty());
        EXPECT_EQ(call.arguments().front().toStringList(),
                  (QStringList{
                      QUrl::fromLocalFile(QString::fromStdString(notes)).toString(QUrl::FullyEncoded),
                      QString::fromStdString("file://" + directory.path().toStdString() + "/home/caf%E9-latin1.txt")}));
    }
    EXPECT_FALSE(std::filesystem::exists(record())) << "no second instance was started";
    EXPECT_TRUE(processesOfClass("e2e-viewer").empty());
}

// ---- Drags from the desktop's file manager -----------------------------------------------

// The desktop's file manager (the entry its MIME associations give folders) that offers
// only a copy of what it drags still moves its files into a folder on the Dock, as the Dock
// moves them itself; another application's drag that offers only a copy is refused there.
TEST_F(EndToEndDropTest, AFileManagersCopyOnlyDragMovesFilesIntoAFolder) {
    const std::string home = directory.path().toStdString() + "/home";
    std::filesystem::create_directories(home + "/config");
    std::ofstream(home + "/config/mimeapps.list") << "[Default Applications]\ninode/directory=e2e-files.desktop\n";
    std::ofstream(home + "/system/applications/e2e-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Files\nExec=" WHARFLINE_X11_CLIENT
           " --class wharfline-e2e-files --window Files\nStartupWMClass=wharfline-e2e-files\n";
    const std::string folder = home + "/Documents";
    std::filesystem::create_directories(folder);
    const std::string report = home + "/quarterly report.txt";
    std::ofstream(report) << "figures\n";
    zavorovu::Point onFolder;
    launchWithFolderItem(folder, onFolder);
    if (HasFatalFailure()) return;

    EXPECT_EQ(dropFiles({report}, onFolder, "copy", "wharfline-e2e-editor", "copy"),
              "never proposed copy; dragged none");
    EXPECT_TRUE(std::filesystem::exists(report)) << "the editor's file stays where it was";
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    EXPECT_EQ(dropFiles({report}, onFolder, "copy", "wharfline-e2e-files", "copy"), "dragged copy") << logged();
    ASSERT_TRUE(eventually(
        "moved-into-folder", [&] { return std::filesystem::exists(folder + "/quarterly report.txt"); }, 10))
        << logged();
    EXPECT_FALSE(std::filesystem::exists(report)) << "moved, not copied";
    EXPECT_EQ(contents(folder + "/quarterly report.txt"), "figures\n");
    screenshot("file-manager-drop");
}

// A running application that holds its id on the session bus, shown by a group of running
// applications: a file dropped on its entry reaches that very process's Open on the bus,
// read from the entry the Dock shows, and no second instance is started; so too where its
// entry is not started on the bus, as with a GApplication.
TEST_F(EndToEndApplicationDropTest, AFileDroppedOnARunningApplicationsEntryReachesThatInstance) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    struct Instance final : QDBusVirtualObject {
        std::vector<QDBusMessage> calls;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            calls.push_back(message);
            connection.send(message.createReply());
            return true;
        }
    } instance;
    // This process is the instance: it holds the bus name and shows a window of the
    // entry's class, so that the group shows it. The entry's command line is no program of
    // the drag's helper, which would otherwise count as a second process of it; run, it
    // would leave the record behind.
    QDBusConnection running = bus.connect(QStringLiteral("running instance"));
    ASSERT_TRUE(running.registerService(QStringLiteral("org.wharfline.E2eRunning")));
    ASSERT_TRUE(running.registerVirtualObject(QStringLiteral("/org/wharfline/E2eRunning"), &instance,
                                              QDBusConnection::SubPath));
    std::error_code ignored;
    std::filesystem::create_directory_symlink("/usr/share/mime", share() + "/../mime", ignored);
    XcbConnection& connection = desktop.connection();
    const xcb_window_t window = xcb_generate_id(connection.raw());
    xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, window, connection.root(), 200, 200, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, connection.screen().root_visual, 0, nullptr);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, connection.ewmh()->_NET_WM_PID,
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    const char windowClass[] = "e2e-running\0e2e-running";
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    xcb_map_window(connection.raw(), window);
    ASSERT_TRUE(connection.sync());

    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockItem& group = config.docks[0].items.emplace_back(zavorovu::ItemKind::runningApps, "Running", "",
                                                                   zavorovu::ItemsMode::separate, uuids);
    group.options["displayOnly"] = "false";
    writeConfig(config);
    // The entry comes where an item in the group's place would.
    zavorovu::AppConfig shown = written;
    shown.docks[0].items.back() =
        zavorovu::DockItem(zavorovu::ItemKind::app, "Running", share() + "/org.wharfline.E2eRunning.desktop",
                           zavorovu::ItemsMode::separate, uuids);
    const Resting main = expectedLayout(shown).at("Main");
    const zavorovu::Point onEntry{main.icons.back().midX(), main.icons.back().midY()};
    movePointer({960, 540});
    const std::string notes = directory.path().toStdString() + "/home/meeting notes.txt";
    std::ofstream(notes) << "agenda\n";

    for (const std::string started : {"DBusActivatable=true\n", ""}) {
        SCOPED_TRACE(started.empty() ? "not started on the bus" : "started on the bus");
        std::ofstream(share() + "/org.wharfline.E2eRunning.desktop")
            << "[Desktop Entry]\nType=Application\nName=Running\nExec=/usr/bin/touch " << record()
            << " %F\nMimeType=text/plain;\nStartupWMClass=e2e-running\n"
            << started;
        instance.calls.clear();
        launch(bus.address());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "entry-shown", [&] { return shows(main.frame); }, 15))
            << logged();

        EXPECT_EQ(dropFiles({notes}, onEntry, "copy"), "dragged copy") << logged();
        const auto opened = [&] {
            return std::any_of(instance.calls.begin(), instance.calls.end(),
                               [](const QDBusMessage& call) { return call.member() == "Open"; });
        };
        ASSERT_TRUE(eventually("open-called", opened, 10)) << logged();
        for (const QDBusMessage& call : instance.calls) {
            if (call.member() != "Open") continue;
            EXPECT_EQ(call.interface(), "org.freedesktop.Application");
            ASSERT_FALSE(call.arguments().isEmpty());
            EXPECT_EQ(call.arguments().front().toStringList(),
                      QStringList{QUrl::fromLocalFile(QString::fromStdString(notes)).toString(QUrl::FullyEncoded)});
        }
        EXPECT_FALSE(std::filesystem::exists(record())) << "no second instance was started";
        screenshot(started.empty() ? "running-entry-drop-gapplication" : "running-entry-drop");
        terminate();
        if (HasFatalFailure()) return;
    }
    xcb_destroy_window(connection.raw(), window);
    connection.sync();
}
