/*
 * Checks the coroutine tasks against a manual scheduler: when they start, how results, exceptions
 * and cancellation pass through nested awaits, and when their frames are freed. Virtual time moves
 * only when a test advances the scheduler, so the recorded times can be compared exactly. Most
 * coroutines hold a FrameCounter, whose count of live frames shows leaks and early releases.
 * Started tasks have no awaiter, so their failures go to the scheduler's reporter.
 */
#include "Platform/Task.h"

#include <gtest/gtest.h>

#include "TimedEvent.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameCounter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "ZavoRovu/fileops/FileTransferControl.h"

namespace platform {
namespace {

using Step = TimedEvent;

// The fixture's scheduler fails the test on any report. Tests that expect a failure or a
// cancellation build a second scheduler with a recording reporter.
class TaskTest : public ::testing::Test {
protected:
    ManualScheduler scheduler{failTestOnReport()};
    std::vector<Step> steps;
    int liveFrames = 0;
};

// Keeps what each sleep returns: true when it lasted its full time, false when cancellation cut it
// short.
Task<> sleepTwice(ManualScheduler& scheduler, std::vector<bool>& results) {
    results.push_back(co_await scheduler.sleep(1));
    results.push_back(co_await scheduler.sleep(0.5));
}

TEST_F(TaskTest, SleepsInVirtualTimeAndStartsOnTheNextTurn) {
    std::vector<double> times;
    auto body = [](ManualScheduler& clock, std::vector<double>& times) -> Task<> {
        times.push_back(clock.uptime());
        co_await clock.sleep(1);
        times.push_back(clock.uptime());
        co_await clock.sleep(0.25);
        times.push_back(clock.uptime());
        co_await clock.sleep(0);
        times.push_back(clock.uptime());
    };
    start(scheduler, body(scheduler, times));
    EXPECT_TRUE(times.empty()) << "a started task waits for the scheduler's turn";

    scheduler.runPending();
    EXPECT_EQ(times, (std::vector<double>{0}));
    scheduler.advance(0.99);
    EXPECT_EQ(times.size(), 1u);
    // Moves the clock from 0.99 to 1.99 in one call. The sleeps that end on the way still resume
    // at their own times, 1 and 1.25, and not at the end of the step.
    scheduler.advance(1);
    EXPECT_EQ(times, (std::vector<double>{0, 1, 1.25, 1.25}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    std::vector<bool> results;
    start(scheduler, sleepTwice(scheduler, results));
    scheduler.advance(2);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

Task<int> slowNumber(ManualScheduler& scheduler, int value, double delay, int& live) {
    FrameCounter frame(live);
    co_await scheduler.sleep(delay);
    co_return value;
}

Task<std::unique_ptr<std::string>> describe(ManualScheduler& scheduler, int& live) {
    FrameCounter frame(live);
    // The awaited task is a temporary, destroyed at the end of this statement, so its frame is
    // gone before the second number is asked for.
    const int first = co_await slowNumber(scheduler, 2, 1, live);
    auto second = slowNumber(scheduler, 3, 0.5, live);
    const int sum = first + co_await second;
    co_return std::make_unique<std::string>(std::to_string(sum));
}

Task<> collect(ManualScheduler& scheduler, std::vector<Step>& steps, int& live) {
    FrameCounter frame(live);
    auto text = co_await describe(scheduler, live);
    steps.push_back({*text, scheduler.uptime()});
}

TEST_F(TaskTest, NestedAwaitsDeliverResultsAndFreeEachFrame) {
    start(scheduler, collect(scheduler, steps, liveFrames));
    scheduler.runPending();
    EXPECT_EQ(liveFrames, 3) << "collect, describe and the first number";
    scheduler.advance(1);
    EXPECT_EQ(liveFrames, 3) << "the first number is gone, the second runs";
    // The first number took 1 second and the second 0.5, so the sum 2 + 3 arrives at 1.5.
    scheduler.advance(0.5);
    EXPECT_EQ(steps, (std::vector<Step>{{"5", 1.5}}));
    EXPECT_EQ(liveFrames, 0);
}

Task<int> immediately(int value) { co_return value; }

Task<> sumMany(int count, long& sum) {
    for (int i = 0; i < count; ++i) sum += co_await immediately(i);
}

// Each await here completes without suspending for a timer. If every resumption nested inside the
// one before, a million of them would overflow the stack.
TEST_F(TaskTest, ManyAwaitsThatFinishAtOnceDoNotGrowTheStack) {
    long sum = 0;
    start(scheduler, sumMany(1'000'000, sum));
    scheduler.runPending();
    // The sum of 0 to 999,999 is 999,999 times 1,000,000 divided by 2.
    EXPECT_EQ(sum, 499'999'500'000L);
}

Task<int> failAfter(ManualScheduler& scheduler, double delay) {
    co_await scheduler.sleep(delay);
    throw std::runtime_error("refused");
    co_return 0;
}

// The exception leaves the await before 1 is added, so this task ends with the same error and
// passes it on to its own awaiter.
Task<int> forward(ManualScheduler& scheduler) { co_return co_await failAfter(scheduler, 1) + 1; }

Task<> catchFailure(ManualScheduler& scheduler, std::vector<Step>& steps) {
    try {
        co_await forward(scheduler);
        steps.push_back({"no exception", scheduler.uptime()});
    } catch (const std::runtime_error& error) {
        steps.push_back({error.what(), scheduler.uptime()});
    }
    // The task goes on after catching.
    co_await scheduler.sleep(1);
    steps.push_back({"after", scheduler.uptime()});
}

TEST_F(TaskTest, ExceptionsReachTheAwaiterThroughNestedTasks) {
    start(scheduler, catchFailure(scheduler, steps));
    scheduler.advance(5);
    // The failure surfaces at 1 with its message intact, and the sleep after the catch ends one
    // second later.
    EXPECT_EQ(steps, (std::vector<Step>{{"refused", 1}, {"after", 2}}));
}

TEST_F(TaskTest, AStartedTaskThatThrowsEndsAndFreesItsFrame) {
    auto body = [](ManualScheduler& clock, int& live) -> Task<> {
        FrameCounter frame(live);
        co_await clock.sleep(1);
        throw std::runtime_error("nobody is waiting");
    };
    // The failure is expected here, so it goes to a recording reporter. The fixture's scheduler
    // would fail the test.
    ReportedFailures failures;
    ManualScheduler reporting(failures.reporter());
    start(reporting, body(reporting, liveFrames));
    reporting.advance(2);
    EXPECT_EQ(liveFrames, 0);
    // No awaiter can receive the exception, so it is reported under the fixed label "started
    // task".
    EXPECT_EQ(failures.take(), std::vector<std::string>{"started task: nobody is waiting"});
}

TEST_F(TaskTest, AStartedTaskStoppedByEitherKindOfCancellationIsNoFailure) {
    ReportedFailures failures;
    ManualScheduler reporting(failures.reporter());
    // The control is taken by reference, so a cancel made after the start is still seen when the
    // task checks it.
    auto fileTask = [](ManualScheduler& clock, zavorovu::FileTransferControl& control) -> Task<> {
        co_await clock.sleep(1);
        control.checkCancellation();
    };
    // This task gets no token as an argument. It asks for the one that was given to start().
    auto tokenTask = [](ManualScheduler& clock) -> Task<> {
        co_await clock.sleep(1);
        (co_await currentCancellation()).throwIfCancelled();
    };
    zavorovu::FileTransferControl control({}, [] { return 0.0; });
    CancellationToken token;
    start(reporting, fileTask(reporting, control));
    start(reporting, tokenTask(reporting), token);
    // Both cancels come before either task has had its first turn, so each check is certain to
    // throw.
    control.cancel();
    token.cancel();
    reporting.advance(2);
    EXPECT_EQ(failures.take(), std::vector<std::string>{});
    EXPECT_EQ(reporting.pendingCount(), 0u);
}

// Awaited from another task, it must see the token given to the outermost one, though nobody hands
// it on explicitly.
Task<bool> sleepAndReport(ManualScheduler& scheduler, std::vector<Step>& steps, CancellationToken expected) {
    const CancellationToken token = co_await currentCancellation();
    steps.push_back({token == expected ? "same token" : "other token", scheduler.uptime()});
    const bool slept = co_await scheduler.sleep(10);
    steps.push_back({slept ? "slept" : "woken", scheduler.uptime()});
    co_return slept;
}

Task<> cancellable(ManualScheduler& scheduler, std::vector<Step>& steps, CancellationToken expected) {
    const bool slept = co_await sleepAndReport(scheduler, steps, expected);
    const CancellationToken token = co_await currentCancellation();
    steps.push_back({token.isCancelled() ? "sees cancellation" : "not cancelled", scheduler.uptime()});
    // Already cancelled: the next sleep does not wait at all.
    const bool again = co_await scheduler.sleep(10);
    steps.push_back({again ? "slept again" : "returned at once", scheduler.uptime()});
    EXPECT_FALSE(slept);
}

TEST_F(TaskTest, CancellationCutsASleepShortAndIsVisibleInsideNestedTasks) {
    CancellationToken token;
    // The token goes in twice: as the value to compare with, and as the token the started task
    // runs under.
    start(scheduler, cancellable(scheduler, steps, token), token);
    scheduler.advance(2);
    token.cancel();
    EXPECT_EQ(steps.size(), 1u) << "the task resumes through the scheduler, not inside cancel()";
    scheduler.runPending();

    // The ten-second sleep began at 0 and was cut short at 2. The last step also carries 2,
    // because a sleep begun after cancellation takes no time.
    const std::vector<Step> expected{
        {"same token", 0}, {"woken", 2}, {"sees cancellation", 2}, {"returned at once", 2}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the cancelled sleep's timer is gone";
    // Cancelling a second time, with the task already over, must do nothing.
    token.cancel();
}

Task<> sleepForever(ManualScheduler& scheduler, int& live) {
    FrameCounter frame(live);
    co_await scheduler.sleep(1000);
}

Task<> nestedSleeper(ManualScheduler& scheduler, int& live) {
    FrameCounter frame(live);
    co_await sleepForever(scheduler, live);
}

// The scheduler is destroyed while tasks are asleep, about to be resumed, or not yet begun. Their
// frames must be freed in each of these states.
TEST(TaskLifetime, FramesAreFreedWhenTheSchedulerGoesAway) {
    int live = 0;
    CancellationToken token;
    {
        ManualScheduler scheduler{failTestOnReport()};
        CancellationToken woken;
        start(scheduler, nestedSleeper(scheduler, live), token);
        start(scheduler, sleepForever(scheduler, live));
        start(scheduler, sleepForever(scheduler, live), woken);
        scheduler.runPending();
        woken.cancel();                                   // its resumption is posted, never run
        start(scheduler, sleepForever(scheduler, live));  // never begins
        // The nested sleeper counts for two frames and the other two sleepers for one each. The
        // last task has not run its first line, so its counter does not exist yet.
        EXPECT_EQ(live, 4);
    }
    EXPECT_EQ(live, 0);
    token.cancel();  // outlives the scheduler harmlessly
}

TEST(TaskLifetime, CancellingFreesAForgottenTaskOnceItEnds) {
    int live = 0;
    ManualScheduler scheduler{failTestOnReport()};
    CancellationToken token;
    start(scheduler, nestedSleeper(scheduler, live), token);
    scheduler.runPending();
    // The outer frame and the sleeper it awaits. Cancelling wakes the inner one, which returns and
    // lets the outer one finish.
    EXPECT_EQ(live, 2);
    token.cancel();
    scheduler.runPending();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// The parameter is stored in the coroutine frame, so the shared integer lives exactly as long as
// the frame does.
Task<> holdArgument(std::shared_ptr<int>) { co_return; }

TEST(TaskLifetime, AnUnstartedTaskFreesItsFrame) {
    auto argument = std::make_shared<int>(0);
    std::weak_ptr<int> watch = argument;
    {
        auto task = holdArgument(std::move(argument));
        // After the move only one of the two task objects may own the frame. Freeing it from both
        // would be a double release.
        auto moved = std::move(task);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace platform
