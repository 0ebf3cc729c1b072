/*
 * Runs the record writers on real temporary folders and checks what is left on disk after a
 * success, after each single failing call and when the name is already taken. The rows of
 * `writeCases` cross the two ways of publishing with locked and unlocked, and `write` turns a row
 * into a call of the matching writer. The writers' calls go through a FailingFileSystem where
 * their order or their failure matters, and its log then shows what came before the rename and
 * what after. The last test covers reading a record back under a size limit.
 */
#include "ZavoRovu/fileops/JournalRecords.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// Whether another open file description could take the record's lock now.
bool lockIsFree(const std::string& path) {
    // The path is opened afresh because asking through the holder's own descriptor would not show
    // a conflict with the lock it already has.
    FileDescriptor other = openFile(FileSystem::system(), AT_FDCWD, path, O_RDONLY);
    return tryLockRecord(FileSystem::system(), other.get());
}

struct WriteCase {
    const char* name;
    RecordPublication publication;
    bool locked;
};

// The order matters: a later test takes `writeCases[1]` by index and needs a row there that is
// locked and does not replace.
const WriteCase writeCases[] = {
    {"new", RecordPublication::noReplace, false},
    {"new, locked", RecordPublication::noReplace, true},
    {"superseding", RecordPublication::replacing, false},
    {"superseding, locked", RecordPublication::replacing, true},
};

// `holder` goes only to the locked writer, so it stays empty after an unlocked row, and the tests
// compare it with `c.locked`.
void write(const FileEngineContext& context, int folder, const WriteCase& c, FileDescriptor& holder) {
    const RecordWrite record{.temporary = "r.tmp",
                             .name = "r.json",
                             .publication = c.publication,
                             .lockedPoint = c.locked ? "locked" : "",
                             .writtenPoint = "written",
                             .publishedPoint = "published"};
    if (c.locked)
        writeLockedRecord(context, folder, record, "new", holder);
    else
        writeRecord(context, folder, record, "new");
}

TEST(JournalRecords, AWholeRecordIsPublishedAndTheFolderSynced) {
    for (const auto& c : writeCases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        if (c.publication == RecordPublication::replacing) test::writeTextFile(dir / "r.json", "old");
        FailingFileSystem fs;
        test::RecordingFaultPoints points;
        SequentialUuidGenerator uuids;
        const FileEngineContext context(fs, uuids, &points);
        // This descriptor stays open past the log checks, so a close logged before the rename
        // cannot be the folder's own.
        FileDescriptor folder = openFile(fs, AT_FDCWD, dir.path(), O_RDONLY | O_DIRECTORY);
        FileDescriptor holder;
        write(context, folder.get(), c, holder);

        // The exact listing also proves that "r.tmp" is gone.
        EXPECT_EQ(test::directoryNames(dir.path()), std::vector<std::string>{"r.json"});
        EXPECT_EQ(test::readTextFile(dir / "r.json"), "new");
        const std::vector<std::string> expected = c.locked ? std::vector<std::string>{"locked", "written", "published"}
                                                           : std::vector<std::string>{"written", "published"};
        EXPECT_EQ(points.reached, expected);
        // The record's bytes are synced before it is published, and its folder after.
        const auto& log = fs.log();
        const auto rename = std::find_if(log.begin(), log.end(), [](FileSystemCall call) {
            return call == FileSystemCall::renameNoReplace || call == FileSystemCall::renameReplacing;
        });
        ASSERT_NE(rename, log.end());
        EXPECT_EQ(*rename, c.publication == RecordPublication::replacing ? FileSystemCall::renameReplacing
                                                                         : FileSystemCall::renameNoReplace);
        // The search runs over the calls before the rename and gives `rename` back when it finds
        // none, so being unequal means a sync came earlier. The next search starts at the rename
        // and uses the end of the log in the same way.
        EXPECT_NE(std::find(log.begin(), rename, FileSystemCall::fsync), rename);
        EXPECT_NE(std::find(rename, log.end(), FileSystemCall::fsync), log.end());
        // An unlocked record is closed before it takes its name; a locked one is held.
        EXPECT_EQ(std::find(log.begin(), rename, FileSystemCall::close) != rename, !c.locked);
        EXPECT_EQ(static_cast<bool>(holder), c.locked);
        // `holder` is still alive here, so a locked record must refuse the second lock.
        EXPECT_EQ(lockIsFree(dir / "r.json"), !c.locked);
    }
}

