/*
 * Cuts moves short at a chosen step, disturbs the folders as another program or an unplugged disk
 * might, and checks what the next start makes of the records left behind. Most tests follow one
 * path: a fixture supplies the item and its folders, `interrupted` leaves a journal,
 * `FolderMove::recover` reads it, and the result is compared with what is then on disk. A recovery
 * either settles a move and drops its journal, or keeps both and adds a line to `pending`. One
 * test feeds the decision step made-up observations without touching any file, and the last two
 * check the stored records themselves: which receipts are accepted and which JSON keys are
 * required.
 */
#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/DeviceShiftingFileSystem.h"
#include "ZavoRovu/fileops/FolderMoveRecovery.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace zavorovu {
namespace {

using test::MoveFixture;
using test::pathExists;

// Every recovery here gets this same fixed date, so results that are compared with each other
// cannot differ because of the clock.
const FolderMove::Date someDate = FolderMove::Date(std::chrono::seconds(1'800'000'000));

// The values are in order of progress, and reaching one means having passed those before it.
enum class Step { begun, staged, published };

// Runs a move up to `step` and stops there as a crash would: the journal stays, its
// lock ends with the process's hold on it.
FolderMove::Entry interrupted(MoveFixture& f, Step step, const MoveContext& context) {
    // The steps build on one another: `published` passes both tests below and so runs begin, stage
    // and publish, `staged` runs begin and stage, and `begun` leaves the item under its own name
    // with only the journal written.
    auto ticket = FolderMove::begin(f.source, f.target, f.identity(), f.data, context);
    if (step != Step::begun) FolderMove::stage(*ticket, context);
    if (step == Step::published) FolderMove::publish(*ticket, nullptr, context);
    // The entry is copied out before the ticket is destroyed on return. A ticket that stayed alive
    // would make `recover` count the move as active and leave it alone.
    return ticket->entry;
}

// The id names the journal file, and this same name opens the line that a recovery reports for it.
std::string journalName(const FolderMove::Entry& entry) { return entry.id.text() + ".json"; }

TEST(FolderMoveRecoveryTest, SettlesEachInterruptedStateAsItsTableSays) {
    // Says which check the end of the loop makes on the item. `stage` makes none there, so it also
    // serves the case in which the item is at neither place.
    enum class Where { source, target, stage, sourceAndStage };
    struct Case {
        const char* what;
        Step step;
        // Runs between the interruption and the recovery, and gets the entry because the staging
        // name contains the move's random id.
        std::function<void(MoveFixture&, const FolderMove::Entry&)> afterCrash;
        int restored;
        int finished;
        std::string message;  // empty: settled
        Where where;
    };
    const auto nothing = [](MoveFixture&, const FolderMove::Entry&) {};
    // `restored` counts items brought back from staging, `finished` counts moves that needed no
    // roll-back. A move that only began is therefore finished with the item still at its source,
    // just as one already renamed to its target is. Kept moves count as neither.
    const std::vector<Case> cases = {
        {"begun", Step::begun, nothing, 0, 1, "", Where::source},
        {"staged", Step::staged, nothing, 1, 0, "", Where::source},
        {"renamed to the target", Step::published, nothing, 0, 1, "", Where::target},
        {"source name taken again", Step::staged,
         [](MoveFixture& g, const FolderMove::Entry&) { test::writeTextFile(g.source, "new"); }, 0, 0,
         L("原位置已有同名文件，请先核对原位置、目标和暂存文件；没有覆盖文件"), Where::sourceAndStage},
        {"staged entry replaced", Step::staged,
         [](MoveFixture& g, const FolderMove::Entry& e) {
             // The staged entry is moved aside rather than deleted. It keeps its inode in use, so
             // the new directory cannot be given the same number and pass for the recorded item.
             std::filesystem::rename(e.stage(), g.root / "elsewhere");
             test::makeDirectoryAt(e.stage());
         },
         0, 0, L("暂存文件身份已改变，恢复记录保留"), Where::stage},
        {"item gone from both places", Step::begun,
         [](MoveFixture& g, const FolderMove::Entry&) { std::filesystem::rename(g.source, g.root / "elsewhere"); }, 0,
         0, L("无法确认移动结果，请检查源和目标，恢复记录保留"), Where::stage},
        {"disk not connected", Step::staged,
         [](MoveFixture& g, const FolderMove::Entry&) { std::filesystem::rename(g.sourceFolder, g.root / "away"); }, 0,
         0, L("原磁盘尚未连接，或文件夹已移动；请连接磁盘后重新检查"), Where::stage},
        {"source folder replaced", Step::staged,
         [](MoveFixture& g, const FolderMove::Entry&) {
             // As above, the old folder must go on existing so that the new one gets a different
             // identity. Without the second step the folder would merely be absent, which is the
             // "disk not connected" case with its own message.
             std::filesystem::rename(g.sourceFolder, g.root / "away");
             test::makeDirectoryAt(g.sourceFolder);
         },
         0, 0, L("源目录已改变，恢复记录保留"), Where::stage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fixture of its own, because the kept cases leave journals and staged
        // items that would show up in the next recovery.
        MoveFixture f;
        const auto entry = interrupted(f, c.step, f.context());
        c.afterCrash(f, entry);
        const auto recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
        EXPECT_EQ(recovery.restored, c.restored);
        EXPECT_EQ(recovery.finished, c.finished);
        if (c.message.empty()) {
            EXPECT_EQ(recovery.pending, std::vector<std::string>{});
            EXPECT_TRUE(recovery.pendingMoves.empty());
            EXPECT_FALSE(pathExists(FolderMove::folder(f.data) + "/" + journalName(entry)));
        } else {
            // A pending line is the journal's file name, a full-width colon and the reason. The
            // same full line is expected again as the problem of the pending move.
            const std::string line = journalName(entry) + "：" + c.message;
            EXPECT_EQ(recovery.pending, std::vector<std::string>{line});
            const std::vector<FolderMove::PendingMove> expected = {
                {entry.id, entry.source(), entry.target(), entry.stage(), line}};
            EXPECT_EQ(recovery.pendingMoves, expected);
            // Kept: the next start looks again and finds the same.
            EXPECT_TRUE(pathExists(FolderMove::folder(f.data) + "/" + journalName(entry)));
            EXPECT_EQ(FolderMove::recover(f.data, someDate, nullptr, f.context()).pending, recovery.pending);
        }
        switch (c.where) {
            case Where::source:
                // Only `content` is compared, not the `sourceState` that a digest also carries.
                EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content,
                          f.original.content);
                break;
            case Where::target:
                EXPECT_EQ(FileContentDigest::read(f.target, nullptr, false, FileSystem::system()).content,
                          f.original.content);
                break;
            // The file that took the source name must still hold its own text, which shows that
            // the roll-back did not overwrite it.
            case Where::sourceAndStage: EXPECT_EQ(test::readTextFile(f.source), "new"); [[fallthrough]];
            case Where::stage: break;
        }
    }
}

// The decision alone: what it looks at, in which order, and what it settles on, for
// every combination of what the places hold.
TEST(FolderMoveRecoveryTest, DecidesEachJournalFromWhatItLooksAt) {
    using moveRecovery::JournalAction;
    using moveRecovery::Look;
    using moveRecovery::Staged;
    // The four answers are what a look would return, whether or not it is asked for. Comparing the
    // recorded looks as well as the action shows which facts the decision really used.
    struct Case {
        const char* name;
        Staged staged;
        bool removingStage;
        // What looking would find.
        bool atSource, atTarget, receipt, copy;
        std::vector<Look> looks;  // in the order asked for
        JournalAction action;
    };
    // The booleans stand in the order removingStage, atSource, atTarget, receipt, copy. In
    // "staged" the receipt and the copy are both present, yet no look is expected: an item that is
    // staged and not being removed is rolled back whatever else exists. "copied and put back" and
    // "put back, the copy changed" differ only in the last boolean, and only the first of them has
    // a copy to record.
    const std::vector<Case> cases{
        {"another entry staged", Staged::other, false, true, true, true, true, {}, JournalAction::keepStagedChanged},
        {"another entry staged while removing",
         Staged::other,
         true,
         true,
         true,
         true,
         true,
         {},
         JournalAction::keepStagedChanged},
        {"staged", Staged::item, false, false, false, true, true, {}, JournalAction::rollBack},
        {"removing, no receipt",
         Staged::item,
         true,
         false,
         false,
         false,
         false,
         {Look::receipt},
         JournalAction::keepStagedUnproven},
        {"removing, the copy proven",
         Staged::item,
         true,
         false,
         false,
         true,
         true,
         {Look::receipt, Look::copyAtTarget},
         JournalAction::finishStageRemoval},
        {"removing, the copy away or changed",
         Staged::item,
         true,
         false,
         false,
         true,
         false,
         {Look::receipt, Look::copyAtTarget},
         JournalAction::keepStagedUnproven},
        {"renamed to the target",
         Staged::nothing,
         false,
         false,
         true,
         true,
         true,
         {Look::itemAtSource, Look::itemAtTarget},
         JournalAction::confirm},
        {"never left the source",
         Staged::nothing,
         false,
         true,
         false,
         false,
         false,
         {Look::itemAtSource, Look::itemAtTarget, Look::receipt},
         JournalAction::confirm},
        {"nowhere, no receipt",
         Staged::nothing,
         false,
         false,
         false,
         false,
         false,
         {Look::itemAtSource, Look::itemAtTarget, Look::receipt},
         JournalAction::keepUnproven},
        {"copied and put back",
         Staged::nothing,
         false,
         true,
         false,
         true,
         true,
         {Look::itemAtSource, Look::itemAtTarget, Look::receipt, Look::copyAtTarget},
         JournalAction::recordCopyAndConfirm},
        {"copied, the staged item deleted",
         Staged::nothing,
         true,
         false,
         false,
         true,
         true,
         {Look::itemAtSource, Look::itemAtTarget, Look::receipt, Look::copyAtTarget},
         JournalAction::confirm},
        {"put back, the copy changed",
         Staged::nothing,
         false,
         true,
         false,
         true,
         false,
         {Look::itemAtSource, Look::itemAtTarget, Look::receipt, Look::copyAtTarget},
         JournalAction::confirm},
        {"nowhere, the copy changed",
         Staged::nothing,
         false,
         false,
         false,
         true,
         false,
         {Look::itemAtSource, Look::itemAtTarget, Look::receipt, Look::copyAtTarget},
         JournalAction::keepUnproven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with just the two facts that are known without looking. The loop adds one answer
        // for each look that the decision requests.
        moveRecovery::JournalObservation seen;
        seen.staged = c.staged;
        seen.removingStage = c.removingStage;
        std::vector<Look> looks;
        std::optional<JournalAction> action;
        // There are four kinds of look, so a sound decision comes by the fifth call at the latest.
        // One that kept asking would stop here with five looks and no action, failing both
        // expectations instead of looping forever.
        while (!action && looks.size() <= 4) {
            const auto step = moveRecovery::decideJournal(seen);
            // A step holds either the final action or the next thing to look at. Once the action
            // is set, `continue` returns to the loop condition, which then ends the loop.
            if (const auto* decided = std::get_if<JournalAction>(&step)) {
                action = *decided;
                continue;
            }
            const Look look = std::get<Look>(step);
            looks.push_back(look);
            // Only the answer that was asked for is filled in, so a decision that relies on a fact
            // it never requested sees the initial value and not the one in the table.
            switch (look) {
                case Look::itemAtSource: seen.itemAtSource = c.atSource; break;
                case Look::itemAtTarget: seen.itemAtTarget = c.atTarget; break;
                case Look::receipt: seen.hasReceipt = c.receipt; break;
                case Look::copyAtTarget: seen.copyAtTarget = c.copy; break;
            }
        }
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(action, c.action);
    }
}

TEST(FolderMoveRecoveryTest, ReportsRecordsItCannotReadAndLeavesThem) {
    MoveFixture f;
    // With no move begun yet, a recovery reports nothing at all and does not fail.
    EXPECT_EQ(FolderMove::recover(f.data, someDate, nullptr, f.context()), FolderMove::Recovery{});

    const auto entry = interrupted(f, Step::staged, f.context());
    const std::string folder = FolderMove::folder(f.data);
    const std::string other = Uuid::random().text() + ".json";
    // The journal stays readable and its new name is well formed, but the id inside no longer
    // matches that name. The record is refused and reported under the name it has now.
    ASSERT_EQ(std::rename((folder + "/" + journalName(entry)).c_str(), (folder + "/" + other).c_str()), 0);
    test::writeTextFile(folder + "/notes.txt", "x");
    // This one has an acceptable name and unusable contents, whereas `notes.txt` already fails by
    // its name. The two get different messages.
    test::writeTextFile(folder + "/" + Uuid::random().text() + ".json", std::string(16385, ' '));
    const auto recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
    std::vector<std::string> lines = recovery.pending;
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), other + "：" + L("移动恢复路径无效")), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "notes.txt：" + L("无法识别的移动记录")), 1);
    // The random name of the oversized record was not kept, so its line is recognised by its
    // ending alone.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.ends_with("：" + L("移动记录无效")); }),
              1);
    // A pending move needs places that can be relied on, and none of these records yields any.
    // They appear as lines only, while the item that the renamed journal covers stays staged.
    EXPECT_TRUE(recovery.pendingMoves.empty());
    EXPECT_TRUE(pathExists(folder + "/" + other));
    EXPECT_TRUE(pathExists(entry.stage()));
}

