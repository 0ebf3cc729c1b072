/*
 * Checks how replacements kept by folder drops are found again, settled and reported. The first
 * test works on report values in memory; the others use real files in the fixture's temporary
 * directory through the system's file system, with the journals under "data". There, replaced()
 * makes a finished replacement whose old file is kept as a backup, recoverFolderDrops lists what
 * is kept, and acknowledge or restore settles entries and returns the recovery as it stands
 * afterwards. The last test performs a real folder move and hands its relocation to a store.
 */
#include "VeskaDock/store/FileOperationRecovery.h"

#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/fileops/FileOperationRelocations.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/fileops/FolderDropReplacementFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

#include <sys/stat.h>

namespace veskadock::test {
namespace {

using zavorovu::FileEntryIdentity;
using zavorovu::FileEntrySnapshot;
using zavorovu::FolderDropOperation;
using zavorovu::FolderDropReplacement;
using zavorovu::L;

// The random id keeps two entries made with the same flag distinct, and only an incomplete one
// carries a problem text.
FolderDropReplacement::Retained retained(bool completed) {
    FolderDropReplacement::Retained r;
    r.entry.id = zavorovu::Uuid::random();
    r.completed = completed;
    r.problem = completed ? "" : "check";
    return r;
}

TEST(FileOperationRecovery, ApplyingReplacesOnlyTheReplacementPartOfTheReport) {
    FileOperationRecovery::Replacements previous;
    previous.retained = {retained(false)};
    previous.restored = 4;
    // The prefix marks a text as coming from replacements. On applying, such texts are dropped and
    // the new problems are added with the prefix, while texts without it stay in front.
    previous.pending = {L("替换：") + "old problem", "PendingMoves：kept"};
    FileOperationRecovery::Recovery recovery;
    recovery.restored = 1;
    recovery.retained = {retained(true), retained(false), retained(false)};
    recovery.problems = {"a.json：broken"};

    const auto next = FileOperationRecovery::applying(previous, recovery);
    EXPECT_EQ(next.retained, recovery.retained);
    // The count is taken over, not added up: 1, not 4 + 1.
    EXPECT_EQ(next.restored, 1);
    EXPECT_EQ(next.pending, (std::vector<std::string>{"PendingMoves：kept", L("替换：") + "a.json：broken"}));
    // Two incomplete entries plus two pending texts; the completed entry needs no attention and is
    // not counted.
    EXPECT_EQ(next.pendingItems(), 2 + 2);

    FileRecoveryReport report;
    report.restoredMoves = 3;
    report = FileOperationRecovery::summarizing(report, next);
    EXPECT_EQ(report.restoredMoves, 3);
    // Here all three kept entries count, the completed one included, while restoredMoves belongs
    // to another part and is left alone.
    EXPECT_EQ(report.retainedReplacements, 3);
    EXPECT_EQ(report.restoredReplacements, 1);
    EXPECT_EQ(report.pendingItems, 4);
}

class FolderDropRecoveryTest : public DockStoreTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(path("drop"));
        std::filesystem::create_directories(path("sources"));
    }

    // Replaces "drop/<name>" ("old") by a copy of "sources/<name>" ("new").
    zavorovu::Uuid replaced(const std::string& name) {
        write("drop/" + name, "old");
        write("sources/" + name, "new");
        // The snapshots and the folder's identity are read after both writes, so that they
        // describe the files as replace finds them.
        return FolderDropReplacement::replace(
                   path("sources/" + name),
                   FileEntrySnapshot::read(path("sources/" + name), zavorovu::FileSystem::system()),
                   path("drop/" + name), FileEntrySnapshot::read(path("drop/" + name), zavorovu::FileSystem::system()),
                   FileEntryIdentity::read(path("drop"), zavorovu::FileSystem::system()), FolderDropOperation::copy,
                   nullptr, data(), context)
            .replacement;
    }

    std::string data() const { return path("data"); }

