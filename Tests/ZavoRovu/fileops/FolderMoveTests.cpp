#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/CrossVolumeMoveFaults.h"
#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderMoveFaults.h"
#include "ZavoRovu/fileops/FolderTransferFaults.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/MoveRecoveryFaults.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/fileops/MoveRecoveryNoticesFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/FakeLocalizationResources.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zavorovu {
namespace {

using test::messageOf;
using test::MoveFixture;
using test::pathExists;

const FolderMove::Date someDate = FolderMove::Date(std::chrono::seconds(1'800'000'000));

// Cancels the control when the move reaches a point.
struct CancelAt final : FaultPoints {
    CancelAt(FileTransferControl* control, std::string_view point) : control(control), point(point) {}
    FileTransferControl* control;
    std::string point;
    void reach(std::string_view name) override {
        if (name == point) control->cancel();
    }
};

std::string keptCopyMessage(const std::string& target) {
    return L("已取消移动。") + LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。", target);
}

// Runs the move and the start-up recoveries in their order.
FolderMove::Recovery recoverAll(MoveFixture& f) {
    FolderCopyJournal::recover(f.data, test::systemContext());
    return FolderMove::recover(f.data, someDate, nullptr, f.context());
}

TEST(FolderMoveTest, MovesWithinAVolumeByRenameAndLeavesNoRecords) {
    MoveFixture f;
    const FileEntryIdentity expected = f.identity();
    FileTransferControl control(nullptr, [] { return 0.0; });
    const auto result =
        FolderMove::moveResult(f.source, f.root / "to/renamed", expected, &control, f.data, f.context());
    EXPECT_EQ(result.url, f.root / "to/renamed");
    EXPECT_EQ(result.identity, expected);
    EXPECT_EQ(FileEntryIdentity::read(f.root / "to/renamed", FileSystem::system()), expected);
    EXPECT_FALSE(pathExists(f.source));
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(f.sourceFolder), std::vector<std::string>{});
}

// Refusals that touch nothing: no journal, the item where it was.
TEST(FolderMoveTest, RefusesBadMovesBeforeWritingAJournal) {
    MoveFixture f;
    test::writeTextFile(f.root / "to/item", "taken");
    ASSERT_EQ(::symlink(f.sourceFolder.c_str(), (f.root / "from/link-to-from").c_str()), 0);
    test::makeDirectoryAt(f.root / "from/item/sub/deeper");
    const auto before = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
    struct Case {
        std::string source;
        std::string target;
        std::string message;
    };
    const std::vector<Case> cases = {
        {f.source, f.source, L("源和目标相同，文件未移动")},
        {f.source, f.root / "from/link-to-from/item", L("源和目标相同，文件未移动")},
        {f.source, f.root / "to/..", L("源和目标相同，文件未移动")},
        {"/", f.root / "to/x", L("源和目标相同，文件未移动")},
        {f.source, f.root / "from/item/sub/deeper/item", L("不能移动文件夹到自身或其子目录")},
        {f.source, f.root / "to/item", LF("目标已有同名文件，未覆盖：%@", "item")},
        {"relative/item", f.root / "to/x", L("一次最多处理 128 个本机文件")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { FolderMove::move(c.source, c.target, f.identity(), nullptr, f.data, f.context()); }),
                  c.message)
            << c.target;
    }
    // The item was replaced after the user cut it.
    FileEntryIdentity stale = f.identity();
    stale.inode += 1;
    EXPECT_EQ(messageOf([&] { FolderMove::move(f.source, f.root / "to/x", stale, nullptr, f.data, f.context()); }),
              L("剪切后的源文件已被替换，请重新剪切"));
    EXPECT_FALSE(pathExists(FolderMove::folder(f.data)) && !test::directoryNames(FolderMove::folder(f.data)).empty());
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()), before);
}

// Other paths to the item itself: through a linked parent, and the item mounted a
// second time, which no comparison of path strings can see through.
TEST(FolderMoveTest, RefusesAMoveIntoItselfThroughAnotherPath) {
    MoveFixture f;
    const auto before = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
    const auto expectRefused = [&](const std::string& itemThere) {
        EXPECT_EQ(messageOf([&] {
                      FolderMove::move(f.source, itemThere + "/sub/item", f.identity(), nullptr, f.data, f.context());
                  }),
                  L("不能移动文件夹到自身或其子目录"));
        EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()), before);
        EXPECT_EQ(test::directoryNames(f.sourceFolder), std::vector<std::string>{"item"});
        EXPECT_FALSE(pathExists(FolderMove::folder(f.data)) &&
                     !test::directoryNames(FolderMove::folder(f.data)).empty());
    };
    {
        SCOPED_TRACE("through a linked parent");
        ASSERT_EQ(::symlink(f.sourceFolder.c_str(), (f.root / "linked").c_str()), 0);
        expectRefused(f.root / "linked/item");
    }
    SCOPED_TRACE("through a bind mount");
    test::BindMount bound(f.source, f.root / "bound");
    if (!bound.mounted()) GTEST_SKIP() << bound.why;
    expectRefused(f.root / "bound");
}

