/*
 * Pins down which states the simulated file system may leave after a power loss. Most tests settle
 * a starting state, run a few operations, and compare the full set of possible images with an
 * exact expected set, so a missing image fails as much as an extra one. The others look at a file
 * system rebuilt from an image and at randomly drawn images.
 */
#include "ZavoRovu/fileops/PowerLossFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <random>
#include <set>

namespace zavorovu {
namespace {

// Every image the log allows: each subset of the operations, closed under their order.
std::set<std::string> everyImage(const PowerLossFileSystem& fs, const std::string& path) {
    std::set<std::string> images;
    const std::size_t count = fs.operationCount();
    // Each bit of mask selects one logged operation, so mask 5 chooses operations 0 and 2. The
    // work doubles with each operation, so the log must stay short, and a count as wide as size_t
    // would make the shift undefined.
    for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask) {
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < count; ++i)
            if (mask & (std::size_t{1} << i)) chosen.push_back(i);
        // Different subsets often lead to the same state; the set keeps one description of each.
        images.insert(fs.crashImage(chosen).describe(path));
    }
    return images;
}

// Settling makes the two folders part of the starting state, so they are in each image and do not
// add to the operations that everyImage combines.
PowerLossFileSystem withFolders() {
    PowerLossFileSystem fs;
    fs.makeFolders("/a");
    fs.makeFolders("/b");
    fs.settle();
    return fs;
}

TEST(PowerLossFileSystem, AnUnsyncedNameMayPersistWithoutItsData) {
    PowerLossFileSystem fs = withFolders();
    const int fd = fs.open(AT_FDCWD, "/a/f", O_WRONLY | O_CREAT | O_EXCL, 0644);
    writeAll(fs, fd, "data");
    fs.close(fd);
    EXPECT_EQ(everyImage(fs, "/a"),
              (std::set<std::string>{"/a 40755\n", "/a 40755\n/a/f 100644 []\n", "/a 40755\n/a/f 100644 [data]\n"}));
}

TEST(PowerLossFileSystem, SyncingTheFileAndThenTheFolderMakesBothDurable) {
    PowerLossFileSystem fs = withFolders();
    const int fd = fs.open(AT_FDCWD, "/a/f", O_WRONLY | O_CREAT | O_EXCL, 0644);
    writeAll(fs, fd, "data");
    // An fsync of a file covers its contents; its name belongs to the folder, which needs an fsync
    // of its own.
    fs.fsync(fd);
    fs.close(fd);
    // The data is durable, the name not yet.
    EXPECT_EQ(everyImage(fs, "/a"), (std::set<std::string>{"/a 40755\n", "/a 40755\n/a/f 100644 [data]\n"}));
    const int folder = fs.open(AT_FDCWD, "/a", O_RDONLY | O_DIRECTORY);
    fs.fsync(folder);
    fs.close(folder);
    EXPECT_EQ(everyImage(fs, "/a"), (std::set<std::string>{"/a 40755\n/a/f 100644 [data]\n"}));
    EXPECT_EQ(fs.pendingCount(), 0u);
}

TEST(PowerLossFileSystem, SyncingAFileSystemMakesAllOfItDurableAndNoOtherVolume) {
    PowerLossFileSystem fs = withFolders();
    fs.makeVolume("/v", 2);
    fs.writeFile("/a/f", "data");
    fs.makeDirectory(AT_FDCWD, "/a/d", 0755);
    fs.writeFile("/v/g", "elsewhere");
    // The descriptor is of /b, where nothing changed: it merely selects the volume. The changes in
    // /a become durable through it, while the file on /v keeps all three of its possible states.
    const int folder = fs.open(AT_FDCWD, "/b", O_RDONLY | O_DIRECTORY);
    fs.syncFileSystem(folder);
    fs.close(folder);
    EXPECT_EQ(everyImage(fs, "/a"), (std::set<std::string>{"/a 40755\n/a/d 40755\n/a/f 100644 [data]\n"}));
    EXPECT_EQ(everyImage(fs, "/v"), (std::set<std::string>{"/v 40755\n", "/v 40755\n/v/g 100644 []\n",
                                                           "/v 40755\n/v/g 100644 [elsewhere]\n"}));
}

TEST(PowerLossFileSystem, ARenameChangesBothFoldersAtOnce) {
    PowerLossFileSystem fs = withFolders();
    fs.writeFile("/a/f", "x");
    fs.settle();
    fs.renameNoReplace(AT_FDCWD, "/a/f", AT_FDCWD, "/b/g");
    // There are just two images: the file is under its old name or its new one, never under both
    // or neither.
    EXPECT_EQ(everyImage(fs, "/"), (std::set<std::string>{"/ 40755\n/a 40755\n/a/f 100644 [x]\n/b 40755\n",
                                                          "/ 40755\n/a 40755\n/b 40755\n/b/g 100644 [x]\n"}));
    // The folder /b/g2 does not exist, so the rename has nowhere to put the name.
    EXPECT_THROW(fs.renameNoReplace(AT_FDCWD, "/b/g", AT_FDCWD, "/b/g2/x"), std::system_error);
}

