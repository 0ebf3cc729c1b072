/*
 * Runs FolderTransfer on real temporary folders and checks what is left on disk after a success, a
 * refusal, a cancellation, an injected system call failure or a simulated crash. Most tests build
 * a CopyFixture, hand a fake file system or fault points to the copy through a MoveContext, and
 * end in expectAllowedState. That check compares the source and the target with the digest stored
 * in the fixture, so a test that changes the fixture's tree must refresh the digest first, as
 * widen does. Where a copy died or kept its record, FolderCopyJournal::recover has to run before
 * the check, which accepts no leftover staging item or record.
 */
#include "ZavoRovu/fileops/FolderTransfer.h"

#include "ZavoRovu/fileops/CopyFixture.h"
#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FailureMessage.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderCopyJournalFaults.h"
#include "ZavoRovu/fileops/FolderTransferFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/fileops/ThreadedFileSystem.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

namespace zavorovu {
namespace {

using test::CopyFixture;
using test::messageOf;

// What every outcome must leave: the source as it was, the sentinel as it was, no
// staging item and no record after recovery, and at the target nothing or a complete
// copy. Returns whether the copy is there.
bool expectAllowedState(const CopyFixture& f, const std::string& target) {
    // The source has to match in its whole digest, while the copy further down is held to the
    // content part alone.
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()), f.sourceDigest)
        << "source changed";
    EXPECT_EQ(test::readTextFile(f.sentinel), "sentinel");
    EXPECT_EQ(f.stagingItems(), std::vector<std::string>{});
    EXPECT_EQ(f.records(), std::vector<std::string>{});
    // A missing target is an allowed outcome, so it returns false without recording a failure, and
    // the caller decides which answer it expects. A target that exists but differs still returns
    // true; the mismatch is recorded by the expectation below.
    if (!test::pathExists(target)) return false;
    EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content, f.sourceDigest.content)
        << "incomplete copy";
    return true;
}

// More files in the fixture's tree than a copy syncs one by one.
void widen(CopyFixture& f) {
    // The lengths run from 100 to 139 bytes, so no two of the added files have the same size.
    for (int i = 0; i < 40; ++i)
        test::writeTextFile(f.source + "/sub/w" + std::to_string(i), std::string(100 + i, 'w'));
    // The stored digest still described the tree without the new files; unless it is read again,
    // expectAllowedState reports the source as changed.
    f.sourceDigest = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
}

