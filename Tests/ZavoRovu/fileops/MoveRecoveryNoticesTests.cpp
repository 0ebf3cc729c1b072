/*
 * Checks the notices kept for moves that were rolled back but left a copy at the target.
 * `keptCopy` builds that state, `prepare` writes a notice named after the move's id, `read`
 * examines both places and reports copies, problems, staged moves and a count of running ones, and
 * `acknowledge` removes notices. Most tests prepare a notice, change one thing such as a file, a
 * device number, a lock or a staging item, and check where `read` then reports it. The date of an
 * examination is passed in, so results can be compared exactly.
 */
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"

#include "ZavoRovu/fileops/DeviceShiftingFileSystem.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/MoveNoticeReading.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/localization/Localization.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace zavorovu {
namespace {

using test::messageOf;
using test::MoveFixture;
using test::pathExists;

const FolderMove::Date firstDate = FolderMove::Date(std::chrono::seconds(1'800'000'000));
// Differs from `firstDate` so that a result kept from an earlier examination can be told from a
// new one by its date.
const FolderMove::Date laterDate = firstDate + std::chrono::hours(30);

struct Kept {
    FolderMove::Entry entry;
    FolderMove::CopyReceipt receipt;
};

// A rolled-back move as restore leaves it: the item at its source, a verified copy at
// the target.
Kept keptCopy(MoveFixture& f, const std::string& targetName = "item") {
    const std::string target = f.targetFolder + "/" + targetName;
    // The second tree is built anew rather than copied. That works because makeMoveTree writes the
    // same content each time, which the digest check at the end confirms.
    test::makeMoveTree(target);
    Kept kept;
    auto& entry = kept.entry;
    // A random id gives each kept copy its own notice file, so one test can hold several.
    entry.id = Uuid::random();
    entry.sourceParent = f.sourceFolder;
    entry.targetParent = f.targetFolder;
    entry.sourceName = "item";
    entry.targetName = targetName;
    entry.sourceDirectory = FileEntryIdentity::read(f.sourceFolder, FileSystem::system());
    entry.targetDirectory = FileEntryIdentity::read(f.targetFolder, FileSystem::system());
    entry.sourceIdentity = f.identity();
    const auto digest = FileContentDigest::read(f.source, nullptr, false, FileSystem::system());
    // The receipt pairs the identity of the copy at the target with the content and state digested
    // at the source.
    kept.receipt = {entry.id, FileEntryIdentity::read(target, FileSystem::system()), digest.content, digest.sourceState,
                    std::nullopt};
    EXPECT_EQ(FileContentDigest::read(target, nullptr, false, FileSystem::system()).content, digest.content);
    return kept;
}

// The decision alone: whether the staging name is looked at, and what each state of the
// move's journal and staging name makes of the notice.
TEST(MoveRecoveryNoticesTest, DecidesEachNoticeFromItsJournalAndStagingName) {
    using noticeReading::Journal;
    using noticeReading::NoticeAction;
    using noticeReading::Staging;
    struct Case {
        Journal journal;
        Staging staging;      // what looking would find
        bool looksAtStaging;  // whether it is looked at
        NoticeAction action;
    };
    const std::vector<Case> cases{
        {Journal::busy, Staging::absent, false, NoticeAction::countActive},
        {Journal::unreadable, Staging::absent, false, NoticeAction::reportUncheckable},
        {Journal::absent, Staging::absent, true, NoticeAction::examine},
        {Journal::idle, Staging::absent, true, NoticeAction::examine},
        {Journal::absent, Staging::present, true, NoticeAction::reportStaged},
        {Journal::idle, Staging::present, true, NoticeAction::reportStaged},
        {Journal::absent, Staging::unreadable, true, NoticeAction::reportUncheckable},
        {Journal::idle, Staging::unreadable, true, NoticeAction::reportUncheckable},
    };
    // Plays the part of the caller. The first decision is made with no staging state, and only if
    // it asks for a look is the state filled in and the decision made again. For an idle journal
    // and a present staging item that gives a look and then reportStaged; for a busy journal the
    // first answer is already countActive and `looked` stays false.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases.data()));
        noticeReading::NoticeObservation seen{c.journal, std::nullopt};
        auto step = noticeReading::decideNotice(seen);
        bool looked = false;
        if (std::holds_alternative<noticeReading::NoticeLook>(step)) {
            looked = true;
            seen.staging = c.staging;
            step = noticeReading::decideNotice(seen);
        }
        EXPECT_EQ(looked, c.looksAtStaging);
        // The second answer must be an action, so a decision that asks to look twice fails here.
        EXPECT_EQ(step, noticeReading::NoticeStep(c.action));
    }
}

// The fixture has made the data directory, so only the notice folder is missing. Reading gives an
// empty snapshot, acknowledging an unknown id removes nothing, and neither may create the folder.
TEST(MoveRecoveryNoticesTest, NoFolderMeansNothingAndCreatesNothing) {
    MoveFixture f;
    EXPECT_EQ(MoveRecoveryNotices::read(f.data, firstDate, nullptr, test::systemContext()),
              MoveRecoveryNotices::Snapshot{});
    EXPECT_EQ(MoveRecoveryNotices::acknowledge({Uuid::random()}, f.data, test::systemContext()), 0);
    EXPECT_FALSE(pathExists(MoveRecoveryNotices::folder(f.data)));
}

TEST(MoveRecoveryNoticesTest, ANewNoticeFolderIsSyncedIntoItsParent) {
    MoveFixture f;
    const Kept kept = keptCopy(f);
    // The fixture makes only "data", so the first call has to create this folder as well.
    const std::string data = f.root / "new-data";
    const auto fsyncsOfPrepare = [&] {
        FailingFileSystem fs;
        auto context = f.context();
        // Nothing is set to fail; the file system is swapped only for its log of calls.
        context.fileSystem = &fs;
        MoveRecoveryNotices::prepare(kept.entry, kept.receipt, data, context);
        return std::count(fs.log().begin(), fs.log().end(), FileSystemCall::fsync);
    };
    const auto creating = fsyncsOfPrepare();  // makes "new-data" and its notice folder
    ::unlink((MoveRecoveryNotices::folder(data) + "/" + kept.entry.id.text() + ".json").c_str());
    // The notice was unlinked, so this call writes it again in full and differs from the first
    // only in finding both folders there.
    const auto existing = fsyncsOfPrepare();
    // Writing the notice costs the same syncs both times and cancels out. What remains is one sync
    // for each of the two folders made by the first call.
    EXPECT_EQ(creating - existing, 2);
}

TEST(MoveRecoveryNoticesTest, WritesOnceAndRefusesADifferentNoticeOfTheSameMove) {
    MoveFixture f;
    const Kept kept = keptCopy(f);
    MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context());
    const std::string path = MoveRecoveryNotices::folder(f.data) + "/" + kept.entry.id.text() + ".json";
    const std::string bytes = test::readTextFile(path);
    // Preparing the same notice again is accepted, so a repeated attempt does not fail on its own
    // earlier record.
    MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context());
    auto other = kept.receipt;
    // The id is unchanged, so this notice would go to the same file name, but it no longer agrees
    // with the record there.
    other.sourceState = std::string(64, '0');
    EXPECT_EQ(messageOf([&] { MoveRecoveryNotices::prepare(kept.entry, other, f.data, f.context()); }),
              L("恢复提示与移动记录不一致，文件和记录已保留"));
    // The refused attempt must leave the first notice byte for byte, and the listing below shows
    // that it left no temporary file either.
    EXPECT_EQ(test::readTextFile(path), bytes);
    EXPECT_EQ(test::directoryNames(MoveRecoveryNotices::folder(f.data)),
              std::vector<std::string>{kept.entry.id.text() + ".json"});

