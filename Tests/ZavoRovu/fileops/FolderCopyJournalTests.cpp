/*
 * Tests the journal that lets an interrupted folder copy be cleaned up later. begin writes a JSON
 * record and hands back a ticket that names the staging item. finish removes the record once that
 * item is gone, and recover settles the records whose ticket no longer lives. The tests run from
 * the pure decision table and the record format to real folders, where copies are cut off by
 * dropping the ticket. Recovery may delete a staging item only if the recorded folder is still the
 * same one, so many cases check that files stay in place when that is in doubt.
 */
#include "ZavoRovu/fileops/FolderCopyJournal.h"

#include "ZavoRovu/fileops/DeviceShiftingFileSystem.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FolderCopyJournalRecovery.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// The member order matters: the paths are built from root, and context holds the addresses of
// uuids and volumes. A copied MoveContext therefore still shares both with the fixture. The
// constructor makes target but not data, which leaves creating the journal folders to begin.
struct JournalFixture {
    TemporaryDirectory root;
    std::string data = root / "data";
    std::string target = root / "target";
    std::string records = root / "data/PendingCopies";
    // Ids count up from ...0001 in hexadecimal, so a test can work out the staging name of a copy
    // before begin runs.
    SequentialUuidGenerator uuids;
    test::FakeVolumes volumes;
    MoveContext context = test::systemContext();

    JournalFixture() {
        test::makeDirectoryAt(target);
        context.uuids = &uuids;
        context.volumes = &volumes;
    }

    // A record left by a copy that died after filling its staging item.
    std::string interruptedCopy() {
        // The ticket is destroyed on return without finish. That releases the record but leaves it
        // on disk, which is the state a dead process leaves behind; a ticket kept alive would make
        // recovery count the record as active.
        auto ticket = FolderCopyJournal::begin(target, data, context);
        test::makeDirectoryAt(ticket->stagingPath());
        // A file inside makes the staging item a non-empty folder, so recovery has to remove a
        // whole tree.
        test::writeTextFile(ticket->stagingPath() + "/partial", "half");
        return ticket->entry().id.text();
    }
};

TEST(FolderCopyJournal, DecidesEachRecordFromItsFolderAndStagingName) {
    using copyRecovery::RecordAction;
    using copyRecovery::Staging;
    struct Case {
        bool folderIsRecorded;
        Staging staging;
        RecordAction action;
    };
    // The folder's identity decides first: if it differs, everything is kept whatever the staging
    // state. In the recorded folder, an absent item leaves only the record to remove, and an item
    // older than the record cannot come from this copy, so it is kept.
    const std::vector<Case> cases{
        {false, Staging::absent, RecordAction::keepChangedFolder},
        {false, Staging::present, RecordAction::keepChangedFolder},
        {true, Staging::absent, RecordAction::removeRecord},
        {true, Staging::present, RecordAction::removeStaging},
        {true, Staging::olderThanRecord, RecordAction::keepChangedFolder},
    };
    for (const auto& c : cases) {
        // The index comes from the element's address, so c has to stay a reference into the
        // vector; a copy would make the subtraction meaningless.
        SCOPED_TRACE(static_cast<int>(&c - cases.data()));
        EXPECT_EQ(copyRecovery::decideRecord({c.folderIsRecorded, c.staging}), c.action);
    }
}

TEST(FolderCopyJournal, RecordsRefuseFieldsThatWouldReadBackWrapped) {
    FolderCopyJournal::Entry entry;
    entry.id = SequentialUuidGenerator().next();
    entry.parent = "/target";
    // This is the largest unsigned 64-bit value, which a detour through a signed type would turn
    // into -1. The birth time below covers the other side with seconds before 1970.
    entry.device = 18446744073709551615ull;
    entry.inode = 7;
    entry.parentBirth = FileTime{-5, 999'999'999};
    const nlohmann::json json = entry.toJson();
    // Going through text gives the numbers the types the parser picks, just as when a record is
    // read from disk.
    const auto read = FolderCopyJournal::Entry::fromJson(nlohmann::json::parse(json.dump()));
    EXPECT_EQ(read.device, entry.device);
    EXPECT_EQ(read.parentBirth->seconds, -5);
    // Each pair spoils one field of a valid record. Converted without a check,
    // 18446744073709551615 seconds would become -1, 1.5 would become 1, and inode -1 would become
    // a huge positive number; null and "1" are of the wrong type altogether.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, nlohmann::json>>{{"parentBirthSeconds", 18446744073709551615ull},
                                                             {"parentBirthNanoseconds", 1.5},
                                                             {"parentBirthSeconds", nullptr},
                                                             {"inode", -1},
                                                             {"device", "1"}}) {
        auto broken = json;
        broken[key] = value;
        EXPECT_THROW(FolderCopyJournal::Entry::fromJson(broken), std::invalid_argument) << key << "=" << value;
    }
    // The two halves of the birth time belong together: seconds without nanoseconds are refused,
    // not filled up with zero.
    auto half = json;
    half.erase("parentBirthNanoseconds");
    EXPECT_THROW(FolderCopyJournal::Entry::fromJson(half), std::invalid_argument);
}