// The copy of a move checks for itself that its target does not lie inside the item,
// whatever its journal says.
TEST(FolderMoveTest, TheCopyOfAMoveRefusesATargetInsideTheItem) {
    MoveFixture f;
    const MoveContext context = f.context();
    auto ticket = FolderMove::begin(f.source, f.target, f.identity(), f.data, context);
    FolderMove::stage(*ticket, context);
    test::BindMount bound(f.sourceFolder, f.root / "bound");
    if (!bound.mounted()) {
        FolderMove::restore(*ticket, context);
        GTEST_SKIP() << bound.why;
    }
    FolderMove::Entry& entry = ticket->entry;
    entry.targetParent = f.root / "bound/" + entry.stageName() + "/sub";
    entry.targetDirectory = FileEntryIdentity::read(entry.targetParent, FileSystem::system());
    EXPECT_EQ(messageOf([&] { FolderMove::copyForMove(*ticket, nullptr, context); }),
              L("不能移动文件夹到自身或其子目录"));
    EXPECT_EQ(test::directoryNames(entry.stage() + "/sub"), (std::vector<std::string>{"b.bin", "link"}));
    EXPECT_FALSE(ticket->publishedCopy);
    EXPECT_FALSE(pathExists(f.data + "/PendingCopies") && !test::directoryNames(f.data + "/PendingCopies").empty());
    FolderMove::restore(*ticket, context);
    FolderMove::finish(*ticket, context);
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, f.original.content);
}

TEST(FolderMoveTest, MovesALinkToAFolderIntoThatFolder) {
    MoveFixture f;
    const std::string link = f.root / "from/link";
    ASSERT_EQ(::symlink(f.source.c_str(), link.c_str()), 0);
    const auto identity = FileEntryIdentity::read(link, FileSystem::system());
    EXPECT_EQ(FolderMove::move(link, f.source + "/link", identity, nullptr, f.data, f.context()), f.source + "/link");
    EXPECT_EQ(FileEntryIdentity::read(f.source + "/link", FileSystem::system()), identity);
}

// A name taken between begin and publish: nothing is overwritten, the item goes back.
TEST(FolderMoveTest, TargetTakenDuringTheMoveSendsTheItemBack) {
    MoveFixture f;
    FailingFileSystem fs;
    auto context = f.context();
    context.fileSystem = &fs;
    bool created = false;
    fs.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::renameNoReplace && !created &&
            exists(FolderMove::folder(f.data), FileSystem::system())) {
            // The first rename after the journal is published is the stage.
            if (!test::namesStartingWith(f.sourceFolder, ".veskadock-move-").empty()) {
                created = true;
                test::writeTextFile(f.target, "someone else");
            }
        }
    };
    EXPECT_EQ(messageOf([&] { FolderMove::move(f.source, f.target, f.identity(), nullptr, f.data, context); }),
              "errno " + std::to_string(EEXIST));
    EXPECT_TRUE(created);
    EXPECT_EQ(test::readTextFile(f.target), "someone else");
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, f.original.content);
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

TEST(FolderMoveTest, CancellationAfterStagingPutsTheItemBack) {
    MoveFixture f;
    FileTransferControl control(nullptr, [] { return 0.0; });
    CancelAt points{&control, faults::folderMove::staged};
    EXPECT_THROW(FolderMove::move(f.source, f.target, f.identity(), &control, f.data, f.context(&points)),
                 CancellationError);
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, f.original.content);
    EXPECT_FALSE(pathExists(f.target));
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

// The guarded rename refuses folders that are not the ones recorded.
TEST(FolderMoveTest, RenameRefusesChangedOrSwappedFolders) {
    MoveFixture f;
    const auto from = FileEntryIdentity::read(f.sourceFolder, FileSystem::system());
    const auto to = FileEntryIdentity::read(f.targetFolder, FileSystem::system());
    auto changed = to;
    changed.inode += 1;
    ASSERT_EQ(::symlink(f.targetFolder.c_str(), (f.root / "via-link").c_str()), 0);
    test::writeTextFile(f.root / "from/file", "x");
    EXPECT_EQ(messageOf([&] { FolderMove::rename(f.source, f.target, from, changed, f.context()); }),
              L("文件夹已改变，移动已停止"));
    // A link in place of a folder is never followed (Linux reports ENOTDIR for it).
    EXPECT_EQ(messageOf([&] { FolderMove::rename(f.source, f.root / "via-link/item", from, to, f.context()); }),
              "errno " + std::to_string(ENOTDIR));
    EXPECT_EQ(messageOf([&] { FolderMove::rename(f.source, f.root / "from/file/item", from, to, f.context()); }),
              "errno " + std::to_string(ENOTDIR));
    EXPECT_TRUE(pathExists(f.source));
    EXPECT_EQ(messageOf([&] { FolderMove::rename(f.source, f.target, from, to, f.context()); }), "");
    EXPECT_TRUE(pathExists(f.target));
}

