#include "X11/EndToEndDropFixture.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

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

// ---- Name clashes of folder drops, and the notices of failed drops ----------------------

class EndToEndDropNoticeTest : public EndToEndApplicationDropTest {
protected:
    // The application's viewable windows whose title ends in `title`.
    std::vector<ProcessWindow> windowsTitled(const std::string& title) {
        std::vector<ProcessWindow> found;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window).ends_with(title)) found.push_back(window);
        return found;
    }

    // The screen point at the middle of a rectangle in root coordinates.
    zavorovu::Point screenPointOf(const Rect& root) {
        const Rect origin = onRoot({0, 0, 0, 0});
        return {root.midX() - origin.x, origin.y - root.midY()};
    }

    // Waits for the name-clash prompt, answers it with `keysym` once it has the keyboard,
    // and waits until it went; a failure names the wait that ran out and the windows then.
    ::testing::AssertionResult answerPrompt(xcb_keysym_t keysym, const std::string& shot) {
        const std::string title = localized("同名项目");
        xcb_window_t shown = XCB_WINDOW_NONE;
        auto appeared = eventually("prompt-" + shot, [&] {
            const auto prompts = windowsTitled(title);
            if (prompts.size() != 1) return false;
            shown = prompts.front().window;
            return true;
        });
        if (!appeared) {
            appeared << "; the application " << application.processId() << " shows:";
            for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
                appeared << " \"" << titleOf(window.window) << "\"";
            return appeared;
        }
        // It comes up with the keyboard: the user answers it from there.
        auto focused =
            eventually("prompt-focused-" + shot, [&] { return activeWindow(desktop.connection()) == shown; });
        screenshot(shot);
        if (!focused) return focused;
        key(keysym);
        return eventually("prompt-gone-" + shot, [&] {
            const auto prompts = windowsTitled(title);
            return std::none_of(prompts.begin(), prompts.end(),
                                [&](const ProcessWindow& w) { return w.window == shown; });
        });
    }
};

// A file dropped on a folder item that holds that name already asks; cancelled (Escape),
// it stays where it was, and its source is never told of a move (one that deletes after
// a move would lose the only copy); a file of another name moves in, the Dock moving it
// itself.
TEST_F(EndToEndDropNoticeTest, AFileDroppedOnAFolderThatHoldsItsNameStaysWithItsSource) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Documents", downloads = home + "/Downloads";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(downloads);
    std::ofstream(folder + "/report.txt") << "kept in the folder";
    std::ofstream(downloads + "/report.txt") << "the only copy";
    std::ofstream(downloads + "/notes.txt") << "notes";
    zavorovu::Point onFolder;
    launchWithFolderItem(folder, onFolder);
    if (HasFatalFailure()) return;

    // The Dock never answers a move: a source that takes its last answer for the outcome
    // hears of a copy, and keeps its file.
    EXPECT_EQ(dropFiles({downloads + "/report.txt"}, onFolder, "copy"), "dragged copy");
    movePointer({960, 300});
    ASSERT_TRUE(answerPrompt(0xff1b, "prompt")) << logged();
    EXPECT_EQ(contents(downloads + "/report.txt"), "the only copy");
    EXPECT_EQ(contents(folder + "/report.txt"), "kept in the folder");
    // The cancelled rest is told of in the application's window, which comes up over what
    // was there.
    EXPECT_TRUE(eventually("clash-told", [&] { return shellWindowShown(); })) << logged();

    EXPECT_EQ(dropFiles({downloads + "/notes.txt"}, onFolder, "copy"), "dragged copy");
    EXPECT_TRUE(eventually("moved-in", [&] { return std::filesystem::exists(folder + "/notes.txt"); })) << logged();
    EXPECT_EQ(contents(folder + "/notes.txt"), "notes");
    EXPECT_FALSE(std::filesystem::exists(downloads + "/notes.txt"));
    EXPECT_EQ(contents(downloads + "/report.txt"), "the only copy");
    terminate();
}

