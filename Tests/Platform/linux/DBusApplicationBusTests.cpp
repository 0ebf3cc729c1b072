#include "Platform/linux/DBusApplicationBus.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTemporaryDir>

#include "Platform/EventLoopWait.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/PrivateBus.h"
#include "Platform/linux/ProcessInfo.h"

namespace platform::x11 {
namespace {

using Reply = ApplicationBus::Reply;
using Opened = ApplicationBus::Opened;
using Outcome = ApplicationBus::Opened::Outcome;

TEST(DBusApplicationBus, AnEntrysBusNameAndObjectPathFollowItsDesktopFileId) {
    struct Case {
        const char* id;
        std::optional<std::string> name;
        const char* path;
    };
    for (const Case& c : std::vector<Case>{
             {"org.example.Editor.desktop", "org.example.Editor", "/org/example/Editor"},
             {"org.example.Text-Editor.desktop", "org.example.Text-Editor", "/org/example/Text_Editor"},
             {"org.gnome.Nautilus.desktop", "org.gnome.Nautilus", "/org/gnome/Nautilus"},
             {"io._9lives.app_1.desktop", "io._9lives.app_1", "/io/_9lives/app_1"},
             {"editor.desktop", std::nullopt, ""},
             {"org.9example.Editor.desktop", std::nullopt, ""},
             {"org..Editor.desktop", std::nullopt, ""},
             {".org.Editor.desktop", std::nullopt, ""},
             {"org.example.Editor", std::nullopt, ""},
             {"org.exa mple.Editor.desktop", std::nullopt, ""},
             {"org.example.Édit.desktop", std::nullopt, ""},
         }) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(busApplicationId(c.id), c.name);
        if (c.name) {
            EXPECT_EQ(busObjectPath(*c.name), c.path);
        }
    }
    EXPECT_EQ(busApplicationId("a." + std::string(246, 'b') + ".desktop").value_or("").size(), 248u);
    EXPECT_FALSE(busApplicationId("a." + std::string(254, 'b') + ".desktop"));
}

// One call as it reached a connection of the bus.
struct Received {
    std::string path;
    std::string interface;
    std::string member;
    std::string signature;
    QVariantList arguments;
};

// Whatever is called on a connection, at any path: recorded, and answered with an empty
// reply, or with an error when told so (of the name given, when one is).
class Recorder final : public QDBusVirtualObject {
public:
    explicit Recorder(bool fails = false) : fails_(fails) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QString error;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({message.path().toStdString(), message.interface().toStdString(),
                              message.member().toStdString(), message.signature().toStdString(), message.arguments()});
            error = error_;
        }
        connection.send(fails_ ? message.createErrorReply(error, "no") : message.createReply());
        return true;
    }
    std::vector<Received> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The error name a failing recorder answers with from now on.
    void failWith(QString error) {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
    }

private:
    const bool fails_;
    QString error_ = QStringLiteral("org.example.Error.Refused");
    mutable std::mutex mutex_;
    std::vector<Received> calls_;
};

