/*
 * Drives the replacement engine through real files in throwaway fixtures and checks what is left
 * on disk after success, refusal, failure and crash. A replacement writes a record, sets the old
 * target aside under a backup name carrying the record's id, brings the new item in and writes a
 * completion beside the record; recovery later reads those names and files to put things back or
 * report them. The helpers start a replacement whole or stop it after its record, and most tests
 * then compare the target, the backups and the journal folder with exact expectations. Contexts
 * hold plain pointers to hooked file systems, fault points and UUID generators, so those objects
 * have to outlive the calls that use the context. The crash tests at the end repeat an operation
 * with a crash at one point after another and demand that a second recovery finds nothing left to
 * do.
 */
#include "ZavoRovu/fileops/FolderDropReplacement.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderDropReplacementFaults.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveFaults.h"
#include "ZavoRovu/fileops/FolderTransferFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/FakeLocalizationResources.h"
#include "ZavoRovu/localization/Localization.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>

namespace zavorovu {
namespace {

using test::DropFixture;
using test::HookedFaultPoints;
using test::outcomeOf;
using test::pathExists;
using test::readTextFile;
using test::writeTextFile;

// Looked up on each call and not kept in a constant, so the text follows the localization table
// installed at that moment.
const std::string destinationChanged() { return L("目标项目已改变，请重新选择处理方式。"); }

std::vector<std::string> journal(const DropFixture& f) {
    return test::directoryNames(FolderDropReplacement::folder(f.data));
}

// Reads the snapshots of source and target and the identity of the folder right before the call,
// so they match the disk and the replacement has no reason to refuse at the start. A test that
// needs an outdated snapshot has to call replace itself, with values read before its change.
FolderDropReplacement::Result replacingIn(const DropFixture& f, FolderDropOperation operation,
                                          FileTransferControl* control = nullptr,
                                          const MoveContext& context = test::systemContext()) {
    return FolderDropReplacement::replace(f.source, FileEntrySnapshot::read(f.source, FileSystem::system()), f.target,
                                          FileEntrySnapshot::read(f.target, FileSystem::system()),
                                          FileEntryIdentity::read(f.folder, FileSystem::system()), operation, control,
                                          f.data, context);
}

// Keeps just the id of the new record and drops both warnings. Use replacingIn where a warning is
// part of what is tested.
Uuid replaceIn(const DropFixture& f, FolderDropOperation operation, FileTransferControl* control = nullptr,
               const MoveContext& context = test::systemContext()) {
    return replacingIn(f, operation, control, context).replacement;
}

// Stops after the record is made, with the target still under its own name. The record counts as
// in progress for as long as the returned ticket lives; letting the ticket go leaves on disk what
// an interrupted replacement would leave, which the recovery tests rely on.
std::unique_ptr<FolderDropReplacement::Ticket> beginIn(const DropFixture& f,
                                                       const MoveContext& context = test::systemContext()) {
    return FolderDropReplacement::begin(f.target, FileEntrySnapshot::read(f.target, FileSystem::system()),
                                        FileEntryIdentity::read(f.folder, FileSystem::system()), f.data, f.source,
                                        FolderDropOperation::copy, context);
}

// The backup lies in the same folder as the target, and its name is derived from the record's id
// alone, so a record is enough to find it again.
std::string backupOf(const DropFixture& f, const Uuid& id) {
    return f.folder + "/" + FolderDropReplacement::backupPrefix + id.text();
}

std::string recordOf(const DropFixture& f, const Uuid& id) {
    return FolderDropReplacement::folder(f.data) + "/" + id.text() + ".json";
}

// Every journal of the engine, as the start-up recovery runs them.
FolderDropReplacement::Recovery recoverAll(const std::string& data) {
    // The replacement journal comes last because its recovery decides from what lies at the target
    // and at the backup name, and the copy, move and alias passes may still change that. Of the
    // first three passes just the problems of the alias sweep are checked here; the caller sees
    // the result of the last one.
    FolderCopyJournal::recover(data, test::systemContext());
    FolderMove::recover(data, FolderMove::Date{}, nullptr, test::systemContext());
    const auto sweep = FolderDropAlias::sweep(data, test::systemContext());
    EXPECT_EQ(sweep.problems, std::vector<std::string>{});
    return FolderDropReplacement::recover(data, test::systemContext());
}

// Ignores whatever the control reports and answers its second callback with a fixed 0.0, so a test
// can cancel it by hand and otherwise gets the same behaviour on each run.
FileTransferControl quietControl() {
    return FileTransferControl([](const auto&) {}, [] { return 0.0; });
}

TEST(FolderDropReplacement, KeepsTheOldVersionAndReportsTheReplacementUntilAcknowledged) {
    DropFixture f;
    const Uuid id = replaceIn(f, FolderDropOperation::copy);
    EXPECT_EQ(readTextFile(f.target), "new");
    EXPECT_EQ(readTextFile(f.source), "new");
    EXPECT_EQ(readTextFile(backupOf(f, id)), "old");
    EXPECT_EQ(journal(f), (std::vector<std::string>{id.text() + ".done.json", id.text() + ".json"}));
    // The move journal has to be empty as well, or the next start would find a transfer to settle
    // for a replacement that has already ended.
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});

    // Run twice because recovery must not use up a completed replacement: the second pass has to
    // report the same single entry, since the user may not have seen the first report.
    for (int run = 0; run < 2; ++run) {
        const auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
        ASSERT_EQ(recovery.retained.size(), 1u);
        EXPECT_TRUE(recovery.retained[0].completed);
        EXPECT_EQ(recovery.retained[0].problem, "");
        EXPECT_EQ(recovery.retained[0].entry.id, id);
        EXPECT_EQ(recovery.retained[0].entry.source, f.source);
        EXPECT_EQ(recovery.retained[0].entry.operation, FolderDropOperation::copy);
    }
    // Acknowledging removes the record and its completion, but the old version itself stays in the
    // folder under its backup name.
    FolderDropReplacement::acknowledge({id}, f.data, test::systemContext());
    EXPECT_EQ(journal(f), std::vector<std::string>{});
    EXPECT_EQ(readTextFile(backupOf(f, id)), "old");
}

