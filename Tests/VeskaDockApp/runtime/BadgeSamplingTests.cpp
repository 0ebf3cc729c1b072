/*
 * Follows a badge text from its source to the service that publishes it. Scopes and inputs decide
 * which application paths are asked for, a source answers with a snapshot, and the tracker merges
 * snapshots and tells which badges rose. The later tests run that whole path in a RuntimeService
 * on a manual scheduler, so a sample arrives once runPending or advance lets it. There the service
 * must exist before show is called, because show dereferences it.
 */
#include <gtest/gtest.h>

#include <mutex>

#include <QDBusConnection>

#include "VeskaDock/runtime/BadgeSampling.h"
#include "VeskaDock/runtime/LauncherEntryBadges.h"
#include "VeskaDock/systemdock/SystemDockBadgeReader.h"
#include "VeskaDockApp/runtime/FakeApplication.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"

namespace veskadock {
namespace {

using testing::fakeApplication;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
namespace ax = platform::ax;

DockItem item(ItemKind kind, std::string target = {}) {
    DockItem result;
    result.kind = kind;
    result.target = std::move(target);
    return result;
}

// Badges are on unless a test turns them off, so a plain call gives a Dock that wants sampling.
DockConfig dock(std::vector<DockItem> items, std::vector<std::string> exclusions = {}, bool badges = true) {
    DockConfig result;
    result.items = std::move(items);
    result.behavior.badges = badges;
    result.behavior.badgeExclusions = std::move(exclusions);
    return result;
}

TEST(BadgeSampling, ScopesAndInputs) {
    // Chat and Other are both called Twin and Bare has no path, so of these four Mail alone can be
    // looked up by name.
    const auto mail = fakeApplication(1, "/mail.desktop", 0, "org.example.Mail");
    mail->name = "Mail";
    const auto chat = fakeApplication(2, "/chat.desktop", 0, "org.example.Chat");
    chat->name = "Twin";
    const auto other = fakeApplication(3, "/other.desktop", 0, "org.example.Other");
    other->name = "Twin";
    const auto pathless = fakeApplication(4, std::nullopt, 0, "org.example.Bare");
    pathless->name = "Bare";
    const std::vector<BadgeSampling::Application> ordered = {mail, chat, other, pathless};

    EXPECT_TRUE(BadgeSampling::scopes({dock({item(ItemKind::app, "/mail.desktop")}, {}, false)}).empty())
        << "a Dock without badges has no scope";
    const DockConfig pinned = dock({item(ItemKind::app, "/mail.desktop")});
    // Equal scopes merge: the same Dock passed twice yields one scope, not two.
    EXPECT_EQ(BadgeSampling::scopes({pinned, pinned}).size(), 1u) << "one Dock on two displays";

    struct Case {
        const char* name;
        std::vector<DockConfig> docks;
        std::set<std::string> paths;
    };
    // An exclusion holds within its own Dock, and the paths are the union over the scopes. With
    // Chat excluded the group gives Mail and Other; a second Dock that pins Chat brings it back,
    // so three paths result. Bare has no path and appears in none of the cases.
    const std::vector<Case> cases = {
        {"a pinned application", {pinned}, {"/mail.desktop"}},
        {"a running-applications group takes every application with a path",
         {dock({item(ItemKind::runningApps)})},
         {"/mail.desktop", "/chat.desktop", "/other.desktop"}},
        {"an exclusion",
         {dock({item(ItemKind::spaceApps)}, {"org.example.Chat"})},
         {"/mail.desktop", "/other.desktop"}},
        {"another scope takes the excluded one",
         {dock({item(ItemKind::spaceApps)}, {"org.example.Chat"}), dock({item(ItemKind::app, "/chat.desktop")})},
         {"/mail.desktop", "/chat.desktop", "/other.desktop"}},
        {"neither items nor a group", {dock({item(ItemKind::folder, "/tmp")})}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The pid is handed through as it is. The name map does not depend on the scopes: the
        // folder case selects no path and still expects the entry for Mail.
        const auto input = BadgeSampling::input(7, std::nullopt, ordered, BadgeSampling::scopes(each.docks));
        EXPECT_EQ(input.paths, each.paths);
        EXPECT_EQ(input.names, (std::map<std::string, std::string>{{"Mail", "/mail.desktop"}}))
            << "shared names and applications without a path are left out";
        EXPECT_EQ(input.pid, 7);
    }
}

TEST(BadgeSampling, TheTrackerMergesSamplesAndTellsWhatRose) {
    // One tracker runs through the steps, so each step starts from the badges the previous one
    // left. Moving or inserting a step changes what the later ones should expect.
    BadgeTracker tracker;
    const std::set<std::string> both = {"/a", "/b"};
    // Here values, complete and active are what goes into apply; badges and risen are the state
    // and the result expected after it.
    struct Step {
        const char* name;
        std::map<std::string, std::string> values;
        bool complete;
        std::set<std::string> active;
        std::map<std::string, std::string> badges;
        std::set<std::string> risen;
    };
    // Surrounding white space is cut, so " 2\n" is stored as 2. That first sample is complete and
    // has no /b, which is why the 1 that /b shows next counts as a rise and not as a first sight.
    // Going from 3 to 1 is no rise, but from 1 to "new" is, since text is compared for change. In
    // the last step /a rises from none to 4, while /b is left out although the sample has a value
    // for it.
    const std::vector<Step> steps = {
        {"first sight never rises", {{"/a", " 2\n"}}, true, both, {{"/a", "2"}}, {}},
        {"a larger count rises, and so does a badge where a complete sample saw none",
         {{"/a", "3"}, {"/b", "1"}},
         true,
         both,
         {{"/a", "3"}, {"/b", "1"}},
         {"/a", "/b"}},
        {"a smaller one does not", {{"/a", "1"}, {"/b", "1"}}, true, both, {{"/a", "1"}, {"/b", "1"}}, {}},
        {"text that changes rises", {{"/a", "new"}}, false, both, {{"/a", "new"}, {"/b", "1"}}, {"/a"}},
        {"an incomplete sample keeps what it did not read", {}, false, both, {{"/a", "new"}, {"/b", "1"}}, {}},
        {"a complete one clears what it lacks; 0 is no badge", {{"/a", "0"}}, true, both, {}, {}},
        {"inactive paths are dropped", {{"/a", "4"}, {"/b", "4"}}, true, {"/a"}, {{"/a", "4"}}, {"/a"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The call to apply updates the stored badges, so it has to come before they are compared.
        EXPECT_EQ(tracker.apply(step.values, step.complete, step.active), step.risen);
        EXPECT_EQ(tracker.badges, step.badges);
    }
    // The last step dropped /b as inactive, and with it the memory that it had no badge. The 9 is
    // therefore a first sight and does not rise. This call drops /a in the same way.
    EXPECT_EQ(tracker.apply({{"/b", "9"}}, true, {"/b"}), std::set<std::string>{})
        << "a path dropped once is new again";
    // Once more a first sight, as /a was inactive in the call before. The 80 characters are cut to
    // the maximum length when stored.
    EXPECT_EQ(tracker.apply({{"/a", std::string(80, 'x')}}, true, {"/a"}), std::set<std::string>{});
    EXPECT_EQ(tracker.badges.at("/a").size(), BadgeTracker::maximumLength);
}

TEST(LauncherEntryBadges, CountsKeyedByTheDesktopEntry) {
    // No connection was opened under this name, so the object hears no signals and the test feeds
    // it through update instead.
    LauncherEntryBadges badges(QDBusConnection(QStringLiteral("no bus")));
    EXPECT_FALSE(badges.isListening());
    int changes = 0;
    QObject::connect(&badges, &LauncherEntryBadges::changed, [&] { ++changes; });
    BadgeReaderInput input;
    // The paths are a sorted set: the one in /home comes first, then /opt, then /usr.
    input.paths = {"/usr/share/applications/org.example.Mail.desktop", "/opt/chat.desktop",
                   "/home/a/.local/share/applications/org/example/Chat.desktop"};
    badges.update(QStringLiteral("application://org.example.Mail.desktop"),
                  {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(4)}});
    EXPECT_EQ(badges.read(input).values.at(input.paths.begin()->c_str()), "") << "not visible yet";
    // An update carries just the properties that changed. This one has no count, and the 4 from
    // the earlier update must survive it to show up below.
    badges.update(QStringLiteral("application://org.example.Mail.desktop"), {{QStringLiteral("count-visible"), true}});
    // This is not an application address, so it must leave no entry and announce no change.
    badges.update(QStringLiteral("mail"), {{QStringLiteral("count-visible"), true}});
    // Dashes stand for the folders below applications: org-example-Chat.desktop has to match
    // org/example/Chat.desktop.
    badges.update(
        QStringLiteral("application://org-example-Chat.desktop"),
        {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(1)}, {QStringLiteral("count-visible"), true}});
    badges.update(QStringLiteral("application://org.example.Mail.desktop"), {{QStringLiteral("count-visible"), true}});
    const BadgeSnapshot sample = badges.read(input);
    EXPECT_TRUE(sample.complete);
    // Each path that was asked for gets a value, and one without an entry gets the empty text, as
    // /opt/chat.desktop does.
    EXPECT_EQ(sample.values,
              (std::map<std::string, std::string>{{"/home/a/.local/share/applications/org/example/Chat.desktop", "1"},
                                                  {"/opt/chat.desktop", ""},
                                                  {"/usr/share/applications/org.example.Mail.desktop", "4"}}))
        << "an entry in a folder below applications is known by its dashed id";
    // Of the five updates the count for Mail, its visibility and the Chat entry are news. The one
    // for "mail" and the repeated visibility are not, which leaves 3.
    EXPECT_EQ(changes, 3) << "a signal that changes nothing, or names no application, is not news";
}

TEST(LauncherEntryBadges, HearsTheSignalOnTheBus) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Listener and sender have separate connections, so the signal really travels over the bus.
    LauncherEntryBadges badges(bus.connect(QStringLiteral("badges listener")));
    ASSERT_TRUE(badges.isListening());
    QDBusConnection sender = bus.connect(QStringLiteral("badges sender"));
    ASSERT_TRUE(sender.isConnected());
    BadgeReaderInput input;
    input.paths = {"/usr/share/applications/org.example.Mail.desktop"};
    ASSERT_TRUE(
        testing::PrivateSessionBus::sendLauncherEntry(sender, QStringLiteral("org.example.Mail.desktop"), 7, true));
    // Delivery is asynchronous, hence the wait. Taking the first value is fine because a read
    // returns an entry for the requested path even before the signal arrives.
    EXPECT_TRUE(
        testing::PrivateSessionBus::waitUntil([&] { return badges.read(input).values.begin()->second == "7"; }));
}

// Entries do not pile up: one that holds nothing goes at once, and an application that
// leaves the bus takes its entries along.
TEST(LauncherEntryBadges, EntriesLastWhileTheyHoldSomethingAndTheirSenderIsThere) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    LauncherEntryBadges badges(bus.connect(QStringLiteral("badges keeper")));
    ASSERT_TRUE(badges.isListening());
    int changes = 0;
    QObject::connect(&badges, &LauncherEntryBadges::changed, [&] { ++changes; });
    BadgeReaderInput input;
    input.paths = {"/usr/share/applications/org.example.Mail.desktop",
                   "/usr/share/applications/org.example.Chat.desktop"};
    // In the sorted set Chat comes before Mail, so begin below means Chat and rbegin means Mail.
    const auto badge = [&](const std::string& path) { return badges.read(input).values.at(path); };

