// Files dropped on an application item, handed to the application or to its running instance.

#include "VeskaDockApp/bar/StoreDockDropsTestSupport.h"

namespace veskadock::test {
namespace {

// The application a dropped file is handed to must be able to run: the drop on an item that
// cannot is refused with why, as is a drop of no files or of more than 128 at once.
TEST_F(StoreDockDropsTest, FilesForAnApplicationThatCannotTakeThemAreRefusedWithWhy) {
    write("hidden.desktop",
          "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=" + path("viewer") + " %F\n");
    const std::string unresolved = zavorovu::L("目标应用不存在或无法运行，请重新选择。");
    const std::string tooMany = zavorovu::LF("一次只能把 1 到 %@ 个文件交给应用。", {"128"});
    std::vector<std::string> many;
    for (int index = 0; index < 129; ++index) many.push_back(path("a.txt"));
    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {"a hidden entry", path("hidden.desktop"), {path("a.txt")}, unresolved},
        {"a relative target", "viewer.desktop", {path("a.txt")}, unresolved},
        {"no files", application, {}, tooMany},
        {"129 files", application, many, tooMany},
    };
    for (const Case& c : cases) {
        secondDock({DockItem(ItemKind::app, "Viewer", c.target, ItemsMode::separate, uuids)});
        DockDropTicket ticket;
        ticket.dock = dock(1).id;
        ticket.before = dock(1).items.at(0).id;
        ticket.pin = false;
        ticket.editRevision = store->editing().dockEditRevision();
        store->setMessage("");
        EXPECT_FALSE(drops->deliverFiles(c.files, ticket)) << c.what;
        EXPECT_EQ(store->message(), c.message) << c.what;
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty()) << c.what;
    }
    many.pop_back();
    DockDropTicket ticket;
    ticket.dock = dock(0).id;
    ticket.before = dock(0).items.at(0).id;
    ticket.pin = false;
    EXPECT_TRUE(drops->deliverFiles(many, ticket)) << "128 files are taken";
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), 1u);
}

