/*
 * Exercises the file calls against the real disk in a temporary directory, then the two tools
 * other tests build on: a file system that fails a chosen call, and a loop that stops an operation
 * at its fault points in turn. Expected failures go through one helper that turns an exception
 * into its errno, so a refusal and a success compare as plain numbers. The probe test needs more:
 * it asks from a forked child that has given up root, and gets the answers back through a pipe.
 * The crash loop tests run scripted operations whose points are known, and check which points are
 * reached and how a differing path is reported.
 */
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FileSystem.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// Gives the errno carried by the exception, or 0 when the call returns, so a call that wrongly
// succeeds shows up as 0 against the expected code. Something thrown that is no std::exception
// passes through and fails the test.
int codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return errorCodeOf(error);
    }
    return 0;
}

TEST(FileSystem, RenameNoReplaceRefusesATakenNameAndKeepsBothFiles) {
    TemporaryDirectory dir;
    test::writeTextFile(dir / "a", "A");
    test::writeTextFile(dir / "b", "B");
    auto& fs = FileSystem::system();
    // The refusal must come without side effects: the two reads after it show that neither file
    // was moved or overwritten.
    EXPECT_EQ(codeOf([&] { fs.renameNoReplace(AT_FDCWD, dir / "a", AT_FDCWD, dir / "b"); }), EEXIST);
    EXPECT_EQ(test::readTextFile(dir / "a"), "A");
    EXPECT_EQ(test::readTextFile(dir / "b"), "B");
    // "c" is free, so the same call now succeeds. The text "A" then travels on from "c" over "b",
    // which is why "b" reads "A" at the end.
    fs.renameNoReplace(AT_FDCWD, dir / "a", AT_FDCWD, dir / "c");
    EXPECT_EQ(test::readTextFile(dir / "c"), "A");
    fs.renameReplacing(AT_FDCWD, dir / "c", AT_FDCWD, dir / "b");
    EXPECT_EQ(test::readTextFile(dir / "b"), "A");
}

TEST(FileSystem, StatusDescribesALinkItselfAndListsNamesAsBytes) {
    TemporaryDirectory dir;
    auto& fs = FileSystem::system();
    fs.makeSymbolicLink("missing", AT_FDCWD, dir / "link");
    // The last byte, 0xFF, never occurs in valid UTF-8, so a listing that decoded or repaired
    // names could not return this one unchanged.
    const std::string odd = "caf\xC3\xA9\xFF";
    test::writeTextFile(dir / odd, "x");
    // The link's target does not exist, so a status that followed it would throw ENOENT here.
    const FileStatus link = fs.status(AT_FDCWD, dir / "link", AT_SYMLINK_NOFOLLOW);
    EXPECT_TRUE(link.isSymbolicLink());
    // A symbolic link's size is the length of its target text, and "missing" has 7 bytes.
    EXPECT_EQ(link.size, 7);
    EXPECT_EQ(fs.readSymbolicLink(AT_FDCWD, dir / "link"), "missing");
    FileDescriptor folder = openFile(fs, AT_FDCWD, dir.path(), O_RDONLY | O_DIRECTORY);
    auto names = fs.listDirectory(folder.get());
    // A directory lists its names in no promised order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{odd, "link"}));
    // With AT_EMPTY_PATH an empty name means the descriptor itself, here the open folder.
    const FileStatus self = fs.status(folder.get(), "", AT_EMPTY_PATH);
    EXPECT_TRUE(self.isDirectory());
    EXPECT_EQ(codeOf([&] { fs.status(AT_FDCWD, dir / "none", AT_SYMLINK_NOFOLLOW); }), ENOENT);
}

// The first wanted name stops the reading, in the order the listing gives; a wrapper
// that only lists gives the same answer.
TEST(FileSystem, FirstEntryGivesTheFirstNameWantedInListingOrder) {
    TemporaryDirectory dir;
    auto& fs = FileSystem::system();
    for (const char* name : {".DS_Store", "a", "b", "c"}) test::writeTextFile(dir / name, "x");
    FileDescriptor folder = openFile(fs, AT_FDCWD, dir.path(), O_RDONLY | O_DIRECTORY);
    const std::vector<std::string> listed = fs.listDirectory(folder.get());
    std::vector<std::string> seen;
    // Records each name it is offered before judging it, so `seen` shows how far the reading went.
    const auto wanted = [&seen](std::string_view name) {
        seen.emplace_back(name);
        return name != ".DS_Store";
    };
    const auto first = fs.firstEntry(folder.get(), wanted);
    ASSERT_TRUE(first);
    EXPECT_EQ(seen.back(), *first);
    // The names offered must be a prefix of the full listing: same order, none skipped. This
    // relies on the folder not changing between the two readings.
    EXPECT_EQ(seen, std::vector<std::string>(listed.begin(), listed.begin() + static_cast<long>(seen.size())))
        << "read no further than the first wanted name";
    // Only ".DS_Store" is turned down. If it is listed first, the next name ends the reading after
    // two; otherwise the first name does so after one.
    EXPECT_LE(seen.size(), 2u);
    EXPECT_EQ(fs.firstEntry(folder.get(), [](std::string_view name) { return name == "none"; }), std::nullopt);
    EXPECT_EQ(fs.firstEntry(folder.get(), [](std::string_view name) { return name == "c"; }), "c");
    FailingFileSystem wrapped(fs);
    EXPECT_EQ(wrapped.firstEntry(folder.get(), [](std::string_view name) { return name == "b"; }), "b");
}