// Something else takes the source name between the check and the staging rename: it
// is put back and the move stops; the user's item, moved aside, is not touched.
TEST(FolderMoveTest, StageGivesBackAnEntryThatArrivedUnderTheSourceName) {
    MoveFixture f;
    FailingFileSystem fs;
    auto context = f.context();
    context.fileSystem = &fs;
    const auto identity = f.identity();
    bool swapped = false;
    fs.beforeCall = [&](FileSystemCall call) {
        if (call != FileSystemCall::renameNoReplace || swapped || !pathExists(FolderMove::folder(f.data))) return;
        if (test::directoryNames(FolderMove::folder(f.data)).size() != 1 ||
            test::directoryNames(FolderMove::folder(f.data))[0].starts_with("."))
            return;
        swapped = true;
        std::filesystem::rename(f.source, f.root / "aside");
        test::writeTextFile(f.source, "intruder");
    };
    EXPECT_EQ(messageOf([&] { FolderMove::move(f.source, f.target, identity, nullptr, f.data, context); }),
              L("源文件在移动时被替换，已停止"));
    EXPECT_TRUE(swapped);
    EXPECT_EQ(test::readTextFile(f.source), "intruder");
    EXPECT_EQ(FileEntryIdentity::read(f.root / "aside", FileSystem::system()), identity);
    EXPECT_FALSE(pathExists(f.target));
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

// Runs the move twice with a data directory that does not exist yet: the first run
// syncs once more for each folder it makes (the directory and its journal folders)
// than the second, which finds them. Returns the folders made inside the directory.
std::vector<std::string> expectNewFoldersSynced(MoveFixture& f, const std::string& target,
                                                const std::string& otherTargetFolder = "") {
    const std::string data = f.root / "new/data";
    const auto fsyncsOfMove = [&] {
        FailingFileSystem fs;
        auto context = f.context();
        context.fileSystem = &fs;
        EXPECT_EQ(FolderMove::move(f.source, target, f.identity(), nullptr, data, context), target);
        f.reset(otherTargetFolder);
        return std::count(fs.log().begin(), fs.log().end(), FileSystemCall::fsync);
    };
    const auto creating = fsyncsOfMove();
    const auto made = test::directoryNames(data);
    const auto existing = fsyncsOfMove();
    // "new", "new/data" and the folders inside it.
    EXPECT_EQ(creating - existing, static_cast<long>(made.size()) + 2);
    return made;
}

// Both folders are synced after the publishing rename, before the journal goes.
TEST(FolderMoveTest, SyncsBothFoldersBeforeRemovingTheJournal) {
    MoveFixture f;
    FailingFileSystem fs;
    auto context = f.context();
    context.fileSystem = &fs;
    FolderMove::move(f.source, f.target, f.identity(), nullptr, f.data, context);
    const auto& log = fs.log();
    const auto lastRename = std::find(log.rbegin(), log.rend(), FileSystemCall::renameNoReplace).base() - 1;
    const auto unlink = std::find(lastRename, log.end(), FileSystemCall::unlink);
    EXPECT_EQ(std::count(lastRename, unlink, FileSystemCall::fsync), 2);

    // A failing sync there keeps the journal for the next start, which confirms it.
    f.reset();
    fs.reset();
    struct FailNextSync final : FaultPoints {
        FailingFileSystem* fs;
        void reach(std::string_view name) override {
            if (name != faults::folderMove::published) return;
            fs->failCall(1, EIO, FileSystemCall::fsync);
        }
    } points;
    points.fs = &fs;
    context.faultPoints = &points;
    EXPECT_EQ(FolderMove::move(f.source, f.target, f.identity(), nullptr, f.data, context), f.target);
    EXPECT_TRUE(fs.failed());
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)).size(), 1u);
    const auto recovery = recoverAll(f);
    EXPECT_EQ(recovery.finished, 1);
    test::expectSettled(f, f.target, recovery);
}

// A move that can put the item back neither at once says where it is, in one sentence
// frame that each language punctuates itself.
TEST(FolderMoveTest, AnInterruptedRollBackSaysWhereTheItemIs) {
    MoveFixture f;
    FailingFileSystem fs;
    test::HookedFaultPoints points;
    points.onReach = [&](std::string_view name) {
        if (name != faults::folderMove::staged) return;
        fs.failCall(1, EIO, FileSystemCall::renameNoReplace);
        throw std::runtime_error("stop");
    };
    auto context = f.context(&points);
    context.fileSystem = &fs;
    const test::InstalledTable english(
        {{"移动中断，恢复记录已保留。文件位置：%@。%@", "Interrupted; the item is at %@. %@"}});
    const std::string message =
        messageOf([&] { FolderMove::move(f.source, f.target, f.identity(), nullptr, f.data, context); });
    const auto staged = test::namesStartingWith(f.sourceFolder, FolderMove::stagingPrefix);
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(message, "Interrupted; the item is at " + f.sourceFolder + "/" + staged[0] + ". " +
                           failureText(std::system_error(EIO, std::generic_category())));
    const auto recovery = recoverAll(f);
    EXPECT_EQ(recovery.restored, 1);
    test::expectSettled(f, f.target, recovery);
}

TEST(FolderMoveTest, NewJournalFoldersAreSyncedIntoTheirParents) {
    // Without that, a crash could lose the new folder with the journal in it while the
    // staged item it covers survives.
    MoveFixture f;
    EXPECT_EQ(expectNewFoldersSynced(f, f.target), std::vector<std::string>{"PendingMoves"});
}