// Every call failing in turn: a new record is there whole or not at all, with no
// temporary file; a superseding one leaves the old record or the new one, and a locked
// record that has its name is held by the caller even when its folder is not synced.
TEST(JournalRecords, EveryFailingCallLeavesNoTornOrStrayRecord) {
    for (const auto& c : writeCases) {
        // Each round fails call n in a fresh folder with a fresh log, so the numbering starts
        // over. If a write makes seven calls, rounds 1 to 7 each fail one of them and round 8 runs
        // through and ends the loop.
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(n));
            TemporaryDirectory dir;
            const bool replacing = c.publication == RecordPublication::replacing;
            if (replacing) test::writeTextFile(dir / "r.json", "old");
            FailingFileSystem fs;
            SequentialUuidGenerator uuids;
            const FileEngineContext context(fs, uuids);
            // The folder is opened through the system and not through `fs`, so call 1 is the first
            // call of the writer itself.
            FileDescriptor folder = openFile(FileSystem::system(), AT_FDCWD, dir.path(), O_RDONLY | O_DIRECTORY);
            fs.failCall(n, EIO);
            FileDescriptor holder;
            bool threw = false;
            try {
                write(context, folder.get(), c, holder);
            } catch (const std::system_error& error) {
                // The caller must see the injected error, not one from the cleanup that follows
                // it.
                EXPECT_EQ(error.code().value(), EIO);
                threw = true;
            }
            // No failure means the write needed fewer than n calls. This must come before the
            // check of `threw`, since that last round rightly throws nothing.
            if (!fs.failed()) break;
            EXPECT_TRUE(threw);
            const auto names = test::directoryNames(dir.path());
            // Whether the rename happened before the call that failed.
            const auto failedCall = fs.log().begin() + static_cast<std::ptrdiff_t>(n - 1);
            // Call n sits at index n - 1 of the log, and the search stops just before it. A rename
            // that itself failed therefore does not count, nor do calls made while cleaning up.
            const bool renamed =
                std::find_if(fs.log().begin(), failedCall, [](FileSystemCall call) {
                    return call == FileSystemCall::renameNoReplace || call == FileSystemCall::renameReplacing;
                }) != failedCall;
            // After a failure a new record must be gone under both names, even when the rename had
            // succeeded and a later call failed.
            if (!replacing) {
                EXPECT_EQ(names, std::vector<std::string>{});
                EXPECT_FALSE(holder);
                continue;
            }
            EXPECT_EQ(names, std::vector<std::string>{"r.json"});
            // With a failing sync before the rename the text is still "old"; with a failing sync
            // of the folder after it the text is "new".
            EXPECT_EQ(test::readTextFile(dir / "r.json"), renamed ? "new" : "old");
            if (c.locked && renamed) {
                EXPECT_TRUE(holder);
                EXPECT_FALSE(lockIsFree(dir / "r.json"));
            }
        }
    }
}

TEST(JournalRecords, ARecordTakenMeanwhileIsNeitherReplacedNorRemoved) {
    TemporaryDirectory dir;
    test::writeTextFile(dir / "r.json", "other");
    SequentialUuidGenerator uuids;
    const FileEngineContext context(FileSystem::system(), uuids);
    FileDescriptor folder = openFile(FileSystem::system(), AT_FDCWD, dir.path(), O_RDONLY | O_DIRECTORY);
    FileDescriptor holder;
    try {
        // Row 1 is locked and uses noReplace, so the existing "r.json" must make it throw;
        // returning normally is the failure recorded on the next line.
        write(context, folder.get(), writeCases[1], holder);
        ADD_FAILURE();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EEXIST);
    }
    EXPECT_EQ(test::directoryNames(dir.path()), std::vector<std::string>{"r.json"});
    EXPECT_EQ(test::readTextFile(dir / "r.json"), "other");
}

TEST(JournalRecords, ReadsOnlyARegularFileWithinTheLimit) {
    TemporaryDirectory dir;
    test::writeTextFile(dir / "small", "12345");
    test::writeTextFile(dir / "empty", "");
    test::makeDirectoryAt(dir / "folder");
    const struct {
        const char* name;
        std::size_t limit;
        // Null means the file was refused, while an empty string is a valid record of no bytes.
        std::optional<std::string> bytes;
    } cases[] = {
        {"small", 5, "12345"}, {"small", 4, std::nullopt},    {"small", 100, "12345"},
        {"empty", 0, ""},      {"folder", 100, std::nullopt},
    };
    // The limit is inclusive: the five bytes of "small" pass at 5 and are refused at 4, and an
    // empty file passes at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        // A folder opens with O_RDONLY too, so its refusal has to come from readRecordBytes and
        // not from the open.
        FileDescriptor fd = openFile(FileSystem::system(), AT_FDCWD, dir / c.name, O_RDONLY);
        FileStatus examined;
        EXPECT_EQ(readRecordBytes(FileSystem::system(), fd.get(), c.limit, &examined), c.bytes);
        // The status is filled in even when the bytes are refused, as the folder row shows.
        EXPECT_EQ(examined.isDirectory(), std::string(c.name) == "folder");
    }
    // A file that cannot be examined is no record.
    FileDescriptor fd = openFile(FileSystem::system(), AT_FDCWD, dir / "small", O_RDONLY);
    FailingFileSystem fs;
    fs.failCall(1, EIO, FileSystemCall::status);
    // The same file gave its bytes at this limit above, so the null result comes from the failed
    // status call.
    EXPECT_EQ(readRecordBytes(fs, fd.get(), 100), std::nullopt);
}

}  // namespace
}  // namespace zavorovu
