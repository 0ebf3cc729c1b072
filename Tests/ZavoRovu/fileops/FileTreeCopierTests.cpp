/*
 * Copies and moves real trees holding the entries that are easy to lose: pipes, sockets, devices,
 * sparse files and hard links. Most tests build a tree with plain system calls, run a transfer,
 * then compare the result by lstat and content digest and look for leftovers. Where a fallback or
 * a failure is wanted, a wrapping file system fails a chosen call. The last test drives the copier
 * directly, and checks that what it recorded while copying agrees with fresh readings and stops
 * agreeing after a change.
 */
#include "ZavoRovu/fileops/FileTreeCopier.h"

#include "ZavoRovu/fileops/CopyFixture.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FailureMessage.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderTransfer.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <set>

namespace zavorovu {
namespace {

using test::CopyFixture;
using test::messageOf;

// Describes a link itself, not its target. If lstat fails, the test is marked as failed and an
// all-zero status comes back, so callers go on without a check of their own.
struct stat lstatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A listening-free Unix socket bound at `path`; the descriptor is closed at once, the
// entry stays.
void makeSocketAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address field is short and must also hold the closing zero byte, so a path as long as
    // the field is already too long. A deep temporary directory fails here instead of overrunning
    // it.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(FileTreeCopier, CopiesNamedPipesWithTheirModeOwnerAndTimes) {
    CopyFixture f;
    ASSERT_EQ(::mkfifo((f.source + "/sub/pipe").c_str(), 0640), 0);
    const bool privileged = ::geteuid() == 0;
    // Only root may give a file to another user, so ownership is checked only when the tests run
    // as root.
    if (privileged) {
        ASSERT_EQ(::lchown((f.source + "/sub/pipe").c_str(), 65534, 65534), 0);
    }
    // The modification time has a part below the second, 250000 microseconds, so a copy that kept
    // whole seconds only would differ in tv_nsec.
    const struct timeval times[2] = {{1400000000, 0}, {1500000000, 250000}};
    ASSERT_EQ(::utimes((f.source + "/sub/pipe").c_str(), times), 0);
    const struct stat original = lstatOf(f.source + "/sub/pipe");