// Every fault point of a move within one volume, and of its recovery.
TEST(FolderMoveTest, CrashAnywhereInASameVolumeMoveIsRecovered) {
    MoveFixture f;
    test::CrashLoop loop;
    loop.setUp = [&] { f.reset(); };
    loop.operation = [&](FaultPoints& points) {
        FolderMove::move(f.source, f.target, f.identity(), nullptr, f.data, f.context(&points));
    };
    loop.check = [&](const std::string& point) {
        const auto recovery = recoverAll(f);
        test::expectSettled(f, f.target, recovery);
        if (point.empty() || point == faults::folderMove::published || point == faults::folderMove::publishedSynced) {
            EXPECT_TRUE(pathExists(f.target)) << point;
        }
        const auto before = FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system());
        EXPECT_EQ(recoverAll(f), FolderMove::Recovery{}) << point;
        EXPECT_EQ(FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system()), before) << point;
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    for (const auto kind : {faults::folderMove::journalTemporary, faults::folderMove::journalPublished,
                            faults::folderMove::begun, faults::folderMove::stageRenamed, faults::folderMove::staged,
                            faults::folderMove::published, faults::folderMove::publishedSynced})
        EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), kind), outcome.points.end()) << kind;
}

// A crash at every point of the recovery itself: the next start finishes the job.
TEST(FolderMoveTest, CrashDuringRecoveryIsRecoveredAgain) {
    MoveFixture f;
    for (const auto crashPoint : {faults::folderMove::staged, faults::folderMove::published}) {
        test::CrashLoop loop;
        loop.setUp = [&] {
            f.reset();
            // Leaves the journal (and the staged item) as a crash would: the ticket's
            // lock ends with the exception, nothing is rolled back by hand here.
            auto ticket = FolderMove::begin(f.source, f.target, f.identity(), f.data, f.context());
            FolderMove::stage(*ticket, f.context());
            if (crashPoint == faults::folderMove::published) FolderMove::publish(*ticket, nullptr, f.context());
        };
        loop.operation = [&](FaultPoints& points) {
            FolderMove::recover(f.data, someDate, nullptr, f.context(&points));
        };
        loop.check = [&](const std::string& point) {
            const auto recovery = recoverAll(f);
            test::expectSettled(f, f.target, recovery);
            EXPECT_EQ(recoverAll(f), FolderMove::Recovery{}) << point;
        };
        const auto outcome = test::runCrashLoop(loop);
        EXPECT_TRUE(outcome.completed) << outcome.failure;
        EXPECT_FALSE(outcome.points.empty());
    }
}

class CrossVolumeMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        other = std::make_unique<test::OtherVolume>(f.root.path());
        if (other->path.empty()) GTEST_SKIP() << other->why;
        otherFolder = other->path + "/to";
        test::makeDirectoryAt(otherFolder);
        target = otherFolder + "/item";
    }
    void TearDown() override { other.reset(); }

    MoveFixture f;
    std::unique_ptr<test::OtherVolume> other;
    std::string otherFolder;
    std::string target;
};

TEST_F(CrossVolumeMoveTest, CopiesVerifiesAndRemovesTheStagedItem) {
    std::vector<FileTransferControl::Phase> phases;
    FileTransferControl control(
        [&](const FileTransferControl::Snapshot& report) {
            if (phases.empty() || phases.back() != report.phase) phases.push_back(report.phase);
        },
        [] { return 0.0; });
    const auto result = FolderMove::moveResult(f.source, target, f.identity(), &control, f.data, f.context());
    EXPECT_EQ(result.url, target);
    EXPECT_EQ(result.identity, FileEntryIdentity::read(target, FileSystem::system()));
    EXPECT_NE(result.identity.device,
              f.original.content.empty() ? 0u : FileEntryIdentity::read(f.sourceFolder, FileSystem::system()).device);
    EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content, f.original.content);
    EXPECT_FALSE(pathExists(f.source));
    EXPECT_EQ(test::directoryNames(f.sourceFolder), std::vector<std::string>{});
    using Phase = FileTransferControl::Phase;
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::copying, Phase::verifying, Phase::copying, Phase::verifying}));
    EXPECT_EQ(test::directoryNames(otherFolder), std::vector<std::string>{"item"});
    for (const auto& folder : {FolderMove::folder(f.data), FolderMove::copies(f.data), f.data + "/PendingCopies"})
        EXPECT_EQ(test::directoryNames(folder), std::vector<std::string>{}) << folder;
}

TEST_F(CrossVolumeMoveTest, NewJournalAndReceiptFoldersAreSyncedIntoTheirParents) {
    const auto made = expectNewFoldersSynced(f, target, otherFolder);
    for (const char* folder : {"PendingMoves", "PendingMoveCopies"})
        EXPECT_NE(std::find(made.begin(), made.end(), folder), made.end()) << folder;
}

