/*
 * Exercises the two serial queues: one runs jobs on a worker thread, the other on the calling
 * thread, either at once or when drained. In both, a job's return value goes to an optional second
 * callback, which runs through the scheduler and not where the job ran. The tests fix the order of
 * jobs and results, the reporting of failures under the queue's label, the silence about cancelled
 * jobs, and what happens when a receiver or the queue itself goes away. Promises and futures hold
 * worker jobs at known points, so the outcome doesn't hang on timing.
 */
#include "Platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <QObject>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EventLoopWait.h"
#include "Platform/CancellationToken.h"
#include "Platform/ManualScheduler.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "ZavoRovu/fileops/FileTransferControl.h"

namespace platform {
namespace {

// Linux limits a thread name to 16 bytes with its terminating zero, so this buffer fits any name.
std::string currentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(ThreadedSerialQueue, RunsJobsInOrderOnItsThreadAndHandsResultsToTheMainThread) {
    ReportedFailures failures;
    QtScheduler scheduler(failures.reporter());
    ThreadedSerialQueue queue(scheduler, "zidiv.edadadova.window-list");
    constexpr int count = 20;
    // Sized up front so that each job writes an element of its own. The main thread reads them
    // only after the last result has arrived.
    std::vector<std::thread::id> jobThreads(count);
    std::vector<std::string> jobThreadNames(count);
    std::vector<int> delivered;
    bool deliveredOffMain = false;
    bool moveOnlyDelivered = false;
    const auto mainThread = std::this_thread::get_id();

    for (int i = 0; i < count; ++i) {
        queue.async(
            [i, &jobThreads, &jobThreadNames] {
                jobThreads[i] = std::this_thread::get_id();
                jobThreadNames[i] = currentThreadName();
                // Job 7 has recorded its thread by now, so the checks below hold for it too,
                // although it delivers no value.
                if (i == 7) throw std::runtime_error("read failed");
                return i * i;
            },
            [&, mainThread](int value) {
                deliveredOffMain |= std::this_thread::get_id() != mainThread;
                delivered.push_back(value);
            });
    }
    // A unique_ptr can't be copied, so this compiles only if the result is moved all the way to
    // the callback. Being queued last, its delivery also shows that the twenty jobs before it are
    // done.
    queue.async([] { return std::make_unique<int>(5); },
                [&](std::unique_ptr<int> value) { moveOnlyDelivered = value && *value == 5; });

    ASSERT_TRUE(waitUntil(scheduler, [&] { return moveOnlyDelivered; }));
    std::vector<int> expected;
    for (int i = 0; i < count; ++i)
        if (i != 7) expected.push_back(i * i);
    EXPECT_EQ(delivered, expected) << "a failed job delivers nothing and stops nothing";
    EXPECT_EQ(failures.take(), std::vector<std::string>{"zidiv.edadadova.window-list: read failed"});
    EXPECT_FALSE(deliveredOffMain);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(jobThreads[i], jobThreads[0]);
        EXPECT_NE(jobThreads[i], mainThread);
        // The thread carries only the part of the label after the last dot. The full label would
        // not fit in the 15 characters a name may have.
        EXPECT_EQ(jobThreadNames[i], "window-list");
    }
    EXPECT_EQ(queue.label(), "zidiv.edadadova.window-list");
}

// A queue holds a thread only while it has work: none before its first job, none once
// it rested, and the next job still runs, in order, named as before.
TEST(ThreadedSerialQueue, HoldsAThreadOnlyWhileItHasWork) {
    ReportedFailures failures;
    QtScheduler scheduler(failures.reporter());
    // The last argument is how long an idle worker stays before it ends. At 20 milliseconds, three
    // rounds of work and rest pass quickly.
    ThreadedSerialQueue queue(scheduler, "zidiv.edadadova.icon-read", std::chrono::milliseconds(20));
    EXPECT_FALSE(queue.hasThread());
    std::vector<std::string> ran;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i)
            queue.async([] { return currentThreadName(); }, [&ran](std::string name) { ran.push_back(name); });
        // The list grows over the rounds, so the sizes waited for are 3, 6 and 9.
        ASSERT_TRUE(waitUntil(scheduler, [&] { return ran.size() == std::size_t(3 * (round + 1)); }));
        // The worker ends on its own, with no event to wait for: its state is watched.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The deadline only keeps a worker that never ends from hanging the test. A normal round
        // leaves the loop soon after the rest time.
        while (queue.hasThread() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(queue.hasThread()) << "round " << round;
    }
    // Nine entries with the same name show that a worker started after a rest is named like the
    // first one.
    EXPECT_EQ(ran, std::vector<std::string>(9, "icon-read"));
    EXPECT_TRUE(failures.take().empty());
}

