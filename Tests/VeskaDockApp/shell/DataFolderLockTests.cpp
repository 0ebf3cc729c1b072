/*
 * Checks that a data folder has one holder at a time and that a lock which cannot be taken is told
 * apart from one that is in use. The lock lives as long as the object inside the Attempt, so the
 * tests release it by resetting that pointer and then try again. Faults come from a file system
 * wrapper or from objects placed where the folder or lock file belongs.
 */
#include "VeskaDock/shell/DataFolderLock.h"

#include "ZavoRovu/fileops/FailingFileSystem.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace veskadock {
namespace {

using Outcome = DataFolderLock::Outcome;

class DataFolderLockTest : public ::testing::Test {
protected:
    DataFolderLock::Attempt take() { return DataFolderLock::take(files, folder); }

    QTemporaryDir temporary;
    // Not there yet: taking the lock makes it.
    std::string folder = temporary.path().toStdString() + "/data";
    // files is built from the two members above it, so it has to stay the last of the three.
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    zavorovu::StorageFiles files{fileSystem, uuids};
};

TEST_F(DataFolderLockTest, OneHolderAtATimeUntilItGoes) {
    DataFolderLock::Attempt first = take();
    ASSERT_EQ(first.outcome, Outcome::held) << first.problem;
    ASSERT_TRUE(first.lock);
    struct stat status {};
    // lstat does not follow links, so a link standing in for the lock file would fail the regular
    // file check.
    ASSERT_EQ(::lstat((folder + "/" + DataFolderLock::fileName).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A second holder, even in the same process, is refused while the first holds.
    const DataFolderLock::Attempt second = take();
    EXPECT_EQ(second.outcome, Outcome::busy);
    EXPECT_FALSE(second.lock);

    first.lock.reset();
    const DataFolderLock::Attempt third = take();
    EXPECT_EQ(third.outcome, Outcome::held) << third.problem;
}

// A program started while the lock is held (an application launched from a Dock) does
// not keep the folder once its starter let go.
TEST_F(DataFolderLockTest, AStartedProgramDoesNotInheritTheLock) {
    DataFolderLock::Attempt first = take();
    ASSERT_EQ(first.outcome, Outcome::held) << first.problem;
    QProcess child;
    // Without arguments cat reads its input until that closes, so it is sure to be running when
    // the lock is taken again below.
    child.start("cat", {});
    ASSERT_TRUE(child.waitForStarted(10000));

    first.lock.reset();
    EXPECT_EQ(take().outcome, Outcome::held) << "the program still running holds no lock";

    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(10000));
}

// Reporting busy here would blame another holder that does not exist. The result has to be failed,
// with a problem text and no lock.
TEST_F(DataFolderLockTest, AFolderThatCannotBeLockedIsAFailureNotABusyOne) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases{
        {"locks not kept here", [&] { fileSystem.failCall(1, ENOLCK, zavorovu::FileSystemCall::lock); }},
        {"a folder in the lock file's place",
         [&] { std::filesystem::create_directories(folder + "/" + DataFolderLock::fileName); }},
        {"a file in the folder's place",
         [&] {
             std::filesystem::remove_all(folder);
             std::filesystem::create_directories(temporary.path().toStdString());
             std::ofstream(folder) << "x";
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears what the previous case left, be it a folder or a file, and its armed fault. Both
        // must happen before prepare(), which sets up the new obstacle.
        std::filesystem::remove_all(folder);
        fileSystem.reset();
        testCase.prepare();
        const DataFolderLock::Attempt attempt = take();
        EXPECT_EQ(attempt.outcome, Outcome::failed);
        EXPECT_FALSE(attempt.lock);
        EXPECT_FALSE(attempt.problem.empty());
    }
}

}  // namespace
}  // namespace veskadock