// A source that changes during the copy: the copy never shows under the target name.
TEST_F(CrossVolumeMoveTest, ACopyThatFailsVerificationNeverAppearsAtTheTarget) {
    struct Append final : FaultPoints {
        std::string file;
        void reach(std::string_view name) override {
            if (name == faults::crossVolumeMove::copied) {
                std::ofstream out(file, std::ios::app);
                out << "more";
            }
        }
    } points;
    MoveContext context = f.context(&points);
    const auto identity = f.identity();
    points.file = f.sourceFolder + "/.veskadock-move-00000000-0000-4000-8000-000000000001/a.txt";
    SequentialUuidGenerator uuids;
    context.uuids = &uuids;
    EXPECT_EQ(messageOf([&] { FolderMove::move(f.source, target, identity, nullptr, f.data, context); }),
              L("复制时源内容发生变化或校验不符，未清理原件"));
    EXPECT_FALSE(pathExists(target));
    EXPECT_EQ(test::directoryNames(otherFolder), std::vector<std::string>{});
    EXPECT_EQ(test::readTextFile(f.source + "/a.txt"), "alphamore");
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

// Moves the tree, which has a user attribute, into `folder` and expects `message`, the
// item back where it was and nothing left in the target folder or the journals.
void expectAttributeRefusal(MoveFixture& f, const std::string& folder, FailingFileSystem& fs, bool sourceChanges,
                            const std::string& message) {
    if (::setxattr((f.source + "/sub/b.bin").c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder keeps no user attributes: " << std::strerror(errno);
    const auto before = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
    test::HookedFaultPoints points;
    points.onReach = [&](std::string_view name) {
        if (sourceChanges && name == faults::crossVolumeMove::copied) {
            for (const auto& staged : test::namesStartingWith(f.sourceFolder, ".veskadock-move-"))
                test::writeTextFile(f.sourceFolder + "/" + staged + "/a.txt", "changed");
        }
    };
    MoveContext context = f.context(&points);
    context.fileSystem = &fs;
    EXPECT_EQ(messageOf([&] { FolderMove::move(f.source, folder + "/item", f.identity(), nullptr, f.data, context); }),
              message);
    EXPECT_EQ(test::directoryNames(folder), std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(f.sourceFolder), std::vector<std::string>{"item"});
    if (!sourceChanges) {
        EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, before.content);
    }
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

const char* const attributeRefusedText = "目标位置不能保存扩展属性「%@」，未移动，原件保留";

// A target that refuses an extended attribute of the item: the move names the attribute
// instead of blaming the source, and the item stays whole where it was. A source that
// also changed is still reported as changed.
TEST_F(CrossVolumeMoveTest, ATargetThatRefusesAnAttributeIsNamedAndTheItemStays) {
    for (const bool sourceChanges : {false, true}) {
        SCOPED_TRACE(sourceChanges ? "while the source changes" : "the source unchanged");
        f.reset(otherFolder);
        FailingFileSystem fs;
        fs.failCall(1, EOPNOTSUPP, FileSystemCall::setAttribute);
        expectAttributeRefusal(
            f, otherFolder, fs, sourceChanges,
            sourceChanges ? L("复制时源内容发生变化或校验不符，未清理原件") : LF(attributeRefusedText, "user.note"));
        if (IsSkipped()) return;
        EXPECT_TRUE(fs.failed());
    }
}

// The same with a file system that keeps no extended attributes at all.
TEST(FolderMoveTest, AFileSystemWithoutAttributesIsNamedAndTheItemStays) {
    MoveFixture f;
    const std::string folder = f.root / "ramfs";
    test::makeDirectoryAt(folder);
    if (::mount("none", folder.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "ramfs cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{folder};
    FailingFileSystem fs;
    expectAttributeRefusal(f, folder, fs, false, LF(attributeRefusedText, "user.note"));
}

TEST_F(CrossVolumeMoveTest, CancellationAfterTheCopyKeepsItWithANotice) {
    FileTransferControl control(nullptr, [] { return 0.0; });
    CancelAt points{&control, faults::crossVolumeMove::copySettled};
    EXPECT_EQ(
        messageOf([&] { FolderMove::move(f.source, target, f.identity(), &control, f.data, f.context(&points)); }),
        keptCopyMessage(target));
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, f.original.content);
    EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content, f.original.content);
    const auto notices = MoveRecoveryNotices::read(f.data, someDate, nullptr, test::systemContext());
    ASSERT_EQ(notices.copies.size(), 1u);
    EXPECT_TRUE(notices.copies[0].sourceVerified);
    EXPECT_TRUE(notices.copies[0].destinationVerified);
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

// The kept copy's sentence is one frame: nothing trails it when a cancellation gives no
// reason.
TEST_F(CrossVolumeMoveTest, AKeptCopyIsReportedInOneSentenceFrame) {
    const test::InstalledTable english(
        {{"已取消移动。", "Cancelled. "},
         {"原文件已恢复；已生成的副本保留在：%@，请核对后再使用。", "Kept a copy at %@."}});
    FileTransferControl control(nullptr, [] { return 0.0; });
    CancelAt points{&control, faults::crossVolumeMove::copySettled};
    EXPECT_EQ(
        messageOf([&] { FolderMove::move(f.source, target, f.identity(), &control, f.data, f.context(&points)); }),
        "Cancelled. Kept a copy at " + target + ".");
}

// The notice cannot be written (the cap is reached): the item goes back all the same,
// and the journal stays until a later start can record the copy.
TEST_F(CrossVolumeMoveTest, ANoticeThatCannotBeWrittenDoesNotKeepTheItemStaged) {
    const std::string notices = MoveRecoveryNotices::folder(f.data);
    test::makeDirectoryAt(notices, 0700);
    for (int i = 0; i < 256; ++i) test::writeTextFile(notices + "/" + Uuid::random().text() + ".json", "{}");
    FileTransferControl control(nullptr, [] { return 0.0; });
    CancelAt points{&control, faults::crossVolumeMove::copySettled};
    EXPECT_EQ(
        messageOf([&] { FolderMove::move(f.source, target, f.identity(), &control, f.data, f.context(&points)); }),
        keptCopyMessage(target));
    EXPECT_EQ(FileContentDigest::read(f.source, nullptr, false, FileSystem::system()).content, f.original.content);
    ASSERT_EQ(test::directoryNames(FolderMove::folder(f.data)).size(), 1u);
    const std::string record = test::directoryNames(FolderMove::folder(f.data))[0];

    auto recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
    EXPECT_EQ(recovery.finished, 0);
    const std::string line = record + "：" +
                             LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。%@", target,
                                L("请先在文件恢复详情中核对较早的文件，再重新检查本次移动"));
    EXPECT_EQ(std::count(recovery.pending.begin(), recovery.pending.end(), line), 1);

    // Once the user has acknowledged older notices, the next start records the copy.
    test::emptyFolder(notices);
    recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
    EXPECT_EQ(recovery.finished, 1);
    EXPECT_EQ(recovery.pending, std::vector<std::string>{});
    ASSERT_EQ(recovery.retainedCopies.size(), 1u);
    EXPECT_TRUE(recovery.retainedCopies[0].destinationVerified);
    EXPECT_EQ(test::directoryNames(FolderMove::folder(f.data)), std::vector<std::string>{});
}

TEST_F(CrossVolumeMoveTest, CrashAnywhereInACrossVolumeMoveIsRecovered) {
    test::CrashLoop loop;
    loop.setUp = [&] { f.reset(otherFolder); };
    loop.operation = [&](FaultPoints& points) {
        FolderMove::move(f.source, target, f.identity(), nullptr, f.data, f.context(&points));
    };
    loop.check = [&](const std::string& point) {
        const auto recovery = recoverAll(f);
        test::expectSettled(f, target, recovery);
        if (point == faults::crossVolumeMove::copyVerified || point == faults::crossVolumeMove::receiptTemporary) {
            EXPECT_FALSE(pathExists(target)) << "an unreceipted copy at the target after " << point;
        }
        const auto before = FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system());
        auto again = recoverAll(f);
        EXPECT_EQ(again.restored + again.finished, 0) << point;
        EXPECT_EQ(again.retainedCopies.size(), recovery.retainedCopies.size()) << point;
        EXPECT_EQ(FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system()), before) << point;
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    for (const auto kind :
         {faults::crossVolumeMove::copyDigested, faults::transfer::data, faults::crossVolumeMove::copied,
          faults::crossVolumeMove::copyVerified, faults::crossVolumeMove::receiptTemporary,
          faults::crossVolumeMove::receiptPublished, faults::crossVolumeMove::copyPublished,
          faults::crossVolumeMove::copySettled, faults::crossVolumeMove::beforeStageRemoved,
          faults::crossVolumeMove::removalJournalTemporary, faults::crossVolumeMove::removalJournaled,
          faults::crossVolumeMove::stageRemoved})
        EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), kind), outcome.points.end()) << kind;
}