TEST(FolderDropReplacement, RefusesATargetChangedSinceTheChoiceBeforeWritingAnything) {
    // Three ways for the target to stop being the entry the user decided about: no longer there,
    // same file with other content, and another file under the same name.
    const std::vector<std::pair<const char*, std::function<void(DropFixture&)>>> changes{
        {"moved away", [](DropFixture& f) { ASSERT_EQ(::rename(f.target.c_str(), (f.root / "away").c_str()), 0); }},
        {"modified", [](DropFixture& f) { writeTextFile(f.target, "modified"); }},
        {"replaced",
         [](DropFixture& f) {
             ASSERT_EQ(::unlink(f.target.c_str()), 0);
             // The new file has the same name and the same bytes as the old one, so comparing
             // content would miss the change; the snapshot has to tell the two apart by something
             // else.
             writeTextFile(f.target, "old");
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        DropFixture f;
        // Both values are read before the change, as they would be when the user was asked, and
        // are then passed on outdated.
        const auto expected = FileEntrySnapshot::read(f.target, FileSystem::system());
        const auto parent = FileEntryIdentity::read(f.folder, FileSystem::system());
        change(f);
        EXPECT_EQ(outcomeOf([&] {
                      FolderDropReplacement::replace(f.source, FileEntrySnapshot::read(f.source, FileSystem::system()),
                                                     f.target, expected, parent, FolderDropOperation::move, nullptr,
                                                     f.data, test::systemContext());
                  }),
                  destinationChanged());
        // No record may exist after a refusal. The operation is a move, so a source that still
        // reads "new" also shows that the item was not taken away.
        EXPECT_EQ(journal(f), std::vector<std::string>{});
        EXPECT_EQ(readTextFile(f.source), "new");
    }
}

TEST(FolderDropReplacement, OnlyUnfinishedRecordsCountAgainstTheLimit) {
    DropFixture f;
    const std::string folder = FolderDropReplacement::folder(f.data);
    std::filesystem::create_directories(folder);
    // Completed replacements awaiting review never hold up a new one.
    for (int i = 0; i < 300; ++i) {
        // A record and a completion with the same stem make a completed pair. The 300 pairs alone
        // are more than the limit of 256, so the copy below would be refused if they counted.
        const std::string stem = Uuid::random().text();
        writeTextFile(folder + "/" + stem + ".json", "{}");
        writeTextFile(folder + "/" + stem + ".done.json", "{}");
    }
    // Ends in neither .json nor .done.json, so it must not count as a record of any kind.
    writeTextFile(folder + "/note.done.txt", "");
    // With 255 unfinished records the new one becomes the 256th and is still accepted. The names
    // are not UUIDs and the content is just {}, so the count goes by file name and not by what a
    // record says.
    for (int i = 0; i < 255; ++i) writeTextFile(folder + "/pending-" + std::to_string(i) + ".json", "{}");
    EXPECT_EQ(outcomeOf([&] { replaceIn(f, FolderDropOperation::copy); }), "ok");

    DropFixture g;
    std::filesystem::create_directories(FolderDropReplacement::folder(g.data));
    // One more than above: 256 unfinished records are already there, and the next replacement is
    // refused.
    for (int i = 0; i < 256; ++i)
        writeTextFile(FolderDropReplacement::folder(g.data) + "/pending-" + std::to_string(i) + ".json", "{}");
    // The refusal has to come before the old version is set aside, so the tree must be the same
    // before and after.
    const auto before = g.tree();
    EXPECT_EQ(outcomeOf([&] { replaceIn(g, FolderDropOperation::copy); }),
              L("有较多旧版本待核对，请先查看文件恢复详情"));
    EXPECT_EQ(g.tree(), before);
}

// A recovery (another drop ending) that meets the new record between its creation and
// its lock takes it for one that was never written and removes it: the replacement
// must not go on without a record of where the old version went.
TEST(FolderDropReplacement, ARecordRemovedBeforeItIsLockedStopsTheReplacement) {
    DropFixture f;
    FailingFileSystem fs;
    // Lets the hook act on the first lock call alone, and proves afterwards that it ran at all;
    // without that check the test could pass with no interference.
    bool recovered = false;
    fs.beforeCall = [&](FileSystemCall call) {
        // At the first lock call the record already has a file but nobody holds it yet. The nested
        // recovery works through the system context, so its own locks do not come back into this
        // hook.
        if (call != FileSystemCall::lock || recovered) return;
        recovered = true;
        EXPECT_EQ(FolderDropReplacement::recover(f.data, test::systemContext()).restored, 1);
    };
    MoveContext context = test::systemContext();
    context.fileSystem = &fs;
    const std::string outcome = outcomeOf([&] { replaceIn(f, FolderDropOperation::copy, nullptr, context); });
    ASSERT_TRUE(recovered);
    // The exact message is left open. What matters is that the call fails and that the old version
    // was never moved aside, which the checks of the target and the backup names show.
    EXPECT_NE(outcome, "ok");
    EXPECT_EQ(readTextFile(f.target), "old");
    EXPECT_EQ(f.namesStartingWith(FolderDropReplacement::backupPrefix), std::vector<std::string>{});
    EXPECT_EQ(journal(f), std::vector<std::string>{});
}

// A record a crash left under its temporary name was never a replacement: it counts
// against no limit, goes unless it is still being written, and no other record moves.
TEST(FolderDropReplacement, UnpublishedRecordsNeverCountAndGoUnlessBeingWritten) {
    DropFixture f;
    const std::string folder = FolderDropReplacement::folder(f.data);
    std::filesystem::create_directories(folder);
    // 255 published records leave room for exactly one more. If the 20 temporary files below
    // counted too, the total would be 275 and the copy would be refused.
    for (int i = 0; i < 255; ++i) writeTextFile(folder + "/pending-" + std::to_string(i) + ".json", "{}");
    for (int i = 0; i < 20; ++i) writeTextFile(folder + "/" + Uuid::random().text() + ".tmp", "{\"id\":\"");
    EXPECT_EQ(outcomeOf([&] { replaceIn(f, FolderDropOperation::copy); }), "ok");

    DropFixture g;
    const std::string other = FolderDropReplacement::folder(g.data);
    std::filesystem::create_directories(other);
    // Empty files under proper record names stand for replacements that never got as far as a
    // written record. Recovery removes them, and each adds one to its restored count.
    for (int i = 0; i < 256; ++i) writeTextFile(other + "/" + Uuid::random().text() + ".json", "");
    const std::string torn = other + "/" + Uuid::random().text() + ".tmp";
    writeTextFile(torn, "{\"id\":\"");
    const std::string busy = other + "/" + Uuid::random().text() + ".tmp";
    writeTextFile(busy, "");
    // A lock taken with flock belongs to the open file description, so recovery, which opens the
    // file for itself, meets this lock as a foreign one although both run in the same process.
    const int held = ::open(busy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto recovery = FolderDropReplacement::recover(g.data, test::systemContext());
    EXPECT_EQ(recovery.problems, std::vector<std::string>{});
    // 256 empty records plus the one torn temporary file make 257. The locked temporary file is
    // left where it is and does not show up in the active count either.
    EXPECT_EQ(recovery.restored, 257);
    EXPECT_EQ(recovery.active, 0);
    EXPECT_EQ(journal(g), std::vector<std::string>{std::filesystem::path(busy).filename().string()});
    EXPECT_EQ(readTextFile(g.target), "old");
    ::close(held);
    // Closing the descriptor gave up the lock, so this pass removes the last temporary file, and
    // the pass after it has nothing to report.
    EXPECT_EQ(FolderDropReplacement::recover(g.data, test::systemContext()).restored, 1);
    EXPECT_EQ(FolderDropReplacement::recover(g.data, test::systemContext()), FolderDropReplacement::Recovery{});
    EXPECT_EQ(journal(g), std::vector<std::string>{});
}

TEST(FolderDropReplacement, RefusesAJournalFolderThatIsALink) {
    DropFixture f;
    // The link is to stand where the journal folder belongs, so the folder above it must exist
    // first.
    test::makeDirectoryAt(f.data);
    test::makeDirectoryAt(f.root / "elsewhere");
    ASSERT_EQ(::symlink((f.root / "elsewhere").c_str(), FolderDropReplacement::folder(f.data).c_str()), 0);
    EXPECT_EQ(outcomeOf([&] { replaceIn(f, FolderDropOperation::copy); }), L("恢复目录不可用"));
    EXPECT_EQ(readTextFile(f.target), "old");
    // The same condition makes a replacement fail but reaches the caller of recovery as an entry
    // in its problems, so recovery at start-up need not end in an exception.
    EXPECT_EQ(FolderDropReplacement::recover(f.data, test::systemContext()).problems,
              std::vector<std::string>{L("恢复目录不可用")});
}

TEST(FolderDropReplacement, AFailureAfterStagingPutsTheOldVersionBackOnlyOntoAFreeName) {
    // Cancelled, or the source edited meanwhile: the old entry returns, the records go.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "source edited");
        DropFixture f;
        auto control = quietControl();
        HookedFaultPoints points;
        // At this point the old version is aside and the new item has not arrived, so the target
        // name is free. That is the moment when a failure has to be undone by moving the old
        // version back.
        points.onReach = [&](std::string_view name) {
            if (name != faults::replacement::staged) return;
            if (cancel)
                control.cancel();
            else
                writeTextFile(f.source, "edited");
        };
        MoveContext context = test::systemContext();
        context.faultPoints = &points;
        EXPECT_EQ(outcomeOf([&] { replaceIn(f, FolderDropOperation::move, &control, context); }),
                  cancel ? "cancelled" : L("源项目已改变，请重新拖入。"));
        // The name was still free, so the way back is complete: old content at the target, no
        // backup and no record left for a later recovery.
        EXPECT_EQ(readTextFile(f.target), "old");
        EXPECT_EQ(f.namesStartingWith(FolderDropReplacement::backupPrefix), std::vector<std::string>{});
        EXPECT_EQ(journal(f), std::vector<std::string>{});
    }

    // Something took the name while the old entry was aside: both stay, the record too.
    DropFixture f;
    HookedFaultPoints points;
    // Takes the free name before the engine does. Moving the old version back would now overwrite
    // a file that the engine knows nothing about.
    points.onReach = [&](std::string_view name) {
        if (name == faults::replacement::staged) writeTextFile(f.target, "intruder");
    };
    MoveContext context = test::systemContext();
    context.faultPoints = &points;
    SequentialUuidGenerator uuids;
    context.uuids = &uuids;
    const std::string outcome = outcomeOf([&] { replaceIn(f, FolderDropOperation::copy, nullptr, context); });
    const auto backups = f.namesStartingWith(FolderDropReplacement::backupPrefix);
    ASSERT_EQ(backups.size(), 1u);
    // The three parts of the message are the backup's path, the target's path and the reason why
    // the replacement stopped, so the user can find both files without opening the journal.
    EXPECT_EQ(outcome, LF("替换尚未完成，文件保留待核对。旧版本：%@；目标：%@。%@", f.folder + "/" + backups[0],
                          f.target, destinationChanged()));
    EXPECT_EQ(readTextFile(f.target), "intruder");
    EXPECT_EQ(readTextFile(f.folder + "/" + backups[0]), "old");
    const auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
    // Recovery comes to the same decision as the failed call: it reports the pair and touches
    // neither file, however often the name stays taken.
    ASSERT_EQ(recovery.retained.size(), 1u);
    EXPECT_EQ(recovery.retained[0].problem, L("替换结果待核对；没有删除或覆盖任何保留文件"));
    EXPECT_EQ(readTextFile(f.target), "intruder");

    // The message is one frame, so that each language punctuates the sentence itself.
    DropFixture g;
    // The context still points to the same fault points, so exchanging the hook is enough. The
    // earlier hook would have written into the folder of the first fixture.
    points.onReach = [&](std::string_view name) {
        if (name == faults::replacement::staged) writeTextFile(g.target, "intruder");
    };
    // The keys are the source texts themselves. The reason is translated on its own and then put
    // into the frame, so both entries are needed for a fully English sentence.
    const test::InstalledTable english(
        {{"替换尚未完成，文件保留待核对。旧版本：%@；目标：%@。%@", "Unfinished. Old: %@; new: %@. %@"},
         {"目标项目已改变，请重新选择处理方式。", "The destination changed."}});
    const std::string translated = outcomeOf([&] { replaceIn(g, FolderDropOperation::copy, nullptr, context); });
    const auto kept = g.namesStartingWith(FolderDropReplacement::backupPrefix);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(translated,
              "Unfinished. Old: " + g.folder + "/" + kept[0] + "; new: " + g.target + ". The destination changed.");
}

// By the time this step fails the new item is in place and, for a move, the source is gone.
// Throwing would suggest that nothing had happened, so the call returns normally and carries the
// failure as commitWarning.
TEST(FolderDropReplacement, AnUnwrittenCompletionIsAWarningWithBothItemsInPlace) {
    DropFixture f;
    HookedFaultPoints points;
    points.onReach = [](std::string_view name) {
        if (name == faults::replacement::completionWritten)
            throw std::system_error(EIO, std::generic_category(), "fsync");
    };
    MoveContext context = test::systemContext();
    context.faultPoints = &points;
    const auto result = replacingIn(f, FolderDropOperation::move, nullptr, context);
    // The expected text is built from an error without the word "fsync" that the hook passes
    // along, so the message must depend on the error code and not on that detail.
    EXPECT_EQ(result.commitWarning, L("文件已放入，旧版本和恢复记录仍需核对。") +
                                        failureText(std::system_error(EIO, std::generic_category())));
    EXPECT_EQ(result.durabilityWarning, std::nullopt);
    EXPECT_EQ(readTextFile(backupOf(f, result.replacement)), "old");
    EXPECT_EQ(readTextFile(f.target), "new");
    EXPECT_FALSE(pathExists(f.source));
    const auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
    ASSERT_EQ(recovery.retained.size(), 1u);
    // Recovery cannot vouch for the completion, so it lists the replacement as unfinished although
    // both files are where they belong, and leaves the decision to the user.
    EXPECT_FALSE(recovery.retained[0].completed);
    EXPECT_EQ(recovery.retained[0].problem, L("替换结果待核对；没有删除或覆盖任何保留文件"));
}

// A copy or alias whose new name could not be synced is in place: the replacement
// completes and passes the warning on, to the drop plan's result too.
TEST(FolderDropReplacement, AWarningOfTheItemBroughtInIsPassedOn) {
    const std::string unsynced = failureText(std::system_error(EIO, std::generic_category()));
    struct Case {
        FolderDropOperation operation;
        std::string_view placedPoint;  // the item has its name, its folder is not synced yet
        // Takes the fixture because the copy's warning names the target path, which differs in
        // each run. The alias's warning carries the error text instead.
        std::function<std::string(const DropFixture&)> warning;
    };
    const std::vector<Case> cases{
        {FolderDropOperation::copy, faults::transfer::published,
         [](const DropFixture& f) {
             return LF("副本已放好，但未能确认已写入磁盘，下次启动时会再次核对：%@", f.target);
         }},
        {FolderDropOperation::alias, faults::folderMove::renamed,
         [&](const DropFixture&) {
             return LF("替身已创建，但文件夹未能同步到磁盘，下次启动时会再核对：%@", unsynced);
         }},
    };
    for (const auto& c : cases) {
        // Each operation runs once directly and once through the drop plan, since the plan hands
        // out a result of its own and could lose the warning on the way.
        for (const bool throughThePlan : {false, true}) {
            SCOPED_TRACE(std::string(rawValue(c.operation)) + (throughThePlan ? " through the plan" : ""));
            DropFixture f;
            FailingFileSystem fs;
            HookedFaultPoints points;
            points.onReach = [&](std::string_view name) {
                // Armed at the moment the item gets its name, so the next fsync is the one that
                // fails. Arming it earlier would hit a sync made before that and test an ordinary
                // failure.
                if (name == c.placedPoint) fs.failCall(1, EIO, FileSystemCall::fsync);
            };
            MoveContext context = test::systemContext();
            context.fileSystem = &fs;
            context.faultPoints = &points;
            std::optional<std::string> warning;
            std::optional<std::string> commitWarning;
            if (throughThePlan) {
                const auto plan = FolderDropPlan::prepare({f.source}, f.folder, c.operation, context);
                auto control = quietControl();
                const auto result = plan.perform(plan.items[0], FolderDropChoice::replace,
                                                 plan.collision(plan.items[0], context), control, f.data, context);
                warning = result.durabilityWarning;
                commitWarning = result.commitWarning;
            } else {
                const auto result = replacingIn(f, c.operation, nullptr, context);
                warning = result.durabilityWarning;
                commitWarning = result.commitWarning;
            }
            // Shows that the armed fault was really met; otherwise a changed order of calls would
            // leave the test without a failure to report.
            ASSERT_TRUE(fs.failed());
            EXPECT_EQ(warning, c.warning(f));
            EXPECT_EQ(commitWarning, std::nullopt);
            const auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
            ASSERT_EQ(recovery.retained.size(), 1u);
            // A failed sync of the folder does not undo anything: the completion is written all
            // the same, and recovery reports the replacement as completed.
            EXPECT_TRUE(recovery.retained[0].completed);
        }
    }
}

TEST(FolderDropReplacement, RecoveryDecidesFromWhatIsOnDisk) {
    struct Case {
        const char* name;
        std::function<void(DropFixture&)> arrange;
        int restored;
        // What recovery should report on each pass, while restored above is expected from the
        // first pass alone.
        std::vector<std::pair<bool, std::string>> retained;  // completed, problem
        std::string target;                                  // content afterwards
        bool recordsLeft;
    };
    const std::string unsettled = L("替换结果待核对；没有删除或覆盖任何保留文件");
    // The ticket ends with the lambda, so its record is no longer held and recovery may take it
    // up. What remains is the state of a crash between setting the old version aside and bringing
    // the new one in.
    const auto staged = [](DropFixture& f) {
        auto ticket = beginIn(f);
        FolderDropReplacement::stage(*ticket, test::systemContext());
    };
    // The rule behind the table: recovery puts the old version back when the target name is free
    // and the backup is there, and otherwise changes nothing and reports. For "staged" that gives
    // restored 1, no retained entry, "old" at the target and no records; once another file has the
    // name, it gives restored 0, one unfinished entry and "other" untouched.
    const std::vector<Case> cases{
        {"written only", [](DropFixture& f) { beginIn(f); }, 1, {}, "old", false},
        {"created but never written",
         [](DropFixture& f) {
             std::filesystem::create_directories(FolderDropReplacement::folder(f.data));
             writeTextFile(FolderDropReplacement::folder(f.data) + "/" + Uuid::random().text() + ".json", "");
         },
         1,
         {},
         "old",
         false},
        {"staged", staged, 1, {}, "old", false},
        {"staged, name taken meanwhile",
         [&](DropFixture& f) {
             staged(f);
             writeTextFile(f.target, "other");
         },
         0,
         {{false, unsettled}},
         "other",
         true},
        {"neither item in place",
         [&](DropFixture& f) {
             staged(f);
             const auto backups = f.namesStartingWith(FolderDropReplacement::backupPrefix);
             // With the backup gone as well there is nothing to put back, and the record is the
             // last trace of the old version, so it has to be kept and reported.
             ASSERT_EQ(::rename((f.folder + "/" + backups[0]).c_str(), (f.root / "moved-off").c_str()), 0);
         },
         0,
         {{false, unsettled}},
         "",
         true},
        {"completed", [](DropFixture& f) { replaceIn(f, FolderDropOperation::copy); }, 0, {{true, ""}}, "new", true},
        {"completed, then the new item changed",
         [](DropFixture& f) {
             replaceIn(f, FolderDropOperation::copy);
             // The completion describes the entry that was brought in. Another entry under the
             // same name no longer matches it, so the replacement loses its completed state and
             // the user is sent to look at both places.
             ASSERT_EQ(::unlink(f.target.c_str()), 0);
             writeTextFile(f.target, "newer");
         },
         0,
         {{false, L("旧版本或目标已改变，请核对两处位置")}},
         "newer",
         true},
        {"completion of another replacement",
         [](DropFixture& f) {
             const Uuid id = replaceIn(f, FolderDropOperation::copy);
             const std::string done = FolderDropReplacement::folder(f.data) + "/" + id.text() + ".done.json";
             auto completion = FolderDropReplacement::Completion::fromJson(nlohmann::json::parse(readTextFile(done)));
             // The file keeps its name and stays readable, but the id inside belongs to another
             // replacement. A completion must match its record by content, not just by file name.
             completion.id = Uuid::random();
             writeTextFile(done, completion.toJson().dump());
         },
         0,
         {{false, L("替换完成记录不匹配")}},
         "new",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        c.arrange(f);
        // The second pass shows that recovery is repeatable: nothing more is restored, and
        // whatever was retained is reported again in the same form.
        for (int run = 0; run < 2; ++run) {
            const auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
            EXPECT_EQ(recovery.restored, run == 0 ? c.restored : 0);
            EXPECT_EQ(recovery.problems, std::vector<std::string>{});
            std::vector<std::pair<bool, std::string>> retained;
            for (const auto& r : recovery.retained) retained.emplace_back(r.completed, r.problem);
            EXPECT_EQ(retained, c.retained);
        }
        // An empty expected content means that there must be no entry at the target at all, not
        // that it is an empty file.
        if (c.target.empty()) {
            EXPECT_FALSE(pathExists(f.target));
        } else {
            EXPECT_EQ(readTextFile(f.target), c.target);
        }
        EXPECT_EQ(!journal(f).empty(), c.recordsLeft);
        if (!c.recordsLeft) {
            EXPECT_EQ(f.namesStartingWith(FolderDropReplacement::backupPrefix), std::vector<std::string>{});
        }
    }
}

TEST(FolderDropReplacement, RecoveryLeavesBusyBadAndExcessRecordsAlone) {
    DropFixture f;
    // Recovery without any data folder reports nothing and must not create the folder as a side
    // effect.
    EXPECT_EQ(FolderDropReplacement::recover(f.data, test::systemContext()), FolderDropReplacement::Recovery{});
    EXPECT_FALSE(pathExists(f.data));

    // Held until the end of the test, so its record counts as active in each recovery on this
    // fixture.
    const auto busy = beginIn(f);
    auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.active, 1);
    EXPECT_TRUE(pathExists(recordOf(f, busy->entry.id)));

    // A record whose name is not its own UUID in upper case is never acted on.
    const std::string folder = FolderDropReplacement::folder(f.data);
    std::string lower = busy->entry.id.text();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The content is a complete, valid record; the letter case of the file name is the sole
    // difference. Acting on it would mean that two files could speak for one replacement.
    writeTextFile(folder + "/" + lower + ".json", busy->entry.toJson().dump());
    recovery = FolderDropReplacement::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.problems, std::vector<std::string>{lower + ".json：" + destinationChanged()});
    EXPECT_EQ(readTextFile(f.target), "old");

    DropFixture g;
    std::filesystem::create_directories(FolderDropReplacement::folder(g.data));
    // One record over the limit of 256. Recovery then stops before touching any of them: even
    // these empty files, which it would normally remove, are all still there afterwards.
    for (int i = 0; i < 257; ++i)
        writeTextFile(FolderDropReplacement::folder(g.data) + "/" + Uuid::random().text() + ".json", "");
    recovery = FolderDropReplacement::recover(g.data, test::systemContext());
    EXPECT_EQ(recovery.problems, std::vector<std::string>{L("替换记录过多，请查看保留的文件位置")});
    EXPECT_EQ(journal(g).size(), 257u);
}

TEST(FolderDropReplacement, AcknowledgeStopsAtABusyRecord) {
    DropFixture f;
    // Sequential ids make the order of the three replacements predictable. The check further down
    // confirms it, because the test depends on the busy record lying between the other two.
    SequentialUuidGenerator uuids;
    MoveContext context = test::systemContext();
    context.uuids = &uuids;
    const Uuid first = replaceIn(f, FolderDropOperation::copy, nullptr, context);
    writeTextFile(f.folder + "/b.txt", "b");
    // A record can be started without a source and an operation, as the two empty optionals show.
    // Here it serves as a replacement that is still running, since the ticket is kept.
    const auto busy = FolderDropReplacement::begin(
        f.folder + "/b.txt", FileEntrySnapshot::read(f.folder + "/b.txt", FileSystem::system()),
        FileEntryIdentity::read(f.folder, FileSystem::system()), f.data, std::nullopt, std::nullopt, context);
    writeTextFile(f.source, "newer");
    const Uuid last = replaceIn(f, FolderDropOperation::copy, nullptr, context);
    ASSERT_TRUE(first < busy->entry.id && busy->entry.id < last);

    // The ids are worked through in order and nothing is rolled back: the first record is gone,
    // the busy one stops the call, and the last one, though completed, has not been reached.
    EXPECT_EQ(outcomeOf([&] {
                  FolderDropReplacement::acknowledge({first, busy->entry.id, last}, f.data, test::systemContext());
              }),
              L("替换仍在进行，请完成后再核对"));
    EXPECT_FALSE(pathExists(recordOf(f, first)));
    EXPECT_TRUE(pathExists(recordOf(f, busy->entry.id)));
    EXPECT_TRUE(pathExists(recordOf(f, last)));
    EXPECT_EQ(readTextFile(backupOf(f, first)), "old");

    // A record that holds another replacement is kept.
    writeTextFile(recordOf(f, first), busy->entry.toJson().dump());
    EXPECT_EQ(outcomeOf([&] { FolderDropReplacement::acknowledge({first}, f.data, test::systemContext()); }),
              L("替换记录不匹配，已保留"));
    EXPECT_TRUE(pathExists(recordOf(f, first)));
}

TEST(FolderDropReplacement, RestoreSwapsTheOldVersionBackAsANewReplacement) {
    DropFixture f;
    const Uuid id = replaceIn(f, FolderDropOperation::copy);
    // The entry comes from recovery, the way a caller learns of a kept version after a restart.
    const auto entry = FolderDropReplacement::recover(f.data, test::systemContext()).retained.at(0).entry;
    // Restoring is a replacement with its own id: the kept old version goes to the target, and the
    // content it displaces becomes a new backup. Nothing is deleted, so the step can itself be
    // reversed.
    const Uuid swapped = FolderDropReplacement::restore(entry, f.data, nullptr, test::systemContext()).replacement;
    EXPECT_NE(swapped, id);
    EXPECT_EQ(readTextFile(f.target), "old");
    EXPECT_FALSE(pathExists(backupOf(f, id)));
    EXPECT_EQ(readTextFile(backupOf(f, swapped)), "new");
    EXPECT_EQ(journal(f), (std::vector<std::string>{swapped.text() + ".done.json", swapped.text() + ".json"}));
    const auto recovery = FolderDropReplacement::recover(f.data, test::systemContext());
    ASSERT_EQ(recovery.retained.size(), 1u);
    EXPECT_TRUE(recovery.retained[0].completed);
    // The source of the new record is the first backup's path, because that is where the item now
    // at the target came from.
    EXPECT_EQ(recovery.retained[0].entry.source, backupOf(f, id));
    // And back again.
    FolderDropReplacement::restore(recovery.retained[0].entry, f.data, nullptr, test::systemContext());
    EXPECT_EQ(readTextFile(f.target), "new");
    // Each restore uses up one backup and makes one, so there is still exactly one after going
    // there and back.
    EXPECT_EQ(f.namesStartingWith(FolderDropReplacement::backupPrefix).size(), 1u);
}

// MARK: crashes

// The retained replacements as text, for readable comparisons.
std::vector<std::string> summary(const FolderDropReplacement::Recovery& recovery) {
    std::vector<std::string> lines;
    for (const auto& r : recovery.retained)
        lines.push_back(r.entry.id.text() + (r.completed ? " completed " : " unfinished ") + r.problem);
    return lines;
}

// What any crash may leave once every recovery ran: the old version exactly once, at
// its name or kept as a reported backup; the new one at the target or still at its
// source; no staging item; and a second recovery that changes nothing.
void expectRecovered(const DropFixture& f, FolderDropOperation operation, const std::string& point) {
    // Runs on a fixture in which the operation has created the data folder. The directory walk
    // further down throws if that folder is missing.
    const auto recovery = recoverAll(f.data);
    EXPECT_EQ(recovery.problems, std::vector<std::string>{});
    const auto tree = f.tree();
    std::vector<std::string> olds;
    // The tree maps paths relative to the fixture's root to file contents, with a link shown as
    // "->" and its destination. Looking for "old" by content finds the old version under whatever
    // name a crash left it.
    for (const auto& [path, content] : tree) {
        if (content == "old") olds.push_back(path);
        for (const char* prefix : {".veskadock-move-", ".veskadock-copy-", ".veskadock-alias-"})
            EXPECT_EQ(std::filesystem::path(path).filename().string().find(prefix), std::string::npos) << path;
    }
    ASSERT_EQ(olds.size(), 1u) << "the old version must be exactly once";
    std::vector<std::string> retainedBackups;
    for (const auto& r : recovery.retained)
        retainedBackups.push_back("drop/" + std::string(FolderDropReplacement::backupPrefix) + r.entry.id.text());
    // If the old version is back at its name, the replacement counts as never done and must leave
    // no record. Otherwise it lies in a backup, and then exactly that backup has to be reported,
    // or the user would never learn of it.
    if (olds[0] == "drop/a.txt") {
        EXPECT_TRUE(recovery.retained.empty());
        EXPECT_EQ(journal(f), std::vector<std::string>{});
    } else {
        EXPECT_EQ(retainedBackups, std::vector<std::string>{olds[0]}) << "a kept old version is reported";
    }
    const auto at = [&](const std::string& path) {
        const auto found = tree.find(path);
        return found == tree.end() ? std::string() : found->second;
    };
    const std::string newAtTarget = operation == FolderDropOperation::alias ? "->" + f.source : "new";
    if (operation == FolderDropOperation::move) {
        // Comparing the two conditions for inequality demands that exactly one holds: the item is
        // neither lost nor present twice. For a copy or an alias the source must stay as it was in
        // any case.
        EXPECT_NE(at("sources/a.txt") == "new", at("drop/a.txt") == "new") << "the moved item is in one place";
    } else {
        EXPECT_EQ(at("sources/a.txt"), "new");
    }
    // The target may hold the old version, the new item, or nothing where the crash left it
    // unfilled, but never something partial.
    if (at("drop/a.txt") != "old") {
        EXPECT_TRUE(at("drop/a.txt") == newAtTarget || at("drop/a.txt").empty()) << at("drop/a.txt");
    }
    // An empty point marks the run that went through without a crash, so there the replacement
    // must be reported as completed.
    if (point.empty()) {
        ASSERT_EQ(recovery.retained.size(), 1u);
        EXPECT_TRUE(recovery.retained[0].completed);
    }

    // Compares the names below the data folder before and after a second recovery. It catches
    // journal files that appear or vanish even though the reported results are equal.
    std::vector<std::string> dataNames;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.data))
        dataNames.push_back(entry.path().string());
    std::sort(dataNames.begin(), dataNames.end());
    const auto again = recoverAll(f.data);
    EXPECT_EQ(again.restored, 0);
    EXPECT_EQ(again.retained, recovery.retained);
    EXPECT_EQ(f.tree(), tree);
    std::vector<std::string> dataNamesAgain;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.data))
        dataNamesAgain.push_back(entry.path().string());
    std::sort(dataNamesAgain.begin(), dataNamesAgain.end());
    EXPECT_EQ(dataNamesAgain, dataNames);
}