TEST(FileSystem, SeeksPastTheDataAndMakesPipesAndHardLinks) {
    TemporaryDirectory dir;
    auto& fs = FileSystem::system();
    FileDescriptor file = openFile(fs, AT_FDCWD, dir / "f", O_RDWR | O_CREAT | O_EXCL, 0600);
    writeAll(fs, file.get(), "abc");
    // Makes the file longer than its data: bytes 0 to 2 are written, 3 to 9 only exist through the
    // new length. The end is therefore at 10, while the search for data from 0 still answers 0.
    fs.truncate(file.get(), 10);
    EXPECT_EQ(fs.status(file.get(), "", AT_EMPTY_PATH).size, 10);
    EXPECT_EQ(fs.seek(file.get(), 0, SEEK_END), 10);
    EXPECT_EQ(fs.seek(file.get(), 0, SEEK_DATA), 0);
    // No data at or after the end: absent, not a failure.
    EXPECT_EQ(fs.seek(file.get(), 10, SEEK_DATA), std::nullopt);
    // Only the lack of data is turned into an empty result; an impossible offset still throws.
    EXPECT_EQ(codeOf([&] { fs.seek(file.get(), -1, SEEK_SET); }), EINVAL);

    fs.makeFifo(AT_FDCWD, dir / "pipe", 0640);
    const FileStatus pipe = fs.status(AT_FDCWD, dir / "pipe", AT_SYMLINK_NOFOLLOW);
    EXPECT_EQ(pipe.type(), static_cast<std::uint32_t>(S_IFIFO));
    EXPECT_EQ(codeOf([&] { fs.makeFifo(AT_FDCWD, dir / "pipe", 0640); }), EEXIST);

    // A link is linked itself, never what it points to.
    fs.makeSymbolicLink("f", AT_FDCWD, dir / "link");
    // Both names must lead to one inode that is itself a link, with a count of 2. Had the call
    // followed "link", "second" would be a regular file sharing the inode of "f".
    fs.makeHardLink(AT_FDCWD, dir / "link", AT_FDCWD, dir / "second");
    const FileStatus second = fs.status(AT_FDCWD, dir / "second", AT_SYMLINK_NOFOLLOW);
    EXPECT_TRUE(second.isSymbolicLink());
    EXPECT_EQ(second.inode, fs.status(AT_FDCWD, dir / "link", AT_SYMLINK_NOFOLLOW).inode);
    EXPECT_EQ(second.linkCount, 2u);
    EXPECT_EQ(codeOf([&] { fs.makeHardLink(AT_FDCWD, dir / "f", AT_FDCWD, dir / "second"); }), EEXIST);
}

