/*
 * Checks the life of a file transfer in FileTransferState: it is listed when begun, updated by
 * reports from its control, and removed by its id. The manual scheduler plays the main thread, so
 * a report changes the list once runPending() has run. The task count is wider than the list,
 * because countFileTask() adds work that has no entry.
 */
#include "VeskaDock/store/FileTransferState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using Phase = zavorovu::FileTransferControl::Phase;

class FileTransferStateTest : public ::testing::Test {
protected:
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const FileTransferActivity& activity : state.transfers()) result.push_back(activity.title);
        return result;
    }

    // Declared before the state so that it is destroyed after it; transfers are begun with a
    // reference to this scheduler.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    FileTransferState state;
};

TEST_F(FileTransferStateTest, ATransferIsListedAndCountedUntilItFinishesOnce) {
    const auto first = state.beginTransfer("first", scheduler);
    const auto second = state.beginTransfer("second", scheduler);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(titles(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first->progress, first->control->snapshot());
    state.countFileTask(1);
    EXPECT_EQ(state.fileTransfers(), 3) << "work without an entry counts too";

    // Three are counted here: two entries and one extra task. The first call brings the count to
    // 2, while the repeated id and the random one must leave it there.
    state.finishTransfer(first->id);
    state.finishTransfer(first->id);
    state.finishTransfer(zavorovu::Uuid::random());
    EXPECT_EQ(titles(), std::vector<std::string>{"second"});
    EXPECT_EQ(state.fileTransfers(), 2) << "an id not listed changes nothing";
}

TEST_F(FileTransferStateTest, NoTransferBeginsPastTheLimitOrWhileQuitting) {
    std::vector<zavorovu::Uuid> ids;
    for (std::size_t index = 0; index < FileTransferState::transferLimit; ++index)
        ids.push_back(state.beginTransfer("task", scheduler)->id);
    EXPECT_FALSE(state.beginTransfer("one more", scheduler));
    EXPECT_EQ(state.transferRefusal(), zavorovu::L("已有 32 个文件任务，请稍后再试。"));
    EXPECT_EQ(state.fileTransfers(), 32);
    state.finishTransfer(ids.front());
    EXPECT_TRUE(state.beginTransfer("one more", scheduler));

    state.setFileOperationsClosing(true);
    // The first id ended earlier, so this loop ends 31 of the 32 listed transfers. The one begun
    // in its place was not kept in ids and remains, which gives the count of 1 below.
    for (const zavorovu::Uuid& id : ids) state.finishTransfer(id);
    EXPECT_FALSE(state.beginTransfer("after the quit", scheduler));
    EXPECT_EQ(state.transferRefusal(), zavorovu::L("正在退出，请稍后重新打开 VeskaDock 再操作文件。"));
    EXPECT_EQ(state.fileTransfers(), 1);
}

// The worker reports on its thread; the list takes each report on the main thread, a
// cancelled task's as stopping whatever it says.
TEST_F(FileTransferStateTest, ReportsReachTheEntryOnTheMainThreadACancelledOneAsStopping) {
    const auto activity = state.beginTransfer("copy", scheduler);
    const auto other = state.beginTransfer("other", scheduler);
    activity->control->begin("a.bin", std::nullopt);
    EXPECT_EQ(state.transfers().front().progress.phase, Phase::waiting) << "not before the main thread runs";
    scheduler.runPending();
    EXPECT_EQ(state.transfers().front().progress.phase, Phase::copying);
    EXPECT_EQ(state.transfers().front().progress.currentName, "a.bin");

    state.cancelTransfers();
    EXPECT_TRUE(activity->control->isCancelled());
    EXPECT_TRUE(other->control->isCancelled());
    // After the cancel a worker may still report a later phase. The entry must keep showing
    // cancelling rather than go back to an active phase.
    activity->control->verifying("a.bin");
    scheduler.runPending();
    EXPECT_EQ(state.transfers().size(), 2u) << "listed until they end";
    EXPECT_EQ(state.transfers().front().progress.phase, Phase::cancelling);

    state.finishTransfer(activity->id);
    // The local activity still holds the control, so a worker can report after its entry has been
    // removed. Such a report must not bring the entry back.
    activity->control->finishing();
    scheduler.runPending();
    EXPECT_EQ(titles(), std::vector<std::string>{"other"}) << "a report after the end is dropped";
}

}  // namespace
}  // namespace veskadock::test