TEST(FolderDropReplacement, EveryCrashOfAReplacementIsRecovered) {
    for (const auto operation : {FolderDropOperation::move, FolderDropOperation::copy, FolderDropOperation::alias}) {
        SCOPED_TRACE(std::string(rawValue(operation)));
        std::unique_ptr<DropFixture> f;
        test::CrashLoop loop;
        loop.setUp = [&] { f = std::make_unique<DropFixture>(); };
        loop.operation = [&](FaultPoints& points) {
            MoveContext context = test::systemContext();
            // The crash points go into the operation's context alone. Setup and recovery use the
            // plain system context and so do not crash themselves.
            context.faultPoints = &points;
            replaceIn(*f, operation, nullptr, context);
        };
        loop.check = [&](const std::string& point) { expectRecovered(*f, operation, point); };
        const auto outcome = test::runCrashLoop(loop);
        EXPECT_TRUE(outcome.completed) << outcome.failure;
        // Makes sure the loop really came past the important stages. If a point were no longer
        // reached, the crash there would silently go untested.
        for (const std::string_view point :
             {faults::replacement::begun, faults::replacement::staged, faults::replacement::transferred,
              faults::replacement::completed, faults::folderMove::staged})
            EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), point), outcome.points.end()) << point;
    }
}

// Every file-system call while the record is made is a place to crash, and a write
// passes on a few bytes at a time: a crash between its first pieces is what would tear
// a record written in place.
TEST(FolderDropReplacement, ACrashWhileTheRecordIsMadeLeavesNoneOrAWholeOne) {
    std::unique_ptr<DropFixture> f;
    test::CrashLoop loop;
    loop.setUp = [&] { f = std::make_unique<DropFixture>(); };
    loop.operation = [&](FaultPoints& points) {
        FailingFileSystem fs;
        // A record is longer than 16 bytes, so writing it takes several calls, and each gap
        // between them becomes a place to crash. The count at the end confirms that there were
        // more than two.
        fs.maximumWrite = 16;
        fs.beforeCall = test::callPoints(points);
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        context.faultPoints = &points;
        beginIn(*f, context);
    };
    loop.check = [&](const std::string&) {
        const std::string folder = FolderDropReplacement::folder(f->data);
        for (const auto& name : journal(*f)) {
            // Temporary files may be torn, since nothing reads them as records. A file with the
            // final .json name has to parse completely.
            if (!name.ends_with(".json")) continue;
            EXPECT_NO_THROW(
                FolderDropReplacement::Entry::fromJson(nlohmann::json::parse(readTextFile(folder + "/" + name))))
                << name << " is torn";
        }
        // Nothing has been set aside yet at any of these points, so recovery can discard whatever
        // exists: no problems, nothing retained, the old version untouched and an empty journal.
        const auto recovery = FolderDropReplacement::recover(f->data, test::systemContext());
        EXPECT_EQ(recovery.problems, std::vector<std::string>{});
        EXPECT_EQ(recovery.retained, std::vector<FolderDropReplacement::Retained>{});
        EXPECT_EQ(readTextFile(f->target), "old");
        EXPECT_EQ(journal(*f), std::vector<std::string>{});
        const auto tree = f->tree();
        EXPECT_EQ(FolderDropReplacement::recover(f->data, test::systemContext()), FolderDropReplacement::Recovery{});
        EXPECT_EQ(f->tree(), tree);
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    // The order a whole record depends on: it is written under a temporary name and gets its final
    // name by a rename that never replaces an existing file. All these steps must have been crash
    // points.
    const std::vector<std::string_view> expected = {faults::replacement::recordCreated,
                                                    faults::replacement::recordTemporaryWritten,
                                                    "write",
                                                    "renameNoReplace",
                                                    faults::replacement::recordPublished,
                                                    faults::replacement::begun};
    for (const std::string_view point : expected)
        EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), point), outcome.points.end()) << point;
    EXPECT_GT(std::count(outcome.points.begin(), outcome.points.end(), "write"), 2);
}

