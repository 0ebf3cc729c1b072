/*
 * Runs coroutines through a WindowCreationQueue on a hand-driven clock and reads back a shared log
 * to see which ran, in what order, and which were turned away. `request` wraps `work` in an
 * operation, gives it to the queue under a key and turns the outcome into a log line, so the tests
 * compare strings and the queue's count. Time passes only when a test advances the scheduler,
 * which makes each moment between two steps observable.
 */
#include "VeskaDock/windows/WindowCreationQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/windows/WindowCreation.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock {
namespace {

struct Log {
    std::vector<std::string> lines;
};

// The log and the name are passed by value, so the coroutine's frame keeps them alive across the
// sleep; the scheduler is only referenced and must outlive it. The "starts" line is written before
// the sleep, so it marks when the queue let the operation in.
platform::Task<void> work(platform::Scheduler& scheduler, std::shared_ptr<Log> log, std::string name, double seconds) {
    log->lines.push_back(name + " starts");
    co_await scheduler.sleep(seconds);
    log->lines.push_back(name + " ends");
}

platform::Task<void> request(WindowCreationQueue& queue, platform::Scheduler& scheduler, std::shared_ptr<Log> log,
                             std::string key, std::string name, double seconds) {
    try {
        // Named, not a temporary of the awaited call: gcc 12 destroys those twice.
        WindowCreationQueue::Operation operation = [&scheduler, log, name, seconds] {
            return work(scheduler, log, name, seconds);
        };
        co_await queue.run(key, std::move(operation));
        log->lines.push_back(name + " done");
    } catch (const WindowCreationError& error) {
        log->lines.push_back(name + (error.failure() == WindowCreationFailure::queueFull ? " full" : " failed"));
    } catch (const zavorovu::CancellationError&) {
        log->lines.push_back(name + " cancelled");
    }
}

TEST(WindowCreationQueueTest, RunsOneKeyInOrderAndAdmitsEightAtATime) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    WindowCreationQueue queue(scheduler);
    auto log = std::make_shared<Log>();
    for (int index = 1; index <= 8; ++index)
        platform::start(scheduler, request(queue, scheduler, log, "app", "r" + std::to_string(index), 1));
    scheduler.runPending();
    EXPECT_EQ(queue.count("app"), 8);
    // The ninth is refused before it is queued; another key does not wait.
    platform::start(scheduler, request(queue, scheduler, log, "app", "r9", 1));
    platform::start(scheduler, request(queue, scheduler, log, "other", "o1", 0.5));
    scheduler.runPending();
    EXPECT_EQ(queue.count("app"), 8);
    // At 0.5 s o1 is through its sleep while r1 has half a second left, so no second "app"
    // operation may have started.
    scheduler.advance(0.5);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"r1 starts", "r9 full", "o1 starts", "o1 ends", "o1 done"}));
    // The clock reaches 1.1 s: r1 ended at 1 s and gave up its place, leaving r2 to r8.
    scheduler.advance(0.6);
    // Once one has finished, a new one is admitted behind the rest.
    EXPECT_EQ(queue.count("app"), 7);
    platform::start(scheduler, request(queue, scheduler, log, "app", "r10", 1));
    // r2 to r8 and r10 need about eight seconds one after another, so 20 lets them all finish.
    scheduler.advance(20);
    std::vector<std::string> order;
    for (const auto& line : log->lines)
        if (line.ends_with(" starts")) order.push_back(line.substr(0, line.size() - 7));
    EXPECT_EQ(order, (std::vector<std::string>{"r1", "o1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r10"}));
    EXPECT_EQ(queue.count("app"), 0);
    EXPECT_EQ(queue.count("other"), 0);
}

TEST(WindowCreationQueueTest, AWaiterCancelledEndsAfterItsPredecessorWithoutRunning) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    WindowCreationQueue queue(scheduler);
    auto log = std::make_shared<Log>();
    platform::start(scheduler, request(queue, scheduler, log, "app", "first", 1));
    platform::CancellationToken token;
    platform::start(scheduler, request(queue, scheduler, log, "app", "second", 1), token);
    scheduler.advance(0.2);
    token.cancel();
    scheduler.advance(0.2);
    // At 0.4 s the cancelled waiter has logged nothing and still counts: it keeps its place until
    // "first" ends.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"first starts"}));
    EXPECT_EQ(queue.count("app"), 2);
    scheduler.advance(2);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"first starts", "first ends", "first done", "second cancelled"}));
    EXPECT_EQ(queue.count("app"), 0);
}

}  // namespace
}  // namespace veskadock