// A name with spaces, however the drag's source wrote it in its list, is one file from the
// list's reading through the entry's type check to the application's command line.
TEST_F(StoreDockDropsTest, ANameWithSpacesReachesTheApplicationWhole) {
    write("typed.desktop",
          "[Desktop Entry]\nType=Application\nName=Typed\nMimeType=text/plain;\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("typed.desktop");
    secondDock({DockItem(ItemKind::app, "Typed", entry, ItemsMode::separate, uuids)});
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> names;
    } cases[] = {
        {"escaped, as file managers write it",
         "file://" + directory + "/meeting%20notes.txt\r\n",
         {"meeting notes.txt"}},
        {"left as it is", "file://" + directory + "/meeting notes.txt\r\n", {"meeting notes.txt"}},
        {"two of them",
         "file://" + directory + "/a%20b.txt\r\nfile://" + directory + "/c%20%20d.txt\r\n",
         {"a b.txt", "c  d.txt"}},
        {"beside a percent sign", "file://" + directory + "/100%25%20done.txt\r\n", {"100% done.txt"}},
        {"a plus that is no space", "file://" + directory + "/a+b.txt\r\n", {"a+b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths;
        std::string joined;
        for (const std::string& name : c.names) {
            write(name, "text\n");
            paths.push_back(path(name));
            joined += " " + path(name);
        }
        QMimeData mime;
        mime.setData("text/uri-list", QByteArray::fromStdString(c.list));
        const DockDropInfo info = dropInfo(mime, zavorovu::DragOrigin::elsewhere);
        EXPECT_EQ(info.files, paths);
        EXPECT_TRUE(BarDropWiring::desktopEntryOpens(fileSystem, entry, info.files)) << "taken by its type";
        DockDropTicket ticket;
        ticket.dock = dock(1).id;
        ticket.before = dock(1).items.at(0).id;
        ticket.pin = false;
        ticket.editRevision = store->editing().dockEditRevision();
        const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
        EXPECT_TRUE(drops->deliverFiles(info.files, ticket));
        const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
        ASSERT_EQ(opened.size(), launched + 1);
        EXPECT_EQ(opened.back().argument, entry + joined);
    }
}

// An application item whose target starts with "~" is found in the home folder: its
// entry's types decide whether a drag over it is taken, as for the same entry named whole,
// and a program named directly takes any file.
TEST_F(StoreDockDropsTest, AnApplicationUnderTheHomeFolderTakesADragByItsTypes) {
    write("typed.desktop",
          "[Desktop Entry]\nType=Application\nName=Typed\nMimeType=text/plain;\nExec=" + path("viewer") + " %F\n");
    write("notes.txt", "text\n");
    write("picture.png", "\x89PNG\r\n\x1a\n");
    const std::vector<std::string> notes{path("notes.txt")}, picture{path("picture.png")};
    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> files;
        bool opens;
    } cases[] = {
        {"an entry under ~ takes its type", "~/typed.desktop", notes, true},
        {"not another type", "~/typed.desktop", picture, false},
        {"the same entry named whole", path("typed.desktop"), notes, true},
        {"a program under ~ takes any file", "~/viewer", picture, true},
        {"~ alone names no application", "~", notes, false},
        {"a relative target names none", "typed.desktop", notes, false},
    };
    for (const Case& c : cases) {
        const DockItem item(ItemKind::app, "Typed", c.target, ItemsMode::separate, uuids);
        EXPECT_EQ(BarDropWiring::itemOpens(*drops, fileSystem, item, c.files), c.opens) << c.what;
    }
}

// An entry of a group that stands for no one instance names no process: its files go to
// its application as its item's would, on the entry's command line.
TEST_F(StoreDockDropsTest, AnEntryOfNoOneInstanceHandsFilesToItsApplication) {
    secondDock({DockItem(ItemKind::runningApps, "Running", "", ItemsMode::separate, uuids)});
    const zavorovu::Uuid group = dock(1).items.at(0).id;
    const DockItem receiver(ItemKind::app, "Viewer", application, ItemsMode::separate, uuids);
    catalog->shown.push_back({group, receiver, nullptr, false});
    const DockDropTicket ticket = admitted(receiver, nullptr);
    ASSERT_TRUE(ticket.dynamic);
    EXPECT_FALSE(ticket.dynamic->owner);
    ASSERT_TRUE(drops->acceptsDockDrop(ticket));
    write("a.txt", "a");
    const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
    ASSERT_EQ(opened.size(), launched + 1);
    EXPECT_EQ(opened.back().argument, application + " " + path("a.txt"));
    catalog->shown.clear();
    EXPECT_FALSE(drops->acceptsDockDrop(ticket)) << "the entry left its group";
}

// An application started on the session bus gets dropped files through its running
// instance's Open, as file URIs; with no instance on the bus its command line starts it;
// an Open that is never answered says so, and the item's pending hand-over ends either way.
TEST_F(StoreDockDropsTest, ABusApplicationGetsDroppedFilesThroughItsRunningInstance) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    desktop.install(setup);
    secondDock({DockItem(ItemKind::app, "Bus", entry, ItemsMode::separate, uuids)});
    // A name that is not UTF-8 reaches the application as its bytes.
    const std::string name = "a b\xE9.txt";
    write(name, "a");
    DockDropTicket ticket;
    ticket.dock = dock(1).id;
    ticket.before = dock(1).items.at(0).id;
    ticket.pin = false;
    ticket.editRevision = store->editing().dockEditRevision();
    const std::string uri = "file://" + directory + "/a%20b%E9.txt";
    using Reply = platform::ApplicationBus::Reply;
    struct Case {
        const char* what;
        std::optional<platform::sim::SimApplicationBus::Script> instance;
        std::size_t started;  // launches through the command line
        std::string message;
    } cases[] = {
        {"nobody on the bus", std::nullopt, 1, ""},
        {"an instance on the bus", platform::sim::SimApplicationBus::Script{Reply::taken, 0.2}, 0, ""},
        {"an instance that never answers", platform::sim::SimApplicationBus::Script{Reply::taken, 9}, 0,
         zavorovu::LF("无法把文件交给 %@：%@",
                      {"Bus", zavorovu::L("尚未收到应用确认，请先检查文件是否已打开，避免重复投递。")})},
    };
    for (const Case& c : cases) {
        if (c.instance) desktop.applicationBus().scriptApplication(entry, *c.instance);
        const std::size_t opened = desktop.calls().callsTo("ApplicationBus", "open").size();
        const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
        store->setMessage("");
        EXPECT_TRUE(drops->deliverFiles({path(name)}, ticket)) << c.what;
        EXPECT_EQ(store->drops().dockApplicationDropRequests().size(), 1u) << c.what << ": pending";
        scheduler.advance(10);
        const auto asked = desktop.calls().callsTo("ApplicationBus", "open");
        ASSERT_EQ(asked.size(), opened + 1) << c.what;
        EXPECT_EQ(asked.back().argument, entry + "\n" + uri) << c.what;
        EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched + c.started) << c.what;
        EXPECT_EQ(store->message(), c.message) << c.what;
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty()) << c.what << ": ended";
    }
}