// A crash at each step of deleting the staged item once its copy is proven: the next
// start finishes the deletion and settles the move as done, and the start after it
// finds nothing left to say.
TEST_F(CrossVolumeMoveTest, ACrashWhileTheStagedItemIsDeletedIsFinishedByRecovery) {
    test::CrashLoop loop;
    loop.setUp = [&] { f.reset(otherFolder); };
    loop.operation = [&](FaultPoints& points) {
        // Each deletion of an entry is a point of its own, from the last check on.
        FailingFileSystem fs;
        bool removing = false;
        test::HookedFaultPoints hooked;
        hooked.onReach = [&](std::string_view name) {
            if (name == faults::crossVolumeMove::beforeStageRemoved) removing = true;
            points.reach(name);
        };
        fs.beforeCall = [&](FileSystemCall call) {
            if (removing && call == FileSystemCall::unlink) points.reach("test.unlink");
        };
        MoveContext context = f.context(&hooked);
        context.fileSystem = &fs;
        FolderMove::move(f.source, target, f.identity(), nullptr, f.data, context);
    };
    bool removalBegun = false;
    loop.check = [&](const std::string& point) {
        if (point == "test.unlink" || point == faults::crossVolumeMove::stageRemoved) removalBegun = true;
        const auto recovery = recoverAll(f);
        test::expectSettled(f, target, recovery);
        if (removalBegun) {
            EXPECT_FALSE(pathExists(f.source)) << point;
            EXPECT_TRUE(recovery.retainedCopies.empty()) << point;
        }
        const auto again = recoverAll(f);
        EXPECT_EQ(again.pending, std::vector<std::string>{}) << point;
        EXPECT_EQ(again.restored + again.finished, 0) << point;
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_GE(std::count(outcome.points.begin(), outcome.points.end(), "test.unlink"), 4);
}

// A start that finishes a deletion cut short may itself be cut short, anywhere: the
// next one finishes it.
TEST_F(CrossVolumeMoveTest, ACrashWhileRecoveryFinishesTheDeletionIsRecoveredAgain) {
    test::CrashLoop loop;
    loop.setUp = [&] {
        f.reset(otherFolder);
        FailingFileSystem fs;
        MoveContext context = f.context();
        context.fileSystem = &fs;
        auto ticket = FolderMove::begin(f.source, target, f.identity(), f.data, context);
        FolderMove::stage(*ticket, context);
        FolderMove::copyForMove(*ticket, nullptr, context);
        fs.reset();
        fs.failCall(2, EIO, FileSystemCall::unlink);
        EXPECT_NE(messageOf([&] { FolderMove::completeCopiedMove(*ticket, nullptr, context); }), "");
    };
    loop.operation = [&](FaultPoints& points) {
        FailingFileSystem fs;
        bool removing = false;
        test::HookedFaultPoints hooked;
        hooked.onReach = [&](std::string_view name) {
            if (name == faults::moveRecovery::beforeStageRemoved) removing = true;
            points.reach(name);
        };
        fs.beforeCall = [&](FileSystemCall call) {
            if (removing && call == FileSystemCall::unlink) points.reach("test.unlink");
        };
        MoveContext context = f.context(&hooked);
        context.fileSystem = &fs;
        FolderCopyJournal::recover(f.data, test::systemContext());
        FolderMove::recover(f.data, someDate, nullptr, context);
    };
    loop.check = [&](const std::string& point) {
        const auto recovery = recoverAll(f);
        test::expectSettled(f, target, recovery);
        EXPECT_FALSE(pathExists(f.source)) << point;
        EXPECT_EQ(recoverAll(f), FolderMove::Recovery{}) << point;
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    const std::vector<std::string_view> expected = {faults::moveRecovery::beforeStageRemoved, "test.unlink",
                                                    faults::moveRecovery::stageRemoved};
    for (const std::string_view kind : expected)
        EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), kind), outcome.points.end()) << kind;
}