TEST(FolderTransfer, CopiesATreeWithModesTimesLinksAndAttributes) {
    CopyFixture f;
    std::vector<FileTransferControl::Snapshot> reports;
    // Each report is kept, so that the first one can be examined after the copy has ended.
    FileTransferControl control([&](const auto& s) { reports.push_back(s); }, [] { return 0.0; });
    const std::string published =
        FolderTransfer::copyInto(f.source, f.destination, &control, f.data, test::systemContext()).path;
    EXPECT_EQ(published, f.destination + "/tree");
    expectAllowedState(f, published);
    struct stat copied {
    }, original{};
    // lstat measures the entry itself and would not follow a link that stood in its place.
    ASSERT_EQ(::lstat((published + "/sub/b.bin").c_str(), &copied), 0);
    ASSERT_EQ(::lstat((f.source + "/sub/b.bin").c_str(), &original), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, original.st_mtim.tv_sec);
    // Comparing the nanoseconds too makes a copy fail that kept the time to the whole second only.
    EXPECT_EQ(copied.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
    ASSERT_EQ(::lstat((published + "/locked").c_str(), &copied), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. 0555 has no
    // write bit, so the copy has to end up with that mode although it was written to the disk
    // moments before.
    EXPECT_EQ(copied.st_mode & 07777, 0555u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().currentName, "tree");
    // The sum is 70018 bytes; the 6 is a.txt, five letters and a newline.
    EXPECT_EQ(control.snapshot().copiedBytes, 6 + 10 + 70000 + 2);
}

TEST(FolderTransfer, KeepsTheSourcePermissionsInAFolderWithADefaultAcl) {
    CopyFixture f;
    const std::string acl = test::accessAclGrantingUser(4242);
    // Whatever is created in a folder with a default ACL inherits entries from it, so a copy that
    // left the inherited entries in place would grant access the source does not. The assertion
    // stops the test on a file system that takes no ACLs.
    ASSERT_EQ(::setxattr(f.destination.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    const std::string tree =
        FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, test::systemContext()).path;
    EXPECT_EQ(FileContentDigest::read(tree, nullptr, false, FileSystem::system()).content, f.sourceDigest.content);
    // A lone file is tried as well, because here the file itself is the top item created in the
    // folder with the default ACL, not an entry in a new subfolder.
    const std::string file =
        FolderTransfer::copyInto(f.source + "/run.sh", f.destination, nullptr, f.data, test::systemContext()).path;
    EXPECT_EQ(FileContentDigest::read(file, nullptr, false, FileSystem::system()).content,
              FileContentDigest::read(f.source + "/run.sh", nullptr, false, FileSystem::system()).content);
}

// The link is copied without a data folder and the file with one, so both forms of the call are
// run.
TEST(FolderTransfer, CopiesALinkAsALinkAndAFileUnderANewName) {
    CopyFixture f;
    const std::string link = FolderTransfer::copy(f.source + "/sub/link", f.destination + "/copied-link", nullptr,
                                                  std::nullopt, std::nullopt, test::systemContext())
                                 .path;
    // readlink writes no terminating zero. The zeroed buffer supplies it, as the expected text
    // takes 8 of the 64 bytes.
    char target[64] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target), 0);
    // The link text stays as it was in sub, although from the destination it leads to another
    // place: the link is neither followed nor rewritten.
    EXPECT_STREQ(target, "../a.txt");
    const std::string file = FolderTransfer::copy(f.source + "/a.txt", f.destination + "/renamed.txt", nullptr, f.data,
                                                  std::string("A"), test::systemContext())
                                 .path;
    EXPECT_EQ(test::readTextFile(file), "alpha\n");
    EXPECT_EQ(f.stagingItems(), std::vector<std::string>{});
}

TEST(FolderTransfer, RefusesBeforeWritingAnything) {
    CopyFixture f;
    // A link to a missing file still occupies its name. A check that follows links would take the
    // name as free.
    ASSERT_EQ(::symlink("missing", (f.destination + "/dangling").c_str()), 0);
    // The parent of the target in the case below itself has to exist, or that case would not get
    // past a missing destination folder.
    test::makeDirectoryAt(f.source + "/sub/deeper");
    ASSERT_EQ(::symlink(f.source.c_str(), (f.root / "alias").c_str()), 0);
    // The fixture's own digest no longer fits, since sub/deeper was just added. The test therefore
    // takes a new one and compares it directly instead of calling expectAllowedState.
    const auto sourceBefore = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
    // The destination is the full path of the new item, not the folder that receives it, and the
    // message must match in full.
    struct Case {
        std::string name, source, destination, message;
    };
    // The cases also fix which check wins. When a.txt is copied onto itself its name is taken too,
    // yet the expected message is the one about copying into itself. The path alias/sub/tree
    // resolves to sub/tree inside the source, so comparing the paths as text would not be enough.
    const std::vector<Case> cases = {
        {"taken", f.source + "/a.txt", f.sentinel, "目标已有同名文件，未覆盖：a.txt"},
        {"dangling link", f.source + "/a.txt", f.destination + "/dangling", "目标已有同名文件，未覆盖：a.txt"},
        {"onto itself", f.source + "/a.txt", f.source + "/a.txt", "不能将文件夹复制到自身或其子目录"},
        {"into itself", f.source, f.source + "/tree", "不能将文件夹复制到自身或其子目录"},
        {"below itself", f.source, f.source + "/sub/deeper/tree", "不能将文件夹复制到自身或其子目录"},
        {"below itself through a link", f.source, f.root / "alias/sub/tree", "不能将文件夹复制到自身或其子目录"},
        {"missing folder", f.source, f.root / "none/tree", "目标文件夹不存在"},
        {"folder is a file", f.source, f.sentinel + "/tree", "目标文件夹不存在"},
        {"relative", "source/tree", f.destination + "/tree", "只能拖入本机文件"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] {
                      FolderTransfer::copy(c.source, c.destination, nullptr, f.data, std::nullopt,
                                           test::systemContext());
                  }),
                  c.message)
            << c.name;
        // One fixture serves all cases, so these two names, both present before the loop, are the
        // full contents allowed after each refusal.
        EXPECT_EQ(test::directoryNames(f.destination), (std::vector<std::string>{"dangling", "sentinel.txt"}))
            << c.name;
        // The refusal has to come before the journal is started: not even its folder may have been
        // created. A case that left it behind would make the later cases fail as well.
        EXPECT_FALSE(test::pathExists(f.data + "/PendingCopies/")) << c.name;
    }
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()), sourceBefore);
}

