/*
 * Tests makeDurableDirectories against real temporary folders: which levels it creates, with what
 * mode, and when it syncs. A FailingFileSystem logs the calls so that a test can count them, and
 * can make a chosen call fail; reset() between two runs starts the count afresh. The outcome is
 * then checked on disk.
 */
#include "ZavoRovu/fileops/DurableDirectories.h"

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

long fsyncsIn(const FailingFileSystem& fs) {
    return std::count(fs.log().begin(), fs.log().end(), FileSystemCall::fsync);
}

TEST(DurableDirectories, MakesMissingLevelsPrivateAndSyncsEachIntoItsParent) {
    TemporaryDirectory root;
    test::makeDirectoryAt(root / "kept", 0755);
    FailingFileSystem fs;
    makeDurableDirectories(fs, root / "kept/a/b", privateFolderMode);
    // The two new levels, a and b, give two syncs; kept is already there and adds none.
    EXPECT_EQ(fsyncsIn(fs), 2);
    for (const char* level : {"kept/a", "kept/a/b"}) {
        struct stat made {};
        ASSERT_EQ(::stat((root / level).c_str(), &made), 0) << level;
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(made.st_mode & 0777, 0700u) << level;
    }
    struct stat kept {};
    ASSERT_EQ(::stat((root / "kept").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0755u);

    // Nothing new: nothing to sync.
    fs.reset();
    makeDurableDirectories(fs, root / "kept/a/b", privateFolderMode);
    EXPECT_EQ(fsyncsIn(fs), 0);
}

// One rule for every caller: the mode asked for (less the umask) on each new level,
// none changed on a level that exists.
TEST(DurableDirectories, EveryNewLevelTakesTheModeAskedFor) {
    for (const mode_t mode : {mode_t{0700}, mode_t{0750}, mode_t{0755}}) {
        TemporaryDirectory root;
        test::makeDirectoryAt(root / "kept", 0711);
        // The umask belongs to the whole process, so it is pinned for known results and restored
        // before the checks. 022 takes nothing from 0700, 0750 or 0755 but turns 0777 into 0755.
        const mode_t mask = ::umask(022);
        makeDurableDirectories(FileSystem::system(), root / "kept/a/b", mode);
        // Only c is new here, so a and b must keep the mode of the first call although this one
        // asks for 0777.
        makeDurableDirectories(FileSystem::system(), root / "kept/a/b/c", 0777);
        ::umask(mask);
        const auto modeOf = [&](const char* level) {
            struct stat made {};
            EXPECT_EQ(::stat((root / level).c_str(), &made), 0) << level;
            return made.st_mode & 0777;
        };
        EXPECT_EQ(modeOf("kept"), 0711u);
        EXPECT_EQ(modeOf("kept/a"), mode);
        EXPECT_EQ(modeOf("kept/a/b"), mode);
        EXPECT_EQ(modeOf("kept/a/b/c"), 0755u);
    }
}

long callsOf(const FailingFileSystem& fs, FileSystemCall call) {
    return std::count(fs.log().begin(), fs.log().end(), call);
}

// Levels that are there are looked at, never made again; where looking fails, the walk
// makes every level as mkdir -p does and meets the failure where mkdir does.
TEST(DurableDirectories, LevelsThatExistAreNotMadeAgain) {
    TemporaryDirectory root;
    test::makeDirectoryAt(root / "kept");
    FailingFileSystem fs;
    makeDurableDirectories(fs, root / "kept/a/b", privateFolderMode);
    EXPECT_EQ(callsOf(fs, FileSystemCall::makeDirectory), 2);
    fs.reset();
    makeDurableDirectories(fs, root / "kept/a/b", privateFolderMode);
    EXPECT_EQ(callsOf(fs, FileSystemCall::makeDirectory), 0);

    fs.reset();
    // With the first look refused, mkdir also meets levels that are already there. These must be
    // accepted, c must still appear, and the single sync shows that only c counted as new.
    fs.failCall(1, EACCES, FileSystemCall::status);
    makeDurableDirectories(fs, root / "kept/a/b/c", privateFolderMode);
    EXPECT_TRUE(test::pathExists(root / "kept/a/b/c"));
    EXPECT_EQ(fsyncsIn(fs), 1);
}

TEST(DurableDirectories, AFolderIsSyncedBeforeAnythingIsMadeInside) {
    TemporaryDirectory root;
    FailingFileSystem fs;
    // The first fsync follows the making of a. When it fails, the error must come out as EIO, with
    // a left on disk and b not yet made.
    fs.failCall(1, EIO, FileSystemCall::fsync);
    try {
        makeDurableDirectories(fs, root / "a/b", privateFolderMode);
        ADD_FAILURE() << "a failing sync must stop the walk";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EIO);
    }
    EXPECT_TRUE(test::pathExists(root / "a"));
    EXPECT_FALSE(test::pathExists(root / "a/b"));
}

TEST(DurableDirectories, AFileInThePathRefusesWithoutMakingAnything) {
    TemporaryDirectory root;
    test::writeTextFile(root / "file", "x");
    FailingFileSystem fs;
    try {
        // The path runs through a regular file, so the walk must end in ENOTDIR and leave the
        // file's content alone.
        makeDurableDirectories(fs, root / "file/a/b", privateFolderMode);
        ADD_FAILURE();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOTDIR);
    }
    EXPECT_EQ(fsyncsIn(fs), 0);
    EXPECT_EQ(test::readTextFile(root / "file"), "x");
}

}  // namespace
}  // namespace zavorovu