// The staged item lost part of its content (by someone else, or by a deletion that was
// begun and cut short), and at the next start its copy is not where the receipt says
// (its disk is away): what is left of the item must not be put back as if it were
// whole, nor deleted, nor its records dropped.
TEST_F(CrossVolumeMoveTest, APartlyDeletedStagedItemStaysWhenItsCopyIsAway) {
    for (const bool journaled : {false, true}) {
        SCOPED_TRACE(journaled ? "a journaled deletion cut short" : "a file taken away");
        if (pathExists(other->path + "/away")) std::filesystem::rename(other->path + "/away", otherFolder);
        f.reset(otherFolder);
        FailingFileSystem fs;
        MoveContext context = f.context();
        context.fileSystem = &fs;
        FolderMove::Entry entry;
        {
            auto ticket = FolderMove::begin(f.source, target, f.identity(), f.data, context);
            FolderMove::stage(*ticket, context);
            FolderMove::copyForMove(*ticket, nullptr, context);
            entry = ticket->entry;
            if (journaled) {
                // The second deletion fails: one entry of the item is gone.
                fs.reset();
                fs.failCall(2, EIO, FileSystemCall::unlink);
                EXPECT_NE(messageOf([&] { FolderMove::completeCopiedMove(*ticket, nullptr, context); }), "");
                ASSERT_TRUE(fs.failed());
            } else {
                std::filesystem::remove(entry.stage() + "/sub/b.bin");
            }
        }
        ASSERT_NE(FileContentDigest::read(entry.stage(), nullptr, false, FileSystem::system()).content,
                  f.original.content);
        std::filesystem::rename(otherFolder, other->path + "/away");

        const auto recovery = recoverAll(f);
        EXPECT_EQ(recovery.restored + recovery.finished, 0);
        const std::string line =
            entry.id.text() + ".json：" + L("源暂存内容已变化或部分清理，两处文件和恢复记录均保留，请检查");
        EXPECT_EQ(recovery.pending, std::vector<std::string>{line});
        EXPECT_TRUE(pathExists(entry.stage()));
        EXPECT_FALSE(pathExists(f.source));
        EXPECT_TRUE(pathExists(FolderMove::folder(f.data) + "/" + entry.id.text() + ".json"));
        EXPECT_TRUE(pathExists(FolderMove::copies(f.data) + "/" + entry.id.text() + ".json"));
        if (!journaled) continue;

        // With its disk back, the deletion is finished and the move is done.
        std::filesystem::rename(other->path + "/away", otherFolder);
        const auto back = recoverAll(f);
        EXPECT_EQ(back.finished, 1);
        test::expectSettled(f, target, back);
        EXPECT_FALSE(pathExists(f.source));
    }
}