TEST(FolderTransfer, IntoItselfIsCaughtThroughABindMount) {
    CopyFixture f;
    test::makeDirectoryAt(f.root / "mount");
    // Mounting normally needs privileges, so the test is skipped where the call is refused. A bind
    // mount shows the same folder under a second path with no link in it, so resolving links does
    // not reveal that the destination lies in the source.
    if (::mount(f.source.c_str(), (f.root / "mount").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    // The message is stored first and compared after the unmount, so that a wrong message cannot
    // leave the mount in place.
    const std::string message = messageOf([&] {
        FolderTransfer::copy(f.source, f.root / "mount/sub/tree", nullptr, f.data, std::nullopt, test::systemContext());
    });
    ::umount2((f.root / "mount").c_str(), MNT_DETACH);
    EXPECT_EQ(message, "不能将文件夹复制到自身或其子目录");
    // A copy that got through would show up here in the source, since the mounted path and the
    // source are the same folder.
    EXPECT_FALSE(test::pathExists(f.source + "/sub/tree"));
}

TEST(FolderTransfer, AFolderBelowASearchableButUnreadableFolderIsAValidDestination) {
    // As a home folder with mode 0711 on the way to a shared folder: whoever may enter it
    // may copy into the folder below it.
    test::TemporaryDirectory root;
    test::makeDirectoryAt(root / "open");
    test::makeDirectoryAt(root / "open/tree");
    test::writeTextFile(root / "open/tree/file", "data");
    test::makeDirectoryAt(root / "outer");
    test::makeDirectoryAt(root / "outer/destination");
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        // The kernel lets root read any folder: run the copy as an ordinary user.
        for (const char* path : {"open", "open/tree", "open/tree/file", "outer/destination"})
            ASSERT_EQ(::chown((root / path).c_str(), 65534, 65534), 0) << path;
    }
    // The child may run under another user, who needs search permission on the temporary root to
    // reach anything below it.
    ASSERT_EQ(::chmod(root.path().c_str(), 0711), 0);
    // Both modes take read permission on outer away from the child. Run as root, outer keeps its
    // owner and the child enters it as other, for whom 0711 leaves search alone. Run as an
    // ordinary user, the child is the owner, so the owner bits have to lose read: 0311 leaves
    // write and search.
    ASSERT_EQ(::chmod((root / "outer").c_str(), privileged ? 0711 : 0311), 0);
    // Giving up root cannot be undone in the test process, so the copy runs in a child, which
    // answers with its exit status: 0 for a copy, 1 for an exception, 2 for a failed change of
    // user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, because after setuid the process may no longer change it.
        // _exit runs no destructors or exit handlers, so the child does not tidy up objects that
        // the parent still uses.
        if (privileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        try {
            FolderTransfer::copyInto(root / "open/tree", root / "outer/destination", nullptr, std::nullopt,
                                     test::systemContext());
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    // The wait has to come before the mode of outer is opened up again, or part of the copy could
    // run under the easier mode.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod((root / "outer").c_str(), 0755);
    // WEXITSTATUS has a meaning only for a child that exited by itself, so this is asserted before
    // the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "cannot run as an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readTextFile(root / "outer/destination/tree/file"), "data");
}

TEST(FolderTransfer, CancellingMidDataRemovesTheStagingItemAndTheRecord) {
    CopyFixture f;
    // The file is 25165824 bytes, 24 MiB. It has to take at least two copyFileRange calls, or the
    // cancellation below is never triggered.
    test::writeTextFile(f.root / "source/big", std::string(3 * (8 << 20), 'z'));
    FailingFileSystem fs;
    FileTransferControl control(nullptr, [] { return 0.0; });
    int chunks = 0;
    // The cancellation is set just before the second call, and that call is still made. The count
    // of 2 checked below shows that no third one follows.
    fs.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::copyFileRange && ++chunks == 2) control.cancel();
    };
    MoveContext context = test::systemContext();
    context.fileSystem = &fs;
    EXPECT_THROW(FolderTransfer::copyInto(f.root / "source/big", f.destination, &control, f.data, context),
                 CancellationError);
    EXPECT_EQ(chunks, 2);
    // No recovery runs in this test: the cancelled copy itself has to remove its staging item and
    // its record.
    EXPECT_EQ(test::directoryNames(f.destination), std::vector<std::string>{"sentinel.txt"});
    EXPECT_EQ(f.records(), std::vector<std::string>{});
}

TEST(FolderTransfer, FallsBackToReadAndWriteWhereTheKernelRefusesToCopy) {
    // Each code is one the kernel can give when it will not copy between two files, for example
    // EXDEV across file systems or ENOSYS where the call does not exist. None of them means that
    // the data itself is bad, so the copy has to carry on.
    for (const int code : {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP}) {
        CopyFixture f;
        FailingFileSystem fs;
        // By the second call some data has already gone through the kernel, so the switch happens
        // in a copy under way and must neither lose nor repeat bytes.
        fs.failCall(2, code, FileSystemCall::copyFileRange);  // after a first chunk
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        const std::string published = FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context).path;
        // If the copy made fewer than two such calls, the fault would never strike and the test
        // would prove nothing; this rules that out.
        EXPECT_TRUE(fs.failed());
        EXPECT_TRUE(expectAllowedState(f, published)) << code;
    }
}