// Beyond the limit the first records in name order are settled all the same, and each
// of the others gets a line of its own; a later start takes them up.
TEST(FolderMoveRecoveryTest, SettlesTheFirstRecordsAndReportsTheRestBeyondTheLimit) {
    MoveFixture f;
    const MoveContext context = f.context();
    std::vector<std::string> names;
    std::map<std::string, FolderMove::Entry> entries;
    // Two more than one recovery will take. If the limit is the 128 that the message names, 130
    // moves are left staged. Each ticket ends with its pass of the loop, so none of them counts as
    // running.
    for (std::size_t i = 0; i < FolderMove::maximumRecords + 2; ++i) {
        const std::string item = f.sourceFolder + "/file-" + std::to_string(i);
        test::writeTextFile(item, std::to_string(i));
        auto ticket = FolderMove::begin(item, f.targetFolder + "/file-" + std::to_string(i),
                                        FileEntryIdentity::read(item, FileSystem::system()), f.data, context);
        FolderMove::stage(*ticket, context);
        names.push_back(journalName(ticket->entry));
        entries[names.back()] = ticket->entry;
    }
    // The names are random ids, so their order has nothing to do with the order in which the moves
    // began. The two left over have to be found by sorting, not by taking the last two created.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> beyond(names.end() - 2, names.end());

    auto recovery = FolderMove::recover(f.data, someDate, nullptr, context);
    EXPECT_EQ(recovery.restored, static_cast<int>(FolderMove::maximumRecords));
    std::vector<std::string> expected;
    // The text spells out 128 while the counts here come from `maximumRecords`, so the constant
    // and the message have to change together.
    for (const auto& name : beyond) expected.push_back(name + "：" + L("移动恢复记录超过 128 条，请在支持页面检查"));
    EXPECT_EQ(recovery.pending, expected);
    for (const auto& [name, entry] : entries) {
        // Each item must be in exactly one place: a record beyond the limit keeps it staged with
        // its source name free, and a settled one has it back under its source name with the stage
        // gone.
        const bool kept = std::find(beyond.begin(), beyond.end(), name) != beyond.end();
        EXPECT_EQ(pathExists(entry.stage()), kept) << name;
        EXPECT_EQ(pathExists(entry.source()), !kept) << name;
    }

    // The first run removed the journals it settled, so the remaining two now fall within the
    // limit and the folder ends up empty.
    recovery = FolderMove::recover(f.data, someDate, nullptr, context);
    EXPECT_EQ(recovery.restored, 2);
    EXPECT_EQ(recovery.pending, std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

TEST(FolderMoveRecoveryTest, LeavesARunningMoveAlone) {
    MoveFixture f;
    // The ticket is held until the test ends, unlike in `interrupted`, so the recovery meets a
    // move that is still running. It counts it as active and touches neither the staged item nor
    // the record.
    auto ticket = FolderMove::begin(f.source, f.target, f.identity(), f.data, f.context());
    FolderMove::stage(*ticket, f.context());
    const auto recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
    EXPECT_EQ(recovery.active, 1);
    EXPECT_EQ(recovery.restored + recovery.finished, 0);
    EXPECT_TRUE(pathExists(ticket->entry.stage()));
    EXPECT_TRUE(pathExists(ticket->path));
}

// A disk plugged in again has new device numbers; its volume identifier says it is the
// same disk. Without an identifier the move must stay for the user.
TEST(FolderMoveRecoveryTest, RecognisesARepluggedDiskByItsVolume) {
    for (const bool withVolume : {true, false}) {
        SCOPED_TRACE(withVolume ? "with a volume identifier" : "by device numbers alone");
        MoveFixture f;
        // Set before the move begins, so that the identifier is already available when the journal
        // is written.
        if (withVolume) f.volumes.byPrefix[f.root.path()] = "6F1B2C3D-0000-4000-8000-00000000AAAA";
        const auto entry = interrupted(f, Step::staged, f.context());
        // Only the recovery sees the shifted device numbers. The move itself ran on the ordinary
        // file system, so its journal holds the earlier ones.
        test::DeviceShiftingFileSystem replugged(7);
        MoveContext context = f.context();
        context.fileSystem = &replugged;
        const auto recovery = FolderMove::recover(f.data, someDate, nullptr, context);
        if (withVolume) {
            EXPECT_EQ(recovery.restored, 1);
            EXPECT_EQ(recovery.pending, std::vector<std::string>{});
            EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content,
                      f.original.content);
        } else {
            // By numbers alone, a disk that was plugged in again looks the same as a replaced
            // source folder, so the same message is expected and the item stays staged.
            EXPECT_EQ(recovery.pending,
                      std::vector<std::string>{journalName(entry) + "：" + L("源目录已改变，恢复记录保留")});
            EXPECT_TRUE(pathExists(entry.stage()));
        }
    }
}

// A move kept by its journal and also reported by its notice is listed once.
TEST(FolderMoveRecoveryTest, ListsAMoveKeptTwiceOnce) {
    MoveFixture f;
    const auto entry = interrupted(f, Step::staged, f.context());
    // The taken source name blocks the roll-back, which is what makes the recovery keep the
    // journal. Without it the item would simply be restored.
    test::writeTextFile(f.source, "new");
    // The item is staged at this point, so its digest has to be read from there and not from the
    // source path, which now holds the new file.
    const auto digest = FileContentDigest::read(entry.stage(), nullptr, false, FileSystem::system());
    const FolderMove::CopyReceipt receipt{entry.id, entry.sourceIdentity, digest.content, digest.sourceState,
                                          std::nullopt};
    // Writes the notice for the same entry by hand, so one move is now on record twice. The
    // journal's account is the one listed, and the notice must not add a retained copy.
    MoveRecoveryNotices::prepare(entry, receipt, f.data, f.context());
    const auto recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
    ASSERT_EQ(recovery.pendingMoves.size(), 1u);
    EXPECT_EQ(recovery.pending, std::vector<std::string>{recovery.pendingMoves[0].problem});
    EXPECT_EQ(recovery.pendingMoves[0].problem,
              journalName(entry) + "：" + L("原位置已有同名文件，请先核对原位置、目标和暂存文件；没有覆盖文件"));
    EXPECT_TRUE(recovery.retainedCopies.empty());
}

// A receipt is read only as a small regular file of this very move.
TEST(FolderMoveRecordsTest, RefusesReceiptsThatAreNotThisMovesOwn) {
    MoveFixture f;
    auto ticket = FolderMove::begin(f.source, f.target, f.identity(), f.data, f.context());
    // A receipt that does not exist is an ordinary answer, not an error. Most moves within one
    // volume have none.
    EXPECT_EQ(FolderMove::copyReceipt(*ticket, f.context()), std::nullopt);
    const std::string folder = FolderMove::copies(f.data);
    // Nothing has been copied in this test, so the receipts' folder is made by hand before
    // anything can be written into it.
    test::makeDirectoryAt(folder, 0700);
    const std::string path = folder + "/" + ticket->entry.id.text() + ".json";
    // The two digests are placeholders of 64 characters, long enough to be accepted. `shortDigest`
    // differs from this receipt only in having three characters, and `other` only in its id, so
    // each refusal has a single cause.
    FolderMove::CopyReceipt own{ticket->entry.id, ticket->entry.sourceIdentity, std::string(64, 'a'),
                                std::string(64, 'b'), std::nullopt};
    auto other = own;
    other.id = Uuid::random();
    auto shortDigest = own;
    shortDigest.content = "abc";
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string message;
    };
    // An empty message means that the receipt is accepted. The link is expected to fail with
    // ELOOP, the error for opening a link that must not be followed. Its target does not exist, so
    // following it would have given ENOENT instead.
    const std::vector<Case> cases = {
        {"its own", [&] { test::writeTextFile(path, own.toJson().dump()); }, ""},
        {"too large", [&] { test::writeTextFile(path, std::string(16385, ' ')); }, L("副本发布记录无效")},
        {"a folder", [&] { test::makeDirectoryAt(path); }, L("副本发布记录无效")},
        {"a link", [&] { ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0); }, "errno " + std::to_string(ELOOP)},
        {"another move's", [&] { test::writeTextFile(path, other.toJson().dump()); }, L("副本发布记录不匹配")},
        {"a short digest", [&] { test::writeTextFile(path, shortDigest.toJson().dump()); }, L("副本发布记录不匹配")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a file, a folder or a link under this name, and making a
        // folder or a link fails where something already exists. `remove_all` removes a link
        // itself and not what it points to.
        std::filesystem::remove_all(path);
        c.write();
        // Declared outside the lambda so that the accepted receipt can still be compared after
        // `messageOf` has returned.
        std::optional<FolderMove::CopyReceipt> read;
        EXPECT_EQ(test::messageOf([&] { read = FolderMove::copyReceipt(*ticket, f.context()); }), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(read, own);
        }
    }
}