TEST(ThreadedSerialQueue, DropsTheResultForAReceiverThatIsGone) {
    QtScheduler scheduler{failTestOnReport()};
    ThreadedSerialQueue queue(scheduler, "zidiv.edadadova.badges");
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    auto receiver = std::make_unique<QObject>();
    QObject stays;
    bool goneDelivered = false;
    bool staysDelivered = false;

    // The receiver is passed ahead of the job and ties the delivery to its lifetime. The job
    // itself still runs when the receiver has gone.
    queue.async(
        receiver.get(),
        [opened] {
            opened.wait();
            return 1;
        },
        [&](int) { goneDelivered = true; });
    queue.async(
        &stays, [] {}, [&] { staysDelivered = true; });
    // The first job is still held at the gate or has not begun, so the receiver is certain to be
    // gone before there is a result to deliver.
    receiver.reset();
    gate.set_value();

    // Results arrive in order, so the second one shows the first was handled.
    ASSERT_TRUE(waitUntil(scheduler, [&] { return staysDelivered; }));
    EXPECT_FALSE(goneDelivered);
}

// Leaving the inner scope destroys the queue while one job is running and another is waiting. The
// first must run to its end and the second must be released without running.
TEST(ThreadedSerialQueue, DestroyingItFinishesTheRunningJobAndDropsTheRest) {
    ManualScheduler scheduler{failTestOnReport()};
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> started;
    std::atomic<bool> firstFinished = false;
    std::atomic<bool> secondRan = false;
    // The running job waits for something only a queued job's release provides: a
    // queue that waited for its queued jobs before dropping them would never finish.
    struct OpenOnRelease {
        explicit OpenOnRelease(std::promise<void>& gate) : gate(gate) {}
        // Each copy would open the gate again on destruction, and a promise can be set only once.
        // The jobs share one instance through a shared_ptr instead.
        OpenOnRelease(const OpenOnRelease&) = delete;
        ~OpenOnRelease() { gate.set_value(); }
        std::promise<void>& gate;
    };
    {
        ThreadedSerialQueue queue(scheduler, "zidiv.edadadova.folder-copy");
        queue.async([&] {
            started.set_value();
            opened.wait();
            firstFinished = true;
        });
        auto opener = std::make_shared<OpenOnRelease>(gate);
        queue.async([opener, &secondRan] { secondRan = true; });
        // Leaves the queued job as the only owner, so the gate opens when the queue drops that
        // job.
        opener.reset();
        // Without this wait the queue might be destroyed before the first job began, and that job
        // would be dropped like the second.
        started.get_future().wait();
    }
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(secondRan);
}

TEST(InlineSerialQueue, RunsJobsInOrderAndDeliversThroughTheScheduler) {
    for (const auto mode : {InlineSerialQueue::Mode::immediate, InlineSerialQueue::Mode::onDrain}) {
        SCOPED_TRACE(mode == InlineSerialQueue::Mode::immediate ? "immediate" : "on drain");
        ManualScheduler scheduler{failTestOnReport()};
        InlineSerialQueue queue(scheduler, "zidiv.edadadova.test", mode);
        std::vector<std::string> log;
        auto receiver = std::make_unique<QObject>();

        // This job queues another from inside itself. In both modes that job must wait until the
        // running one has ended, so "job ends" is logged before "queued by the job".
        queue.async(
            [&] {
                log.push_back("job");
                queue.async([&] { log.push_back("queued by the job"); });
                log.push_back("job ends");
                return 7;
            },
            [&](int value) { log.push_back("delivered " + std::to_string(value)); });
        queue.async(
            receiver.get(), [&] { log.push_back("second job"); }, [&] { log.push_back("not delivered"); });

        // Nothing has run yet, and the count is 2 because the nested job is only queued once the
        // drain starts the first one.
        if (mode == InlineSerialQueue::Mode::onDrain) {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(queue.queuedCount(), 2u);
            queue.drain();
        }
        // Both jobs have run but no result is delivered yet, so the second result now finds its
        // receiver gone.
        receiver.reset();
        // The four entries are the three jobs, with the first logging its start and its end.
        EXPECT_EQ(log.size(), 4u) << "results wait for the scheduler";
        scheduler.runPending();

        // The orders differ because the nested job is queued at different moments. In immediate
        // mode it runs before the second async call is made, while on drain the second job is
        // already in line ahead of it.
        const std::vector<std::string> immediate{"job", "job ends", "queued by the job", "second job", "delivered 7"};
        const std::vector<std::string> drained{"job", "job ends", "second job", "queued by the job", "delivered 7"};
        EXPECT_EQ(log, mode == InlineSerialQueue::Mode::immediate ? immediate : drained);
    }
}