TEST(FolderTransfer, ARenameThatCannotPromiseNotToReplaceRefusesThePublication) {
    for (const int code : {EINVAL, ENOSYS}) {
        CopyFixture f;
        FailingFileSystem fs;
        // The record's own publication is the first; the copy's is the second.
        fs.failCall(2, code, FileSystemCall::renameNoReplace);
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        // EXPECT_THROW would check the type alone. The error code has to arrive unchanged too, so
        // the exception is caught by hand.
        try {
            FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context);
            ADD_FAILURE() << "published despite " << code;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), code);
        }
        // A renameReplacing call could wipe out an item that took the name in the meantime, so it
        // may not serve as a fallback, not even for the record.
        for (const auto call : fs.log()) EXPECT_NE(call, FileSystemCall::renameReplacing);
        // The target has to be absent, and with no recovery run the failed copy must have removed
        // its staging item and record itself.
        EXPECT_FALSE(expectAllowedState(f, f.destination + "/tree"));
    }
}

TEST(FolderTransfer, AFailedFolderSyncAfterPublishingIsAWarningAndKeepsTheRecordForRecovery) {
    CopyFixture f;
    FailingFileSystem fs;
    MoveContext context = test::systemContext();
    context.fileSystem = &fs;
    // The record's own publication is the first rename; the fsync right after the
    // copy's is the one of the destination folder.
    int renames = 0;
    bool failedSync = false;
    // renames reaches 2 at the copy's publication and stays there, so without failedSync each
    // later fsync would fail as well, not just the first.
    fs.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::renameNoReplace) ++renames;
        if (call == FileSystemCall::fsync && renames == 2 && !failedSync) {
            failedSync = true;
            throw posixError(EIO, "fsync");
        }
    };
    const auto result = FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context);
    ASSERT_TRUE(failedSync);
    // The copy is in place: it is reported as done, with the warning.
    EXPECT_EQ(result.path, f.destination + "/tree");
    EXPECT_EQ(result.durabilityWarning, LF("副本已放好，但未能确认已写入磁盘，下次启动时会再次核对：%@", result.path));
    // The new name may not be durable yet: the record that covers it must stay.
    EXPECT_EQ(f.records().size(), 1u);
    // This recovery uses the real file system. It finds the copy complete at its target, counts it
    // as finished and drops the record, after which expectAllowedState can pass.
    const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
    EXPECT_EQ(recovery.alreadyFinished, 1);
    EXPECT_EQ(recovery.pending, std::vector<std::string>{});
    EXPECT_TRUE(expectAllowedState(f, f.destination + "/tree"));

    // The published copy has to go first, or the name tree would be taken. failedSync is already
    // true, so the hook does not throw again even if it is still installed, and a copy without a
    // fault must carry no warning.
    fs.reset();
    f.resetTargets();
    EXPECT_EQ(FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context).durabilityWarning,
              std::nullopt);
}

