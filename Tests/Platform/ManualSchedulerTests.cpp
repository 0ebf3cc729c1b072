/*
 * Drives a scheduler whose clock moves only when a test moves it, and checks what runs, in which
 * order and at what time. Tests queue work with post, after and every, then call advance, which
 * runs due work on the calling thread and sets the clock to each due time on the way; elapse moves
 * the clock and runs nothing, leaving late work to runPending. Callbacks mostly append a name and
 * the current uptime to a list that is compared as a whole. The later tests cover handles, thrown
 * exceptions and destruction.
 */
#include "Platform/CancellationToken.h"
#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "ZavoRovu/fileops/FileTransferControl.h"

#include <gtest/gtest.h>

#include "TimedEvent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Event = TimedEvent;

class ManualSchedulerTest : public ::testing::Test {
protected:
    std::function<void()> record(std::string name) {
        // The uptime is read when the callback runs, not when it is made. The name is copied
        // because the callback outlives this call.
        return [this, name] { events.push_back({name, scheduler.uptime()}); };
    }

    ManualScheduler scheduler{failTestOnReport()};
    std::vector<Event> events;
};

TEST_F(ManualSchedulerTest, RunsInTimeOrderAndEqualTimesInTheOrderScheduled) {
    scheduler.after(2, record("b"));
    scheduler.after(1, record("a"));
    scheduler.after(2, record("c"));
    scheduler.post(record("posted"));
    // A negative delay counts as zero. It still runs after "posted", which is due at the same time
    // but was scheduled earlier.
    scheduler.after(-5, record("negative delay"));
    scheduler.after(3, record("outside"));

    EXPECT_TRUE(events.empty()) << "nothing runs before the clock moves";
    scheduler.advance(2.5);

    const std::vector<Event> expected{{"posted", 0}, {"negative delay", 0}, {"a", 1}, {"b", 2}, {"c", 2}};
    EXPECT_EQ(events, expected);
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 2.5);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    // The window ends at 2.5, so the work due at 3 stays queued.
    EXPECT_EQ(scheduler.nextDueTime(), 3.0);
}

