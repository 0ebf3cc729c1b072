// The cross-volume move with its work spread over threads: a file system that takes
// calls from several threads, so that the proofs run side by side, a tree's files are
// read on a pool and a large file is read again just behind its copy.
#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/FailureMessage.h"
#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderTransferFaults.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/fileops/ThreadedFileSystem.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/localization/Localization.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace zavorovu {
namespace {

using test::messageOf;
using test::pathExists;

constexpr const char* stageName = ".veskadock-move-00000000-0000-4000-8000-000000000001";
// Large enough to be digested on its own thread and read again behind the copy.
constexpr std::size_t largeBytes = (5 << 20) + 123;

std::string pathOf(int fd) {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored).string();
}

// Runs `change` once, at the n-th point named `point` the move reaches.
struct ChangeAt final : FaultPoints {
    std::string point;
    int n;
    std::function<void()> change;
    int seen = 0;
    void reach(std::string_view name) override {
        if (name == point && ++seen == n) change();
    }
};

class ConcurrentMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        other = std::make_unique<test::OtherVolume>(f.root.path());
        if (other->path.empty()) GTEST_SKIP() << other->why;
        otherFolder = other->path + "/to";
        test::makeDirectoryAt(otherFolder);
        target = otherFolder + "/item";
        fill();
    }
    // The fixture's tree with a large file and a folder of many small ones.
    void fill() {
        std::string large(largeBytes, '\0');
        for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 23);
        test::writeTextFile(f.source + "/large.bin", large);
        test::makeDirectoryAt(f.source + "/many");
        for (int i = 0; i < 150; ++i)
            test::writeTextFile(f.source + "/many/f" + std::to_string(i), std::string(300 + i, 'm'));
        original = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
    }
    void reset() {
        f.reset(otherFolder);
        std::filesystem::remove_all(f.source);
        test::makeMoveTree(f.source);
        fill();
        uuids = SequentialUuidGenerator();
    }
    void TearDown() override { other.reset(); }

    MoveContext context(FaultPoints* points = nullptr) {
        MoveContext context = f.context(points);
        context.fileSystem = &fs;
        context.uuids = &uuids;
        return context;
    }
    void expectItemBackAndNothingLeft() {
        EXPECT_FALSE(pathExists(target));
        EXPECT_EQ(test::directoryNames(otherFolder), std::vector<std::string>{});
        EXPECT_EQ(test::directoryNames(f.sourceFolder), std::vector<std::string>{"item"});
        EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
    }

    test::MoveFixture f;
    test::ThreadedFileSystem fs;
    SequentialUuidGenerator uuids;
    std::unique_ptr<test::OtherVolume> other;
    std::string otherFolder;
    std::string target;
    FileContentDigest::Snapshot original;
};

TEST_F(ConcurrentMoveTest, MovesTheTreeWhole) {
    FileTransferControl control(nullptr, [] { return 0.0; });
    EXPECT_EQ(FolderMove::move(f.source, target, f.identity(), &control, f.data, context()), target);
    EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content, original.content);
    EXPECT_FALSE(pathExists(f.source));
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

// A source that changes while it is copied, in a part already copied or still to come,
// by its bytes, its length or with its time put back, is caught: the copy never shows
// and the item, as changed, goes back.
TEST_F(ConcurrentMoveTest, ASourceChangedDuringTheCopyIsCaught) {
    struct Case {
        const char* name;
        const char* file;
        int atChunk;
        std::function<void(const std::string& path)> change;
    };
    const auto overwrite = [](off_t offset, bool keepTime) {
        return [offset, keepTime](const std::string& path) {
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "ZZZZ", 4, offset), 4);
            if (keepTime) {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::futimens(fd, times), 0);
            }
            ::close(fd);
        };
    };
    const auto append = [](const std::string& path) {
        std::ofstream out(path, std::ios::app);
        out << "more";
    };
    const std::vector<Case> cases = {
        {"bytes already copied", "large.bin", 3, overwrite(10, false)},
        {"bytes still to come", "large.bin", 2, overwrite(largeBytes - 10, false)},
        {"bytes already copied, time put back", "large.bin", 4, overwrite(1 << 20, true)},
        {"appended", "large.bin", 2, append},
        {"a small file already copied", "a.txt", 6, overwrite(0, false)},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        reset();
        const std::string staged = f.sourceFolder + "/" + stageName + "/" + item.file;
        ChangeAt points;
        points.point = faults::transfer::data;
        points.n = item.atChunk;
        points.change = [&] { item.change(staged); };
        EXPECT_EQ(
            messageOf([&] { FolderMove::move(f.source, target, f.identity(), nullptr, f.data, context(&points)); }),
            L("复制时源内容发生变化或校验不符，未清理原件"));
        EXPECT_GE(points.seen, item.atChunk);
        expectItemBackAndNothingLeft();
        // The item as changed, not as it was.
        EXPECT_NE(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, original.content);
    }
}

