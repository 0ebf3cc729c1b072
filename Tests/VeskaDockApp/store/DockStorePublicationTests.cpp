/*
 * Drives a DockStore and the state objects it owns, and records what subscribers hear and in which
 * order. Signals go out before the new value is held, so a handler that reads the store sees the
 * old value and takes the new one from the signal's argument. After a configuration change has
 * been announced, the import and favicon services reconcile, and then the edit session of a dock
 * that is gone ends. The last test destroys the store while a save is still queued.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/CustomIconImportService.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDock/store/FaviconRefreshService.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "VeskaDock/store/WindowFeedbackState.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;

// The tests index into the settled configuration without checking it, so it must hold at least one
// dock, and at least two for the hook test, which removes the last one and still reads the first.
class DockStorePublicationTest : public DockStoreTest {
protected:
    void SetUp() override {
        // The file has to be in place before the store is made, because the store takes its
        // starting configuration from it.
        writeSettled(settledConfig());
        store = makeStore();
    }
    std::unique_ptr<DockStore> store;
};

// An assignment is announced even when the value does not change: the second "A" yields the same
// two signals as the first, general signal first and typed signal second.
TEST_F(DockStorePublicationTest, SubscribersHearEveryAssignmentBeforeItHolds) {
    std::vector<std::string> events;
    QObject::connect(store.get(), &DockStore::objectWillChange, [&] { events.push_back("will:" + store->message()); });
    // Reading message() inside the handler is the point of the check. On the first assignment it
    // still gives the empty text while the argument is already "A", hence "old: new:A".
    QObject::connect(store.get(), &DockStore::messageChanged,
                     [&](const std::string& value) { events.push_back("old:" + store->message() + " new:" + value); });

    store->setMessage("A");
    store->setMessage("A");

    EXPECT_EQ(events, (std::vector<std::string>{"will:", "old: new:A", "will:A", "old:A new:A"}));
    EXPECT_EQ(store->message(), "A");
}

// The state the store keeps in the subsystems' objects announces on the store's change
// signal too, before it holds the new value.
TEST_F(DockStorePublicationTest, SharedStateAnnouncesOnTheStoresChangeSignalToo) {
    // One real dock id fills each id slot in the cases below, item slots included, since the cases
    // only look at whether a value is present.
    const zavorovu::Uuid dock = store->config().docks.front().id;
    // The assign function makes one change and holds tells whether that change is visible. Before
    // assign runs, holds must be false, or the early check would fail for the wrong reason.
    struct Case {
        const char* name;
        std::function<void()> assign;
        std::function<bool()> holds;
    };
    // Each value differs from the state of a new store, for example 2 transfers, 3 pending
    // recoveries or page 4. The cases share one store, so a new case must not depend on a field
    // that an earlier one has already set.
    const std::vector<Case> cases = {
        {"dockEditSession",
         [&] {
             store->editing().setDockEditSession(DockEditSession{dock, "display", false, {}});
         },
         [&] { return store->editing().dockEditSession().has_value(); }},
        {"dockEditHint",
         [&] {
             store->editing().setDockEditHint(DockEditHint{dock, "hint", {}});
         },
         [&] { return store->editing().dockEditHint().has_value(); }},
        {"dockDirectRemoval",
         [&] {
             store->editing().setDockDirectRemoval(DockDirectRemoval{dock, dock, std::nullopt});
         },
         [&] { return store->editing().dockDirectRemoval().has_value(); }},
        {"dockApplicationDropFeedback",
         [&] {
             store->drops().setDockApplicationDropFeedback(DockApplicationDropFeedback{dock, dock});
         },
         [&] { return store->drops().dockApplicationDropFeedback().has_value(); }},
        {"trashFull", [&] { store->trash().setTrashFull(true); }, [&] { return store->trash().trashFull(); }},
        {"dockIconResize", [&] { store->iconResize().setDockIconResize(DockIconResize{}); },
         [&] { return store->iconResize().dockIconResize().has_value(); }},
        {"fileTransfers", [&] { store->fileOperations().setFileTransfers(2); },
         [&] { return store->fileOperations().fileTransfers() == 2; }},
        {"transfers", [&] { store->fileOperations().setTransfers({FileTransferActivity{}}); },
         [&] { return !store->fileOperations().transfers().empty(); }},
        {"copyRecoveryPending", [&] { store->fileOperations().setCopyRecoveryPending(3); },
         [&] { return store->fileOperations().copyRecoveryPending() == 3; }},
        {"copyRecoveryInProgress", [&] { store->fileOperations().setCopyRecoveryInProgress(true); },
         [&] { return store->fileOperations().copyRecoveryInProgress(); }},
        {"fileRecoveryReport", [&] { store->fileOperations().setFileRecoveryReport(FileRecoveryReport{}); },
         [&] { return store->fileOperations().fileRecoveryReport().has_value(); }},
        {"windowOpeningFeedback", [&] { store->windowFeedback().setWindowOpeningFeedback(WindowOpeningFeedback{}); },
         [&] { return store->windowFeedback().windowOpeningFeedback().has_value(); }},
        {"managerPageRequest", [&] { store->settingsRequests().setManagerPageRequest(4); },
         [&] { return store->settingsRequests().managerPageRequest() == 4; }},
        {"requestedEditor",
         [&] {
             store->settingsRequests().setRequestedEditor(ItemEditorRequest{dock, dock});
         },
         [&] { return store->settingsRequests().requestedEditor().has_value(); }},
        {"iconImportDestinations",
         [&] {
             store->settingsRequests().setIconImportDestinations({CustomIconImportService::Destination::library()});
         },
         [&] { return !store->settingsRequests().iconImportDestinations().empty(); }},
    };
    for (const Case& entry : cases) {
        // The counter and the flag start afresh for each case, so an announcement is charged to
        // the assignment that caused it.
        int announced = 0;
        bool heldEarly = false;
        const auto connection = QObject::connect(store.get(), &DockStore::objectWillChange, [&] {
            ++announced;
            // The flag latches: once the value has been visible during an announcement, a later
            // call cannot clear it.
            heldEarly = heldEarly || entry.holds();
        });
        entry.assign();
        // The handler captures the loop's locals by reference, so it must be disconnected before
        // the iteration ends. Left connected, it would write to dead variables on the next case.
        QObject::disconnect(connection);
        // Exactly one announcement is expected. Zero would mean the state object does not forward
        // to the store, and two would mean that it announces twice for one assignment.
        EXPECT_EQ(announced, 1) << entry.name;
        EXPECT_FALSE(heldEarly) << entry.name;
        EXPECT_TRUE(entry.holds()) << entry.name;
    }
}

TEST_F(DockStorePublicationTest, ConfigurationSubscribersSeeTheOldValueAndReceiveTheNew) {
    const std::string oldName = store->config().docks.front().name;
    std::string seen;
    std::string received;
    // The store's own configuration and the one passed in are read in the same call, which shows
    // that they differ at that moment: the store still has the old name while the argument has
    // "New".
    QObject::connect(store.get(), &DockStore::configChanged, [&](const AppConfig& config) {
        seen = store->config().docks.front().name;
        received = config.docks.front().name;
    });

    store->edit(store->config().docks.front().id, [](zavorovu::DockConfig& dock) { dock.name = "New"; });

    EXPECT_EQ(seen, oldName);
    EXPECT_EQ(received, "New");
}

// Stands in for the import service and logs the first dock's name, which shows which configuration
// it was handed. The configuration must have a dock, and the log must outlive each call, as only a
// reference is kept.
class RecordingImports final : public CustomIconImportService {
public:
    explicit RecordingImports(std::vector<std::string>& log) : log_(log) {}
    void reconcile(const AppConfig& config) override { log_.push_back("imports:" + config.docks.front().name); }

private:
    std::vector<std::string>& log_;
};

// Same recording for the favicon service, under its own prefix, so that a shared log shows which
// of the two ran first.
class RecordingFavicons final : public FaviconRefreshService {
public:
    explicit RecordingFavicons(std::vector<std::string>& log) : log_(log) {}
    void reconcile(const AppConfig& config) override { log_.push_back("favicons:" + config.docks.front().name); }

private:
    std::vector<std::string>& log_;
};

TEST_F(DockStorePublicationTest, ConfigurationHooksRunInOrderAfterEveryAssignment) {
    std::vector<std::string> log;
    // Both services append to the same log. Handing them over runs neither, otherwise the exact
    // comparison below would find extra entries.
    store->setCustomIconImports(std::make_shared<RecordingImports>(log));
    store->setFaviconRefresh(std::make_shared<RecordingFavicons>(log));
    QObject::connect(store.get(), &DockStore::configChanged, [&](const AppConfig&) { log.push_back("published"); });
    QObject::connect(&store->editing(), &DockEditState::dockEditSessionChanged,
                     [&](const std::optional<DockEditSession>& session) {
                         // Only the end of a session is logged, so opening one below adds no
                         // entry.
                         if (!session) log.push_back("edit session ended");
                     });
    // The session is opened on the last dock because that is the one the mutation removes.
    const zavorovu::Uuid second = store->config().docks.back().id;
    store->editing().setDockEditSession(DockEditSession{second, "display", false, {}});
    // Taken after the session was opened, so the difference found later comes from the mutation
    // and not from opening the session.
    const zavorovu::Uuid revision = store->editing().dockEditRevision();

    // One mutation makes both changes, so there is one announcement and one run of each service.
    // Both services already see "Kept", which means they run with the new configuration.
    store->mutate([](AppConfig& config) {
        config.docks.front().name = "Kept";
        config.docks.pop_back();
    });

    EXPECT_EQ(log, (std::vector<std::string>{"published", "imports:Kept", "favicons:Kept", "edit session ended"}));
    EXPECT_NE(store->editing().dockEditRevision(), revision);

    log.clear();
    store->undo();
    // Undo passes through the same announcement and the same two services, which gives three
    // entries. No session is open any more, so there is no fourth.
    EXPECT_EQ(log.size(), 3u);
}

// Counterpart of the removal above: a configuration change alone does not end the session, as long
// as its dock is still there.
TEST_F(DockStorePublicationTest, EditSessionOfAnExistingDockStays) {
    const zavorovu::Uuid first = store->config().docks.front().id;
    store->editing().setDockEditSession(DockEditSession{first, "display", false, {}});
    store->edit(first, [](zavorovu::DockConfig& dock) { dock.name = "Renamed"; });
    EXPECT_TRUE(store->editing().dockEditSession());
}

TEST_F(DockStorePublicationTest, FolderConflictQueueIsMadeOnce) {
    // Addresses are compared, so a queue built anew on each call would fail here even if its
    // contents were equal.
    EXPECT_EQ(&store->drops().folderConflicts(), &store->drops().folderConflicts());
}

// The edit queues a save that is still waiting when the store is destroyed. The queued work must
// notice that and neither touch the dead store nor write the file.
TEST_F(DockStorePublicationTest, QueuedSaveDoesNothingOnceTheStoreIsGone) {
    store->edit(store->config().docks.front().id, [](zavorovu::DockConfig& dock) { dock.name = "Unsaved"; });
    // Read after the edit but before any time passes, so these are still the bytes without the
    // name "Unsaved". Destroying the store must not write them out either.
    const std::string bytes = read("config.json");
    store.reset();
    scheduler.advance(1);
    EXPECT_EQ(read("config.json"), bytes);
}

}  // namespace
}  // namespace veskadock::test