TEST(FolderCopyJournal, BeginWritesALockedRecordThatFinishRemoves) {
    JournalFixture f;
    auto ticket = FolderCopyJournal::begin(f.target, f.data, f.context);
    const std::string name = ticket->entry().id.text() + ".json";
    EXPECT_EQ(test::directoryNames(f.records), std::vector<std::string>{name});
    struct stat folder {};
    ASSERT_EQ(::stat(f.records.c_str(), &folder), 0);
    // Only the owner may list or change the journal folder.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const auto json = nlohmann::json::parse(test::readTextFile(f.records + "/" + name));
    EXPECT_EQ(json["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(json["parent"], f.target);
    EXPECT_EQ(FolderCopyJournal::Entry::fromJson(json), ticket->entry());
    EXPECT_EQ(ticket->stagingPath(), f.target + "/.veskadock-copy-00000000-0000-4000-8000-000000000001");

    // While the ticket lives, recovery leaves the record alone.
    test::makeDirectoryAt(ticket->stagingPath());
    // Recovery runs here in the process that holds the ticket, so the lock has to be noticed
    // within one process as well.
    EXPECT_EQ(FolderCopyJournal::recover(f.data, test::systemContext()).active, 1);
    try {
        // finish must refuse while the staging item exists, because without the record no later
        // recovery would find that item. The try block is there to compare the message, and
        // ADD_FAILURE is reached only if nothing was thrown.
        FolderCopyJournal::finish(*ticket, f.data, f.context);
        ADD_FAILURE();
    } catch (const ConfigError& error) {
        EXPECT_EQ(error.message(), "未完成副本尚未清理；恢复记录已保留");
    }
    ::rmdir(ticket->stagingPath().c_str());
    // The refusal left the ticket usable, so the same one can be finished now.
    FolderCopyJournal::finish(*ticket, f.data, f.context);
    EXPECT_EQ(test::directoryNames(f.records), std::vector<std::string>{});
}

TEST(FolderCopyJournal, NewJournalFoldersAreSyncedIntoTheirParents) {
    // Without that, a crash could lose the new folder with the record in it while the
    // staging item it covers survives.
    JournalFixture f;
    // Each call has its own file system and thus an empty log. finish runs with the fixture's
    // context, which keeps its syncs out of the count.
    const auto fsyncsOfBegin = [&] {
        FailingFileSystem fs;
        MoveContext context = f.context;
        context.fileSystem = &fs;
        auto ticket = FolderCopyJournal::begin(f.target, f.data, context);
        FolderCopyJournal::finish(*ticket, f.data, f.context);
        return std::count(fs.log().begin(), fs.log().end(), FileSystemCall::fsync);
    };
    const auto creating = fsyncsOfBegin();  // makes "data" and "data/PendingCopies"
    const auto existing = fsyncsOfBegin();
    // The difference cancels the syncs begin needs for the record itself. What is left is one sync
    // per new folder: the root for "data", and "data" for "PendingCopies".
    EXPECT_EQ(creating - existing, 2);
}

TEST(FolderCopyJournal, RecoveryRemovesAnInterruptedCopyOnce) {
    JournalFixture f;
    const std::string id = f.interruptedCopy();
    test::writeTextFile(f.target + "/keep", "keep");
    const auto first = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(first.cleaned, 1);
    EXPECT_EQ(first.pending, std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(f.target), std::vector<std::string>{"keep"});
    EXPECT_EQ(test::directoryNames(f.records), std::vector<std::string>{});
    // A second run equals a default Recovery, so settled records are not counted or reported
    // again.
    EXPECT_EQ(FolderCopyJournal::recover(f.data, test::systemContext()), FolderCopyJournal::Recovery{});
    // No journal folder at all: nothing to report.
    TemporaryDirectory empty;
    EXPECT_EQ(FolderCopyJournal::recover(empty / "data", test::systemContext()), FolderCopyJournal::Recovery{});
}

TEST(FolderCopyJournal, ARecordWhoseFolderWasReplacedKeepsEverything) {
    JournalFixture f;
    const std::string id = f.interruptedCopy();
    // The renamed folder keeps its inode, so the one made at the old path is sure to have another.
    // It gets an item with the exact staging name, which leaves the folder's identity as the only
    // reason not to delete.
    ASSERT_EQ(::rename(f.target.c_str(), (f.root / "moved").c_str()), 0);
    test::makeDirectoryAt(f.target);
    test::makeDirectoryAt(f.target + "/.veskadock-copy-" + id);
    const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.pending, std::vector<std::string>{id + ".json：目标目录身份已改变，未清理任何文件"});
    EXPECT_TRUE(test::pathExists(f.target + "/.veskadock-copy-" + id));
    EXPECT_TRUE(test::pathExists(f.records + "/" + id + ".json"));
}

// A disk plugged in again has a new device number; the volume recorded with the copy
// says that it is the same disk. Without a volume the device number must still match.
TEST(FolderCopyJournal, RecognisesARepluggedDiskByItsVolume) {
    struct Case {
        std::string name;
        std::optional<std::string> volumeAtBegin;
        std::optional<std::string> volumeAtRecovery;
        // Zero keeps the device number that begin recorded; 7 makes recovery see a different one.
        std::uint64_t deviceShift;
        bool cleaned;
    };
    const std::string disk = "6F1B2C3D-0000-4000-8000-00000000AAAA";
    const std::vector<Case> cases = {
        {"same volume, new device number", disk, disk, 7, true},
        {"same volume, same device number", disk, disk, 0, true},
        {"no volume, same device number", std::nullopt, std::nullopt, 0, true},
        {"no volume, new device number", std::nullopt, std::nullopt, 7, false},
        {"another volume, new device number", disk, "6F1B2C3D-0000-4000-8000-00000000BBBB", 7, false},
        {"volume no longer readable, new device number", disk, std::nullopt, 7, false},
        {"volume no longer readable, same device number", disk, std::nullopt, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalFixture f;
        // The volume is registered for the root, which lies above both the target and the journal.
        if (c.volumeAtBegin) f.volumes.byPrefix[f.root.path()] = *c.volumeAtBegin;
        const std::string id = f.interruptedCopy();
        const auto json = nlohmann::json::parse(test::readTextFile(f.records + "/" + id + ".json"));
        // An unknown volume is left out of the record altogether.
        EXPECT_EQ(json.contains("volumeID"), c.volumeAtBegin.has_value());
        // Without clearing, the cases with no volume at recovery would still see the one from
        // begin. The context copied below points to the same volumes object and so sees the
        // change.
        f.volumes.byPrefix.clear();
        if (c.volumeAtRecovery) f.volumes.byPrefix[f.root.path()] = *c.volumeAtRecovery;
        // The shift applies to recovery only; the record was written with the real device number.
        test::DeviceShiftingFileSystem replugged(c.deviceShift);
        MoveContext context = f.context;
        context.fileSystem = &replugged;
        const auto recovery = FolderCopyJournal::recover(f.data, context);
        const std::string staging = f.target + "/.veskadock-copy-" + id;
        if (c.cleaned) {
            EXPECT_EQ(recovery.cleaned, 1);
            EXPECT_EQ(recovery.pending, std::vector<std::string>{});
            EXPECT_FALSE(test::pathExists(staging));
            EXPECT_EQ(test::directoryNames(f.records), std::vector<std::string>{});
        } else {
            EXPECT_EQ(recovery.pending, std::vector<std::string>{id + ".json：目标目录身份已改变，未清理任何文件"});
            // Looking for the file inside also catches a staging folder that was emptied but not
            // removed.
            EXPECT_TRUE(test::pathExists(staging + "/partial"));
            EXPECT_TRUE(test::pathExists(f.records + "/" + id + ".json"));
        }
    }
}

TEST(FolderCopyJournal, AnItemOlderThanItsRecordIsNotTakenForTheStagingItem) {
    JournalFixture f;
    // The fixture's first id is ...0001, so this is the very name the next begin will choose.
    const std::string squatter = f.target + "/.veskadock-copy-00000000-0000-4000-8000-000000000001";
    test::writeTextFile(squatter, "not ours");
    auto ticket = FolderCopyJournal::begin(f.target, f.data, f.context);
    // Make the record clearly newer than the item, whatever the clock's granularity.
    const struct timespec future[2] = {{0, UTIME_OMIT}, {4102444800, 0}};
    // UTIME_OMIT leaves the access time alone, and the modification time becomes the start of 2100
    // in UTC.
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.records + "/" + ticket->entry().id.text() + ".json").c_str(), future, 0), 0);
    // Dropping the ticket without finish makes the record look abandoned; otherwise recovery would
    // pass over it as active and not compare the times.
    ticket.reset();
    const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.pending.size(), 1u);
    EXPECT_EQ(test::readTextFile(squatter), "not ours");
}