TEST_F(ManualSchedulerTest, ADelayThatIsNoNumberCountsAsZeroAndKeepsTheOrder) {
    scheduler.after(1, record("a"));
    // NaN compares false with every number, so a due time made from it would upset the order of
    // the whole queue. Work is scheduled on both sides of it to show that the order holds.
    scheduler.after(std::nan(""), record("no number"));
    scheduler.after(3, record("c"));
    scheduler.after(0.5, record("early"));
    scheduler.after(2, record("b"));
    scheduler.advance(10);

    const std::vector<Event> expected{{"no number", 0}, {"early", 0.5}, {"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ManualSchedulerTest, WorkScheduledDuringAnAdvanceRunsWhenItFallsInsideTheWindow) {
    // The window ends at 2. Seen from time 1, a delay of 0.5 falls due at 1.5 and still runs,
    // while 1.5 falls due at 2.5 and waits. The two pieces due at once run after "second", which
    // was queued for time 1 before them.
    scheduler.after(1, [this] {
        events.push_back({"first", scheduler.uptime()});
        scheduler.after(0.5, record("inside"));
        scheduler.after(0, record("same time, scheduled later"));
        scheduler.post(record("posted from work"));
        scheduler.after(1.5, record("past the window"));
    });
    scheduler.after(1, record("second"));

    scheduler.advance(2);

    const std::vector<Event> expected{
        {"first", 1}, {"second", 1}, {"same time, scheduled later", 1}, {"posted from work", 1}, {"inside", 1.5}};
    EXPECT_EQ(events, expected);
    events.clear();
    // Moves the clock from 2 to exactly 2.5: work due at the very end of a window belongs to it.
    scheduler.advance(0.5);
    EXPECT_EQ(events, (std::vector<Event>{{"past the window", 2.5}}));
}

TEST_F(ManualSchedulerTest, ManySmallAdvancesMatchOneLargeAdvance) {
    const auto run = [](int steps) {
        ManualScheduler clock{failTestOnReport()};
        std::vector<double> times;
        auto timer = clock.every(0.3, [&] { times.push_back(clock.uptime()); });
        // Recorded as a negative number to tell the one-shot from the ticks. One second gives 0.3,
        // -0.45, 0.6 and 0.9, four entries in all.
        clock.after(0.45, [&] { times.push_back(-clock.uptime()); });
        for (int i = 0; i < steps; ++i) clock.advance(1.0 / steps);
        timer.cancel();
        return times;
    };
    const std::vector<double> oneStep = run(1);
    ASSERT_EQ(oneStep.size(), 4u);
    EXPECT_DOUBLE_EQ(oneStep[0], 0.3);
    EXPECT_DOUBLE_EQ(oneStep[1], -0.45);
    EXPECT_DOUBLE_EQ(oneStep[3], 0.9);
    // Only the counts are compared, because adding up 1/7 or 1/100 rounds. The sum stays near 1,
    // far from both the tick at 0.9 and the next at 1.2.
    EXPECT_EQ(run(7).size(), oneStep.size());
    EXPECT_EQ(run(100).size(), oneStep.size());
}

TEST_F(ManualSchedulerTest, AdvanceInsideWorkNeverMovesTheClockBack) {
    scheduler.after(1, [this] {
        events.push_back({"outer", scheduler.uptime()});
        // Runs from 1 to 4 inside the callback, taking the work due at 2 with it. The outer
        // advance must then go on from 4 to its own end at 5, not return to the time it had
        // reached before the callback.
        scheduler.advance(3);  // a platform call that "takes time"
        events.push_back({"outer after call", scheduler.uptime()});
    });
    scheduler.after(2, record("during the call"));
    scheduler.after(4.5, record("after the call"));

    scheduler.advance(5);

    const std::vector<Event> expected{
        {"outer", 1}, {"during the call", 2}, {"outer after call", 4}, {"after the call", 4.5}};
    EXPECT_EQ(events, expected);
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 5);
}

TEST_F(ManualSchedulerTest, RepeatingTimerTicksUntilCancelled) {
    auto timer = scheduler.every(1, record("tick"));
    scheduler.advance(3.5);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_TRUE(timer.isPending());
    timer.cancel();
    scheduler.advance(10);
    EXPECT_EQ(events, (std::vector<Event>{{"tick", 1}, {"tick", 2}, {"tick", 3}}));
    EXPECT_FALSE(timer.isPending());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ManualSchedulerTest, ATickThatTakesTimeSkipsTheTicksItCoversInsteadOfRunningThemInsideItself) {
    int depth = 0;
    int deepest = 0;
    auto timer = scheduler.every(1, [&] {
        deepest = std::max(deepest, ++depth);
        events.push_back({"tick", scheduler.uptime()});
        // The first tick starts at 1 and lasts until 4.5. The ticks due at 2, 3 and 4 are dropped,
        // and the next comes at 5, a whole number of intervals after the long tick began.
        if (events.size() == 1) scheduler.advance(3.5);  // a call that takes time, as the simulated system lets it
        --depth;
    });
    scheduler.advance(5.5);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(events, (std::vector<Event>{{"tick", 1}, {"tick", 5}}));
    EXPECT_EQ(scheduler.nextDueTime(), 6.0);
}

TEST_F(ManualSchedulerTest, ElapsingTimeRunsNothingAndWhatFellDueRunsLateOnce) {
    scheduler.after(1, record("delayed"));
    auto timer = scheduler.every(1, record("tick"));
    scheduler.elapse(3.5);  // a call that blocks its thread for 3.5 s
    // A negative time or NaN leaves the clock where it is.
    scheduler.elapse(-1);
    scheduler.elapse(std::nan(""));
    EXPECT_TRUE(events.empty());
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 3.5);

    // Runs what is due without moving the clock, so both callbacks see 3.5. They were due at the
    // same time and keep the order in which they were scheduled.
    scheduler.runPending();
    EXPECT_EQ(events, (std::vector<Event>{{"delayed", 3.5}, {"tick", 3.5}}))
        << "due work runs at the end of the call, and a timer ticks once for the ticks it missed";
    // The interval counts from the late tick: 3.5 + 1 = 4.5, not the 4 of the original rhythm.
    EXPECT_EQ(scheduler.nextDueTime(), 4.5);
}