    // Declared outside the block so that this connection stays open when the one for Mail is
    // closed.
    QDBusConnection chat = bus.connect(QStringLiteral("badges chat"));
    {
        // Its connection closes once the last handle of it goes.
        QDBusConnection mail = bus.connect(QStringLiteral("badges mail"));
        ASSERT_TRUE(
            testing::PrivateSessionBus::sendLauncherEntry(mail, QStringLiteral("org.example.Mail.desktop"), 3, true));
    }
    ASSERT_TRUE(
        testing::PrivateSessionBus::sendLauncherEntry(chat, QStringLiteral("org.example.Chat.desktop"), 5, true));
    // Both signals must have arrived before Mail disconnects, or the later drop to one entry would
    // prove nothing.
    ASSERT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return badges.entryCount() == 2; }));
    EXPECT_EQ(badge(*input.paths.rbegin()), "3");

    // Qt keeps its own reference under the name. With the handle in the block already gone, giving
    // up this one closes the connection, and the bus reports that its owner left.
    QDBusConnection::disconnectFromBus(QStringLiteral("badges mail"));
    EXPECT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return badges.entryCount() == 1; }))
        << "the application that quit took its badge along";
    EXPECT_EQ(badge(*input.paths.rbegin()), "");
    EXPECT_EQ(badge(*input.paths.begin()), "5") << "the other keeps its own";

    const int before = changes;
    // Hidden and without a count, this entry has nothing to remember, so it is neither stored nor
    // announced.
    badges.update(QStringLiteral("application://org.example.Notes.desktop"),
                  {{QStringLiteral("count-visible"), false}});
    EXPECT_EQ(badges.entryCount(), 1u) << "an entry that holds nothing is not kept";
    EXPECT_EQ(changes, before);
}