// Two files dropped on a folder item whose names the folder holds ask, one at a time, what
// to do; "Keep both" (Return) puts each in under a new name and leaves what the folder
// held as it was.
TEST_F(EndToEndDropNoticeTest, TwoClashingFilesDroppedOnAFolderAskAndKeepBothKeepsBoth) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Documents", downloads = home + "/Downloads";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(downloads);
    std::ofstream(folder + "/report.txt") << "kept report";
    std::ofstream(folder + "/notes.txt") << "kept notes";
    std::ofstream(downloads + "/report.txt") << "new report";
    std::ofstream(downloads + "/notes.txt") << "new notes";
    zavorovu::Point onFolder;
    launchWithFolderItem(folder, onFolder);
    if (HasFatalFailure()) return;

    EXPECT_EQ(dropFiles({downloads + "/report.txt", downloads + "/notes.txt"}, onFolder, "copy"), "dragged copy");
    movePointer({960, 300});
    ASSERT_TRUE(answerPrompt(0xff0d, "first-prompt")) << logged();
    ASSERT_TRUE(answerPrompt(0xff0d, "second-prompt")) << logged();
    const std::string copy = localized(" 副本");
    const std::string report = folder + "/report" + copy + ".txt", notes = folder + "/notes" + copy + ".txt";
    EXPECT_TRUE(eventually("both-kept", [&] {
        return std::filesystem::exists(report) && std::filesystem::exists(notes);
    })) << logged();
    EXPECT_EQ(contents(report), "new report");
    EXPECT_EQ(contents(notes), "new notes");
    EXPECT_EQ(contents(folder + "/report.txt"), "kept report");
    EXPECT_EQ(contents(folder + "/notes.txt"), "kept notes");
    terminate();
}

// A drop on an application that never confirms it took the files is told beside the
// Dock that received it, in a notice that never takes the keyboard and goes by itself;
// the application's window stays away, covering nothing.
TEST_F(EndToEndDropNoticeTest, AFailedDropIsToldBesideItsDockWithoutTakingTheFocus) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    // It takes every call and answers none.
    struct Silent final : QDBusVirtualObject {
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
    } instance;
    QDBusConnection running = bus.connect(QStringLiteral("silent viewer"));
    ASSERT_TRUE(running.registerService(QStringLiteral("org.wharfline.E2eViewer")));
    ASSERT_TRUE(
        running.registerVirtualObject(QStringLiteral("/org/wharfline/E2eViewer"), &instance, QDBusConnection::SubPath));
    zavorovu::Point onViewer;
    // The switcher's tip, which stands beside the same Dock, was shown already.
    launchWithViewer("org.wharfline.E2eViewer.desktop", "DBusActivatable=true\n", onViewer, bus.address(),
                     {{"displaySwitcherCoachShown", "1"}});
    if (HasFatalFailure()) return;
    const std::string notes = directory.path().toStdString() + "/home/notes.txt";
    std::ofstream(notes) << "agenda\n";

    EXPECT_EQ(dropFiles({notes}, onViewer, "copy"), "dragged copy");
    movePointer({960, 300});
    const std::string title = localized("文件投递提示");
    ASSERT_TRUE(eventually(
        "notice-shows", [&] { return windowsTitled(title).size() == 1; }, 15))
        << logged();
    const ProcessWindow notice = windowsTitled(title).front();
    // The Dock's own window: the one of the Dock's type under the icon the file was dropped
    // on.
    const Rect onIcon = onRoot({onViewer.x, onViewer.y, 0, 0});
    XcbConnection& connection = desktop.connection();
    const xcb_atom_t dockType = connection.atom("_NET_WM_WINDOW_TYPE_DOCK");
    std::optional<Rect> dock;
    for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId())) {
        auto type = connection.property(window.window, connection.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
        const auto types = type ? XcbConnection::values32(type.get()) : std::vector<std::uint32_t>{};
        if (std::find(types.begin(), types.end(), dockType) == types.end()) continue;
        if (window.root.x <= onIcon.x && onIcon.x < window.root.maxX() && window.root.y <= onIcon.y &&
            onIcon.y < window.root.maxY())
            dock = window.root;
    }
    ASSERT_TRUE(dock) << describeWindows();
    EXPECT_LE(notice.root.maxY(), dock->minY()) << "above the bottom Dock";
    EXPECT_GE(notice.root.maxY(), dock->minY() - 40) << "close to it";
    EXPECT_LT(notice.root.minX(), dock->maxX());
    EXPECT_GT(notice.root.maxX(), dock->minX());
    EXPECT_NE(activeWindow(desktop.connection()), notice.window) << "the notice never takes the focus";
    // The pointer resting on it holds it, however long the picture takes.
    movePointer(screenPointOf(notice.root));
    // Painted by the compositor before the picture is taken.
    const QPoint middle(int(notice.root.midX()), int(notice.root.midY()));
    EXPECT_TRUE(eventually("notice-painted", [&] {
        const QImage shot = grabScreen();
        return shot.valid(middle) && !near(shot.pixelColor(middle), QColor(128, 128, 128));
    }));
    screenshot("notice");
    EXPECT_EQ(windowsTitled(title).size(), 1u) << "held while the pointer is on it";
    EXPECT_NE(activeWindow(desktop.connection()), notice.window);
    movePointer({960, 300});
    EXPECT_TRUE(eventually(
        "notice-expires", [&] { return windowsTitled(title).empty(); }, 16));
    EXPECT_FALSE(shellWindowShown()) << "the notice told it";
    terminate();
}