TEST(FolderTransfer, AFullDiskNamesTheItemAndTheDestination) {
    struct Case {
        FileSystemCall call;
        int nth;  // counted from when the copy's record is written
        int code;
        const char* text;
        // Widens the tree so that the copy syncs the whole file system instead of its entries one
        // by one; the syncFileSystem call is not reached otherwise.
        bool wide = false;
    };
    const char* full = "磁盘空间不足，未能将「%@」复制到「%@」";
    const char* quota = "已超出磁盘配额，未能将「%@」复制到「%@」";
    const std::vector<Case> cases = {
        {FileSystemCall::copyFileRange, 1, ENOSPC, full},
        {FileSystemCall::copyFileRange, 2, EDQUOT, quota},
        {FileSystemCall::makeDirectory, 2, ENOSPC, full},
        {FileSystemCall::setAttribute, 1, EDQUOT, quota},
        {FileSystemCall::renameNoReplace, 1, ENOSPC, full},
        // Writeback that finds no room, as the copied entries are synced.
        {FileSystemCall::fsync, 1, ENOSPC, full},
        {FileSystemCall::syncFileSystem, 1, EDQUOT, quota, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(fileSystemCallName(c.call)) + " " + std::to_string(c.code));
        CopyFixture f;
        if (c.wide) widen(f);
        FailingFileSystem fs;
        test::HookedFaultPoints points;
        // Stays at -1 until the copy's record is written and counts matching calls from 0 after
        // that, so the journal's own renames and syncs are not counted.
        int seen = -1;
        points.onReach = [&](std::string_view point) {
            if (point == faults::transfer::journalWritten) seen = 0;
        };
        fs.beforeCall = [&](FileSystemCall call) {
            // With nth 2, the first matching call raises seen to 1 and passes, and the second
            // raises it to 2 and throws. From then on seen < nth is false, so the calls that clean
            // up after the failure are left alone.
            if (seen >= 0 && seen < c.nth && call == c.call && ++seen == c.nth) throw posixError(c.code, "fake");
        };
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        context.faultPoints = &points;
        // The message names the top item, tree, even where the failing call worked on an entry
        // inside it.
        EXPECT_EQ(messageOf([&] { FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context); }),
                  LF(c.text, "tree", f.destination));
        // A lower number means that the chosen call was not reached often enough, and -1 that the
        // record was never written, so the fault did not strike.
        EXPECT_EQ(seen, c.nth);
        EXPECT_FALSE(expectAllowedState(f, f.destination + "/tree"));
    }
}