// A newer drop on the same item takes the item's place in the pending hand-overs; the older
// one's failure is still told, under its own id, and the newer one's success says nothing.
TEST_F(StoreDockDropsTest, AnOlderHandOverStillTellsOfItsFailureUnderItsOwnId) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    secondDock({DockItem(ItemKind::app, "Bus", entry, ItemsMode::separate, uuids)});
    write("a.txt", "a");
    DockDropTicket ticket;
    ticket.dock = dock(1).id;
    ticket.before = dock(1).items.at(0).id;
    ticket.pin = false;
    ticket.editRevision = store->editing().dockEditRevision();
    using Script = platform::sim::SimApplicationBus::Script;
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken, 9});
    store->setMessage("");
    ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const zavorovu::Uuid older = store->drops().dockApplicationDropRequests().at(*ticket.before).id;
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken, 0.1});
    ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const zavorovu::Uuid newer = store->drops().dockApplicationDropRequests().at(*ticket.before).id;
    EXPECT_NE(older, newer);
    scheduler.advance(1);
    EXPECT_EQ(store->message(), "") << "the newer one went through";
    EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
    scheduler.advance(10);
    EXPECT_NE(store->message(), "") << "the older one timed out";
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback().has_value());
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->id, older);
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->item, std::optional(*ticket.before));
}

// A drop on a running instance's entry reaches that process over the bus, and only that
// very run of it: a name held by another process, or by another run under the same pid,
// or by nobody, says the instance quit; a quit or relaunched instance is not stood in for.
TEST_F(StoreDockDropsTest, ADropOnARunningInstanceReachesThatProcess) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    const platform::RunningApplicationPtr first = desktop.launch(setup, 300);
    ASSERT_TRUE(first->launchDate());
    write("a.txt", "a");
    desktop.applicationBus().scriptApplication(entry, {platform::ApplicationBus::Reply::taken, 0.1});
    DockDropTicket ticket = instanceTicket(first);
    const std::string quit =
        zavorovu::LF("无法把文件交给 %@：%@", {"Bus", zavorovu::L("所选应用实例已退出，请重新选择。")});
    using Instance = platform::ApplicationBus::Instance;
    struct Case {
        const char* what;
        std::optional<Instance> holder;
        std::string message;
    } cases[] = {
        {"that very run", Instance{300, first->launchDate()}, ""},
        {"another process", Instance{301, first->launchDate()}, quit},
        {"another run under that pid", Instance{300, *first->launchDate() + std::chrono::seconds(3)}, quit},
    };
    const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
    for (const Case& c : cases) {
        if (c.holder) desktop.applicationBus().scriptOwner(entry, *c.holder);
        store->setMessage("");
        EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket)) << c.what;
        scheduler.advance(1);
        const auto asked = desktop.calls().callsTo("ApplicationBus", "open");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().argument, entry + " pid=300\nfile://" + path("a.txt")) << c.what;
        EXPECT_EQ(store->message(), c.message) << c.what;
    }
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched) << "no other instance got them";

    // Started again under the same pid: a new process all the same.
    const std::size_t sent = desktop.calls().callsTo("ApplicationBus", "open").size();
    ASSERT_EQ(desktop.relaunch(first)->pid(), 300);
    store->setMessage("");
    EXPECT_FALSE(drops->deliverFiles({path("a.txt")}, ticket));
    EXPECT_EQ(store->message(), quit);
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "open").size(), sent) << "nothing more was sent";
}