class DBusApplicationBusTest : public ::testing::Test {
protected:
    DBusApplicationBusTest() {
        std::ofstream(folder("org.example.Text-Editor.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nDBusActivatable=true\n";
        std::ofstream(folder("org.example.Plain.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\n";
        std::ofstream(folder("org.example.Absent.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Absent\nExec=absent\nDBusActivatable=true\n";
        std::ofstream(folder("org.example.Failing.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Failing\nExec=failing\nDBusActivatable=true\n";
        std::ofstream(folder("editor.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Short\nExec=short\nDBusActivatable=true\n";
        entries = std::make_unique<DesktopEntries>(DesktopEnvironment{{applications()}, {}, "C", "/"});
    }

    std::string applications() const { return directory.path().toStdString() + "/applications"; }
    std::string folder(const std::string& file) const {
        std::filesystem::create_directories(applications());
        return applications() + "/" + file;
    }

    // A connection that owns `name` and records every call made to it.
    QDBusConnection serve(const QString& name, Recorder& recorder) {
        QDBusConnection connection = bus.connect(name);
        EXPECT_TRUE(connection.registerService(name));
        EXPECT_TRUE(connection.registerVirtualObject(QStringLiteral("/"), &recorder, QDBusConnection::SubPath));
        return connection;
    }

    std::optional<Reply> ask(const std::function<void(ApplicationBus::Replied)>& call) {
        std::optional<Reply> reply;
        call([&reply](Reply answered) { reply = answered; });
        EXPECT_FALSE(reply) << "replied inside the call";
        waitUntil(scheduler, [&] { return reply.has_value(); });
        return reply;
    }
    std::optional<Opened> askOpen(const std::function<void(ApplicationBus::OpenReplied)>& call) {
        std::optional<Opened> opened;
        call([&opened](Opened answered) { opened = answered; });
        EXPECT_FALSE(opened) << "replied inside the call";
        waitUntil(scheduler, [&] { return opened.has_value(); });
        return opened;
    }

    QTemporaryDir directory;
    PrivateBus bus;
    QtScheduler scheduler{failTestOnReport()};
    std::unique_ptr<DesktopEntries> entries;
};

// An entry started on the bus gets Activate at its own name and path with empty
// platform data; any other entry gets no call and the caller goes the other way.
TEST_F(DBusApplicationBusTest, ActivateReachesTheEntrysBusNameAtItsObjectPath) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    Recorder editor, plain;
    QDBusConnection editorConnection = serve("org.example.Text-Editor", editor);
    QDBusConnection plainConnection = serve("org.example.Plain", plain);
    DBusApplicationBus applications(bus.connect("ours"), *entries);

    EXPECT_EQ(ask([&](auto replied) { applications.activate(folder("org.example.Text-Editor.desktop"), replied); }),
              Reply::taken);
    const auto calls = editor.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/org/example/Text_Editor");
    EXPECT_EQ(calls[0].interface, "org.freedesktop.Application");
    EXPECT_EQ(calls[0].member, "Activate");
    EXPECT_EQ(calls[0].signature, "a{sv}");

    for (const char* file :
         {"org.example.Plain.desktop", "org.example.Absent.desktop", "editor.desktop", "org.example.Missing.desktop"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ask([&](auto replied) { applications.activate(folder(file), replied); }), Reply::refused);
    }
    EXPECT_TRUE(plain.calls().empty()) << "an entry not started on the bus was called there";
    EXPECT_EQ(editor.calls().size(), 1u);
}

// An application that answers the call with an error is one to start the other way.
TEST_F(DBusApplicationBusTest, AnErrorReplyIsARefusal) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    Recorder refusing(true);
    QDBusConnection connection = serve("org.example.Failing", refusing);
    DBusApplicationBus applications(bus.connect("ours"), *entries);
    EXPECT_EQ(ask([&](auto replied) { applications.activate(folder("org.example.Failing.desktop"), replied); }),
              Reply::refused);
    EXPECT_EQ(refusing.calls().size(), 1u);
}

// An entry started on the bus gets Open with the files' URIs and empty platform data at
// its running instance; an entry not on the bus, a name nobody owns (the bus does not start
// one) and an empty list are refused, so the caller starts it the other way.
TEST_F(DBusApplicationBusTest, OpenReachesTheRunningInstanceWithTheFileURIs) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    Recorder editor;
    QDBusConnection editorConnection = serve("org.example.Text-Editor", editor);
    DBusApplicationBus applications(bus.connect("ours"), *entries);
    const std::vector<std::string> uris{"file:///home/user/a%20b.txt", "file:///tmp/c.txt"};
    EXPECT_EQ(askOpen([&](auto replied) {
                  applications.open(folder("org.example.Text-Editor.desktop"), uris, std::nullopt, replied);
              }),
              Opened{Outcome::taken});
    const auto calls = editor.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/org/example/Text_Editor");
    EXPECT_EQ(calls[0].interface, "org.freedesktop.Application");
    EXPECT_EQ(calls[0].member, "Open");
    EXPECT_EQ(calls[0].signature, "asa{sv}");
    ASSERT_EQ(calls[0].arguments.size(), 2);
    EXPECT_EQ(calls[0].arguments[0].toStringList(), (QStringList{"file:///home/user/a%20b.txt", "file:///tmp/c.txt"}));

    struct Case {
        const char* file;
        std::vector<std::string> uris;
    } cases[] = {{"org.example.Plain.desktop", uris},
                 {"org.example.Absent.desktop", uris},
                 {"org.example.Text-Editor.desktop", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(askOpen([&](auto replied) { applications.open(folder(c.file), c.uris, std::nullopt, replied); }),
                  Opened{Outcome::refused});
    }
    EXPECT_EQ(editor.calls().size(), 1u);

    // Asked for one run of a process, the name must be held by that very run: here, this
    // process's. Another pid, another start under this pid, or a name nobody holds: it quit.
    const std::string entry = folder("org.example.Text-Editor.desktop");
    const auto started = process::launchDate(::getpid());
    ASSERT_TRUE(started);
    using Instance = ApplicationBus::Instance;
    struct Run {
        const char* what;
        std::string entry;
        Instance owner;
        Outcome outcome;
    } runs[] = {
        {"another process", entry, {::getpid() + 1, started}, Outcome::exited},
        {"another run under this pid", entry, {::getpid(), *started - std::chrono::seconds(5)}, Outcome::exited},
        {"a name nobody holds", folder("org.example.Absent.desktop"), {::getpid(), started}, Outcome::exited},
        {"this very run", entry, {::getpid(), started}, Outcome::taken},
    };
    for (const Run& run : runs) {
        const std::size_t before = editor.calls().size();
        EXPECT_EQ(askOpen([&](auto replied) { applications.open(run.entry, uris, run.owner, replied); }),
                  Opened{run.outcome})
            << run.what;
        EXPECT_EQ(editor.calls().size(), before + (run.outcome == Outcome::taken ? 1 : 0)) << run.what;
    }

    // An entry not started on the bus whose run holds its id there, as a GApplication does,
    // is reached there too; where its id is held by another process or nobody, the bus is
    // no road to that run, which may still be there.
    const std::string plainEntry = folder("org.example.Plain.desktop");
    EXPECT_EQ(askOpen([&](auto replied) {
                  applications.open(plainEntry, uris, Instance{::getpid(), started}, replied);
              }),
              Opened{Outcome::refused})
        << "a name nobody holds";
    Recorder plain;
    QDBusConnection plainConnection = serve("org.example.Plain", plain);
    EXPECT_EQ(askOpen([&](auto replied) {
                  applications.open(plainEntry, uris, Instance{::getpid() + 1, started}, replied);
              }),
              Opened{Outcome::refused})
        << "another process holds it";
    EXPECT_TRUE(plain.calls().empty());
    EXPECT_EQ(askOpen([&](auto replied) {
                  applications.open(plainEntry, uris, Instance{::getpid(), started}, replied);
              }),
              Opened{Outcome::taken})
        << "this very run holds it";
    ASSERT_EQ(plain.calls().size(), 1u);
    EXPECT_EQ(plain.calls()[0].member, "Open");
    EXPECT_EQ(plain.calls()[0].path, "/org/example/Plain");
    EXPECT_EQ(askOpen([&](auto replied) { applications.open(plainEntry, uris, std::nullopt, replied); }),
              Opened{Outcome::refused})
        << "asked for no run, an entry not on the bus is not reached there";
}

// The bus's error names of a reply to Open, and what each comes to.
TEST(DBusApplicationBus, AnOpensErrorNameSaysWhatBecameOfTheFiles) {
    const std::string bus = "org.freedesktop.DBus.Error.";
    struct Case {
        std::string name;
        bool instance;
        Opened opened;
    } cases[] = {
        {"", false, {Outcome::taken}},
        {bus + "NoReply", true, {Outcome::unanswered}},
        {bus + "Timeout", false, {Outcome::unanswered}},
        {bus + "TimedOut", true, {Outcome::unanswered}},
        {bus + "ServiceUnknown", true, {Outcome::exited}},
        {bus + "NameHasNoOwner", true, {Outcome::exited}},
        {bus + "ServiceUnknown", false, {Outcome::refused}},
        {bus + "UnknownMethod", true, {Outcome::refused}},
        {bus + "UnknownObject", false, {Outcome::refused}},
        {bus + "UnknownInterface", true, {Outcome::refused}},
        {bus + "AccessDenied", true, {Outcome::denied}},
        {bus + "AuthFailed", false, {Outcome::denied}},
        {bus + "InteractiveAuthorizationRequired", true, {Outcome::denied}},
        {bus + "NoMemory", true, {Outcome::failed, bus + "NoMemory"}},
        {"org.example.Error.Broken", false, {Outcome::failed, "org.example.Error.Broken"}},
        {"org.example.NoReply", true, {Outcome::failed, "org.example.NoReply"}},
    };
    for (const Case& c : cases) EXPECT_EQ(openedOf(c.name, c.instance), c.opened) << c.name << " " << c.instance;
}

// An instance that answers Open with an error tells which, through the bus itself.
TEST_F(DBusApplicationBusTest, AnInstancesErrorReplyToOpenIsTold) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    struct Case {
        QString error;
        Opened opened;
    } cases[] = {
        {QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), {Outcome::denied}},
        {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), {Outcome::refused}},
        {QStringLiteral("org.example.Error.Broken"), {Outcome::failed, "org.example.Error.Broken"}},
    };
    Recorder failing(true);
    QDBusConnection connection = serve("org.example.Failing", failing);
    DBusApplicationBus applications(bus.connect("ours"), *entries);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        failing.failWith(c.error);
        const std::size_t before = failing.calls().size();
        EXPECT_EQ(askOpen([&](auto replied) {
                      applications.open(folder("org.example.Failing.desktop"), {"file:///tmp/a"},
                                        ApplicationBus::Instance{::getpid(), process::launchDate(::getpid())}, replied);
                  }),
                  c.opened);
        EXPECT_EQ(failing.calls().size(), before + 1);
    }
}

// ShowFolders carries the URIs as given and an empty startup id, to the file manager's
// name and path; without a file manager, or without a bus, it is refused.
TEST_F(DBusApplicationBusTest, ShowFoldersCarriesTheFolderURIsToTheFileManager) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    const std::vector<std::string> uris{"file:///home/user/Old%20Projects", "file:///tmp"};
    {
        DBusApplicationBus applications(bus.connect("before"), *entries);
        EXPECT_EQ(ask([&](auto replied) { applications.showFolders(uris, replied); }), Reply::refused);
    }
    Recorder files;
    QDBusConnection connection = serve("org.freedesktop.FileManager1", files);
    DBusApplicationBus applications(bus.connect("ours"), *entries);
    EXPECT_EQ(ask([&](auto replied) { applications.showFolders(uris, replied); }), Reply::taken);
    const auto calls = files.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/org/freedesktop/FileManager1");
    EXPECT_EQ(calls[0].interface, "org.freedesktop.FileManager1");
    EXPECT_EQ(calls[0].member, "ShowFolders");
    EXPECT_EQ(calls[0].signature, "ass");
    ASSERT_EQ(calls[0].arguments.size(), 2);
    EXPECT_EQ(calls[0].arguments[0].toStringList(), (QStringList{"file:///home/user/Old%20Projects", "file:///tmp"}));
    EXPECT_EQ(calls[0].arguments[1].toString(), QString());

    DBusApplicationBus unconnected(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")),
        *entries);
    EXPECT_EQ(ask([&](auto replied) { unconnected.showFolders(uris, replied); }), Reply::refused);
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    EXPECT_EQ(files.calls().size(), 1u);
}

// ActivateAction names the action, with no parameter and no platform data, at the path of
// the entry's id; an entry not started on the bus is refused without a call.
TEST_F(DBusApplicationBusTest, ActivateActionRunsTheActionOnTheApplicationsObject) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    Recorder editor, plain;
    QDBusConnection connection = serve("org.example.Text-Editor", editor);
    QDBusConnection plainConnection = serve("org.example.Plain", plain);
    DBusApplicationBus applications(bus.connect("ours"), *entries);
    EXPECT_EQ(ask([&](auto replied) {
                  applications.activateAction(folder("org.example.Text-Editor.desktop"), "compose", replied);
              }),
              Reply::taken);
    EXPECT_EQ(ask([&](auto replied) {
                  applications.activateAction(folder("org.example.Plain.desktop"), "compose", replied);
              }),
              Reply::refused);
    EXPECT_TRUE(plain.calls().empty());
    const auto calls = editor.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/org/example/Text_Editor");
    EXPECT_EQ(calls[0].member, "ActivateAction");
    EXPECT_EQ(calls[0].signature, "sava{sv}");
    ASSERT_EQ(calls[0].arguments.size(), 3);
    EXPECT_EQ(calls[0].arguments[0].toString(), "compose");
}

// ShowItems, which selects each item in its folder, goes the same way as ShowFolders.
TEST_F(DBusApplicationBusTest, ShowItemsCarriesTheItemURIsToTheFileManager) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    Recorder files;
    QDBusConnection connection = serve("org.freedesktop.FileManager1", files);
    DBusApplicationBus applications(bus.connect("ours"), *entries);
    EXPECT_EQ(ask([&](auto replied) { applications.showItems({"file:///tmp/notes.txt"}, replied); }), Reply::taken);
    const auto calls = files.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].member, "ShowItems");
    EXPECT_EQ(calls[0].signature, "ass");
    ASSERT_EQ(calls[0].arguments.size(), 2);
    EXPECT_EQ(calls[0].arguments[0].toStringList(), QStringList{"file:///tmp/notes.txt"});
}

}  // namespace
}  // namespace platform::x11
