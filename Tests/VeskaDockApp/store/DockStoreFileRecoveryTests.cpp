/*
 * Leaves interrupted or finished file operations on the disk, lets a store recover them, and
 * checks the files, the report, the item lists and the message afterwards. The fixture's helpers
 * put journals, staging folders and notices into the store's directory, with user files under work
 * and drop. A test then starts the recovery on a queue and runs the scheduler to bring the outcome
 * back to the store. The leftovers have to be there before that start, because a start that finds
 * none completes without queueing anything. Two tests need no disk leftovers: one feeds outcomes
 * straight to the store, the other checks the summary text alone.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "Platform/SerialQueue.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileEntrySnapshot.h"
#include "ZavoRovu/fileops/FolderArchive.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

#include <fstream>

namespace veskadock::test {
namespace {

using zavorovu::FileEntryIdentity;
using zavorovu::FileEntrySnapshot;
using zavorovu::FolderDropAlias;
using zavorovu::FolderDropReplacement;
using zavorovu::FolderMove;
using zavorovu::L;
using zavorovu::LF;

// Stops an operation at one named step, as a crash there would.
class StopAt final : public zavorovu::FaultPoints {
public:
    explicit StopAt(std::string point) : point_(std::move(point)) {}
    void reach(std::string_view name) override {
        // Names are compared whole. A point that is never reached lets the operation run to its
        // end, which is why the caller expects the throw.
        if (name == point_) throw std::runtime_error("stopped at " + point_);
    }

private:
    std::string point_;
};

// A clock on which every reading comes an hour after the last: a disk so slow that
// any examination spends the whole budget.
class CrawlingScheduler final : public platform::Scheduler {
public:
    explicit CrawlingScheduler(platform::Scheduler& inner) : Scheduler(platform::failTestOnReport()), inner_(inner) {}
    // The skip grows before it is added, so with the inner clock standing at 10 the first reading
    // is 3610 and the second 7210. Two readings around an examination thus lie at least 3600 apart
    // even if no time has passed.
    double uptime() const override { return inner_.uptime() + (skipped_ += 3600); }
    // Work goes to the wrapped scheduler, so a test still runs it with that scheduler's
    // runPending; only the readings of uptime are distorted.
    void post(std::string label, std::function<void()> work) override {
        inner_.post(std::move(label), std::move(work));
    }
    platform::Cancellable after(double seconds, std::string label, std::function<void()> work) override {
        return inner_.after(seconds, std::move(label), std::move(work));
    }
    platform::Cancellable every(double interval, std::string label, std::function<void()> work) override {
        return inner_.every(interval, std::move(label), std::move(work));
    }

private:
    platform::Scheduler& inner_;
    // Mutable because uptime is const and yet has to move it on.
    mutable double skipped_ = 0;
};

// SetUp makes the store before a test leaves any journal, so what a test finds settled was settled
// by the recovery it started itself.
class DockStoreFileRecoveryTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig());
        std::filesystem::create_directories(path("work"));
        std::filesystem::create_directories(path("drop"));
        store = makeStore();
    }

    // What a crash right after an alias made its staging folder leaves: the record in
    // "PendingAliases" and the hidden folder beside the target.
    std::string interruptAlias() {
        write("work/aliased.txt", "aliased");
        StopAt stop("alias.record-written");
        const zavorovu::MoveContext context = zavorovu::test::systemContext(&stop);
        // The exception leaves make at the named point, with the record already in PendingAliases.
        // Without the throw there would be a finished alias and nothing to recover.
        EXPECT_THROW(
            FolderDropAlias::make(path("work/aliased.txt"),
                                  FileEntrySnapshot::read(path("work/aliased.txt"), zavorovu::FileSystem::system()),
                                  path("drop/aliased.txt"), nullptr, directory, context),
            std::runtime_error);
        const auto records = names("PendingAliases");
        EXPECT_EQ(records.size(), 1u);
        // The first 36 characters of the record's file name are the id, the length of a UUID
        // written with its hyphens; what follows them is cut off. The prefix and that id together
        // name the staging folder.
        const std::string staging =
            "drop/" + std::string(FolderDropAlias::stagingPrefix) + records.front().substr(0, 36);
        // Created by hand because the alias stopped at its record. create_directory also accepts a
        // folder that is already there.
        std::filesystem::create_directory(path(staging));
        return staging;
    }

    // Journals as a crash leaves them: each operation stops after its first steps and
    // its lock ends with the ticket.
    void interruptCopy() {
        auto ticket = zavorovu::FolderCopyJournal::begin(path("work"), directory, zavorovu::test::systemContext());
        // Gives the recovery a staging folder to clear away besides the journal that begin wrote.
        std::filesystem::create_directories(ticket->stagingPath());
    }
    void interruptMove() {
        write("work/moved.txt", "moved");
        auto ticket = FolderMove::begin(path("work/moved.txt"), path("drop/moved.txt"),
                                        FileEntryIdentity::read(path("work/moved.txt"), zavorovu::FileSystem::system()),
                                        directory, zavorovu::test::systemContext());
        // Staging takes the move past its first record, so the recovery has something to bring
        // back: the file is expected under its old name in work and counted as one restored move.
        FolderMove::stage(*ticket, zavorovu::test::systemContext());
    }
    void interruptReplacement() {
        write("drop/replaced.txt", "old");
        // Only begin runs, and the new content never arrives. After the recovery the file must
        // therefore read "old" again.
        FolderDropReplacement::begin(path("drop/replaced.txt"),
                                     FileEntrySnapshot::read(path("drop/replaced.txt"), zavorovu::FileSystem::system()),
                                     FileEntryIdentity::read(path("drop"), zavorovu::FileSystem::system()), directory,
                                     std::nullopt, std::nullopt, zavorovu::test::systemContext());
    }
    // A finished replacement of "drop/<name>" whose old version is kept.
    zavorovu::Uuid replaced(const std::string& name) {
        write("drop/" + name, "old");
        write("work/" + name, "new");
        // Both files are written before their snapshots are read, so the snapshots describe the
        // files as replace is about to meet them. The id returned is the one the kept version is
        // later listed under.
        return FolderDropReplacement::replace(
                   path("work/" + name), FileEntrySnapshot::read(path("work/" + name), zavorovu::FileSystem::system()),
                   path("drop/" + name), FileEntrySnapshot::read(path("drop/" + name), zavorovu::FileSystem::system()),
                   FileEntryIdentity::read(path("drop"), zavorovu::FileSystem::system()),
                   zavorovu::FolderDropOperation::copy, nullptr, directory, zavorovu::test::systemContext())
            .replacement;
    }

    // The notice a rolled-back move to another volume leaves: the item back in "work",
    // its verified copy in "drop".
    zavorovu::Uuid keptMoveCopy() {
        // Both places hold the same text, so the single digest taken from the file in work fits
        // the copy in drop as well, and an examination can verify both.
        write("work/item.txt", "item");
        write("drop/item.txt", "item");
        FolderMove::Entry entry;
        // One id ties everything together: it goes into the entry and the copy's record, names the
        // file RecoveredMoveNotices/<id>.json, and is what a test acknowledges.
        entry.id = zavorovu::Uuid::random();
        entry.sourceParent = path("work");
        entry.targetParent = path("drop");
        entry.sourceName = entry.targetName = "item.txt";
        // The identities are read from the disk after both files were written, since the notice
        // has to describe the very files and folders the recovery will examine.
        entry.sourceDirectory = FileEntryIdentity::read(path("work"), zavorovu::FileSystem::system());
        entry.targetDirectory = FileEntryIdentity::read(path("drop"), zavorovu::FileSystem::system());
        entry.sourceIdentity = FileEntryIdentity::read(path("work/item.txt"), zavorovu::FileSystem::system());
        const auto digest =
            zavorovu::FileContentDigest::read(path("work/item.txt"), nullptr, false, zavorovu::FileSystem::system());
        zavorovu::MoveRecoveryNotices::prepare(
            entry,
            {entry.id,
             FileEntryIdentity::read(path("drop/item.txt"), zavorovu::FileSystem::system()),
             digest.content,
             digest.sourceState,
             {}},
            directory, zavorovu::test::systemContext());
        return entry.id;
    }

    // Callers look at the outcome as soon as this returns. Running the scheduler's pending work
    // here is what lets the result reach the store and the completion be called.
    void recover(std::function<void()> completion = {}) {
        store->recoverInterruptedFileOperations(queue, std::move(completion));
        scheduler.runPending();
    }

    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.folder-copy"};
    // Declared after the queue and therefore destroyed before it, so the store never outlives the
    // queue that carries its work.
    std::unique_ptr<DockStore> store;
};

TEST_F(DockStoreFileRecoveryTest, InterruptedOperationsAreSettledAtStartAndReported) {
    interruptCopy();
    interruptMove();
    interruptReplacement();
    // The name is no id, so this cannot be read as a copy record. It must stay and be reported for
    // checking, while the three real interruptions are settled.
    write("PendingCopies/notes.txt", "stray");

    // In this mode a job waits until drain is called, which lets the test look at the store while
    // the recovery is still under way.
    platform::InlineSerialQueue waiting(scheduler, "zidiv.edadadova.folder-copy",
                                        platform::InlineSerialQueue::Mode::onDrain);
    int completions = 0;
    store->recoverInterruptedFileOperations(waiting, [&] { ++completions; });
    EXPECT_TRUE(store->fileOperations().copyRecoveryInProgress());
    // The recovery counts as one file transfer from its start until its outcome has been taken
    // over.
    EXPECT_EQ(store->fileOperations().fileTransfers(), 1);
    // A second start while the first runs only completes.
    store->recoverInterruptedFileOperations(waiting, [&] { ++completions; });
    // This completion belongs to the second call. The first one is still waiting, and the queue
    // still holds just its one job.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(waiting.queuedCount(), 1u);
    EXPECT_EQ(store->message(), "");

    // Draining runs the job, and the scheduler then delivers what it posted. Only after both is
    // the state checked and the first completion expected, which makes two.
    waiting.drain();
    scheduler.runPending();
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(store->fileOperations().copyRecoveryInProgress());
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);

    EXPECT_EQ(read("work/moved.txt"), "moved");
    EXPECT_EQ(read("drop/replaced.txt"), "old");
    // The whole list is compared, so a staging folder left behind in work would fail here too.
    EXPECT_EQ(names("work"), std::vector<std::string>{"moved.txt"});

    ASSERT_TRUE(store->fileOperations().fileRecoveryReport().has_value());
    const FileRecoveryReport& report = *store->fileOperations().fileRecoveryReport();
    EXPECT_EQ(report.restoredMoves, 1);
    EXPECT_EQ(report.cleanedCopies, 1);
    EXPECT_EQ(report.restoredReplacements, 1);
    // The one item is the stray notes.txt. The settled copy, move and replacement appear in their
    // own counts and not in this one.
    EXPECT_EQ(report.pendingItems, 1);
    EXPECT_EQ(store->fileOperations().fileRecoveryItems().pending,
              std::vector<std::string>{LF("副本：%@", "notes.txt：" + L("无法识别的恢复记录"))});
    EXPECT_EQ(store->fileOperations().copyRecoveryPending(), 1);
    EXPECT_EQ(store->message(),
              LF("已将 %@ 个中断的移动恢复到原处。", "1") + LF("已清理 %@ 个未完成副本，原文件保留。", "1") +
                  LF("已还原 %@ 个中断的替换。", "1") + LF("还有 %@ 项需要检查；文件和恢复记录已保留。", "1"));
}

// Leftovers that no other journal accompanies are still found and swept.
TEST_F(DockStoreFileRecoveryTest, ALoneLeftoverOfAnyOperationIsSweptAtStart) {
    // Each leftover here is recovered on its own, so a search that looked into only some of the
    // journal folders would miss one of them.
    const std::string staging = interruptAlias();
    recover();
    EXPECT_EQ(names("PendingAliases"), std::vector<std::string>{});
    EXPECT_FALSE(exists(staging));
    // The target folder is empty: the staging folder is gone and no half-made alias took its
    // place.
    EXPECT_EQ(names("drop"), std::vector<std::string>{});
    EXPECT_EQ(read("work/aliased.txt"), "aliased");

    // A copy receipt whose move journal is gone.
    const std::string receipt = "PendingMoveCopies/" + zavorovu::Uuid::random().text() + ".json";
    // An empty object is content enough, since the receipt is to be swept without a word and
    // nothing is to be restored from it.
    write(receipt, "{}");
    recover();
    EXPECT_FALSE(exists(receipt));
    EXPECT_EQ(store->message(), "");

    // An archive cut short while it was written, as a crash leaves it: its record, and
    // the staging folder with the partial archive. Both go quietly; the item stays.
    write("work/photo.jpg", "jpeg");
    const zavorovu::Uuid id = zavorovu::Uuid::random();
    const auto parent = FileEntryIdentity::read(path("work"), zavorovu::FileSystem::system());
    // The record and the folder written next share one id. The record names the parent folder and
    // its identity, and the prefix with the id leads to the staging folder inside it.
    write("PendingArchives/" + id.text() + ".json", "{\"id\":\"" + id.text() + "\",\"parent\":\"" + path("work") +
                                                        "\",\"parentIdentity\":" + parent.toJson().dump() + "}");
    write("work/" + std::string(zavorovu::FolderArchive::stagingPrefix) + id.text() + "/" +
              zavorovu::FolderArchive::archiveName,
          "partial");
    // Makes sure the staging folder is really there, so that the two names left after the recovery
    // prove that it was removed.
    ASSERT_EQ(names("work").size(), 3u) << "beside aliased.txt and photo.jpg, the staging folder";
    recover();
    EXPECT_EQ(names("PendingArchives"), std::vector<std::string>{});
    EXPECT_EQ(names("work"), (std::vector<std::string>{"aliased.txt", "photo.jpg"}));
    EXPECT_EQ(read("work/photo.jpg"), "jpeg");
    EXPECT_EQ(store->message(), "");
}

// Start-up examines kept copies within a time budget and remembers what it found, so
// a later read digests only what changed.
TEST_F(DockStoreFileRecoveryTest, StartUpExaminesKeptCopiesWithinItsBudgetAndRemembers) {
    const auto kept = keptMoveCopy();
    recover();
    ASSERT_EQ(store->fileOperations().fileRecoveryItems().retainedCopies.size(), 1u);
    const auto examined = store->fileOperations().fileRecoveryItems().retainedCopies.front();
    // A time of examination tells a finished check from one that was put off; the slow store
    // further down has none.
    ASSERT_TRUE(examined.checkedAt.has_value());
    EXPECT_TRUE(examined.sourceVerified);
    EXPECT_TRUE(examined.destinationVerified);

    // Reading the notices again an hour later finds both places as they were.
    clock.date += 3600;
    // No notice has this random id, so nothing is acknowledged away. The call serves to make the
    // store read its notices again.
    store->acknowledgeMoveNotices(queue, {zavorovu::Uuid::random()});
    scheduler.runPending();
    ASSERT_EQ(store->fileOperations().fileRecoveryItems().retainedCopies.size(), 1u);
    // The whole item is compared and not just its two flags, although the clock has moved on by
    // 3600 seconds.
    EXPECT_EQ(store->fileOperations().fileRecoveryItems().retainedCopies.front(), examined);

    // With no time to spare the examination is put off, not reported as failed.
    CrawlingScheduler crawling(scheduler);
    // A second store on the same directory meets the same notice, but takes its time from the
    // crawling scheduler. That scheduler is declared first and so outlives it.
    DockStore slow(
        DockStoreEnvironment{crawling, clock, uuids, zavorovu::StorageFiles(fileSystem, uuids), volumes, false},
        directory);
    slow.recoverInterruptedFileOperations(queue);
    // The crawling scheduler hands its work on to this one, so this is where the slow store's
    // recovery is carried through.
    scheduler.runPending();
    ASSERT_EQ(slow.fileOperations().fileRecoveryItems().retainedCopies.size(), 1u);
    const auto deferred = slow.fileOperations().fileRecoveryItems().retainedCopies.front();
    EXPECT_EQ(deferred.id, kept);
    EXPECT_FALSE(deferred.checkedAt.has_value());
    EXPECT_FALSE(deferred.sourceVerified || deferred.destinationVerified);
}

// The recoveries take the store's file system, fault points and volumes, never the
// machine's own.
TEST_F(DockStoreFileRecoveryTest, RecoveriesRunOnTheStoresEnvironment) {
    // Passes each question on after noting it, so the recovery gets the usual answers and the test
    // can still tell that it asked here.
    class RecordingVolumes final : public zavorovu::VolumeIdentifier {
    public:
        explicit RecordingVolumes(zavorovu::VolumeIdentifier& inner) : inner_(inner) {}
        std::optional<std::string> volumeID(const std::string& path) override {
            asked.push_back(path);
            return inner_.volumeID(path);
        }
        std::vector<std::string> asked;

    private:
        zavorovu::VolumeIdentifier& inner_;
    };
    class RecordingFaults final : public zavorovu::FaultPoints {
    public:
        // Unlike StopAt this never throws, so the recovery passes its points and runs to the end.
        void reach(std::string_view name) override { reached.emplace_back(name); }
        std::vector<std::string> reached;
    };

    interruptCopy();
    interruptMove();
    RecordingVolumes recordingVolumes(volumes);
    RecordingFaults faults;
    // The fault points travel inside StorageFiles and the volumes directly in the environment, so
    // both ways into the store are covered.
    DockStore own(DockStoreEnvironment{scheduler, clock, uuids, zavorovu::StorageFiles(fileSystem, uuids, &faults),
                                       recordingVolumes, false},
                  directory);
    fileSystem.reset();
    // Emptied once the store exists, so the points looked for below were reached by the recovery
    // and not while the store was made.
    faults.reached.clear();
    own.recoverInterruptedFileOperations(queue);
    scheduler.runPending();
    // Shows that a recovery really took place before its traces are searched for.
    ASSERT_EQ(own.fileOperations().fileRecoveryReport()->cleanedCopies, 1);

    // Looking for journals takes only the status of their folders; settling them more.
    const auto& calls = fileSystem.log();
    EXPECT_NE(std::find(calls.begin(), calls.end(), zavorovu::FileSystemCall::listDirectory), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), zavorovu::FileSystemCall::unlink), calls.end());
    EXPECT_FALSE(recordingVolumes.asked.empty());
    EXPECT_NE(std::find_if(faults.reached.begin(), faults.reached.end(),
                           [](const std::string& name) { return name.starts_with("recover."); }),
              faults.reached.end());
}

TEST_F(DockStoreFileRecoveryTest, WithoutJournalsNothingIsQueuedOrShown) {
    platform::InlineSerialQueue waiting(scheduler, "zidiv.edadadova.folder-copy",
                                        platform::InlineSerialQueue::Mode::onDrain);
    int completions = 0;
    // A count left over from an earlier check. A check that finds no journals has to bring it down
    // to 0.
    store->fileOperations().setCopyRecoveryPending(3);
    store->recoverInterruptedFileOperations(waiting, [&] { ++completions; });
    // Called without the scheduler having run: with nothing to recover, the completion comes
    // straight from the call.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(waiting.queuedCount(), 0u);
    EXPECT_EQ(store->fileOperations().copyRecoveryPending(), 0);
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
    EXPECT_EQ(store->message(), "");
    EXPECT_FALSE(store->fileOperations().fileRecoveryReport().has_value());

    // Running transfers refuse the check; quitting refuses it silently.
    store->fileOperations().setTransfers({FileTransferActivity{}});
    store->recoverInterruptedFileOperations(waiting, [&] { ++completions; });
    EXPECT_EQ(store->message(), L("请等待正在进行的文件任务结束，再重新检查。"));
    // Emptied so that the silence of the next refusal can be told from the sentence of this one.
    store->setMessage("");
    // The running transfer is still set. The message staying empty shows that closing is looked at
    // before the transfers.
    store->fileOperations().setFileOperationsClosing(true);
    store->recoverInterruptedFileOperations(waiting, [&] { ++completions; });
    // Each of the three calls completed, the two refused ones included, so a caller waiting for
    // its completion is never left hanging.
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(waiting.queuedCount(), 0u);
}

TEST_F(DockStoreFileRecoveryTest, LaterOutcomesMergeIntoTheReport) {
    FolderMove::PendingMove move;
    move.id = zavorovu::Uuid::random();
    move.problem = move.id.text() + ".json：kept";
    zavorovu::MoveRecoveryNotices::Snapshot notices;
    // The same move and the same problem are given twice. The four entries must become two texts
    // and one held move.
    notices.pendingMoves = {move, move};
    notices.problems = {"notice problem", "notice problem"};
    notices.copies = {FolderMove::RecoveredCopy{}};

    store->fileOperations().setCopyRecoveryPending(5);
    store->applyRecoveryNotices(notices);
    EXPECT_EQ(store->fileOperations().fileRecoveryItems().pending,
              (std::vector<std::string>{LF("移动：%@", move.problem), "notice problem"}));
    EXPECT_EQ(store->fileOperations().fileRecoveryItems().pendingMoves.size(), 1u);
    EXPECT_EQ(store->fileOperations().copyRecoveryPending(), 5);  // never lowered by notices
    // Taking the same snapshot over again adds no text, and the one copy in it is still counted
    // once.
    store->applyRecoveryNotices(notices);
    EXPECT_EQ(store->fileOperations().fileRecoveryItems().pending.size(), 2u);
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->retainedCopies, 1);

    FolderDropReplacement::Recovery replacements;
    replacements.restored = 2;
    replacements.problems = {"first"};
    replacements.retained = {FolderDropReplacement::Retained{}};
    store->applyFolderReplacementRecovery(replacements);
    // The second outcome replaces the texts of the first: "first" disappears, "second" takes its
    // place, and the texts that came from the notices stay.
    replacements.problems = {"second"};
    store->applyFolderReplacementRecovery(replacements);
    EXPECT_EQ(store->fileOperations().fileRecoveryItems().pending,
              (std::vector<std::string>{LF("移动：%@", move.problem), "notice problem", LF("替换：%@", "second")}));
    // The count goes down from 5 to 4 here, which the notices above were not allowed to do.
    EXPECT_EQ(store->fileOperations().copyRecoveryPending(), 3 + 1);  // set outright
    // Both calls brought a count of 2 and the report still says 2, so the counts of successive
    // outcomes are not added up.
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->restoredReplacements, 2);
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->retainedReplacements, 1);
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->pendingItems, 4);

    const auto before = *store->fileOperations().fileRecoveryReport();
    // Neither a missing outcome nor an empty snapshot may wipe out what was reported, so the
    // report must equal its earlier copy.
    store->applyFolderReplacementRecovery(std::nullopt);
    store->applyRecoveryNotices(zavorovu::MoveRecoveryNotices::Snapshot{});
    EXPECT_EQ(*store->fileOperations().fileRecoveryReport(), before);
}

// Each kind of outcome has its sentence, told in one fixed order and run together;
// moves held for the user are told only through their texts.
TEST(FileRecoverySummary, TellsEachOutcomeInItsOrder) {
    FolderDropReplacement::Retained unfinished;
    // A replacement that was not completed still has an old version kept. Three of these must give
    // the sentence for kept old versions with the number 3.
    unfinished.completed = false;
    using Setup = std::function<void(FileRecoveryReport&, FileRecoveryItems&)>;
    struct Case {
        const char* name;
        Setup setup;
        std::string expected;
    };
    const std::string restored2 = LF("已将 %@ 个中断的移动恢复到原处。", "2");
    // Each case starts from an empty report and empty items and sets just what it is about. The
    // last one guards the number format: 12345 has to appear without a grouping mark.
    const std::vector<Case> cases{
        {"nothing", [](auto&, auto&) {}, ""},
        {"one copy cleaned", [](auto& report, auto&) { report.cleanedCopies = 1; },
         LF("已清理 %@ 个未完成副本，原文件保留。", "1")},
        {"two moves back, one copy record kept",
         [](auto& report, auto& items) {
             report.restoredMoves = 2;
             // The number of things to check comes from the texts in the items.
             // report.pendingItems stays unset here and the sentence still says 1.
             items.pending = {LF("副本：%@", "kept")};
         },
         restored2 + LF("还有 %@ 项需要检查；文件和恢复记录已保留。", "1")},
        {"held moves alone say nothing", [](auto&, auto& items) { items.pendingMoves = {FolderMove::PendingMove{}}; },
         ""},
        {"every outcome",
         [&](auto& report, auto& items) {
             report.restoredMoves = 2;
             report.confirmedMoves = 3;
             report.cleanedCopies = 4;
             report.restoredReplacements = 5;
             items.pending = {"a", "b"};
             // The sentence about copies to compare carries no number, so a single copy is enough
             // to call it up.
             items.retainedCopies = {FolderMove::RecoveredCopy{}};
             items.replacements = {unfinished, unfinished, unfinished};
         },
         restored2 + LF("已确认 %@ 项移动结果。", "3") + LF("已清理 %@ 个未完成副本，原文件保留。", "4") +
             LF("已还原 %@ 个中断的替换。", "5") + LF("保留了 %@ 个替换旧版本。", "3") +
             L("移动曾生成目标副本，请核对原文件和目标副本。") + LF("还有 %@ 项需要检查；文件和恢复记录已保留。", "2")},
        {"large counts in plain digits", [](auto& report, auto&) { report.confirmedMoves = 12345; },
         LF("已确认 %@ 项移动结果。", "12345")},
    };
    for (const Case& c : cases) {
        FileRecoveryReport report;
        FileRecoveryItems items;
        c.setup(report, items);
        EXPECT_EQ(fileRecoverySummary(report, items), c.expected) << c.name;
    }
}

TEST_F(DockStoreFileRecoveryTest, KeptReplacementsAreRestoredAndAcknowledged) {
    const auto id = replaced("a.txt");
    recover();
    ASSERT_EQ(store->fileOperations().fileRecoveryItems().replacements.size(), 1u);
    // A kept old version is an offer to the user and no unsettled operation, so it does not raise
    // this count.
    EXPECT_EQ(store->fileOperations().copyRecoveryPending(), 0);
    EXPECT_EQ(store->message(), LF("保留了 %@ 个替换旧版本。", "1"));
    const auto kept = store->fileOperations().fileRecoveryItems().replacements.front();
    EXPECT_EQ(kept.entry.id, id);

    // Restoring is itself a replacement: "old" returns to drop/a.txt, and "new" becomes the kept
    // version under a fresh id and a backup name built from that id.
    store->restoreReplacement(queue, kept);
    scheduler.runPending();
    EXPECT_EQ(read("drop/a.txt"), "old");
    ASSERT_EQ(store->fileOperations().fileRecoveryItems().replacements.size(), 1u);
    const auto swapped = store->fileOperations().fileRecoveryItems().replacements.front();
    EXPECT_NE(swapped.entry.id, id);
    EXPECT_EQ(read("drop/" + std::string(FolderDropReplacement::backupPrefix) + swapped.entry.id.text()), "new");
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);

    // The old record is gone: restoring it again fails and says so.
    store->setMessage("");
    // kept is a copy taken before the swap, so it still carries the id whose record is gone.
    store->restoreReplacement(queue, kept);
    scheduler.runPending();
    EXPECT_NE(store->message(), "");
    EXPECT_EQ(read("drop/a.txt"), "old");

    // Acknowledging ends the listing and lowers the count to 0, but the backup file with "new"
    // stays on the disk.
    store->acknowledgeReplacements(queue, {swapped.entry.id});
    scheduler.runPending();
    EXPECT_TRUE(store->fileOperations().fileRecoveryItems().replacements.empty());
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->retainedReplacements, 0);
    EXPECT_EQ(read("drop/" + std::string(FolderDropReplacement::backupPrefix) + swapped.entry.id.text()), "new");
}

TEST_F(DockStoreFileRecoveryTest, CheckedMoveCopiesLeaveTheReportWhenAcknowledged) {
    const auto id = keptMoveCopy();
    recover();
    ASSERT_EQ(store->fileOperations().fileRecoveryItems().retainedCopies.size(), 1u);
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->retainedCopies, 1);
    EXPECT_EQ(store->message(), L("移动曾生成目标副本，请核对原文件和目标副本。"));
    // Makes sure the notice file exists at first, so that its absence at the end shows it was
    // removed by the acknowledgement.
    ASSERT_TRUE(exists("RecoveredMoveNotices/" + id.text() + ".json"));

    store->acknowledgeMoveNotices(queue, {id});
    scheduler.runPending();
    EXPECT_TRUE(store->fileOperations().fileRecoveryItems().retainedCopies.empty());
    EXPECT_EQ(store->fileOperations().fileRecoveryReport()->retainedCopies, 0);
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
    // Both places stay; only the notice is gone.
    EXPECT_EQ(read("work/item.txt"), "item");
    EXPECT_EQ(read("drop/item.txt"), "item");
    EXPECT_FALSE(exists("RecoveredMoveNotices/" + id.text() + ".json"));
}

}  // namespace
}  // namespace veskadock::test