// A drop on a running instance of an application whose entry is not started on the bus
// reaches that run on the bus where it holds its id there (as a GApplication does); where
// no road reaches it, the Dock says so and starts no other process.
TEST_F(StoreDockDropsTest, ADropOnAnInstanceNotStartedOnTheBusReachesItThereOrIsTold) {
    write("org.example.Plain.desktop",
          "[Desktop Entry]\nType=Application\nName=Plain\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Plain.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Plain";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 310);
    write("a.txt", "a");
    const DockDropTicket ticket = instanceTicket(running);
    const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();

    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    scheduler.advance(1);
    EXPECT_EQ(store->message(),
              zavorovu::LF("无法把文件交给 %@：%@", {"Plain", zavorovu::L("所选应用实例不能直接接收文件。")}))
        << "nothing on the bus holds its id";
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback().has_value()) << "told beside the Dock";

    desktop.applicationBus().scriptApplication(entry, {platform::ApplicationBus::Reply::taken, 0.1});
    desktop.applicationBus().scriptOwner(entry, {310, running->launchDate()});
    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    scheduler.advance(1);
    EXPECT_EQ(store->message(), "");
    const auto asked = desktop.calls().callsTo("ApplicationBus", "open");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().argument, entry + " pid=310\nfile://" + path("a.txt"));
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched) << "no other process was started";
}

// A process started through a link is named by the file it runs: the same run through
// another link is the same process, and a link pointed elsewhere names another.
TEST_F(StoreDockDropsTest, ARunningInstanceIsNamedByTheFileItsLinkLeadsTo) {
    program("tool");
    program("other-tool");
    std::filesystem::create_symlink(path("tool"), path("tool-link"));
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = path("tool-link");
    setup.name = "Tool";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 320);
    const DockDropTicket ticket = instanceTicket(running);
    ASSERT_TRUE(ticket.dynamic);
    EXPECT_EQ(ticket.dynamic->path, std::filesystem::canonical(path("tool")).string());
    EXPECT_EQ(ticket.dynamic->pid, 320);
    EXPECT_TRUE(drops->acceptsDockDrop(ticket));

    std::filesystem::remove(path("tool-link"));
    std::filesystem::create_symlink(path("other-tool"), path("tool-link"));
    EXPECT_FALSE(drops->acceptsDockDrop(ticket)) << "the link now leads to another program";
    std::filesystem::remove(path("tool-link"));
    std::filesystem::create_symlink(path("tool"), path("tool-link"));
    EXPECT_TRUE(drops->acceptsDockDrop(ticket)) << "back to the program it ran";
    std::filesystem::remove(path("tool-link"));
    EXPECT_FALSE(drops->acceptsDockDrop(ticket)) << "a link that leads nowhere names the link itself";
}