// ---- Folder drops and the desktop they were made on ---------------------------------

// Two clashing files dropped on a folder item ask about the first. The user takes the
// prompt along to another desktop and answers "Keep both" there: the drop was made on
// the first desktop, so it stops: nothing is put in, the second file is never asked
// about and both files stay where they were.
TEST_F(EndToEndDropNoticeTest, AFolderDropStopsOnceItsDisplayShowsAnotherDesktop) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Documents", downloads = home + "/Downloads";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(downloads);
    std::ofstream(folder + "/report.txt") << "kept report";
    std::ofstream(folder + "/notes.txt") << "kept notes";
    std::ofstream(downloads + "/report.txt") << "new report";
    std::ofstream(downloads + "/notes.txt") << "new notes";
    zavorovu::Point onFolder;
    launchWithFolderItem(folder, onFolder);
    if (HasFatalFailure()) return;

    EXPECT_EQ(dropFiles({downloads + "/report.txt", downloads + "/notes.txt"}, onFolder, "copy"), "dragged copy");
    movePointer({960, 300});
    const std::string title = localized("同名项目");
    xcb_window_t prompt = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually("prompt", [&] {
        const auto prompts = windowsTitled(title);
        if (prompts.size() != 1) return false;
        prompt = prompts.front().window;
        return true;
    })) << logged();
    screenshot("prompt-on-the-first-desktop");

    // As a pager does it: the prompt goes to the second desktop, the user follows and
    // brings it to the front there.
    XcbConnection& connection = desktop.connection();
    const FirstDesktopAgain back{[this] { switchTo(0); }};
    connection.sendRootMessage(prompt, connection.ewmh()->_NET_WM_DESKTOP, 1, 2);
    ASSERT_TRUE(switchTo(1));
    connection.sendRootMessage(prompt, connection.ewmh()->_NET_ACTIVE_WINDOW, 2, XCB_CURRENT_TIME, 0);
    ASSERT_TRUE(eventually("prompt-focused-on-the-second-desktop", [&] { return activeWindow(connection) == prompt; }))
        << describeWindows();
    EXPECT_EQ(cardinal(prompt, "_NET_WM_DESKTOP"), std::optional<std::uint32_t>(1));
    // Painted there by the compositor before the picture is taken.
    EXPECT_TRUE(eventually("prompt-painted-on-the-second-desktop", [&] {
        for (const ProcessWindow& shown : windowsTitled(title))
            if (shown.window == prompt) {
                const QPoint middle(int(shown.root.midX()), int(shown.root.midY()));
                const QImage shot = grabScreen();
                return shot.valid(middle) && !near(shot.pixelColor(middle), QColor(128, 128, 128));
            }
        return false;
    }));
    screenshot("prompt-on-the-second-desktop");
    key(0xff0d);

    const std::string told = localized("已取消剩余项目。");
    EXPECT_TRUE(eventually("drop-stopped", [&] { return logged().find(told) != std::string::npos; }))
        << told << " in " << logged();
    EXPECT_TRUE(eventually("prompt-gone", [&] { return windowsTitled(title).empty(); }));
    // What was cancelled is told in the application's window, which comes up for it.
    EXPECT_TRUE(eventually("cancel-told", [&] { return shellWindowShown(); })) << logged();
    EXPECT_TRUE(windowsTitled(title).empty()) << "the second file is not asked about";
    const std::string copy = localized(" 副本");
    EXPECT_FALSE(std::filesystem::exists(folder + "/report" + copy + ".txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/notes" + copy + ".txt"));
    EXPECT_EQ(contents(folder + "/report.txt"), "kept report");
    EXPECT_EQ(contents(folder + "/notes.txt"), "kept notes");
    EXPECT_EQ(contents(downloads + "/report.txt"), "new report");
    EXPECT_EQ(contents(downloads + "/notes.txt"), "new notes");
    screenshot("stopped");
    terminate();
}