TEST(FolderCopyJournal, UnusableRecordsAreReportedOneByOneAndTheRestSettled) {
    JournalFixture f;
    const std::string id = f.interruptedCopy();
    test::writeTextFile(f.records + "/notes.txt", "x");
    const std::string big = "00000000-0000-4000-8000-0000000000AA.json";
    // One byte more than 16 KiB. The expected message speaks of the file and not of its contents,
    // so it is turned away before any parsing.
    test::writeTextFile(f.records + "/" + big, std::string(16385, ' '));
    const std::string lower = "00000000-0000-4000-8000-0000000000ab.json";
    // Only the lower-case "ab" sets this name apart from an accepted one, so record names are
    // matched with case.
    test::writeTextFile(f.records + "/" + lower, "{}");
    const std::string mismatched = "00000000-0000-4000-8000-0000000000BB.json";
    // The id inside ends in CC but the file name in BB; a record has to agree with its own name.
    test::writeTextFile(f.records + "/" + mismatched, R"({"id":"00000000-0000-4000-8000-0000000000CC","parent":")" +
                                                          f.target + R"(","device":1,"inode":2})");
    const std::string relative = "00000000-0000-4000-8000-0000000000DD.json";
    // A parent that is relative and contains ".." must not be used as a place to clean up.
    test::writeTextFile(f.records + "/" + relative,
                        R"({"id":"00000000-0000-4000-8000-0000000000DD","parent":"a/../b","device":1,"inode":2})");
    const std::string link = "00000000-0000-4000-8000-0000000000EE.json";
    // The link leads to an existing ordinary file, so it is refused for being a link and not for a
    // missing target.
    ASSERT_EQ(::symlink("notes.txt", (f.records + "/" + link).c_str()), 0);
    const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
    // The one good record is settled although six unusable entries lie beside it.
    EXPECT_EQ(recovery.cleaned, 1);
    ASSERT_EQ(recovery.pending.size(), 6u);
    const auto has = [&](const std::string& text) {
        return std::find(recovery.pending.begin(), recovery.pending.end(), text) != recovery.pending.end();
    };
    EXPECT_TRUE(has("notes.txt：无法识别的恢复记录"));
    EXPECT_TRUE(has(lower + "：无法识别的恢复记录"));
    EXPECT_TRUE(has(big + "：恢复记录不是安全的普通文件"));
    EXPECT_TRUE(has(mismatched + "：文件恢复路径无效"));
    EXPECT_TRUE(has(relative + "：文件恢复路径无效"));
    EXPECT_TRUE(has(link + "：Too many levels of symbolic links"));
    EXPECT_EQ(test::directoryNames(f.target), std::vector<std::string>{});
}