TEST(FolderDropReplacement, EveryCrashWhilePuttingTheOldVersionBackIsRecovered) {
    std::unique_ptr<DropFixture> f;
    test::CrashLoop loop;
    loop.setUp = [&] { f = std::make_unique<DropFixture>(); };
    loop.operation = [&](FaultPoints& points) {
        // The record and the staging are made without crash points, so that each crash falls into
        // restoreIncomplete and not into the steps leading up to it.
        auto ticket = beginIn(*f);
        FolderDropReplacement::stage(*ticket, test::systemContext());
        MoveContext context = test::systemContext();
        context.faultPoints = &points;
        FolderDropReplacement::restoreIncomplete(*ticket, context);
    };
    loop.check = [&](const std::string&) {
        const auto recovery = recoverAll(f->data);
        EXPECT_EQ(recovery.problems, std::vector<std::string>{});
        EXPECT_EQ(recovery.retained, std::vector<FolderDropReplacement::Retained>{});
        // Wherever the move back is interrupted, the outcome is the same: the old version at its
        // name, with no staging item, backup or record left over.
        EXPECT_EQ(readTextFile(f->target), "old");
        EXPECT_EQ(f->namesStartingWith(".veskadock-"), std::vector<std::string>{});
        EXPECT_EQ(journal(*f), std::vector<std::string>{});
        const auto tree = f->tree();
        // The first pass settled everything, so the second has to equal an empty result and leave
        // the tree as it is.
        EXPECT_EQ(recoverAll(f->data), FolderDropReplacement::Recovery{});
        EXPECT_EQ(f->tree(), tree);
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), faults::replacement::restoreMoved),
              outcome.points.end());
}