    const std::string tree =
        FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, test::systemContext()).path;
    // Takes the pipe as the item itself, which must give the same result as a pipe met inside a
    // tree.
    const std::string single = FolderTransfer::copy(f.source + "/sub/pipe", f.destination + "/pipe", nullptr, f.data,
                                                    std::nullopt, test::systemContext())
                                   .path;
    for (const auto& copy : {tree + "/sub/pipe", single}) {
        SCOPED_TRACE(copy);
        const struct stat copied = lstatOf(copy);
        EXPECT_TRUE(S_ISFIFO(copied.st_mode));
        EXPECT_EQ(copied.st_mode & 07777, 0640u);
        // Another inode shows that a new pipe was made, not a further name for the old one.
        EXPECT_NE(copied.st_ino, original.st_ino);
        EXPECT_EQ(copied.st_mtim.tv_sec, original.st_mtim.tv_sec);
        EXPECT_EQ(copied.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
        if (privileged) {
            EXPECT_EQ(copied.st_uid, 65534u);
            EXPECT_EQ(copied.st_gid, 65534u);
        }
    }
    EXPECT_EQ(test::readTextFile(tree + "/sub/b.bin"), std::string(70000, 'b'));
    EXPECT_EQ(f.stagingItems(), std::vector<std::string>{});
    EXPECT_EQ(f.records(), std::vector<std::string>{});
}

// A socket or a device at `special` below the tree is refused by name, in a tree and as
// the item itself, and nothing stays behind.
void expectRefusedByName(CopyFixture& f) {
    // The message gives the path from the tree's own name downwards, while an item copied by
    // itself is named alone.
    EXPECT_EQ(
        messageOf([&] { FolderTransfer::copyInto(f.source, f.destination, nullptr, f.data, test::systemContext()); }),
        LF("不能复制套接字或设备文件：%@", "tree/sub/special"));
    EXPECT_EQ(messageOf([&] {
                  FolderTransfer::copy(f.source + "/sub/special", f.destination + "/special", nullptr, f.data,
                                       std::nullopt, test::systemContext());
              }),
              LF("不能复制套接字或设备文件：%@", "special"));
    // The fixture's sentinel is the only entry left, so neither a partial copy nor a staging item
    // remains.
    EXPECT_EQ(test::directoryNames(f.destination), std::vector<std::string>{"sentinel.txt"});
    EXPECT_EQ(f.records(), std::vector<std::string>{});
}

TEST(FileTreeCopier, RefusesASocketByName) {
    CopyFixture f;
    makeSocketAt(f.source + "/sub/special");
    expectRefusedByName(f);
}

TEST(FileTreeCopier, RefusesADeviceByName) {
    CopyFixture f;
    // Making a device node needs rights the test may lack, even as root in a container, so a
    // refusal skips the test.
    if (::mknod((f.source + "/sub/special").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    expectRefusedByName(f);
}

// st_blocks counts units of 512 bytes whatever the file system's own block size is.
std::int64_t allocatedBytes(const std::string& path) {
    return static_cast<std::int64_t>(lstatOf(path).st_blocks) * 512;
}

// A file of `size` bytes that holds data only in `ranges` (offset, length); the rest are
// holes.
void writeSparseFile(const std::string& path, std::int64_t size,
                     const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    // The length is set first, so whatever the ranges leave out stays a hole, including one at the
    // end that no write would reach.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    for (const auto& [offset, length] : ranges) {
        // The letter depends on the offset, so data copied to the wrong place changes the content:
        // a range at 0 holds "a", one at 8 MiB holds "c" (8388608 % 23 = 2).
        const std::string bytes(static_cast<std::size_t>(length), static_cast<char>('a' + offset % 23));
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    }
    // Some file systems allocate blocks only when data is written back; without this the allocated
    // size read later could be too small.
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
}

TEST(FileTreeCopier, CopiesOnlyTheDataOfSparseFiles) {
    constexpr std::int64_t mib = 1 << 20;
    struct Case {
        std::string name;
        std::int64_t size;
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    };
    const std::vector<Case> cases = {
        {"data-then-hole", 64 * mib, {{0, mib}}},
        {"holes-around-data", 48 * mib, {{8 * mib, mib}, {40 * mib, 2 * mib}}},
        {"data-at-the-end", 32 * mib, {{30 * mib, 2 * mib}}},
        {"only-a-hole", 32 * mib, {}},
        {"not-sparse", 3 * mib + 5, {{0, 3 * mib + 5}}},
    };
    for (const bool kernelCopy : {true, false}) {
        SCOPED_TRACE(kernelCopy ? "copy_file_range" : "read and write");
        test::TemporaryDirectory root;
        test::makeDirectoryAt(root / "tree");
        test::makeDirectoryAt(root / "destination");
        std::int64_t total = 0;
        for (const auto& c : cases) {
            writeSparseFile(root / ("tree/" + c.name), c.size, c.ranges);
            total += c.size;
        }
        // This file has 1 MiB of data in 64 MiB of length. If half of that or more is allocated,
        // holes are being filled here and the comparison below would mean nothing.
        if (allocatedBytes(root / "tree/data-then-hole") >= 32 * mib)
            GTEST_SKIP() << "the file system here keeps no holes";

        FailingFileSystem fs;
        // Refusing the first kernel copy with EXDEV sends the copier to plain reading and writing,
        // so both ways meet the same files.
        if (!kernelCopy) fs.failCall(1, EXDEV, FileSystemCall::copyFileRange);
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        FileTransferControl control(nullptr, [] { return 0.0; });
        const std::string copy =
            FolderTransfer::copyInto(root / "tree", root / "destination", &control, root / "data", context).path;
        EXPECT_EQ(fs.failed(), !kernelCopy);
        // Progress covers the files' lengths, as the estimate does.
        EXPECT_EQ(control.snapshot().copiedBytes, total);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string original = root / ("tree/" + c.name);
            const std::string copied = copy + "/" + c.name;
            EXPECT_EQ(lstatOf(copied).st_size, c.size);
            // The extra MiB allows for different rounding of blocks. For "data-then-hole" the
            // limit is about 2 MiB, while a copy with its hole written out would take 64.
            EXPECT_LE(allocatedBytes(copied), allocatedBytes(original) + mib);
            EXPECT_EQ(FileContentDigest::read(copied, nullptr, false, FileSystem::system()).content,
                      FileContentDigest::read(original, nullptr, false, FileSystem::system()).content);
        }
    }
}

// A tree whose file "a" has two more names in it ("sub/a2", "sub/deeper/a3"), whose
// pipe and link have a second name each, and whose "lonely" has its other name outside.
struct LinkedTree {
    // Has to stay the first member: the paths below are built from it when the fixture is
    // constructed.
    test::TemporaryDirectory root;
    std::string tree = root / "tree";
    std::string destination = root / "destination";
    std::string data = root / "data";