// A read that fails on one of the threads that prove the copy, or a sync that fails on
// the thread that syncs the copied files, stops the others: the move fails with that
// one failure, few files are touched after it, and the item goes back whole.
TEST_F(ConcurrentMoveTest, AFailureOnOneThreadStopsTheOthersAndIsReportedOnce) {
    for (const bool inSync : {false, true}) {
        SCOPED_TRACE(inSync ? "a sync" : "a read");
        reset();
        std::atomic<bool> failed{false};
        std::atomic<int> callsAfter{0};
        const auto hook = [&](int fd) {
            const std::string path = pathOf(fd);
            if (path.find("/.veskadock-copy-") == std::string::npos) return;
            if (failed) {
                ++callsAfter;
                return;
            }
            if (path.ends_with("/many/f40")) {
                failed = true;
                throw std::system_error(EIO, std::generic_category(), inSync ? "fsync" : "read");
            }
        };
        (inSync ? fs.beforeFsync : fs.beforeRead) = hook;
        // Among many entries, the file is synced with the others of its batch, by a sync
        // of the whole file system.
        if (inSync) {
            fs.beforeSyncFileSystem = [&](int) {
                if (failed.exchange(true)) {
                    ++callsAfter;
                    return;
                }
                throw std::system_error(EIO, std::generic_category(), "syncfs");
            };
        }
        int thrown = 0;
        try {
            FolderMove::move(f.source, target, f.identity(), nullptr, f.data, context());
        } catch (const std::system_error& error) {
            ++thrown;
            EXPECT_EQ(error.code().value(), EIO);
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_TRUE(failed);
        // Each of the few threads may finish the file it has begun.
        EXPECT_LT(callsAfter.load(), 20);
        fs.beforeRead = nullptr;
        fs.beforeFsync = nullptr;
        fs.beforeSyncFileSystem = nullptr;
        expectItemBackAndNothingLeft();
        EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, original.content);
    }
}

// Cancelled in the middle of the tree, while it is copied or while both sides are read
// back on their threads: the move stops with the cancellation and the item goes back.
TEST_F(ConcurrentMoveTest, CancellationInTheMiddleOfTheTreeStopsTheMove) {
    for (const bool whileProving : {false, true}) {
        SCOPED_TRACE(whileProving ? "while proving" : "while copying");
        reset();
        FileTransferControl control(nullptr, [] { return 0.0; });
        std::atomic<int> proofReads{0};
        ChangeAt points;
        points.point = faults::transfer::entry;
        points.n = whileProving ? 1 << 30 : 60;
        points.change = [&] { control.cancel(); };
        fs.beforeRead = [&](int fd) {
            // Only the proof reads the copy back; the copy of a small file is not read before.
            if (whileProving && pathOf(fd).find("/.veskadock-copy-") != std::string::npos && ++proofReads == 100)
                control.cancel();
        };
        EXPECT_THROW(FolderMove::move(f.source, target, f.identity(), &control, f.data, context(&points)),
                     CancellationError);
        fs.beforeRead = nullptr;
        expectItemBackAndNothingLeft();
        EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, original.content);
    }
}

}  // namespace
}  // namespace zavorovu