TEST(FolderDropReplacement, EveryCrashWhileSwappingAKeptVersionBackLosesNothing) {
    std::unique_ptr<DropFixture> f;
    std::optional<FolderDropReplacement::Entry> entry;
    test::CrashLoop loop;
    loop.setUp = [&] {
        f = std::make_unique<DropFixture>();
        // A move, so that "new" exists once, at the target, and "old" once, in the backup. A copy
        // would leave a second "new" at the source and spoil the counts below.
        replaceIn(*f, FolderDropOperation::move);
        entry = FolderDropReplacement::recover(f->data, test::systemContext()).retained.at(0).entry;
    };
    loop.operation = [&](FaultPoints& points) {
        MoveContext context = test::systemContext();
        context.faultPoints = &points;
        FolderDropReplacement::restore(*entry, f->data, nullptr, context);
    };
    loop.check = [&](const std::string& point) {
        const auto recovery = recoverAll(f->data);
        EXPECT_EQ(recovery.problems, std::vector<std::string>{});
        const auto tree = f->tree();
        std::map<std::string, int> seen;
        std::set<std::string> reported;
        for (const auto& r : recovery.retained)
            reported.insert("drop/" + std::string(FolderDropReplacement::backupPrefix) + r.entry.id.text());
        for (const auto& [path, content] : tree) {
            ++seen[content];
            // A name with the program's prefix in the drop folder is allowed only if recovery
            // reported it as a backup. That rules out forgotten staging items and hidden old
            // versions alike.
            EXPECT_TRUE(!path.starts_with("drop/.veskadock-") || reported.contains(path)) << path << " unreported";
        }
        // Indexing the map yields 0 for content that was not found, so a lost version shows up as
        // a failed comparison. Where either version lies is left open, since that depends on the
        // point of the crash.
        EXPECT_EQ(seen["old"], 1);
        EXPECT_EQ(seen["new"], 1);
        // Only the run without a crash has to end with the swap done; after a crash either version
        // may be at the target.
        if (point.empty()) {
            EXPECT_EQ(tree.at("drop/a.txt"), "old");
        }
        const auto again = recoverAll(f->data);
        EXPECT_EQ(again.restored, 0);
        // Compared as text so that a mismatch prints the ids, the state and the problem of each
        // retained replacement.
        EXPECT_EQ(summary(again), summary(recovery));
        EXPECT_EQ(f->tree(), tree);
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), faults::replacement::restoreSwapped),
              outcome.points.end());
}

}  // namespace
}  // namespace zavorovu