TEST(InlineSerialQueue, AFailingJobOrDeliveryIsReportedWithTheQueuesLabelAndStopsNothing) {
    for (const auto mode : {InlineSerialQueue::Mode::immediate, InlineSerialQueue::Mode::onDrain}) {
        SCOPED_TRACE(mode == InlineSerialQueue::Mode::immediate ? "immediate" : "on drain");
        ReportedFailures failures;
        ManualScheduler scheduler(failures.reporter());
        InlineSerialQueue queue(scheduler, "zidiv.edadadova.badges", mode);
        std::vector<std::string> log;

        queue.async([] { throw std::runtime_error("unreadable"); });
        // Here the job succeeds and its delivery throws, which is reported under the label with "
        // result" added, so the two kinds of failure can be told apart.
        queue.async([] { return 1; }, [](int) { throw std::runtime_error("refused"); });
        queue.async([&] { log.push_back("next job"); }, [&] { log.push_back("delivered"); });
        // Also called in immediate mode, where the jobs have already run and the queue is empty.
        queue.drain();
        scheduler.runPending();

        EXPECT_EQ(log, (std::vector<std::string>{"next job", "delivered"}));
        const std::vector<std::string> reported{"zidiv.edadadova.badges: unreadable",
                                                "zidiv.edadadova.badges result: refused"};
        EXPECT_EQ(failures.take(), reported);
    }
}

TEST(SerialQueues, AJobStoppedByEitherKindOfCancellationIsNoFailure) {
    ReportedFailures failures;
    ManualScheduler scheduler(failures.reporter());
    zavorovu::FileTransferControl control({}, [] { return 0.0; });
    control.cancel();
    CancellationToken token;
    token.cancel();
    // Takes the base class so that both kinds of queue go through the same jobs. Two are stopped
    // by cancellation, one really fails, and one succeeds to show that the queue goes on.
    const auto run = [&](SerialQueue& queue) {
        std::promise<void> finished;
        bool delivered = false;
        queue.async([&] { control.checkCancellation(); }, [&] { ADD_FAILURE() << "a cancelled job delivered"; });
        queue.async([&] { token.throwIfCancelled(); }, [&] { ADD_FAILURE() << "a cancelled job delivered"; });
        queue.async([] { throw std::runtime_error("unreadable"); });
        queue.async([] {}, [&] { delivered = true; });
        queue.async([&] { finished.set_value(); });
        // Jobs run in order, so the last one shows every other has ended.
        finished.get_future().wait();
        // The worker only hands its results to the manual scheduler, so the callbacks run here, on
        // the test's thread.
        scheduler.runPending();
        EXPECT_TRUE(delivered) << queue.label();
    };
    InlineSerialQueue inlineQueue(scheduler, "zidiv.edadadova.folder-copy");
    run(inlineQueue);
    ThreadedSerialQueue threadedQueue(scheduler, "zidiv.edadadova.folder-move");
    run(threadedQueue);
    // One entry per queue, from the job that really failed. The four cancelled jobs leave no
    // trace.
    const std::vector<std::string> reported{"zidiv.edadadova.folder-copy: unreadable",
                                            "zidiv.edadadova.folder-move: unreadable"};
    EXPECT_EQ(failures.take(), reported);
}

}  // namespace
}  // namespace platform