    // Tests that take a content digest pass false, because the digest reads no pipe.
    explicit LinkedTree(bool special = true) {
        test::makeDirectoryAt(tree);
        test::makeDirectoryAt(tree + "/sub");
        test::makeDirectoryAt(tree + "/sub/deeper");
        test::makeDirectoryAt(destination);
        test::writeTextFile(tree + "/a", std::string(5000, 'a'), 0640);
        EXPECT_EQ(::link((tree + "/a").c_str(), (tree + "/sub/a2").c_str()), 0);
        EXPECT_EQ(::link((tree + "/a").c_str(), (tree + "/sub/deeper/a3").c_str()), 0);
        test::writeTextFile(tree + "/lonely", "lonely");
        // In the source this file has two names, but only one lies in the tree, so the copy must
        // end up with a link count of 1.
        EXPECT_EQ(::link((tree + "/lonely").c_str(), (root / "outside").c_str()), 0);
        EXPECT_EQ(::symlink("a", (tree + "/link").c_str()), 0);
        EXPECT_EQ(::link((tree + "/link").c_str(), (tree + "/sub/link2").c_str()), 0);
        if (special) {
            EXPECT_EQ(::mkfifo((tree + "/pipe").c_str(), 0600), 0);
            EXPECT_EQ(::link((tree + "/pipe").c_str(), (tree + "/sub/pipe2").c_str()), 0);
        }
    }
};

void expectLinksKept(const std::string& tree, const std::string& copy, bool special) {
    using Names = std::vector<std::string>;
    // Each group lists the names that must share one inode in the copy.
    std::vector<Names> groups = {{"/a", "/sub/a2", "/sub/deeper/a3"}, {"/link", "/sub/link2"}};
    if (special) groups.push_back({"/pipe", "/sub/pipe2"});
    for (const auto& names : groups) {
        SCOPED_TRACE(names.front());
        const struct stat first = lstatOf(copy + names.front());
        // The copies are linked to each other and never to the source, where a later edit would
        // reach both.
        EXPECT_NE(first.st_ino, lstatOf(tree + names.front()).st_ino);
        // The count must equal the group's size, which also rules out a leftover name elsewhere,
        // such as in a staging folder.
        EXPECT_EQ(first.st_nlink, names.size());
        for (const auto& name : names) EXPECT_EQ(lstatOf(copy + name).st_ino, first.st_ino) << name;
    }
    EXPECT_EQ(lstatOf(copy + "/lonely").st_nlink, 1u);
    EXPECT_EQ(test::readTextFile(copy + "/sub/deeper/a3"), std::string(5000, 'a'));
    EXPECT_EQ(lstatOf(copy + "/sub/a2").st_mode & 07777, 0640u);
}

TEST(FileTreeCopier, KeepsHardLinksBetweenEntriesOfTheTree) {
    LinkedTree t;
    FileTransferControl control(nullptr, [] { return 0.0; });
    const std::string copy =
        FolderTransfer::copyInto(t.tree, t.destination, &control, t.data, test::systemContext()).path;
    expectLinksKept(t.tree, copy, true);
    // Progress counts every name, as the estimate does.
    EXPECT_EQ(control.snapshot().copiedBytes,
              FileTransferControl::estimatedBytes({t.tree}, nullptr, FileSystem::system()));
}

// Where a second name cannot be linked, it becomes a copy of its own, as before.
TEST(FileTreeCopier, ANameThatCannotBeLinkedIsCopied) {
    for (const int code : {EMLINK, EPERM, EACCES, EOPNOTSUPP}) {
        SCOPED_TRACE(code);
        LinkedTree t(false);
        FailingFileSystem fs;
        // Only the first attempt to link fails, so later names can still be linked.
        fs.failCall(1, code, FileSystemCall::makeHardLink);
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        const std::string copy = FolderTransfer::copyInto(t.tree, t.destination, nullptr, t.data, context).path;
        EXPECT_TRUE(fs.failed());
        EXPECT_EQ(FileContentDigest::read(copy, nullptr, false, FileSystem::system()).content,
                  FileContentDigest::read(t.tree, nullptr, false, FileSystem::system()).content);
        std::set<ino_t> inodes;
        for (const char* name : {"/a", "/sub/a2", "/sub/deeper/a3"}) inodes.insert(lstatOf(copy + name).st_ino);
        // Of the three names, one is copied first, one fails to link and becomes a file of its
        // own, and one is linked: two inodes. One inode would mean the failure had no effect,
        // three that linking was given up altogether.
        EXPECT_EQ(inodes.size(), 2u);
    }
}

TEST(FileTreeCopier, EveryFailingCallOfALinkedCopyLeavesNothingBehind) {
    LinkedTree t(false);
    FailingFileSystem fs;
    MoveContext context = test::systemContext();
    context.fileSystem = &fs;
    const auto content = FileContentDigest::read(t.tree, nullptr, false, FileSystem::system()).content;
    // A run without failures finds out how many calls there are; the loop then fails each of them
    // in turn.
    FolderTransfer::copyInto(t.tree, t.destination, nullptr, t.data, context);
    const auto calls = fs.calls();
    for (std::uint64_t n = 1; n <= calls; ++n) {
        // Destination and journal data are cleared so that each run starts from the same state as
        // the counted one and call n is reached again.
        std::filesystem::remove_all(t.destination);
        std::filesystem::remove_all(t.data);
        test::makeDirectoryAt(t.destination);
        fs.reset();
        fs.failCall(n, EIO);
        try {
            // Both outcomes are accepted, since some failures are recovered from and others end
            // the copy. What counts is the state found afterwards.
            FolderTransfer::copyInto(t.tree, t.destination, nullptr, t.data, context);
        } catch (const std::exception&) {}
        // The failed call is logged too, so entry n - 1 names the call that was made to fail.
        SCOPED_TRACE("call " + std::to_string(n) + " " + fileSystemCallName(fs.log()[n - 1]));
        // Recovery runs on the real file system, as it would after a restart, and must leave
        // nothing to be done.
        EXPECT_EQ(FolderCopyJournal::recover(t.data, test::systemContext()).pending, std::vector<std::string>{});
        const auto names = test::directoryNames(t.destination);
        // Either no copy or one under its final name may be there; in the second case it has to be
        // complete, which the digest shows.
        EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"tree"});
        if (!names.empty()) {
            EXPECT_EQ(FileContentDigest::read(t.destination + "/tree", nullptr, false, FileSystem::system()).content,
                      content);
        }
    }
}

