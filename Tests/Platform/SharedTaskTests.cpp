/*
 * Checks that one SharedTask runs its work once and gives the outcome, a value or an exception, to
 * all who await it, early or late. Awaiting coroutines hold copies of the flight, and a manual
 * scheduler moves virtual time. A counter of live coroutine frames shows that none is left behind
 * when the flight ends, is cancelled or loses its scheduler.
 */
#include "Platform/SharedTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FrameCounter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform {
namespace {

Task<std::string> fetch(ManualScheduler& scheduler, int& runs, bool fail) {
    ++runs;
    co_await scheduler.sleep(1);
    if (fail) throw std::runtime_error("fetch failed");
    co_return "payload";
}

// The flight is taken by value, so this frame keeps its own handle to the shared state while it
// waits. Value and error are recorded alike, with the time of arrival.
Task<> request(ManualScheduler& scheduler, SharedTask<std::string> flight,
               std::vector<std::pair<std::string, double>>& received, int& live) {
    FrameCounter frame(live);
    try {
        const std::string value = co_await flight;
        received.emplace_back(value, scheduler.uptime());
    } catch (const std::runtime_error& error) {
        received.emplace_back(error.what(), scheduler.uptime());
    }
}

class SharedTaskTest : public ::testing::TestWithParam<bool> {};

// Runs once with a value and once with an error, chosen by the bool parameter.
TEST_P(SharedTaskTest, OneFlightServesEveryAwaiter) {
    const bool fail = GetParam();
    const std::string outcome = fail ? "fetch failed" : "payload";
    ManualScheduler scheduler{failTestOnReport()};
    int runs = 0;
    int live = 0;
    std::vector<std::pair<std::string, double>> received;

    SharedTask<std::string> flight(scheduler, fetch(scheduler, runs, fail));
    start(scheduler, request(scheduler, flight, received, live));
    start(scheduler, request(scheduler, flight, received, live));
    scheduler.advance(0.5);
    // Joins halfway through the one-second fetch. It gets the outcome at 1.0 like the others,
    // where a fetch of its own would have ended at 1.5.
    start(scheduler, request(scheduler, flight, received, live));
    EXPECT_FALSE(flight.isDone());
    scheduler.advance(0.5);

    EXPECT_TRUE(flight.isDone());
    EXPECT_EQ(runs, 1);
    const std::pair<std::string, double> atOne{outcome, 1.0};
    EXPECT_EQ(received, (std::vector<std::pair<std::string, double>>{atOne, atOne, atOne}));

    // A late awaiter gets the stored outcome.
    scheduler.advance(1);
    start(scheduler, request(scheduler, flight, received, live));
    scheduler.runPending();
    ASSERT_EQ(received.size(), 4u);
    // The clock stands at 2.0, and the late request is answered without another second of waiting.
    EXPECT_EQ(received.back(), (std::pair<std::string, double>{outcome, 2.0}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ValueAndError, SharedTaskTest, ::testing::Bool());

Task<> waitOn(SharedTask<> flight, int& finished, int& live) {
    FrameCounter frame(live);
    co_await flight;
    ++finished;
}

Task<> forever(ManualScheduler& scheduler, int& live) {
    FrameCounter frame(live);
    co_await scheduler.sleep(1e9);
}

TEST(SharedTaskLifetime, AFlightLeftUnfinishedFreesItsAwaiters) {
    int live = 0;
    int finished = 0;
    {
        ManualScheduler scheduler{failTestOnReport()};
        SharedTask<> flight(scheduler, forever(scheduler, live));
        start(scheduler, waitOn(flight, finished, live));
        start(scheduler, waitOn(flight, finished, live));
        scheduler.runPending();
        // The flight's own body and its two awaiters are suspended.
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 0);
    EXPECT_EQ(finished, 0);
}

TEST(SharedTaskLifetime, CancellingTheFlightEndsItForEveryAwaiter) {
    int live = 0;
    int finished = 0;
    ManualScheduler scheduler{failTestOnReport()};
    CancellationToken token;
    SharedTask<> flight(scheduler, forever(scheduler, live), token);
    start(scheduler, waitOn(flight, finished, live));
    start(scheduler, waitOn(flight, finished, live));
    scheduler.runPending();
    // Only the flight has the token. Cancelling cuts its long sleep short, the body returns
    // normally, and both awaiters then resume and count themselves finished.
    token.cancel();
    scheduler.runPending();
    EXPECT_TRUE(flight.isDone());
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace platform