// A badge source the test scripts; it records the inputs it read.
class ScriptedBadges final : public BadgeSource {
public:
    std::optional<std::string> dockBundleIdentifier() const override { return dock; }
    bool needsAccessibility() const override { return accessibility; }
    // The snapshot is marked complete, so a path missing from values reads as an application
    // without a badge and not as one that could not be read.
    BadgeSnapshot read(const BadgeReaderInput& input) override {
        std::lock_guard lock(mutex);
        inputs.push_back(input);
        return BadgeSnapshot{values, true};
    }

    // Left empty by these tests, which is why the recorded inputs carry pid 0.
    std::optional<std::string> dock;
    bool accessibility = false;
    std::mutex mutex;
    std::vector<BadgeReaderInput> inputs;
    std::map<std::string, std::string> values;
};

class RuntimeBadgesTest : public testing::RuntimeServiceTest {
protected:
    // Launches Mail before building the service. The queue factory puts each queue on the test's
    // scheduler, so reads run when the test moves the clock and not on a thread of their own.
    void start(std::shared_ptr<BadgeSource> badges) {
        mail = desktop.launch(app("Mail"));
        service = std::make_unique<RuntimeService>(
            RuntimeEnvironment{scheduler, platform,
                               [this](const std::string& label) {
                                   return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
                               },
                               uuids, zavorovu::FileSystem::system(), [this] { return wallDate; }, false, std::nullopt,
                               std::move(badges)});
    }
    // Sets the Docks before the surfaces become visible, then runs what is due, so the first
    // sample is in when this returns.
    void show(std::vector<DockConfig> docks) {
        service->setVisibleBadgeDocks(docks);
        service->setSurfacesVisible(true);
        scheduler.runPending();
    }
    // Dereferences both the application and its optional path, so Mail has to be launched first.
    std::string mailPath() const { return *mail->bundlePath(); }