// ---- Files dropped on the phone link's entry ---------------------------------------------

// Files dropped on KDE Connect's entry go to the one paired device its daemon lists, through
// the device's share interface, as the escaped addresses of their bytes; nothing is started.
// Without the daemon the drop is refused beside the Dock.
TEST_F(EndToEndDropNoticeTest, FilesDroppedOnThePhoneLinkGoToItsDeviceThroughTheDaemon) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    struct Daemon final : QDBusVirtualObject {
        std::vector<QDBusMessage> shares;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            QDBusMessage reply = message.createReply();
            if (message.member() == "deviceNames")
                reply << QVariantMap{{QStringLiteral("0f1e2d"), QStringLiteral("Pixel")}};
            else if (message.member() == "shareUrls")
                shares.push_back(message);
            connection.send(reply);
            return true;
        }
    } daemon;

    zavorovu::Point onLink;
    launchWithViewer("org.kde.kdeconnect.app.desktop", "", onLink, bus.address());
    if (HasFatalFailure()) return;
    const std::string latin1 = directory.path().toStdString() + "/home/caf\xE9 photo.txt";
    std::ofstream(latin1) << "x\n";

    // No daemon on the bus yet.
    EXPECT_EQ(dropFiles({latin1}, onLink, "copy"), "dragged copy");
    const std::string title = localized("文件投递提示");
    EXPECT_TRUE(eventually(
        "refused-without-daemon", [&] { return windowsTitled(title).size() == 1; }, 15))
        << logged();

    QDBusConnection link = bus.connect(QStringLiteral("kdeconnectd"));
    ASSERT_TRUE(link.registerService(QStringLiteral("org.kde.kdeconnect")));
    ASSERT_TRUE(link.registerVirtualObject(QStringLiteral("/modules/kdeconnect"), &daemon, QDBusConnection::SubPath));
    EXPECT_EQ(dropFiles({latin1}, onLink, "copy"), "dragged copy");
    ASSERT_TRUE(eventually(
        "shared-with-the-device", [&] { return !daemon.shares.empty(); }, 10))
        << logged();
    const QDBusMessage& share = daemon.shares.front();
    EXPECT_EQ(share.path(), "/modules/kdeconnect/devices/0f1e2d/share");
    EXPECT_EQ(share.interface(), "org.kde.kdeconnect.device.share");
    ASSERT_FALSE(share.arguments().isEmpty());
    EXPECT_EQ(
        share.arguments().front().toStringList(),
        QStringList{QString::fromStdString("file://" + directory.path().toStdString() + "/home/caf%E9%20photo.txt")});
    EXPECT_FALSE(std::filesystem::exists(record())) << "the entry's program was not started";
    EXPECT_TRUE(processesOfClass("e2e-viewer").empty());
}

}  // namespace
}  // namespace platform::test