TEST(FileSystem, ExclusiveLockIsBusyForASecondDescriptor) {
    TemporaryDirectory dir;
    auto& fs = FileSystem::system();
    // The lock belongs to the open file, not to the process, so opening "j" a second time is
    // enough to make a rival within one test. LOCK_NB turns the clash into an error; without it
    // the second lock would wait forever.
    FileDescriptor first = openFile(fs, AT_FDCWD, dir / "j", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    fs.lock(first.get(), LOCK_EX | LOCK_NB);
    FileDescriptor second = openFile(fs, AT_FDCWD, dir / "j", O_RDWR | O_NOFOLLOW);
    EXPECT_EQ(codeOf([&] { fs.lock(second.get(), LOCK_EX | LOCK_NB); }), EWOULDBLOCK);
    EXPECT_EQ(codeOf([&] { openFile(fs, AT_FDCWD, dir / "j", O_RDWR | O_CREAT | O_EXCL, 0600); }), EEXIST);
    // Closing the one descriptor of the first opening drops its lock, so the second can now take
    // it; a throw here would fail the test.
    first.close();
    fs.lock(second.get(), LOCK_EX | LOCK_NB);
}

// What a probe found: -1 nothing there, 0 something there, else the errno it threw.
int probed(const std::function<bool()>& probe) {
    try {
        return probe() ? 0 : -1;
    } catch (const std::exception& error) {
        return errorCodeOf(error);
    }
}

// A missing file is an answer, any other failure stays an error; the same for the
// Linux calls and for a wrapper that only has the plain calls. The probes run as an
// ordinary user, whom a closed folder keeps out even where the tests run as root.
TEST(FileSystem, ProbesTellAMissingPathFromAFailure) {
    TemporaryDirectory dir;
    test::writeTextFile(dir / "file", "x");
    test::makeDirectoryAt(dir / "closed");
    test::writeTextFile(dir / "closed/inside", "x");
    // The link names itself, so following it never ends and gives ELOOP.
    ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
    // Root passes permission checks, which would hide the EACCES cases. The files are handed to
    // user 65534, and the children later become that user.
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        for (const char* path : {"file", "closed", "closed/inside"})
            ASSERT_EQ(::lchown((dir / path).c_str(), 65534, 65534), 0) << path;
    }
    // Mode 0711 lets the other user pass through the folder to the names below it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    // Mode 0 denies the search of the folder even to its owner. Names inside then give EACCES
    // whether they exist or not, so "closed/none" cannot be reported as missing.
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0), 0);

    // The expected numbers use the coding of `probed`: -1 for absent, 0 for present, otherwise an
    // errno.
    struct Case {
        const char* path;
        int status;  // of statusIfPresent, following a link
        int open;    // of openIfPresent for reading
    };
    const Case cases[] = {
        {"file", 0, 0},
        {"none", -1, -1},
        {"none/inside", -1, -1},
        // No folder where one is expected: nothing can be there, but open names it.
        {"file/inside", -1, ENOTDIR},
        {"closed/inside", EACCES, EACCES},
        {"closed/none", EACCES, EACCES},
        {"loop", ELOOP, ELOOP},
    };
    FailingFileSystem wrapped;
    for (FileSystem* fs : {&FileSystem::system(), static_cast<FileSystem*>(&wrapped)}) {
        for (const Case& c : cases) {
            const std::string path = dir / c.path;
            int pipe[2];
            ASSERT_EQ(::pipe(pipe), 0);
            // Each case gets its own child because a process that gives up root cannot take it
            // back, and the parent still needs its rights for the next case and the cleanup.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipe[0]);
                // The group has to go first: after setuid the process may no longer be allowed to
                // change it. Leaving through _exit keeps the child from running the parent's
                // destructors, which would remove the shared directory.
                if (privileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
                const int found[2] = {
                    probed([&] { return fs->statusIfPresent(AT_FDCWD, path, 0).has_value(); }),
                    probed([&] {
                        const int fd = fs->openIfPresent(AT_FDCWD, path, O_RDONLY);
                        if (fd >= 0) fs->close(fd);
                        return fd >= 0;
                    })};
                const bool sent = ::write(pipe[1], found, sizeof found) == static_cast<ssize_t>(sizeof found);
                ::_exit(sent ? 0 : 3);
            }
            ::close(pipe[1]);
            // No case expects 99, so an answer that never arrived cannot pass for a real one. The
            // parent has closed its writing end, so if the child dies early the read returns 0
            // instead of blocking.
            int found[2] = {99, 99};
            const ssize_t got = ::read(pipe[0], found, sizeof found);
            ::close(pipe[0]);
            int status = 0;
            // The child is reaped before its answer is judged, so a failed assertion below leaves
            // no zombie.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 2) << "cannot run as an ordinary user here";
            ASSERT_EQ(got, static_cast<ssize_t>(sizeof found));
            const bool direct = fs == &FileSystem::system();
            EXPECT_EQ(found[0], c.status) << c.path << (direct ? "" : " wrapped") << ": status";
            EXPECT_EQ(found[1], c.open) << c.path << (direct ? "" : " wrapped") << ": open";
        }
    }
    ::chmod((dir / "closed").c_str(), 0755);
}