    // The fixture's UUIDs come in the order they are made, so that set order is known.
    zavorovu::MoveContext context{zavorovu::FileSystem::system(), uuids, zavorovu::VolumeIdentifier::system()};
};

TEST_F(FolderDropRecoveryTest, KeptReplacementsAreSettledThroughTheStoreCalls) {
    const auto first = replaced("a.txt");
    const auto second = replaced("b.txt");
    // A replacement in progress cannot be acknowledged; the others can, and the
    // returned journal always reflects the disk.
    write("drop/c.txt", "busy");
    // Begun but not finished, this entry stays in progress: recovery counts it as active and does
    // not list it among the retained ones.
    const auto busy = FolderDropReplacement::begin(
        path("drop/c.txt"), FileEntrySnapshot::read(path("drop/c.txt"), zavorovu::FileSystem::system()),
        FileEntryIdentity::read(path("drop"), zavorovu::FileSystem::system()), data(), std::nullopt, std::nullopt,
        context);
    // The next call passes first and busy together. This order makes sure that first is dealt with
    // before busy is refused.
    ASSERT_TRUE(first < second && second < busy->entry.id);
    auto recovery = FileOperationRecovery::recoverFolderDrops(data(), context);
    ASSERT_EQ(recovery.retained.size(), 2u);
    EXPECT_EQ(recovery.active, 1);

    // The refusal of busy does not take back what was done for first: its entry is gone from the
    // returned list, and only second is left.
    auto outcome = FileOperationRecovery::acknowledge({first, busy->entry.id}, data(), context);
    EXPECT_EQ(outcome.failure, L("替换仍在进行，请完成后再核对"));
    ASSERT_EQ(outcome.recovery.retained.size(), 1u);
    EXPECT_EQ(outcome.recovery.retained[0].entry.id, second);
    EXPECT_EQ(outcome.recovery.active, 1);
    // Acknowledging gives up the record, not the file: the backup with the old content stays in
    // the folder.
    EXPECT_EQ(read("drop/" + std::string(FolderDropReplacement::backupPrefix) + first.text()), "old");

    // Picks the entry by id, so the test does not depend on the order in which recovery lists
    // them.
    const auto& kept = recovery.retained[0].entry.id == second ? recovery.retained[0] : recovery.retained[1];
    // Restoring is a swap: "old" returns to b.txt, and the "new" it displaces becomes the backup
    // of another completed entry.
    outcome = FileOperationRecovery::restore(kept, data(), nullptr, context);
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(read("drop/b.txt"), "old");
    EXPECT_FALSE(exists("drop/" + std::string(FolderDropReplacement::backupPrefix) + second.text()));
    // Searched by name because the swap is recorded under an id of its own; the backup named after
    // second no longer exists.
    const auto swapped = std::find_if(outcome.recovery.retained.begin(), outcome.recovery.retained.end(),
                                      [&](const auto& r) { return r.entry.name == "b.txt"; });
    ASSERT_NE(swapped, outcome.recovery.retained.end());
    EXPECT_TRUE(swapped->completed);
    EXPECT_EQ(read("drop/" + std::string(FolderDropReplacement::backupPrefix) + swapped->entry.id.text()), "new");

    // Restoring what is no longer there fails without touching anything.
    const auto tree = names("drop");
    // The same entry once more: its backup was used up by the swap, so the call ends with ENOENT
    // and the folder listing stays as it was.
    outcome = FileOperationRecovery::restore(kept, data(), nullptr, context);
    EXPECT_EQ(outcome.failure, zavorovu::failureText(std::system_error(ENOENT, std::generic_category())));
    EXPECT_EQ(names("drop"), tree);
}