// The digest reads every name, so a cross-volume move verifies a copy with its links.
TEST(FileTreeCopier, AMoveAcrossVolumesKeepsHardLinks) {
    LinkedTree t(false);
    // The move must cross to another file system, where a rename cannot do it; without one the
    // test is skipped.
    test::OtherVolume other(t.root.path());
    if (other.path.empty()) GTEST_SKIP() << other.why;
    test::makeDirectoryAt(other.path + "/to");
    const std::string target = other.path + "/to/tree";
    // The source's identity is read before the move and handed over, which ties the move to this
    // very tree and not just to its path.
    FolderMove::move(t.tree, target, FileEntryIdentity::read(t.tree, FileSystem::system()), nullptr, t.data,
                     test::systemContext());
    EXPECT_FALSE(test::pathExists(t.tree));
    std::vector<std::string> names = {"/a", "/sub/a2", "/sub/deeper/a3"};
    const auto inode = lstatOf(target + "/a").st_ino;
    for (const auto& name : names) EXPECT_EQ(lstatOf(target + name).st_ino, inode) << name;
    // The symbolic link's second name has to stay a hard link as well, not become a second link
    // with the same target.
    EXPECT_EQ(lstatOf(target + "/sub/link2").st_ino, lstatOf(target + "/link").st_ino);
}