TEST(FolderMoveRecordsTest, EncodesAndDecodesByKey) {
    MoveFixture f;
    // The target gets a name other than the source's, so a mix-up of `sourceName` and `targetName`
    // would show in the round trip.
    auto ticket = FolderMove::begin(f.source, f.root / "to/renamed", f.identity(), f.data, f.context());
    const FolderMove::Entry entry = ticket->entry;
    EXPECT_EQ(FolderMove::Entry::fromJson(entry.toJson()), entry);
    // The staging name lies in the source's own folder, so staging is a rename within one
    // directory, and the id keeps the names of different moves apart.
    EXPECT_EQ(entry.stage(), f.sourceFolder + "/.veskadock-move-" + entry.id.text());
    EXPECT_EQ(entry.target(), f.root / "to/renamed");
    // Each pass removes one key from a fresh encoding, so every key in this list is shown to be
    // required by itself. `removingStage` is not in the list because a journal may lack it.
    for (const char* key : {"id", "sourceParent", "targetParent", "sourceName", "targetName", "sourceDirectory",
                            "targetDirectory", "sourceIdentity"}) {
        auto json = entry.toJson();
        json.erase(key);
        EXPECT_ANY_THROW(FolderMove::Entry::fromJson(json)) << key;
    }
    // The mark of a deletion in progress is written only when set, and only as a boolean.
    EXPECT_FALSE(entry.toJson().contains("removingStage"));
    FolderMove::Entry removing = entry;
    removing.removingStage = true;
    EXPECT_EQ(FolderMove::Entry::fromJson(removing.toJson()), removing);
    auto marked = removing.toJson();
    // The number 1 must not be read as true: the mark changes what a recovery does with the staged
    // item, so a malformed one has to make the whole record fail.
    marked["removingStage"] = 1;
    EXPECT_ANY_THROW(FolderMove::Entry::fromJson(marked));

    FolderMove::CopyReceipt receipt{entry.id, entry.sourceIdentity, std::string(64, 'a'), std::string(64, 'b'),
                                    std::nullopt};
    // The volume identifier is optional: it is left out when unset and survives the round trip
    // when set. The digest removed further down is not optional, and decoding without it must
    // throw.
    EXPECT_FALSE(receipt.toJson().contains("destinationVolumeID"));
    EXPECT_EQ(FolderMove::CopyReceipt::fromJson(receipt.toJson()), receipt);
    receipt.destinationVolumeID = "fsid:00000000000000ff";
    EXPECT_EQ(FolderMove::CopyReceipt::fromJson(receipt.toJson()), receipt);
    auto json = receipt.toJson();
    json.erase("content");
    EXPECT_ANY_THROW(FolderMove::CopyReceipt::fromJson(json));
}

}  // namespace
}  // namespace zavorovu