TEST(PowerLossFileSystem, WritesToOneFilePersistInProgramOrder) {
    PowerLossFileSystem fs = withFolders();
    fs.writeFile("/a/f", "");
    fs.settle();
    const int fd = fs.open(AT_FDCWD, "/a/f", O_WRONLY);
    // Three separate writes give three logged steps, so the file can end after any of them, but
    // [2] or [13] must not appear.
    for (const char* piece : {"1", "2", "3"}) writeAll(fs, fd, piece);
    fs.close(fd);
    EXPECT_EQ(everyImage(fs, "/a/f"), (std::set<std::string>{"/a/f 100644 []\n", "/a/f 100644 [1]\n",
                                                             "/a/f 100644 [12]\n", "/a/f 100644 [123]\n"}));
}

TEST(PowerLossFileSystem, SyncingAFolderMakesTheEarlierChangesOfItsRenamesDurable) {
    PowerLossFileSystem fs = withFolders();
    fs.writeFile("/a/old", "o");
    fs.settle();
    fs.makeDirectory(AT_FDCWD, "/a/made", 0755);
    fs.renameNoReplace(AT_FDCWD, "/a/old", AT_FDCWD, "/b/old");
    const int folder = fs.open(AT_FDCWD, "/b", O_RDONLY | O_DIRECTORY);
    // Only /b is synced, yet /a/made must be in the single image left.
    fs.fsync(folder);
    fs.close(folder);
    // The rename binds the two folders: what came before it in /a persists with it.
    EXPECT_EQ(everyImage(fs, "/"),
              (std::set<std::string>{"/ 40755\n/a 40755\n/a/made 40755\n/b 40755\n/b/old 100644 [o]\n"}));
}

TEST(PowerLossFileSystem, ACrashImageRecoversLikeADisk) {
    PowerLossFileSystem fs = withFolders();
    fs.makeVolume("/v", 2);
    fs.writeFile("/a/f", "bytes");
    fs.makeSymbolicLink("/a", AT_FDCWD, "/b/link");
    fs.settle();
    // A prefix of zero operations leaves just the settled state, from which a fresh file system is
    // started.
    PowerLossFileSystem after(fs.prefixCrashImage(0));
    EXPECT_EQ(after.realPath("/b/link/f"), "/a/f");
    EXPECT_EQ(after.status(AT_FDCWD, "/a/f", 0).size, 5);
    EXPECT_EQ(after.status(AT_FDCWD, "/v", 0).device, 2u);
    try {
        after.renameNoReplace(AT_FDCWD, "/a/f", AT_FDCWD, "/v/f");
        // Reached only if the rename did not throw, which would otherwise let the test pass
        // silently.
        ADD_FAILURE() << "renamed across volumes";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EXDEV);
    }
    const int held = after.open(AT_FDCWD, "/a/f", O_RDWR);
    // The lock belongs to the open file and not to the process, so a second open of the same path
    // conflicts with it. LOCK_NB makes that attempt fail instead of wait.
    after.lock(held, LOCK_EX | LOCK_NB);
    const int other = after.open(AT_FDCWD, "/a/f", O_RDWR);
    EXPECT_THROW(after.lock(other, LOCK_EX | LOCK_NB), std::system_error);
    // Closing the descriptor releases its lock, which lets the other one take it.
    after.close(held);
    EXPECT_NO_THROW(after.lock(other, LOCK_EX | LOCK_NB));
    after.close(other);
}

TEST(PowerLossFileSystem, RandomImagesAreClosedUnderProgramOrder) {
    PowerLossFileSystem fs = withFolders();
    fs.writeFile("/a/f", "");
    fs.settle();
    const int fd = fs.open(AT_FDCWD, "/a/f", O_WRONLY);
    // Write i adds the digit i, so the content shows which writes persisted.
    for (int i = 0; i < 8; ++i) writeAll(fs, fd, std::string(1, static_cast<char>('0' + i)));
    fs.close(fd);
    // A fixed seed makes the same images come up in each run.
    std::mt19937_64 random(7);
    const std::string full = "01234567";
    for (int i = 0; i < 200; ++i) {
        const std::string data = fs.randomCrashImage(random).find("/a/f")->data;
        // Any prefix passes, from the empty file to all eight digits; \"02\" would fail, because
        // the first two digits of full are \"01\".
        EXPECT_EQ(full.substr(0, data.size()), data);
    }
}

}  // namespace
}  // namespace zavorovu