    const auto snapshot = MoveRecoveryNotices::read(f.data, firstDate, nullptr, f.context());
    const std::vector<FolderMove::RecoveredCopy> expected = {
        {kept.entry.id, f.source, f.target, firstDate, true, true}};
    EXPECT_EQ(snapshot.copies, expected);
}

TEST(MoveRecoveryNoticesTest, ExaminesEachPlaceOnItsOwn) {
    MoveFixture f;
    const Kept kept = keptCopy(f);
    MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context());
    {
        // The inner block closes the stream, so the edit has reached the file before the notice is
        // read. Only the copy at the target changes, so the source must still verify.
        std::ofstream out(f.target + "/a.txt", std::ios::app);
        out << "edited";
    }
    auto copies = MoveRecoveryNotices::read(f.data, firstDate, nullptr, f.context()).copies;
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].sourceVerified);
    EXPECT_FALSE(copies[0].destinationVerified);
}

// Device numbers change when a disk is plugged in again: a place is still verified
// when its recorded volume is the same, and not when no volume was recorded.
TEST(MoveRecoveryNoticesTest, MatchesPlacesByVolumeRatherThanDevice) {
    for (const bool withVolume : {true, false}) {
        MoveFixture f;
        // Has to be set before `prepare`, which records the volume. The prefix is the root, so it
        // covers the source and the target folder alike.
        if (withVolume) f.volumes.byPrefix[f.root.path()] = "fsid:0000000000000abc";
        const Kept kept = keptCopy(f);
        MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context());
        test::DeviceShiftingFileSystem replugged(3);
        // The copied context keeps the fixture's volumes, so reading finds the same id as
        // preparing did while the device numbers differ.
        MoveContext context = f.context();
        context.fileSystem = &replugged;
        const auto copies = MoveRecoveryNotices::read(f.data, firstDate, nullptr, context).copies;
        // The notice is listed in both rounds; without a recorded volume it is only left
        // unverified.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].sourceVerified, withVolume);
        EXPECT_EQ(copies[0].destinationVerified, withVolume);
    }
}