// With the syncs on the sync thread, every file and folder of the copy is synced
// before the copy is published: a few entries one by one, a wider tree by a sync of
// the file system once the whole of it is written.
TEST(FolderTransfer, EveryEntryIsSyncedBeforeTheCopyIsPublished) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "a wide tree" : "a few entries");
        CopyFixture f;
        if (wide) widen(f);
        const std::string published = f.destination + "/tree";
        test::ThreadedFileSystem fs;
        // The hooks can run on the sync thread, so what they record is written under this lock.
        std::mutex lock;
        // Entries are kept by device and inode, not by path: they are synced under the staging
        // name and looked up later under the published one, and a rename keeps the inode.
        std::set<std::pair<dev_t, ino_t>> synced;  // entries synced before the publication
        bool wholeCopySynced = false;
        fs.beforeFsync = [&](int fd) {
            struct stat status {};
            ASSERT_EQ(::fstat(fd, &status), 0);
            const std::lock_guard guard(lock);
            // Syncs that come after the publication are left out, since they say nothing about the
            // order under test.
            if (!test::pathExists(published)) synced.emplace(status.st_dev, status.st_ino);
        };
        fs.beforeSyncFileSystem = [&](int) {
            // The sync counts only if the staging item is already complete at this moment. A sync
            // of the file system that came too early would miss the entries written after it.
            const auto staging = f.stagingItems();
            const bool whole = staging.size() == 1 && FileContentDigest::read(f.destination + "/" + staging.front(),
                                                                              nullptr, false, FileSystem::system())
                                                              .content == f.sourceDigest.content;
            const std::lock_guard guard(lock);
            if (whole && !test::pathExists(published)) wholeCopySynced = true;
        };
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        ASSERT_EQ(FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context).path, published);
        EXPECT_TRUE(expectAllowedState(f, published));
        // This holds in both directions: a wide tree needs the sync of the file system, and a
        // small one must do without it.
        EXPECT_EQ(wholeCopySynced, wide);
        // The iterator yields what lies below the folder but not the folder itself, so that is
        // added by hand. Links are left out, as a symbolic link cannot be opened for an fsync of
        // its own.
        std::vector<std::string> entries{published};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(published))
            if (!entry.is_symlink()) entries.push_back(entry.path().string());
        for (const auto& entry : entries) {
            struct stat status {};
            ASSERT_EQ(::lstat(entry.c_str(), &status), 0);
            EXPECT_TRUE(wholeCopySynced || synced.contains({status.st_dev, status.st_ino})) << entry;
        }
    }
}