    // Shared with the service, so a test can change the values between two samples.
    std::shared_ptr<ScriptedBadges> scripted = std::make_shared<ScriptedBadges>();
    Application mail;
};

TEST_F(RuntimeBadgesTest, SamplingRunsWhileAShownDockWantsBadges) {
    start(scripted);
    scripted->values = {{mailPath(), "2"}};
    show({dock({item(ItemKind::folder, "/tmp")}, {}, false)});
    scheduler.advance(2);
    EXPECT_FALSE(service->isSamplingBadges()) << "no shown Dock shows badges";
    EXPECT_TRUE(scripted->inputs.empty());

    // Sampling counts as running at once, but the badges arrive when the scheduler next runs.
    service->setVisibleBadgeDocks({dock({item(ItemKind::app, mailPath())})});
    EXPECT_TRUE(service->isSamplingBadges());
    scheduler.runPending();
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{mailPath(), "2"}}));
    scripted->inputs.clear();
    // Reads fall at 0.55 s and 1.10 s, so 1.1 s gives two. The list was cleared before, which
    // keeps the first read out of the count.
    scheduler.advance(1.1);
    EXPECT_EQ(scripted->inputs.size(), 2u) << "every 0.55 s";
    EXPECT_EQ(scripted->inputs.front().pid, 0) << "no Dock process needed";

    service->setVisibleBadgeDocks({dock({item(ItemKind::app, mailPath())}), dock({item(ItemKind::app, mailPath())})});
    EXPECT_EQ(scripted->inputs.size(), 2u) << "the same scopes change nothing";

    // A folder selects no application. The old badge must go all the same, while the source's
    // count of reads stays at 2.
    service->setVisibleBadgeDocks({dock({item(ItemKind::folder, "/tmp")})});
    scheduler.advance(1);
    EXPECT_TRUE(service->badges().empty()) << "no candidates: an empty sample, without a read";
    EXPECT_EQ(scripted->inputs.size(), 2u);

    service->setVisibleBadgeDocks({dock({item(ItemKind::runningApps)})});
    scheduler.runPending();
    EXPECT_EQ(service->badges().size(), 1u);
    service->setSurfacesVisible(false);
    EXPECT_FALSE(service->isSamplingBadges());
    EXPECT_EQ(service->badges().size(), 1u) << "badges keep their values";
}

TEST_F(RuntimeBadgesTest, ARisingBadgeAsksForAttention) {
    // The first sample shows 1 and is a first sight, so no attention is asked for. One interval
    // later the 2 is larger than the 1 and rises. The entry is keyed by pid and holds a time 5 s
    // after that sample.
    start(scripted);
    scripted->values = {{mailPath(), "1"}};
    show({dock({item(ItemKind::runningApps)})});
    EXPECT_TRUE(service->attention().empty());
    scripted->values = {{mailPath(), "2"}};
    scheduler.advance(0.55);
    ASSERT_TRUE(service->attention().contains(mail->pid()));
    EXPECT_DOUBLE_EQ(service->attention().at(mail->pid()), scheduler.uptime() + 5);
}

