#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/drops/DockDropState.h"
#include "VeskaDock/editing/DockEditState.h"

namespace veskadock::testing {
namespace {

using zavorovu::AppConfig;

class DockStorePublicationTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig());
        store = makeStore();
    }
    std::unique_ptr<DockStore> store;
};

TEST_F(DockStorePublicationTest, SubscribersHearEveryAssignmentBeforeItHolds) {
    std::vector<std::string> events;
    QObject::connect(store.get(), &DockStore::objectWillChange, [&] { events.push_back("will:" + store->message()); });
    QObject::connect(store.get(), &DockStore::messageChanged, [&](const std::string& value) {
        events.push_back("old:" + store->message() + " new:" + value);
    });

    store->setMessage("A");
    store->setMessage("A");

    EXPECT_EQ(events, (std::vector<std::string>{"will:", "old: new:A", "will:A", "old:A new:A"}));
    EXPECT_EQ(store->message(), "A");
}

TEST_F(DockStorePublicationTest, ConfigurationSubscribersSeeTheOldValueAndReceiveTheNew) {
    const std::string oldName = store->config().docks.front().name;
    std::string seen;
    std::string received;
    QObject::connect(store.get(), &DockStore::configChanged, [&](const AppConfig& config) {
        seen = store->config().docks.front().name;
        received = config.docks.front().name;
    });

    store->edit(store->config().docks.front().id, [](zavorovu::DockConfig& dock) { dock.name = "New"; });

    EXPECT_EQ(seen, oldName);
    EXPECT_EQ(received, "New");
}

class RecordingImports final : public CustomIconImportService {
public:
    explicit RecordingImports(std::vector<std::string>& log) : log_(log) {}
    void reconcile(const AppConfig& config) override { log_.push_back("imports:" + config.docks.front().name); }

private:
    std::vector<std::string>& log_;
};

class RecordingFavicons final : public FaviconRefreshService {
public:
    explicit RecordingFavicons(std::vector<std::string>& log) : log_(log) {}
    void reconcile(const AppConfig& config) override { log_.push_back("favicons:" + config.docks.front().name); }

private:
    std::vector<std::string>& log_;
};

TEST_F(DockStorePublicationTest, ConfigurationHooksRunInOrderAfterEveryAssignment) {
    std::vector<std::string> log;
    store->customIconImports = std::make_shared<RecordingImports>(log);
    store->faviconRefresh = std::make_shared<RecordingFavicons>(log);
    QObject::connect(store.get(), &DockStore::configChanged, [&](const AppConfig&) { log.push_back("published"); });
    QObject::connect(&store->dockEditSession(), &DockEditState::dockEditSessionChanged,
                     [&](const std::optional<DockEditSession>& session) {
                         if (!session) log.push_back("edit session ended");
                     });
    const zavorovu::Uuid second = store->config().docks.back().id;
    store->dockEditSession().setDockEditSession(DockEditSession{second, "display"});
    const zavorovu::Uuid revision = store->dockEditRevision().dockEditRevision();

    store->mutate([](AppConfig& config) {
        config.docks.front().name = "Kept";
        config.docks.pop_back();
    });

    EXPECT_EQ(log, (std::vector<std::string>{"published", "imports:Kept", "favicons:Kept", "edit session ended"}));
    EXPECT_NE(store->dockEditRevision().dockEditRevision(), revision);

    log.clear();
    store->undo();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(DockStorePublicationTest, EditSessionOfAnExistingDockStays) {
    const zavorovu::Uuid first = store->config().docks.front().id;
    store->dockEditSession().setDockEditSession(DockEditSession{first, "display"});
    store->edit(first, [](zavorovu::DockConfig& dock) { dock.name = "Renamed"; });
    EXPECT_TRUE(store->dockEditSession().dockEditSession());
}

TEST_F(DockStorePublicationTest, FolderConflictQueueIsMadeOnce) {
    EXPECT_EQ(&store->folderConflicts().folderConflicts(), &store->folderConflicts().folderConflicts());
}

TEST_F(DockStorePublicationTest, QueuedSaveDoesNothingOnceTheStoreIsGone) {
    store->edit(store->config().docks.front().id, [](zavorovu::DockConfig& dock) { dock.name = "Unsaved"; });
    const std::string bytes = read("config.json");
    store.reset();
    scheduler.advance(1);
    EXPECT_EQ(read("config.json"), bytes);
}

}  // namespace
}  // namespace veskadock::testing