TEST_F(ManualSchedulerTest, TheClockNeverGoesBackWhileAnotherThreadElapsesTime) {
    constexpr int steps = 200000;
    // Atomic because both threads may set it. Each thread compares the clock only with its own
    // last reading.
    std::atomic<bool> wentBack = false;
    std::thread blocking([&] {
        double seen = scheduler.uptime();
        for (int step = 0; step < steps; ++step) {
            scheduler.elapse(1e-6);
            const double now = scheduler.uptime();
            if (now < seen) wentBack = true;
            seen = now;
        }
    });
    double seen = scheduler.uptime();
    for (int step = 0; step < steps; ++step) {
        // Puts work in the middle of each advance, so the clock is set at a due time as well as at
        // the end, while the other thread is pushing it forward.
        scheduler.after(5e-7, [] {});
        scheduler.advance(1e-6);
        const double now = scheduler.uptime();
        if (now < seen) wentBack = true;
        seen = now;
    }
    // The thread uses the scheduler and locals of this test, so it has to end before the result is
    // read and before they go away.
    blocking.join();
    EXPECT_FALSE(wentBack);
}

// With an interval of zero the next tick would always be due at once, and an advance could never
// get past it. A delay given to after has no such problem, so there a negative number is accepted.
TEST_F(ManualSchedulerTest, RepeatingTimerRefusesANonPositiveInterval) {
    EXPECT_THROW(scheduler.every(0, [] {}), std::invalid_argument);
    EXPECT_THROW(scheduler.every(-1, [] {}), std::invalid_argument);
}

TEST_F(ManualSchedulerTest, CancellingIsHarmlessInEveryState) {
    // Before it is due: it never runs.
    auto early = scheduler.after(1, record("early"));
    early.cancel();
    early.cancel();

    // After it ran.
    auto ran = scheduler.after(1, record("ran"));
    // During its own callback.
    Cancellable self;
    // The callback refers to its own handle, which is why the handle is declared first and
    // assigned here. It must stay alive until the advance below has run.
    self = scheduler.after(1, [&] {
        EXPECT_FALSE(self.isPending()) << "a one-shot callback is no longer pending";
        self.cancel();
        events.push_back({"self", scheduler.uptime()});
    });
    // A repeating timer cancelled from inside its second tick.
    Cancellable repeating;
    int ticks = 0;
    // Cancelling inside the tick lets that tick finish and prevents the next one. Left alone, the
    // timer would tick ten times in the 5 seconds below.
    repeating = scheduler.every(0.5, [&] {
        if (++ticks == 2) repeating.cancel();
    });
    // An empty handle.
    Cancellable().cancel();

    scheduler.advance(5);
    ran.cancel();
    ran.cancel();

    EXPECT_EQ(events, (std::vector<Event>{{"ran", 1}, {"self", 1}}));
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(ran.isPending());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ManualSchedulerTest, ScopedHandleDebouncesAndDiesWithItsOwner) {
    struct Owner {
        ManualScheduler& scheduler;
        std::vector<Event>& events;
        ScopedCancellable pendingSave;
        void changed() {
            // Assigning a new handle cancels the save that the old one stood for, which is all the
            // debouncing there is. The callback captures this, so an Owner must not move once
            // changed has been called.
            pendingSave = scheduler.after(0.35, [this] { events.push_back({"save", scheduler.uptime()}); });
        }
    };
    auto owner = std::make_unique<Owner>(Owner{scheduler, events, {}});
    owner->changed();
    scheduler.advance(0.2);
    owner->changed();
    scheduler.advance(0.2);
    EXPECT_TRUE(owner->pendingSave.isPending());
    owner->changed();
    scheduler.advance(0.5);
    // Changes come at 0, 0.2 and 0.4. The saves due at 0.35 and 0.55 are cancelled in time, and
    // the last runs at 0.4 + 0.35 = 0.75.
    EXPECT_EQ(events, (std::vector<Event>{{"save", 0.75}})) << "one save, 0.35 s after the last change";

    owner->changed();
    owner.reset();  // the callback captured the owner; it must not run now
    scheduler.advance(1);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualSchedulerFailures, AThrowingCallbackIsReportedOnceAndStopsNoOtherWork) {
    ReportedFailures failures;
    ManualScheduler scheduler(failures.reporter());
    std::vector<Event> events;
    const auto record = [&](std::string name) {
        return [&events, &scheduler, name] { events.push_back({name, scheduler.uptime()}); };
    };
    int ticks = 0;
    scheduler.after(1, "store.save", [] { throw std::runtime_error("disk full"); });
    scheduler.after(1, record("same time, later"));
    auto poll = scheduler.every(1, "poll", [&] {
        // Throws before recording, so the tick at 2 is missing from the events although it is
        // counted in ticks.
        if (++ticks == 2) throw std::logic_error("second tick");
        events.push_back({"tick", scheduler.uptime()});
    });
    // An int has no what(), so the report can only speak of an unknown type. Work queued without a
    // label is reported under a general name for its kind.
    scheduler.post([] { throw 7; });
    scheduler.after(0.5, [] { throw std::runtime_error("unlabelled"); });
    // The handle is dropped at once and the timer still ticks at 10: unlike a ScopedCancellable, a
    // plain handle does not cancel when it is destroyed.
    scheduler.every(10, [] { throw std::runtime_error("unlabelled tick"); });
    scheduler.after(2.5, record("later"));
    // Work that stops because it was cancelled did not fail.
    zavorovu::FileTransferControl control({}, [] { return 0.0; });
    control.cancel();
    CancellationToken token;
    token.cancel();
    // Both callbacks end by throwing because of a cancellation, and neither label may turn up
    // among the reports.
    scheduler.after(2, "copy", [&] { control.checkCancellation(); });
    scheduler.post("wait", [&] { token.throwIfCancelled(); });

    scheduler.advance(3.5);
    poll.cancel();

    const std::vector<Event> expected{{"same time, later", 1}, {"tick", 1}, {"later", 2.5}, {"tick", 3}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(ticks, 3) << "a repeating timer keeps ticking after a failed tick";
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 3.5);
    const std::vector<std::string> reported{"posted work: an exception of an unknown type", "delayed work: unlabelled",
                                            "store.save: disk full", "poll: second tick"};
    EXPECT_EQ(failures.take(), reported);

    scheduler.advance(10);
    // take also empties the list, so only the failure from the second advance is left here.
    EXPECT_EQ(failures.take(), std::vector<std::string>{"repeating work: unlabelled tick"});
}

