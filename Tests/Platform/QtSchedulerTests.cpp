/*
 * Runs a QtScheduler on the real Qt event loop and checks that delayed, repeating, posted and
 * coroutine work is run, reported on failure and released with the scheduler. Callbacks set local
 * flags and counters, and waitUntil waits for a condition on them instead of a fixed time.
 */
#include "Platform/QtScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EventLoopWait.h"
#include "Platform/ReportedFailures.h"
#include "Platform/Task.h"

namespace platform {
namespace {

Task<> sleepBriefly(QtScheduler& scheduler, bool& slept) { slept = co_await scheduler.sleep(0.01); }

TEST(QtScheduler, RunsDelayedRepeatingAndTaskWorkOnTheEventLoop) {
    QtScheduler scheduler{failTestOnReport()};
    const double begin = scheduler.uptime();
    double firedAt = 0;
    bool fired = false;
    bool cancelledFired = false;
    bool posted = false;
    bool slept = false;
    int ticks = 0;

    scheduler.after(0.01, [&] {
        fired = true;
        firedAt = scheduler.uptime();
    });
    // Cancelled before the event loop has had a turn, and due earlier than the 0.01 call the test
    // waits for, so a cancel that did nothing would show.
    scheduler.after(0.005, [&] { cancelledFired = true; }).cancel();
    auto timer = scheduler.every(0.002, [&] { ++ticks; });
    scheduler.post([&] { posted = true; });
    start(scheduler, sleepBriefly(scheduler, slept));
    EXPECT_FALSE(posted) << "posted work waits for the event loop";

    ASSERT_TRUE(waitUntil(scheduler, [&] { return fired && slept && ticks >= 2; }));
    timer.cancel();
    EXPECT_TRUE(posted);
    // The start time was read before the call was scheduled, so the difference can't come out
    // short of the delay. No upper bound is checked, since a busy machine may run it late.
    EXPECT_GE(firedAt - begin, 0.01);
    EXPECT_FALSE(cancelledFired);
}

TEST(QtScheduler, AThrowingCallbackIsReportedOnceAndStopsNoOtherWork) {
    ReportedFailures failures;
    QtScheduler scheduler(failures.reporter());
    bool later = false;
    bool posted = false;
    int ticks = 0;
    scheduler.post("first post", [] { throw std::runtime_error("posted"); });
    scheduler.post([&] { posted = true; });
    scheduler.after(0, "store.save", [] { throw std::runtime_error("disk full"); });
    auto poll = scheduler.every(0.002, "poll", [&] {
        // Only the first tick throws. Waiting for three ticks proves that the timer goes on
        // repeating after the failure.
        if (++ticks == 1) throw std::runtime_error("first tick");
    });
    scheduler.after(0.01, [&] { later = true; });

    ASSERT_TRUE(waitUntil(scheduler, [&] { return later && posted && ticks >= 3; }));
    poll.cancel();
    const std::vector<std::string> reported{"first post: posted", "store.save: disk full", "poll: first tick"};
    EXPECT_EQ(failures.take(), reported);
}

TEST(QtScheduler, WorkLeftBehindIsReleasedWithTheScheduler) {
    auto scheduler = std::make_unique<QtScheduler>(failTestOnReport());
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    bool ran = false;
    scheduler->post([captured, &ran] { ran = true; });
    auto delayed = scheduler->after(0, [captured, &ran] { ran = true; });
    // From here only the two pending callbacks own the integer, so the weak pointer expires
    // exactly when both have been destroyed.
    captured.reset();

    scheduler.reset();
    // Gives an event that outlived the scheduler its chance to run, which would set the flag.
    QCoreApplication::processEvents();

    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ran);
    // A handle may outlive its scheduler, and cancelling it then must still be harmless.
    delayed.cancel();
}

}  // namespace
}  // namespace platform