// A move must be able to delete its source, which it does only after comparing digests,
// and the digest reads no pipe: a move across volumes still refuses one before copying.
TEST(FileTreeCopier, AMoveAcrossVolumesStillRefusesANamedPipe) {
    test::MoveFixture f;
    test::OtherVolume other(f.root.path());
    if (other.path.empty()) GTEST_SKIP() << other.why;
    test::makeDirectoryAt(other.path + "/to");
    ASSERT_EQ(::mkfifo((f.source + "/pipe").c_str(), 0600), 0);
    const auto identity = f.identity();
    EXPECT_EQ(
        messageOf([&] { FolderMove::move(f.source, other.path + "/to/item", identity, nullptr, f.data, f.context()); }),
        L("目录中包含不支持移动的特殊文件，原文件保留"));
    EXPECT_TRUE(S_ISFIFO(lstatOf(f.source + "/pipe").st_mode));
    // An empty destination shows that the refusal came before the first entry was copied.
    EXPECT_EQ(test::directoryNames(other.path + "/to"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zavorovu

namespace zavorovu {
namespace {

// What a recording copier keeps of its source is what a reading of the source finds
// while nothing changes, with its work on threads and without (large, sparse, linked
// and small files); any change after the copy (bytes with the time put back, an entry
// added or removed, a mode) makes the reading say so, and the copy's reading stands on
// what was read back only while the copy is untouched.
TEST(FileTreeCopier, WhatARecordingCopyKeepsOfItsSourceIsWhatAReadingFinds) {
    // Changes two bytes without changing the size and puts the modification time back, so size and
    // time alone would not betray it. The change time cannot be set this way and still moves on.
    // The file must be longer than 102 bytes to keep its size.
    const auto overwrite = [](const std::string& path) {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "ZZ", 2, 100), 2);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    };
    struct Change {
        const char* name;
        std::function<void(const std::string& tree)> apply;
    };
    // The entry without a function is the control case: the expectations below test `apply` for
    // null to decide between agreement and difference.
    const std::vector<Change> changes = {
        {"nothing", nullptr},
        {"a large file's bytes", [&](const std::string& tree) { overwrite(tree + "/large.bin"); }},
        {"a small file's bytes", [&](const std::string& tree) { overwrite(tree + "/small.txt"); }},
        {"an entry added", [](const std::string& tree) { test::writeTextFile(tree + "/sub/new", "new"); }},
        {"an entry removed", [](const std::string& tree) { ASSERT_EQ(::unlink((tree + "/sub/second").c_str()), 0); }},
        {"a mode", [](const std::string& tree) { ASSERT_EQ(::chmod((tree + "/small.txt").c_str(), 0600), 0); }},
    };
    for (const bool threaded : {true, false}) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(threaded ? "threaded, " : "one thread, ") + change.name);
            test::TemporaryDirectory root;
            const std::string tree = root / "tree";
            test::makeDirectoryAt(tree);
            test::makeDirectoryAt(tree + "/sub");
            std::string large(3 << 20, 'l');
            large[12345] = 'x';
            test::writeTextFile(tree + "/large.bin", large);
            test::writeTextFile(tree + "/small.txt", std::string(500, 's'));
            test::writeTextFile(tree + "/sub/first", std::string(300, 'f'));
            ASSERT_EQ(::link((tree + "/sub/first").c_str(), (tree + "/sub/second").c_str()), 0);
            ASSERT_EQ(::symlink("../small.txt", (tree + "/sub/link").c_str()), 0);
            {
                const int fd = ::open((tree + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
                ASSERT_GE(fd, 0);
                // Writing at 4 MiB into an empty file leaves everything before it a hole, so three
                // bytes of data sit at the end.
                ASSERT_EQ(::pwrite(fd, "end", 3, 4 << 20), 3);
                ::close(fd);
            }
            // The wrapper is used here without any failure set; it stands for the run without
            // threads, while the system's own object allows them.
            FailingFileSystem serial;
            FileSystem& fs = threaded ? FileSystem::system() : static_cast<FileSystem&>(serial);
            SequentialUuidGenerator uuids;
            const FileEngineContext context(fs, uuids);
            const int from = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY);
            FileTreeCopier copier(context, nullptr);
            // Recording has to be switched on before the copy starts, since it gathers its facts
            // while the source is being read.
            copier.recordSource();
            copier.synchronize();
            copier.copy(from, "tree", FileEntryIdentity::read(tree, fs), from, "copy");
            ::close(from);
            // Read in full after the copy and before the change, so it describes the state the
            // copier saw and serves as the reference for all that follows.
            const auto plain = FileContentDigest::read(tree, nullptr, false, fs);

            if (change.apply) change.apply(tree);
            // Compares the source as it is now with what the copier kept of it; `matchesCopied`
            // carries the verdict.
            const auto source =
                FileContentDigest::read(tree, nullptr, {.copied = &copier.source(), .spread = true}, fs);
            EXPECT_EQ(source.matchesCopied, change.apply == nullptr);
            EXPECT_EQ(source.snapshot == plain, change.apply == nullptr);
            // The stamps gathered along with the reading must equal those of a separate walk, in
            // the changed tree as well.
            EXPECT_EQ(source.stamps, FileContentDigest::stamps(tree, false, nullptr, fs));

            // The change has touched only the source so far, so the copy must still have the
            // reference content, whichever case is running.
            const auto copy = FileContentDigest::read(
                root / "copy", nullptr, {.written = &copier.source(), .stampsWithoutItemChange = true, .spread = true},
                fs);
            EXPECT_EQ(copy.snapshot.content, plain.content);
            // The `true` matches `stampsWithoutItemChange` in the reading above; both sides must
            // leave out the same thing to be comparable.
            EXPECT_EQ(copy.stamps, FileContentDigest::stamps(root / "copy", true, nullptr, fs));
            if (change.apply) {
                // The same change is now made to the copy. What was recorded for it no longer
                // holds, and a reading that still relied on the record would return the old
                // content.
                change.apply(root / "copy");
                const auto changed =
                    FileContentDigest::read(root / "copy", nullptr, {.written = &copier.source(), .spread = true}, fs);
                // This must hold for the mode case too, so the content digest covers modes and not
                // only names and bytes.
                EXPECT_NE(changed.snapshot.content, plain.content);
            }
        }
    }
}

}  // namespace
}  // namespace zavorovu