TEST_F(RuntimeBadgesTest, ThePermissionGatesSourcesThatNeedAccessibility) {
    scripted->accessibility = true;
    start(scripted);
    show({dock({item(ItemKind::runningApps)})});
    EXPECT_FALSE(service->isSamplingBadges());
    desktop.permissions().grant(platform::Permission::accessibility);
    // The service is told of each permission change by this call, and it starts or stops sampling
    // before the call returns.
    service->accessibilityPermissionChanged();
    EXPECT_TRUE(service->isSamplingBadges());
    desktop.permissions().refuse(platform::Permission::accessibility);
    service->accessibilityPermissionChanged();
    EXPECT_FALSE(service->isSamplingBadges());
}

TEST_F(RuntimeBadgesTest, AResultAfterSamplingStoppedIsDropped) {
    // This queue holds its work until drain is called, which lets the test stop sampling between
    // the request for a sample and its result.
    auto onDrain =
        std::make_shared<platform::InlineSerialQueue>(scheduler, "badges", platform::InlineSerialQueue::Mode::onDrain);
    mail = desktop.launch(app("Mail"));
    service = std::make_unique<RuntimeService>(
        RuntimeEnvironment{scheduler, platform, [&](const std::string&) { return onDrain; }, uuids,
                           zavorovu::FileSystem::system(), [this] { return wallDate; }, false, std::nullopt, scripted});
    scripted->values = {{mailPath(), "3"}};
    show({dock({item(ItemKind::runningApps)})});
    // The order matters: show has queued a read, sampling stops, and then the drain and the
    // scheduler run deliver the late result, which must not reach the badges.
    service->setSurfacesVisible(false);
    onDrain->drain();
    scheduler.runPending();
    EXPECT_TRUE(service->badges().empty());
}

// The system Dock of the simulated desktop: a tile list with one tile per application.
class SystemDockBadgesTest : public RuntimeBadgesTest {
protected:
    platform::RunningApplicationPtr launchDock(std::optional<std::int32_t> pid = {}) {
        Setup setup;
        // The identifier comes from the reader itself, so the simulated process is the one it
        // looks for.
        setup.bundleIdentifier = SystemDockBadgeReader::identifier;
        setup.name = "Dock";
        setup.activationPolicy = platform::ActivationPolicy::prohibited;
        return desktop.launch(setup, pid);
    }
    // Builds the tree the reader walks: a list under the application element with two tiles for
    // Mail. The first is tied to it by its file URL and carries the label. The second has the
    // title but no label, and the tests expect the first one's label to stand.
    void tiles(const platform::RunningApplicationPtr& systemDock, const std::string& label) {
        const auto list =
            desktop.addElement(desktop.accessibility().applicationElement(systemDock->pid()),
                               {.attributes = {{std::string(ax::attribute::role), std::string(ax::role::list)}}});
        desktop.addElement(
            list, {.attributes = {{std::string(ax::attribute::subrole), std::string(ax::subrole::applicationDockItem)},
                                  {std::string(ax::attribute::url), ax::Url{"file://" + mailPath()}},
                                  {std::string(ax::attribute::statusLabel), label}}});
        desktop.addElement(
            list, {.attributes = {{std::string(ax::attribute::subrole), std::string(ax::subrole::applicationDockItem)},
                                  {std::string(ax::attribute::title), std::string("Mail")}}});
    }
};

TEST_F(SystemDockBadgesTest, ARestartedSystemDockIsFoundAgainUnderTheSamePid) {
    const auto systemDock = launchDock();
    // The tile takes its URL from Mail's path, so Mail is launched here although start launches it
    // again.
    mail = desktop.launch(app("Mail"));
    tiles(systemDock, "3");
    desktop.permissions().grant(platform::Permission::accessibility);
    start(std::make_shared<SystemDockBadgeReader>(desktop.accessibility(), [this] { return scheduler.uptime(); }));
    show({dock({item(ItemKind::app, mailPath())})});
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{mailPath(), "3"}}));

    scheduler.advance(5);
    // The new process keeps the old pid, so the pid alone does not show that the earlier elements
    // are gone. The tiles are built anew, and the 5 can come from these alone.
    const auto again = desktop.relaunch(systemDock, true);
    ASSERT_EQ(again->pid(), systemDock->pid());
    tiles(again, "5");
    scheduler.advance(1);
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{mailPath(), "5"}}));

    // A missing Dock is not the same as a Dock without labels: nothing could be read, so the 5
    // stays.
    desktop.quit(again);
    scheduler.advance(1);
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{mailPath(), "5"}})) << "no Dock: badges keep their values";
}

}  // namespace
}  // namespace veskadock