TEST(MoveRecoveryNoticesTest, KeepsTheCapAndReportsTooManyNotices) {
    MoveFixture f;
    const std::string folder = MoveRecoveryNotices::folder(f.data);
    test::makeDirectoryAt(folder, 0700);
    // Fills the folder to the cap. The names are valid ids, so these files count as notices
    // although their content is not one.
    for (int i = 0; i < 256; ++i) test::writeTextFile(folder + "/" + Uuid::random().text() + ".json", "{}");
    const Kept kept = keptCopy(f);
    // This would be notice 257, so it is refused and the folder still holds 256 for the read
    // below.
    EXPECT_EQ(messageOf([&] { MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context()); }),
              L("请先在文件恢复详情中核对较早的文件，再重新检查本次移动"));
    // 256 are read (each is a problem here, being empty records); one more is too many.
    EXPECT_EQ(MoveRecoveryNotices::read(f.data, firstDate, nullptr, f.context()).problems.size(), 256u);
    test::writeTextFile(folder + "/" + Uuid::random().text() + ".json", "{}");
    // With 257 files the whole read is given up with a single problem, rather than reporting the
    // first 256 and hiding the rest.
    EXPECT_EQ(
        MoveRecoveryNotices::read(f.data, firstDate, nullptr, f.context()).problems,
        std::vector<std::string>{L("文件恢复提示尚未载入：") + L("恢复提示过多，请保留记录并检查应用数据文件夹")});
}

TEST(MoveRecoveryNoticesTest, ReportsNoticesItCannotReadAndLeavesThem) {
    MoveFixture f;
    const Kept kept = keptCopy(f);
    MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context());
    const std::string folder = MoveRecoveryNotices::folder(f.data);
    std::string lower = Uuid::random().text();
    // Adding 32 turns an ASCII capital into its small letter, 'A' (65) into 'a' (97). The file
    // gets the bytes of a valid notice, so its name is the only reason to refuse it.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'F' ? c + 32 : c; });
    test::writeTextFile(folder + "/" + lower + ".json",
                        test::readTextFile(folder + "/" + kept.entry.id.text() + ".json"));
    const std::string large = Uuid::random().text() + ".json";
    // 32769 bytes is one more than 32 KiB.
    test::writeTextFile(folder + "/" + large, std::string(32769, ' '));
    const auto snapshot = MoveRecoveryNotices::read(f.data, firstDate, nullptr, f.context());
    std::vector<std::string> problems = snapshot.problems;
    // The ids are random and so is the order of the file names; both lists are sorted so the
    // comparison does not depend on it.
    std::sort(problems.begin(), problems.end());
    std::vector<std::string> expected = {L("文件恢复提示无法读取；原记录已保留：") + L("恢复提示名称无效"),
                                         L("文件恢复提示无法读取；原记录已保留：") + L("恢复提示不是有效的普通文件")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(problems, expected);
    // Two bad files do not keep the good notice from being read.
    EXPECT_EQ(snapshot.copies.size(), 1u);
    EXPECT_TRUE(pathExists(folder + "/" + lower + ".json"));
    EXPECT_TRUE(pathExists(folder + "/" + large));
}