TEST(ManualSchedulerLifetime, CancelReleasesCapturesAtOnceAndHandlesOutliveTheScheduler) {
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    Cancellable cancelled;
    Cancellable pending;
    {
        ManualScheduler scheduler{failTestOnReport()};
        cancelled = scheduler.after(10, [captured] {});
        auto other = std::make_shared<int>(0);
        pending = scheduler.every(1, [other] {});
        // Leaves the queued callback as the only owner of the integer, so the weak pointer shows
        // exactly when the scheduler lets go of it.
        captured.reset();
        EXPECT_FALSE(watch.expired());
        cancelled.cancel();
        EXPECT_TRUE(watch.expired()) << "a cancelled callback frees what it captured";
        EXPECT_TRUE(pending.isPending());
    }
    // The handle outlives the scheduler: it must report nothing pending, and cancelling through it
    // must do nothing.
    EXPECT_FALSE(pending.isPending());
    pending.cancel();
    cancelled.cancel();
}

TEST(ManualSchedulerLifetime, WorkReleasedByTheDestructorMayScheduleAgain) {
    struct Rescheduler {
        ManualScheduler* scheduler;
        ~Rescheduler() {
            scheduler->after(1, [] { FAIL() << "ran after its scheduler was destroyed"; });
        }
    };
    auto scheduler = std::make_unique<ManualScheduler>(failTestOnReport());
    // The temporary is destroyed at the end of this line and schedules once as well, while the
    // scheduler is still whole. That work is never run, only dropped.
    auto rescheduler = std::make_shared<Rescheduler>(Rescheduler{scheduler.get()});
    scheduler->after(1, [rescheduler] {});
    // Now the queued callback holds the last reference, so ~Rescheduler runs, and calls after,
    // while the scheduler is being destroyed.
    rescheduler.reset();
    scheduler.reset();
}

}  // namespace
}  // namespace platform
