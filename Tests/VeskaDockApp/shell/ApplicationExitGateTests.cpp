/*
 * Drives the quit gate on a manual scheduler, with fakes in place of the system Dock and the
 * window reservation. A request returns true when the quit has to wait and false when it can go on
 * at once. While it waits, the gate first lets file transfers end, then restores the windows, then
 * the system Dock, and finally calls back once. The fakes note their calls with the virtual time
 * in separate lists, which lets the tests check both order and time limits. The last two tests
 * take the file half by itself.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <string>
#include <vector>

#include "VeskaDock/shell/ApplicationExitGate.h"
#include "VeskaDock/store/FileTransferState.h"

namespace veskadock::test {
namespace {

// Records what it is asked, with the virtual time; its restores take `duration`
// seconds, or give up after their time-out and leave what they had to restore.
class Recorder {
public:
    explicit Recorder(platform::ManualScheduler& scheduler) : scheduler_(scheduler) {}
    // std::to_string writes a double with six decimals, so an event at 2.2 seconds ends in
    // "@2.200000"; the tests compare that whole text.
    void note(const std::string& event) { events.push_back(event + "@" + std::to_string(scheduler_.uptime())); }
    std::vector<std::string> events;

protected:
    platform::ManualScheduler& scheduler_;
};

class FakeSystemDock final : public SystemDockTermination, public Recorder {
public:
    using Recorder::Recorder;
    bool original = false;
    bool record = false;
    // Seconds the restore would need; a test raises it above the time-out to make the restore give
    // up.
    double duration = 0.5;

    bool holdsOriginal() const override { return original; }
    bool hasRecoveryRecord() const override { return record; }
    // No restore is ever reported as already under way; the tests steer the gate through
    // `original` and `record` instead.
    bool isRestoring() const override { return false; }
    void beginTermination() override { note("begin"); }
    platform::Task<void> restoreForTermination(double timeout) override {
        note("native " + std::to_string(timeout));
        // Sleeps for the shorter of the two: with a limit of 3, a duration of 0.5 ends after 0.5
        // seconds and a duration of 60 ends after 3.
        co_await scheduler_.sleep(std::min(duration, timeout));
        // The flags are cleared only when the restore fitted its limit, while "native done" is
        // noted either way, so the event alone does not prove success.
        if (duration <= timeout) original = record = false;
        note("native done");
    }
};

class FakeReservation final : public ReservationTermination, public Recorder {
public:
    using Recorder::Recorder;
    bool changed = false;

    bool hasChangedWindows() const override { return changed; }
    bool snapshotInFlight() const override { return false; }
    bool hasPendingFrameWrites() const override { return false; }
    platform::Task<void> restoreForTermination(double timeout) override {
        note("reservation " + std::to_string(timeout));
        // A fixed delay that ignores the limit: when both are restored, the system Dock's turn
        // comes 0.2 seconds after this one started.
        co_await scheduler_.sleep(0.2);
        changed = false;
        note("reservation done");
    }
};

class ApplicationExitGateTest : public DockStoreTest {
protected:
    void SetUp() override { store = makeStore(); }

    // Asks the gate; `finished` notes its time in the system Dock's record.
    bool request(bool force = false) {
        return gate.request(
            *store, &native, &reservation,
            [this] {
                ++finished;
                native.note("finished");
            },
            force);
    }
    // Sets the number of running transfers by hand, so a test decides when, or whether, the wait
    // for them can end.
    void setTransfers(std::int64_t count) { store->fileOperations().setFileTransfers(count); }

    std::unique_ptr<DockStore> store;
    int cancels = 0;
    ApplicationExitGate gate{scheduler, [this] { ++cancels; }};
    FakeSystemDock native{scheduler};
    FakeReservation reservation{scheduler};
    int finished = 0;
};

TEST_F(ApplicationExitGateTest, NothingToRestoreQuitsAtOnceAndClosesFileWork) {
    EXPECT_FALSE(request());
    EXPECT_TRUE(store->fileOperations().fileOperationsClosing());
    EXPECT_EQ(gate.state(), ApplicationExitGate::State::idle);
    // A false answer leaves the quit to the caller, so the callback must stay silent however much
    // time passes.
    scheduler.advance(20);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(native.events.empty());
    EXPECT_EQ(cancels, 0);
}

TEST_F(ApplicationExitGateTest, TransfersEndFirstThenWindowsThenTheSystemDock) {
    native.original = true;
    reservation.changed = true;
    setTransfers(1);
    EXPECT_TRUE(request());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(store->message(), "正在结束文件操作，完成保存后退出…");
    EXPECT_TRUE(store->fileOperations().fileOperationsClosing());
    // With the transfer still counted at 2 seconds, no window restore may have started.
    scheduler.advance(2);
    EXPECT_EQ(gate.state(), ApplicationExitGate::State::waitingForTransfers);
    EXPECT_TRUE(reservation.events.empty());

    setTransfers(0);
    // Restoring starts at 2.0, when the count drops to zero. The windows take 0.2 seconds and the
    // system Dock 0.5, so the callback comes at 2.7. "begin" carries time 0 because the system
    // Dock is told of the quit before the wait for transfers.
    scheduler.advance(1);
    EXPECT_EQ(native.events, (std::vector<std::string>{"begin@0.000000", "native 3.000000@2.200000",
                                                       "native done@2.700000", "finished@2.700000"}));
    EXPECT_EQ(reservation.events,
              (std::vector<std::string>{"reservation 1.200000@2.000000", "reservation done@2.200000"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(native.original);
}

TEST_F(ApplicationExitGateTest, ASecondQuitWhileWaitingIsAbsorbed) {
    native.original = true;
    EXPECT_TRUE(request());
    EXPECT_TRUE(request());
    scheduler.advance(5);
    // By now the callback has run, and a further request is still answered with true without
    // starting another round.
    EXPECT_TRUE(request());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(std::count(native.events.begin(), native.events.end(), "begin@0.000000"), 1);
    // One round leaves exactly four events: begin, native, native done and finished. A repeated
    // restore or callback would add to them.
    EXPECT_EQ(native.events.size(), 4u) << testing::PrintToString(native.events);
}

TEST_F(ApplicationExitGateTest, AnUnfinishedSystemDockRestoreEndsAtItsTimeOutAndKeepsTheRecord) {
    native.record = true;
    native.duration = 60;
    EXPECT_TRUE(request());
    // The windows' 0.2 s first, then the system Dock's full time-out.
    scheduler.advance(3.1);
    // The limit runs out at 0.2 + 3.0 = 3.2 seconds, so the callback is still due at 3.1 and has
    // run one step later.
    EXPECT_EQ(finished, 0);
    scheduler.advance(0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(native.record) << "the next launch restores from it";
}

TEST_F(ApplicationExitGateTest, AHungTransferHoldsTheQuitNoLongerThanTheDeadline) {
    native.original = true;
    setTransfers(1);
    EXPECT_TRUE(request());
    // The wait for transfers ends at 12 seconds: the gate still waits at 11.9 and is restoring at
    // 12.0, though the count never dropped.
    scheduler.advance(11.9);
    EXPECT_EQ(gate.state(), ApplicationExitGate::State::waitingForTransfers);
    scheduler.advance(0.1);
    EXPECT_EQ(gate.state(), ApplicationExitGate::State::restoring);
    // The two restores need 0.2 + 0.5 seconds and so fit within this step.
    scheduler.advance(2);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(native.original) << "the system Dock came back although the transfer never ended";
    // The transfer ending late changes nothing.
    setTransfers(0);
    scheduler.advance(1);
    EXPECT_EQ(finished, 1);
}

TEST_F(ApplicationExitGateTest, AForcedSecondRequestStopsWaitingForTransfers) {
    native.original = true;
    setTransfers(1);
    EXPECT_TRUE(request());
    scheduler.advance(1);
    // Forcing ends the wait at 1.0 with the transfer still counted; the restores then take 0.7
    // seconds, which gives the finish at 1.7.
    EXPECT_TRUE(request(true));
    scheduler.advance(1.5);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(native.events.back(), "finished@1.700000");
    EXPECT_FALSE(native.original);
}

TEST_F(ApplicationExitGateTest, DiscardingTheGateDropsItsRestores) {
    native.original = true;
    native.duration = 1;
    {
        ApplicationExitGate local(scheduler);
        EXPECT_TRUE(local.request(*store, &native, nullptr, [this] { ++finished; }));
        // The restore needs a full second, so leaving the block destroys the gate halfway through
        // it. The callback must not run afterwards, even once that second is over.
        scheduler.advance(0.5);
    }
    scheduler.advance(5);
    EXPECT_EQ(finished, 0);
}

// The file side of the gate on its own, with transfers begun as the file actions begin
// them: both are asked to stop, and the quit goes on once, after the last has ended.
TEST_F(ApplicationExitGateTest, TheFileGateStopsEveryTransferAndAnswersOnceAfterTheLast) {
    FileTransferState& files = store->fileOperations();
    const auto first = files.beginTransfer("first", scheduler);
    const auto second = files.beginTransfer("second", scheduler);
    // beginTransfer gives an empty result when it refuses, so both are checked before they are
    // dereferenced.
    ASSERT_TRUE(first && second);
    FileTransferExitGate exit(scheduler);
    int later = 0;
    EXPECT_TRUE(exit.request(*store, [this] { ++finished; }));
    EXPECT_TRUE(first->control->isCancelled());
    EXPECT_TRUE(second->control->isCancelled());
    EXPECT_EQ(store->message(), "正在结束文件操作，完成保存后退出…");
    // Asked again while it waits: absorbed, and that callback is never kept.
    EXPECT_TRUE(exit.request(*store, [&] { ++later; }));
    // Nothing new starts once quitting has begun.
    EXPECT_FALSE(files.beginTransfer("third", scheduler));
    EXPECT_EQ(files.transferRefusal(), "正在退出，请稍后重新打开 VeskaDock 再操作文件。");

    // The activities are read only after the scheduler's pending work has run; by then each must
    // show the cancelling phase.
    scheduler.runPending();
    for (const FileTransferActivity& activity : files.transfers())
        EXPECT_EQ(activity.progress.phase, zavorovu::FileTransferControl::Phase::cancelling);
    files.finishTransfer(first->id);
    scheduler.advance(1);
    EXPECT_EQ(finished, 0) << "one transfer still runs";
    files.finishTransfer(second->id);
    // Ending the same transfer twice must neither push the count below zero nor bring a second
    // callback.
    files.finishTransfer(second->id);
    scheduler.advance(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(files.fileTransfers(), 0);
}

// Quitting with nothing running still closes file work; the callback is never called.
TEST_F(ApplicationExitGateTest, TheFileGateWithNothingRunningClosesFileWorkAndGoesOn) {
    FileTransferExitGate exit(scheduler);
    EXPECT_FALSE(exit.request(*store, [this] { ++finished; }));
    EXPECT_FALSE(exit.isWaiting());
    // The refusal shows that file work was closed even though there was no transfer to stop.
    EXPECT_FALSE(store->fileOperations().beginTransfer("late", scheduler));
    scheduler.advance(20);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(store->message(), "") << "nothing to wait for, nothing to tell";
}

}  // namespace
}  // namespace veskadock::test