TEST(FolderCopyJournal, MoreThan128RecordsSettleTheFirstInOrderAndReportTheRest) {
    JournalFixture f;
    // The ids run from 0x01 to 0x82. The first 128 end at 0x80, so 0x81 and 0x82 are the two left
    // over.
    for (int i = 0; i < 130; ++i) f.interruptedCopy();
    const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.cleaned, 128);
    ASSERT_EQ(recovery.pending.size(), 2u);
    EXPECT_EQ(recovery.pending[0], "00000000-0000-4000-8000-000000000081.json：文件恢复记录过多，请在支持页面检查");
    EXPECT_EQ(recovery.pending[1], "00000000-0000-4000-8000-000000000082.json：文件恢复记录过多，请在支持页面检查");
    // The limit holds for one run: the two records stayed on disk, and the next run settles them.
    const auto second = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(second.cleaned, 2);
    EXPECT_EQ(second.pending, std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(f.target), std::vector<std::string>{});
}

TEST(FolderCopyJournal, AnUnpublishedRecordIsRemovedAndAJournalFolderLinkRefused) {
    JournalFixture f;
    ::mkdir(f.data.c_str(), 0700);
    ::mkdir(f.records.c_str(), 0700);
    // A name ending in .tmp was never published, so its cut-off JSON is not reported as a problem;
    // the file is removed and counted as already finished.
    test::writeTextFile(f.records + "/00000000-0000-4000-8000-000000000009.tmp", "{\"id\":");
    auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.alreadyFinished, 1);
    EXPECT_EQ(recovery.pending, std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(f.records), std::vector<std::string>{});

    TemporaryDirectory other;
    ::mkdir((other / "real").c_str(), 0700);
    ::mkdir((other / "data").c_str(), 0700);
    // The link leads to a real folder with the usual mode, so only its being a link can cause the
    // refusal.
    ASSERT_EQ(::symlink((other / "real").c_str(), (other / "data/PendingCopies").c_str()), 0);
    recovery = FolderCopyJournal::recover(other / "data", test::systemContext());
    EXPECT_EQ(recovery.pending, std::vector<std::string>{"恢复目录不可用或已被替换成符号链接"});
    EXPECT_THROW(FolderCopyJournal::begin(f.target, other / "data", f.context), ConfigError);
    // Nothing was written through the link.
    EXPECT_EQ(test::directoryNames(other / "real"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zavorovu