TEST(FailingFileSystem, FailsOnlyTheChosenCallAndCountsAll) {
    TemporaryDirectory dir;
    FailingFileSystem fs;
    // Counts only writes: the open before them does not use up a number, and the second write
    // fails.
    fs.failCall(2, ENOSPC, FileSystemCall::write);
    FileDescriptor file = openFile(fs, AT_FDCWD, dir / "f", O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_EQ(fs.write(file.get(), "ab", 2), 2u);
    EXPECT_EQ(codeOf([&] { fs.write(file.get(), "cd", 2); }), ENOSPC);
    EXPECT_TRUE(fs.failed());
    // The failure strikes once. "cd" never reached the file, so its text is "abef".
    EXPECT_EQ(fs.write(file.get(), "ef", 2), 2u);
    file.close();
    EXPECT_EQ(test::readTextFile(dir / "f"), "abef");
    // The failed write is logged like the others, so a call's number is also its place in the log.
    EXPECT_EQ(fs.log(), (std::vector<FileSystemCall>{FileSystemCall::open, FileSystemCall::write, FileSystemCall::write,
                                                     FileSystemCall::write, FileSystemCall::close}));

    // A failing close still releases the descriptor.
    fs.reset();
    fs.failCall(1, EIO, FileSystemCall::close);
    FileDescriptor again = openFile(fs, AT_FDCWD, dir / "f", O_RDONLY);
    // The number is kept apart because the object may forget it on close; fcntl then asks the
    // kernel whether that number is still open.
    const int raw = again.get();
    EXPECT_EQ(codeOf([&] { again.close(); }), EIO);
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
}

TEST(CrashLoop, StopsAtEveryPointInTurnAndRunsToTheEndLast) {
    TemporaryDirectory dir;
    std::vector<std::string> seen;
    test::CrashLoop loop;
    // Each run starts without the log of the run before, so what `check` reads was written by that
    // run alone.
    loop.setUp = [&] { std::remove((dir / "log").c_str()); };
    loop.operation = [&](FaultPoints& points) {
        test::writeTextFile(dir / "log", "1");
        faultPoint(&points, "first");
        test::writeTextFile(dir / "log", "12");
        faultPoint(&points, "second");
        test::writeTextFile(dir / "log", "123");
    };
    loop.check = [&](const std::string& point) { seen.push_back(point + "=" + test::readTextFile(dir / "log")); };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.points, (std::vector<std::string>{"first", "second"}));
    // The first run stops at "first" with "1" written, the second at "second" with "12". The last
    // meets no stop and is checked under an empty point name with "123".
    EXPECT_EQ(seen, (std::vector<std::string>{"first=1", "second=12", "=123"}));
}

// The children of a loop each start from a fresh fixture; one that takes another path
// than those before it would leave points untested without saying so.
TEST(CrashLoop, FailsWhereTheChildrenTakeDifferentPaths) {
    struct Case {
        const char* name;
        std::function<void(FaultPoints&, int child)> operation;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a point changes",
         [](FaultPoints& points, int child) {
             points.reach("a");
             // Child 1 stops at "a", child 2 goes on and stops at "c". Child 3 passes "a" too but
             // meets "b" as its second point, which is the mismatch reported.
             points.reach(child % 2 == 1 ? "b" : "c");
             points.reach("d");
         },
         "child 3 took another path: point 2 was \"b\" where an earlier child reached \"c\""},
        {"the operation ends early",
         [](FaultPoints& points, int child) {
             points.reach("a");
             // Children 1 and 2 stop at "a" and "b", so two points are known. Child 3 should pass
             // both but returns after "a", having passed 1 of 2.
             if (child >= 3) return;
             points.reach("b");
             points.reach("c");
         },
         "child 3 ended after 1 of the 2 points an earlier child passed"},
        {"the operation throws early",
         [](FaultPoints& points, int child) {
             points.reach("a");
             // An early exception counts as an early end and gives the same message as a plain
             // return.
             if (child >= 3) throw std::runtime_error("gone");
             points.reach("b");
             points.reach("c");
         },
         "child 3 ended after 1 of the 2 points an earlier child passed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised by `setUp` before each run, so the first operation sees child 1.
        int child = 0;
        test::CrashLoop loop;
        loop.setUp = [&] { ++child; };
        loop.operation = [&](FaultPoints& points) { c.operation(points, child); };
        loop.check = [](const std::string&) {};
        // Passes only if the loop reports exactly one nonfatal failure and its text contains the
        // message.
        EXPECT_NONFATAL_FAILURE(test::runCrashLoop(loop), c.message);
    }
}

TEST(CrashLoop, CallPointsCountOnlyTheFirstPiecesOfARunOfWrites) {
    test::RecordingFaultPoints points;
    // The limit is 2 per unbroken run of writes. Of the three writes after the open, the third is
    // left out; the fsync ends the run, so the write after it counts again.
    const auto reach = test::callPoints(points, 2);
    for (const FileSystemCall call : {FileSystemCall::open, FileSystemCall::write, FileSystemCall::write,
                                      FileSystemCall::write, FileSystemCall::fsync, FileSystemCall::write})
        reach(call);
    EXPECT_EQ(points.reached, (std::vector<std::string>{"open", "write", "write", "fsync", "write"}));
}

}  // namespace
}  // namespace zavorovu