// The target folder cannot be synced after the copy got its name: after a crash the
// copy could be back under its hidden staging name, and only its copy record lets the
// next start clean it away.
TEST_F(CrossVolumeMoveTest, ACopyWhoseNameIsNotDurableKeepsItsCopyRecord) {
    struct AtPublished final : FaultPoints {
        FailingFileSystem* fs;
        std::uint64_t calls = 0;
        void reach(std::string_view name) override {
            if (name == faults::crossVolumeMove::copyPublished) calls = fs->calls();
        }
    } points;
    FailingFileSystem fs;
    points.fs = &fs;
    MoveContext context = f.context(&points);
    context.fileSystem = &fs;
    FolderMove::move(f.source, target, f.identity(), nullptr, f.data, context);
    ASSERT_GT(points.calls, 0u);
    const std::uint64_t sync = points.calls + 1;

    f.reset(otherFolder);
    fs.reset();
    fs.failCall(sync, EIO);
    EXPECT_NE(messageOf([&] { FolderMove::move(f.source, target, f.identity(), nullptr, f.data, context); }), "");
    ASSERT_TRUE(fs.failed());
    ASSERT_EQ(fs.log()[sync - 1], FileSystemCall::fsync);
    EXPECT_EQ(test::directoryNames(f.data + "/PendingCopies").size(), 1u);

    const auto recovery = recoverAll(f);
    test::expectSettled(f, target, recovery);
    EXPECT_EQ(test::directoryNames(f.data + "/PendingCopies"), std::vector<std::string>{});
}

// The roll-back of a cross-volume move cancelled after its copy was published.
TEST_F(CrossVolumeMoveTest, CrashAnywhereInARestoreIsRecovered) {
    struct CancelThenCrash final : FaultPoints {
        FaultPoints* crash;
        FileTransferControl* control;
        bool restoring = false;
        void reach(std::string_view name) override {
            if (name == faults::crossVolumeMove::copySettled) {
                control->cancel();
                restoring = true;
                return;
            }
            if (restoring) crash->reach(name);
        }
    };
    test::CrashLoop loop;
    loop.setUp = [&] { f.reset(otherFolder); };
    loop.operation = [&](FaultPoints& points) {
        FileTransferControl control(nullptr, [] { return 0.0; });
        CancelThenCrash wrapper;
        wrapper.crash = &points;
        wrapper.control = &control;
        try {
            FolderMove::move(f.source, target, f.identity(), &control, f.data, f.context(&wrapper));
        } catch (const ConfigError&) {
            // The kept copy is reported; that is this operation's end.
        }
    };
    loop.check = [&](const std::string& point) {
        const auto recovery = recoverAll(f);
        test::expectSettled(f, target, recovery);
        EXPECT_TRUE(pathExists(f.source)) << point;
        const auto before = FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system());
        auto again = recoverAll(f);
        EXPECT_EQ(again.restored + again.finished, 0) << point;
        EXPECT_EQ(FileContentDigest::read(f.root.path(), nullptr, false, FileSystem::system()), before) << point;
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    for (const auto kind :
         {faults::moveNotices::temporary, faults::moveNotices::published, faults::folderMove::noticePrepared,
          faults::folderMove::restored, faults::folderMove::rolledBack})
        EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), kind), outcome.points.end()) << kind;
}

}  // namespace
}  // namespace zavorovu

namespace zavorovu {
namespace {

// Every call of the seam failing in turn, within a volume and across volumes: the
// move's own error path and then the next start must leave an allowed state.
void everyFailingCallIsRecovered(MoveFixture& f, const std::string& target, const std::string& otherFolder) {
    std::uint64_t n = 1;
    int partialRemovals = 0;
    for (; n < 5000; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        f.reset(otherFolder);
        FailingFileSystem fs;
        fs.failCall(n, EIO);
        MoveContext context = f.context();
        context.fileSystem = &fs;
        try {
            FolderMove::move(f.source, target, f.identity(), nullptr, f.data, context);
        } catch (const std::exception&) {}
        if (!fs.failed()) break;
        FolderCopyJournal::recover(f.data, test::systemContext());
        const auto recovery = FolderMove::recover(f.data, someDate, nullptr, f.context());
        // A removal of the staged item that failed halfway: the verified copy is at the
        // target and what is left of the item stays staged, both kept for the user.
        const std::string partial = L("源暂存内容已变化或部分清理，两处文件和恢复记录均保留，请检查");
        if (recovery.pending.size() == 1 && recovery.pending[0].ends_with("：" + partial)) {
            EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content,
                      f.original.content);
            EXPECT_EQ(recovery.pendingMoves.size(), 1u);
            EXPECT_TRUE(pathExists(recovery.pendingMoves[0].staging));
            ++partialRemovals;
            continue;
        }
        test::expectSettled(f, target, recovery);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(n, 20u);
    EXPECT_LE(partialRemovals, 10);
}

TEST(FolderMoveTest, EveryFailingCallWithinAVolumeIsRecovered) {
    MoveFixture f;
    everyFailingCallIsRecovered(f, f.target, "");
}

TEST_F(CrossVolumeMoveTest, EveryFailingCallAcrossVolumesIsRecovered) {
    everyFailingCallIsRecovered(f, target, otherFolder);
}

}  // namespace
}  // namespace zavorovu