// A large file goes to disk while it is copied, not only once it is complete; a sync
// that fails on the way fails the copy.
TEST(FolderTransfer, ALargeFileIsSyncedAsItIsCopied) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a failing sync" : "every sync succeeds");
        CopyFixture f;
        const std::string large = f.root / "large.bin";
        // One MiB more than two batches, so a full batch has been copied while a good part of the
        // file is still to come.
        const std::size_t size = 2 * FileTreeCopier::syncBatchBytes + (1 << 20);
        {
            std::string block(1 << 20, 'x');
            const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            for (std::size_t done = 0; done < size; done += block.size()) {
                // The first byte of each block runs from a to z and starts over: block 0 gets a,
                // block 25 gets z, block 26 gets a again. Neighbouring blocks therefore differ,
                // and a swapped or repeated one changes the content.
                block[0] = static_cast<char>('a' + done / block.size() % 26);
                ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
            }
            ::close(fd);
        }
        const std::string target = f.destination + "/large.bin";
        test::ThreadedFileSystem fs;
        std::atomic<int> partial{0};
        // Syncs of the copy under its staging name while it is shorter than the source.
        fs.beforeFsync = [&](int fd) {
            std::error_code ignored;
            // The link under /proc/self/fd gives the path the descriptor is open on, which tells
            // syncs of the copy from those of records and folders. If it cannot be read, the path
            // is empty, lacks the prefix and the sync is ignored.
            const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored);
            struct stat status {};
            if (path.filename().string().rfind(FolderCopyJournal::stagingPrefix(), 0) != 0 || ::fstat(fd, &status) != 0)
                return;
            // The size test comes first, so partial counts early syncs alone, in both runs. When
            // failing is set, just the first of them throws.
            if (status.st_size < static_cast<off_t>(size) && ++partial == 1 && failing) throw posixError(EIO, "fsync");
        };
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        if (failing) {
            // The failure may arise on the sync thread, yet it has to reach the caller of copy as
            // an exception.
            EXPECT_THROW(FolderTransfer::copy(large, target, nullptr, f.data, std::nullopt, context),
                         std::system_error);
            EXPECT_FALSE(test::pathExists(target));
        } else {
            FolderTransfer::copy(large, target, nullptr, f.data, std::nullopt, context);
            EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content,
                      FileContentDigest::read(large, nullptr, false, FileSystem::system()).content);
        }
        // Without an early sync the failing run would have had nothing to fail on, and the other
        // would show only an ordinary copy.
        EXPECT_GE(partial.load(), 1);
        EXPECT_EQ(f.stagingItems(), std::vector<std::string>{});
        EXPECT_EQ(f.records(), std::vector<std::string>{});
    }
}

// Every call of a successful copy is made to fail in turn.
TEST(FolderTransfer, EveryFailingCallLeavesAnAllowedState) {
    CopyFixture f;
    FailingFileSystem fs;
    MoveContext context = test::systemContext();
    context.fileSystem = &fs;
    SequentialUuidGenerator uuids;
    context.uuids = &uuids;
    FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context);
    // The run without faults sets the number of rounds. The lower bound in the next line keeps a
    // counter that did not count from turning the loop into an empty one.
    const auto calls = fs.calls();
    ASSERT_GT(calls, 50u);
    for (std::uint64_t n = 1; n <= calls; ++n) {
        // The earlier round's copy has to go, or the name would be taken, and the fake file system
        // has to count from 1 again for n to mean the same call.
        f.resetTargets();
        fs.reset();
        fs.failCall(n, EIO);
        std::string error;
        try {
            FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, context);
        } catch (const std::exception& thrown) {
            error = failureText(thrown);
        }
        // The log starts at index 0, so call n is entry n - 1. The name is read before the
        // recovery and goes into the trace of each failure below.
        const auto failedCall = fileSystemCallName(fs.log()[n - 1]);
        SCOPED_TRACE("call " + std::to_string(n) + " " + failedCall);
        // Recovery runs without the fault, as on a later start with a working disk, and has to
        // settle whatever the failed call left.
        const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
        EXPECT_EQ(recovery.pending, std::vector<std::string>{});
        const bool copied = expectAllowedState(f, f.destination + "/tree");
        // A failure is reported, unless only a close after the work failed.
        if (error.empty()) {
            // The rule goes one way. Without an exception the copy must be there, but an exception
            // may come with or without a finished copy.
            EXPECT_TRUE(copied);
        }
    }
}