// A swap whose new record could not be completed is made all the same: the call
// reports a warning, not a failure.
TEST_F(FolderDropRecoveryTest, ASwapWhoseRecordCannotBeCompletedIsAWarning) {
    replaced("a.txt");
    const auto kept = FileOperationRecovery::recoverFolderDrops(data(), context).retained;
    ASSERT_EQ(kept.size(), 1u);
    // Fails only at the point where the completion is recorded and lets every other point pass, so
    // the files have already been exchanged when the error comes.
    struct UnwrittenCompletion final : zavorovu::FaultPoints {
        void reach(std::string_view name) override {
            if (name == zavorovu::faults::replacement::completionWritten)
                throw std::system_error(EIO, std::generic_category(), "fsync");
        }
    } points;
    // The fault is put into a copy, so the fixture's own context keeps working without it. The
    // points object has to live until the call returns.
    zavorovu::MoveContext failing = context;
    failing.faultPoints = &points;
    const auto outcome = FileOperationRecovery::restore(kept[0], data(), nullptr, failing);
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_FALSE(outcome.cancelled);
    // The warning joins a fixed sentence with the text of the EIO, so the cause is not lost
    // although the call counts as done.
    EXPECT_EQ(outcome.warning, L("文件已放入，旧版本和恢复记录仍需核对。") +
                                   zavorovu::failureText(std::system_error(EIO, std::generic_category())));
    EXPECT_EQ(read("drop/a.txt"), "old");
}

TEST_F(FolderDropRecoveryTest, RecoveringFolderDropsReportsAliasLeftoversItCannotSweep) {
    const auto id = zavorovu::Uuid::random();
    // The file is named like a record but cannot be decoded. It has to show up as one problem that
    // begins with its file name.
    write("data/PendingAliases/" + id.text() + ".json", "not json");
    const auto recovery = FileOperationRecovery::recoverFolderDrops(data(), context);
    ASSERT_EQ(recovery.problems.size(), 1u);
    EXPECT_TRUE(recovery.problems[0].starts_with(id.text() + ".json："));
}

// The store's configuration follows a folder that a drop moved, at whole path
// components only, in the live configuration and in its history.
TEST_F(FolderDropRecoveryTest, TheStoreConfigurationFollowsAMovedFolder) {
    writeSettled(settledConfig());
    auto store = makeStore();
    std::filesystem::create_directories(path("sources/Project/sub"));
    std::filesystem::create_directories(path("sources/Projects"));
    const std::string project = path("sources/Project");
    store->edit(store->config().docks.front().id, [&](zavorovu::DockConfig& dock) {
        zavorovu::DockItem stack(zavorovu::ItemKind::folder, "Project", project, zavorovu::ItemsMode::separate, uuids);
        // Three near matches: a path inside Project, the sibling Projects, and "Projectsub", which
        // shares only leading characters. Only the first may be rewritten.
        stack.files = {project + "/sub", path("sources/Projects"), project + "sub"};
        dock.items.push_back(stack);
    });
    // Adds a history step whose earlier state already holds the folder item with its old path; the
    // undo below returns to that state.
    store->mutate([](zavorovu::AppConfig& config) { config.docks.front().name = "Later"; });

    const auto plan = zavorovu::FolderDropPlan::prepare({project}, path("drop"), FolderDropOperation::move,
                                                        zavorovu::test::systemContext());
    zavorovu::FileTransferControl control([](const auto&) {}, [] { return 0.0; });
    const auto result = plan.perform(plan.items[0], zavorovu::FolderDropChoice::proceed,
                                     plan.collision(plan.items[0], zavorovu::test::systemContext()), control, data(),
                                     zavorovu::test::systemContext());
    // Derived from the result of the move, so it can be asked for only after perform.
    const auto relocation = zavorovu::relocationAfter(plan.items[0], result);
    ASSERT_TRUE(relocation.has_value());
    store->relocateFileReferences({*relocation});

    const std::string moved = path("drop/Project");
    const auto& stack = store->config().docks.front().items.back();
    EXPECT_EQ(stack.target, moved);
    EXPECT_EQ(stack.files, (std::vector<std::string>{moved + "/sub", path("sources/Projects"), project + "sub"}));
    // The undo takes back the renaming only. The target still points to the new place, which shows
    // that the stored history was rewritten too.
    store->undo();
    EXPECT_EQ(store->config().docks.front().items.back().target, moved);
}

}  // namespace
}  // namespace veskadock::test