TEST(MoveRecoveryNoticesTest, SkipsRunningMovesAndReportsStagedItems) {
    MoveFixture f;
    const Kept running = keptCopy(f, "running");
    const Kept staged = keptCopy(f, "staged");
    MoveRecoveryNotices::prepare(running.entry, running.receipt, f.data, f.context());
    MoveRecoveryNotices::prepare(staged.entry, staged.receipt, f.data, f.context());
    test::makeDirectoryAt(FolderMove::folder(f.data), 0700);
    const std::string journal = FolderMove::folder(f.data) + "/" + running.entry.id.text() + ".json";
    // The content is no real journal; what marks the move as running is the lock taken on the file
    // below.
    test::writeTextFile(journal, "{}", 0600);
    const int held = ::open(journal.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // An item under the staging name means the original may still be there, so this notice must
    // come back as a pending move and not as a copy.
    test::makeDirectoryAt(staged.entry.stage());

    const auto snapshot = MoveRecoveryNotices::read(f.data, firstDate, nullptr, f.context());
    // The running move is only counted: it appears neither among the copies nor among the pending
    // moves.
    EXPECT_EQ(snapshot.active, 1);
    EXPECT_TRUE(snapshot.copies.empty());
    const std::vector<FolderMove::PendingMove> expected = {
        {staged.entry.id, f.source, f.targetFolder + "/staged", staged.entry.stage(),
         staged.entry.id.text() + ".json：" + L("原件仍在暂存位置，尚未恢复；请重新检查或先核对位置冲突")}};
    EXPECT_EQ(snapshot.pendingMoves, expected);
    ::close(held);

    // Acknowledging refuses the staged one but removes those sorted before it.
    std::set<Uuid> both = {running.entry.id, staged.entry.id};
    // Ids are random, so either move can sort first, and the expectations below follow the order
    // found in this run.
    const bool runningFirst = running.entry.id.text() < staged.entry.id.text();
    EXPECT_EQ(messageOf([&] { MoveRecoveryNotices::acknowledge(both, f.data, f.context()); }),
              L("原件尚在暂存位置，恢复提示已保留"));
    // If the running move sorts first, its notice is removed before the staged one is refused;
    // otherwise the refusal comes first and both notices remain.
    EXPECT_EQ(pathExists(MoveRecoveryNotices::folder(f.data) + "/" + running.entry.id.text() + ".json"), !runningFirst);
    ::rmdir(staged.entry.stage().c_str());
    // With the staging item gone nothing stands in the way. One notice is left to remove if the
    // earlier call already took the running one, otherwise two.
    EXPECT_EQ(MoveRecoveryNotices::acknowledge(both, f.data, f.context()), runningFirst ? 1 : 2);
    EXPECT_EQ(test::directoryNames(MoveRecoveryNotices::folder(f.data)), std::vector<std::string>{});
}

// With an examiner, a place whose stamps did not change is not digested again, and a
// spent budget defers the examination instead of reporting a failed one.
TEST(MoveRecoveryNoticesTest, CachesExaminationsByStampsAndKeepsToItsBudget) {
    MoveFixture f;
    const Kept kept = keptCopy(f);
    MoveRecoveryNotices::prepare(kept.entry, kept.receipt, f.data, f.context());
    FailingFileSystem fs;
    MoveContext context = f.context();
    context.fileSystem = &fs;
    const auto bytesRead = [&] { return std::count(fs.log().begin(), fs.log().end(), FileSystemCall::read); };

    MoveNoticeExaminer examiner;
    auto first = MoveRecoveryNotices::read(f.data, firstDate, &examiner, context);
    const auto firstReads = bytesRead();
    // Clears the log, so the reads counted next belong to the second round alone.
    fs.reset();
    // The later date is passed on purpose: a new examination would carry it and make the snapshots
    // differ.
    auto second = MoveRecoveryNotices::read(f.data, laterDate, &examiner, context);
    EXPECT_EQ(second, first);  // checked at the first date: nothing was examined again
    EXPECT_LT(bytesRead(), firstReads);
    // One read can fetch the bytes and a second can find the end, which leaves none for the files
    // of the two trees.
    EXPECT_LE(bytesRead(), 2);  // the notice itself, to its end

    {
        // Appending to a nested file leaves the stamps of the folders above it alone, so the
        // change is noticed only if the stamps of the files inside are compared too.
        std::ofstream out(f.target + "/sub/b.bin", std::ios::app);
        out << "edited";
    }
    const auto third = MoveRecoveryNotices::read(f.data, laterDate, &examiner, context);
    ASSERT_EQ(third.copies.size(), 1u);
    EXPECT_TRUE(third.copies[0].sourceVerified);
    EXPECT_FALSE(third.copies[0].destinationVerified);
    // The older of the two examinations: the source was not digested again.
    EXPECT_EQ(third.copies[0].checkedAt, firstDate);

    double clock = 0;
    // The clock moves on by 1 each time it is asked. The first reading is 1 and the second 2, so
    // the budget of 0.5 is already spent by the second.
    MoveNoticeExaminer hurried([&] { return clock += 1; }, 0.5);
    const auto deferred = MoveRecoveryNotices::read(f.data, firstDate, &hurried, context);
    // The missing date tells a place not examined yet from one that was examined and did not
    // match, since both have the two flags false.
    const std::vector<FolderMove::RecoveredCopy> notYet = {
        {kept.entry.id, f.source, f.target, std::nullopt, false, false}};
    EXPECT_EQ(deferred.copies, notYet);
}

}  // namespace
}  // namespace zavorovu