TEST(FolderTransfer, CrashAtEveryFaultPointIsRecovered) {
    // The second round aims at the sentinel, whose name is taken, so the copy has to be refused
    // instead of interrupted.
    for (const bool taken : {false, true}) {
        CopyFixture f;
        const std::string target = taken ? f.sentinel : f.destination + "/tree";
        test::CrashLoop loop;
        loop.setUp = [&] { f.resetTargets(); };
        loop.operation = [&](FaultPoints& points) {
            MoveContext context = test::systemContext();
            context.faultPoints = &points;
            FileTransferControl control(nullptr, [] { return 0.0; });
            FolderTransfer::copy(f.source, target, &control, f.data, std::nullopt, context);
        };
        std::vector<std::string> seen;
        loop.check = [&](const std::string& point) {
            seen.push_back(point);
            const auto first = FolderCopyJournal::recover(f.data, test::systemContext());
            EXPECT_EQ(first.pending, std::vector<std::string>{});
            // The process that wrote the record is gone, so the record may not be taken for a copy
            // still running.
            EXPECT_EQ(first.active, 0);
            EXPECT_LE(first.cleaned + first.alreadyFinished, 1);
            const bool copied = expectAllowedState(f, f.destination + "/tree");
            // At these points the copy has been published and must survive the crash; an empty
            // point is held to the same rule. In the taken round nothing is ever put at tree, so
            // the expected value is false.
            if (point.empty() || point == faults::transfer::published || point == faults::transfer::folderSynced) {
                EXPECT_EQ(copied, !taken);
            }
            if (point == faults::transfer::beforePublish) {
                EXPECT_FALSE(copied);
            }
            // A second recovery finds nothing to do and changes nothing.
            const auto before = FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system());
            EXPECT_EQ(FolderCopyJournal::recover(f.data, test::systemContext()), FolderCopyJournal::Recovery{});
            EXPECT_EQ(FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system()), before);
        };
        const auto outcome = test::runCrashLoop(loop);
        // The refusal comes before the first fault point, so there was no place to crash at, and
        // the list of expected points does not apply to this round.
        if (taken) {
            EXPECT_EQ(outcome.failure, "目标已有同名文件，未覆盖：tree");
            EXPECT_TRUE(outcome.points.empty());
            continue;
        }
        EXPECT_TRUE(outcome.completed) << outcome.failure;
        const std::vector<std::string_view> expectedKinds = {faults::copyJournal::temporaryWritten,
                                                             faults::copyJournal::published,
                                                             faults::transfer::journalWritten,
                                                             faults::transfer::data,
                                                             faults::transfer::entry,
                                                             faults::transfer::beforePublish,
                                                             faults::transfer::published,
                                                             faults::transfer::folderSynced};
        // Presence is checked, not order or number. A point that is no longer reached would
        // otherwise go without its crash test unnoticed.
        for (const auto& kind : expectedKinds)
            EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), kind), outcome.points.end()) << kind;
    }
}

TEST(FolderTransfer, CrashDuringRecoveryIsRecoveredByTheNextStart) {
    CopyFixture f;
    test::CrashLoop loop;
    loop.setUp = [&] {
        f.resetTargets();
        // What a copy that died mid-data leaves: an unlocked record and a partial item.
        auto ticket = FolderCopyJournal::begin(f.destination, f.data, test::systemContext());
        // The ticket ends with this block, while the staging folder and the record stay for the
        // recovery to find.
        test::makeDirectoryAt(ticket->stagingPath());
        // These are the first three of the six bytes of the fixture's a.txt, so the item cannot
        // pass for a complete copy.
        test::writeTextFile(ticket->stagingPath() + "/a.txt", "alp");
    };
    // Here the recovery is the operation that gets interrupted, not a copy.
    loop.operation = [&](FaultPoints& points) {
        MoveContext context = test::systemContext();
        context.faultPoints = &points;
        FolderCopyJournal::recover(f.data, context);
    };
    loop.check = [&](const std::string&) {
        const auto recovery = FolderCopyJournal::recover(f.data, test::systemContext());
        EXPECT_EQ(recovery.pending, std::vector<std::string>{});
        // A partial item must never be published, so the target stays absent wherever the first
        // recovery was stopped.
        EXPECT_FALSE(expectAllowedState(f, f.destination + "/tree"));
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed);
    // The order matters as much as the names. If the record went first, a crash between the two
    // steps would leave a staging item that no record points to.
    EXPECT_EQ(outcome.points, (std::vector<std::string>{std::string(faults::copyJournal::beforeStagingRemoved),
                                                        std::string(faults::copyJournal::beforeRecordRemoved)}));
}

}  // namespace
}  // namespace zavorovu