// What a running instance's Open came to, as the user is told it.
TEST_F(StoreDockDropsTest, AnInstancesAnswerIsToldAsWhatBecameOfTheFiles) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 300);
    desktop.applicationBus().scriptOwner(entry, {300, running->launchDate()});
    write("a.txt", "a");
    DockDropTicket ticket = instanceTicket(running);
    using Opened = platform::ApplicationBus::Opened;
    using Outcome = Opened::Outcome;
    const auto told = [](const std::string& why) { return zavorovu::LF("无法把文件交给 %@：%@", {"Bus", why}); };
    struct Case {
        Opened opened;
        std::string message;
        std::size_t launched;  // by the command line instead
    } cases[] = {
        {{Outcome::taken}, "", 0},
        // Nobody takes them for that run: no other process stands in for it.
        {{Outcome::refused}, told(zavorovu::L("所选应用实例不能直接接收文件。")), 0},
        {{Outcome::unanswered}, told(zavorovu::L("尚未收到应用确认，请先检查文件是否已打开，避免重复投递。")), 0},
        {{Outcome::exited}, told(zavorovu::L("所选应用实例已退出，请重新选择。")), 0},
        {{Outcome::denied}, told(zavorovu::L("会话总线不允许把文件交给所选应用。")), 0},
        {{Outcome::failed, "org.example.Error.Broken"},
         told(zavorovu::LF("所选应用未能接收文件（%@）。", {"org.example.Error.Broken"})),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opened.outcome));
        desktop.applicationBus().scriptApplication(entry, {platform::ApplicationBus::Reply::taken, 0.1, c.opened});
        const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
        store->setMessage("");
        EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
        scheduler.advance(1);
        EXPECT_EQ(store->message(), c.message);
        EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched + c.launched);
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
    }

    // A process that has not told when it started is not sent anything yet.
    setup.reportsLaunchDate = false;
    ticket = instanceTicket(desktop.launch(setup, 310));
    const std::size_t sent = desktop.calls().callsTo("ApplicationBus", "open").size();
    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    EXPECT_EQ(store->message(), told(zavorovu::L("所选应用仍在启动，请稍后再试。")));
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "open").size(), sent);
}

// A second drop on a running instance's entry waits for the first: refused with a notice
// under the first one's id, which goes when the first ends; the first may then tell of its
// own failure. Once the first drop no longer stands, it keeps nothing waiting.
TEST_F(StoreDockDropsTest, ASecondDropOnABusyInstanceWaitsForTheFirst) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 300);
    desktop.applicationBus().scriptOwner(entry, {300, running->launchDate()});
    write("a.txt", "a");
    DockDropTicket ticket = instanceTicket(running);
    const std::string busy = zavorovu::L("正在把上一批文件交给这个应用，请等它处理完再拖入。");
    using Opened = platform::ApplicationBus::Opened;
    using Script = platform::sim::SimApplicationBus::Script;
    const auto key = *ticket.dynamicSource;

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the first fails" : "the first goes through");
        desktop.applicationBus().scriptApplication(
            entry, Script{platform::ApplicationBus::Reply::taken, 2,
                          Opened{fails ? Opened::Outcome::denied : Opened::Outcome::taken}});
        store->setMessage("");
        ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
        const zavorovu::Uuid first = store->drops().dockApplicationDropRequests().at(key).id;
        const std::size_t sent = desktop.calls().callsTo("ApplicationBus", "open").size();
        scheduler.advance(1);
        EXPECT_FALSE(drops->deliverFiles({path("a.txt")}, ticket));
        EXPECT_EQ(store->message(), busy);
        ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
        EXPECT_EQ(store->drops().dockApplicationDropFeedback()->id, first) << "the blocker's id";
        EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "open").size(), sent) << "nothing more was sent";
        scheduler.advance(2);
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
        if (fails) {
            EXPECT_EQ(store->message(), zavorovu::LF("无法把文件交给 %@：%@",
                                                     {"Bus", zavorovu::L("会话总线不允许把文件交给所选应用。")}));
            ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
            EXPECT_EQ(store->drops().dockApplicationDropFeedback()->id, first);
        } else {
            EXPECT_EQ(store->message(), "") << "the busy notice went with the first";
            EXPECT_FALSE(store->drops().dockApplicationDropFeedback());
        }
    }

    // A first drop whose ticket no longer stands (the Dock was edited since) blocks nothing.
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken, 2});
    ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const zavorovu::Uuid stale = store->drops().dockApplicationDropRequests().at(key).id;
    store->editing().renewDockEditRevision();
    ticket.editRevision = store->editing().dockEditRevision();
    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    EXPECT_NE(store->drops().dockApplicationDropRequests().at(key).id, stale);
    EXPECT_EQ(store->message(), "");
    scheduler.advance(3);
}

}  // namespace
}  // namespace veskadock::test
