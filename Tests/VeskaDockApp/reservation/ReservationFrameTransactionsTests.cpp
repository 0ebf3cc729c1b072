/*
 * Drives frame writes against a manual clock and a simulated window whose size and position are
 * applied as separate steps. The fixture's callbacks play the window: reading returns the current
 * frame, applying logs the attempt and schedules the change for later, and a finished write
 * reports its id. Tests steer this through the fixture's flags and advance the clock, which makes
 * order and timing exact. One frame serves all ids, so tests with several windows share its state.
 */
#include "VeskaDock/reservation/ReservationFrameTransactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using Attribute = ReservationFrameTransactions::Attribute;
using zavorovu::Rect;

// Rounding rather than truncating keeps a clock summed from 0.01 steps from printing 39 where 40
// is meant.
std::string at(double seconds) { return std::to_string(static_cast<int>(std::lround(seconds * 1000))); }

// One window that takes each write `delay` seconds later; every apply recorded as
// "<ms> size" or "<ms> position".
class ReservationFrameTransactionsTest : public ::testing::Test {
protected:
    // The settings are in seconds: the time-out, the quiet time that ends a write, and the poll
    // interval. The times expected below depend on them.
    ReservationFrameTransactions transactions{
        scheduler,
        {1.0, 0.08, 0.02},
        [this](const std::string&) { return suspended; },
        [this](const std::string&) -> std::optional<Rect> {
            // No frame means the window cannot be read; write then returns nullopt and drops the
            // failure kept for that window.
            if (gone) return std::nullopt;
            return frame;
        },
        [this](const std::string&, Attribute attribute, const Rect& desired) {
            applied.push_back(at(scheduler.uptime()) + (attribute == Attribute::size ? " size" : " position"));
            // The attempt is logged before this check, so refused attempts count in applied too.
            if (refuse) return false;
            changes.push_back(scheduler.after(delay, [this, attribute, desired] {
                // Only the written half is replaced, using the frame as it stands when the change
                // lands, so a size write keeps a position that moved in the meantime.
                const Rect taken = attribute == Attribute::size ? Rect{frame.x, frame.y, desired.w, desired.h}
                                                                : Rect{desired.x, desired.y, frame.w, frame.h};
                frame = keep ? keep(taken) : taken;
            }));
            return true;
        },
        [this](const std::string& id) { changed.push_back(id); }};

    // Runs until nothing is pending; the time it ended.
    std::string settle() {
        // At most 200 steps of 10 ms, or 2 s, are run. That is past the 1 s time-out, so a write
        // that never ends fails an expectation instead of looping forever.
        for (int step = 0; step < 200 && !transactions.pending().empty(); ++step) scheduler.advance(0.01);
        return at(scheduler.uptime());
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Rect frame{0, 0, 400, 300};
    double delay = 0.03;
    bool refuse = false;
    bool suspended = false;
    bool gone = false;
    std::function<Rect(Rect)> keep;
    std::vector<std::string> applied;
    std::vector<std::string> changed;
    std::vector<platform::ScopedCancellable> changes;
};

TEST_F(ReservationFrameTransactionsTest, TheSizeGoesFirstThenThePositionAndTheWriteEndsOnceTheFrameStaysQuiet) {
    const Rect desired{500, 200, 800, 600};
    // The result is the frame as read during the call, not the wish; the rest of the write runs on
    // later scheduler steps.
    EXPECT_EQ(transactions.write("w", desired), (Rect{0, 0, 400, 300})) << "nothing taken yet";
    EXPECT_EQ(transactions.pending().size(), 1u);
    // Size at 0, taken at 30, seen at the 40 poll: position; taken at 70, seen at 80, quiet
    // 80 ms later.
    EXPECT_EQ(settle(), "160");
    EXPECT_EQ(applied, (std::vector<std::string>{"0 size", "40 position"}));
    EXPECT_EQ(frame, desired);
    EXPECT_EQ(transactions.owned().at("w"), desired);
    EXPECT_FALSE(transactions.hasFailure("w"));
    EXPECT_EQ(changed, std::vector<std::string>{"w"});
    // Neither a poll nor the time-out may stay scheduled once the write has ended.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ReservationFrameTransactionsTest, OnlyThePositionIsWrittenWhenTheSizeIsWithinAPoint) {
    // 401 and 299 are each exactly one point off 400 and 300, which still counts as the right
    // size.
    EXPECT_TRUE(transactions.write("w", {500, 200, 401, 299}));
    settle();
    EXPECT_EQ(applied, std::vector<std::string>{"0 position"});
    EXPECT_FALSE(transactions.hasFailure("w"));
}

TEST_F(ReservationFrameTransactionsTest, NothingIsWrittenThereOrWhileTheSameWishIsPendingOrFailedFromTheSameFrame) {
    EXPECT_EQ(transactions.write("w", {0.5, 1, 400, 300.5}), frame) << "already within a point";
    suspended = true;
    EXPECT_EQ(transactions.write("w", {500, 0, 400, 300}), frame) << "suspended";
    suspended = false;
    EXPECT_TRUE(applied.empty());

    EXPECT_TRUE(transactions.write("w", {500, 0, 400, 300}));
    EXPECT_TRUE(transactions.write("w", {500, 0, 400, 300}));
    EXPECT_EQ(applied.size(), 1u) << "the same wish is pending";
    settle();

    refuse = true;
    applied.clear();
    // The frame is {500, 0, 400, 300} by now. The refusal ends the write within the call, and the
    // failure is remembered together with this starting frame.
    EXPECT_EQ(transactions.write("w", {0, 0, 800, 600}), std::nullopt);
    EXPECT_TRUE(transactions.hasFailure("w"));
    EXPECT_EQ(transactions.write("w", {0, 0, 800, 600}), frame) << "it failed from this frame before";
    EXPECT_EQ(applied.size(), 1u);
    frame.x += 5;
    EXPECT_EQ(transactions.write("w", {0, 0, 800, 600}), std::nullopt) << "from elsewhere it is tried again";
    EXPECT_EQ(applied.size(), 2u);

    gone = true;
    EXPECT_EQ(transactions.write("w", {0, 0, 800, 600}), std::nullopt);
    EXPECT_FALSE(transactions.hasFailure("w")) << "a window that cannot be read is forgotten";
}

TEST_F(ReservationFrameTransactionsTest, AWindowThatSettlesWrongIsWrittenTwiceEachThenFails) {
    // The application keeps its window at most 600 wide.
    keep = [](Rect taken) {
        taken.w = std::min(taken.w, 600.0);
        return taken;
    };
    // The window comes to rest 600 wide against a wish of 800, well outside the one-point
    // tolerance, so both halves are tried a second time before the write fails.
    transactions.write("w", {100, 100, 800, 600});
    settle();
    EXPECT_TRUE(transactions.hasFailure("w"));
    int sizes = 0, positions = 0;
    for (const auto& entry : applied) (entry.ends_with("size") ? sizes : positions) += 1;
    EXPECT_EQ(sizes, 2);
    EXPECT_EQ(positions, 2);
    EXPECT_LT(scheduler.uptime(), 1.0) << "before the time-out";
}

TEST_F(ReservationFrameTransactionsTest, AWindowThatNeverStaysStillTimesOut) {
    transactions.write("w", {100, 100, 800, 600});
    // Something keeps nudging it between where it was and the wish.
    platform::ScopedCancellable nudge = scheduler.every(0.03, [this] { frame.h = frame.h == 300 ? 301 : 300; });
    // The height changes every 30 ms, less than the 80 ms of quiet a write needs, so only the
    // time-out can end it.
    settle();
    EXPECT_EQ(at(scheduler.uptime()), "1000");
    EXPECT_TRUE(transactions.hasFailure("w"));
}

TEST_F(ReservationFrameTransactionsTest, AFrameMovedOutOfTheWayIsForgottenAndCancellingForgetsWhatWasOwned) {
    transactions.write("w", {500, 200, 800, 600});
    scheduler.advance(0.01);
    frame = {-300, 0, 400, 300};  // the user dragged it away
    // The way from x = 0 to x = 500 does not pass -300, so the write is dropped without a position
    // step, a failure or an owned frame.
    settle();
    EXPECT_FALSE(transactions.hasFailure("w"));
    EXPECT_FALSE(transactions.owned().contains("w"));
    EXPECT_EQ(applied, std::vector<std::string>{"0 size"});

    // The size change of the dropped write may still be on its way; 100 ms outlasts its 30 ms
    // delay, so it cannot land on the frame set next.
    scheduler.advance(0.1);
    frame = {0, 0, 400, 300};
    transactions.write("a", {500, 0, 400, 300});
    settle();
    refuse = true;
    // The first apply happens inside write, so refusing during this one call is enough: b fails at
    // once, while c stays pending.
    transactions.write("b", {0, 0, 800, 600});
    refuse = false;
    transactions.write("c", {0, 0, 900, 600});
    EXPECT_TRUE(transactions.owned().contains("a") && transactions.hasFailure("b"));
    EXPECT_EQ(transactions.pending().size(), 1u);
    transactions.cancelAll(false);
    EXPECT_TRUE(transactions.pending().empty());
    EXPECT_TRUE(transactions.owned().contains("a")) << "without forgetting only the pending end";
    transactions.write("a", {0, 0, 900, 600});
    transactions.cancelAll(true);
    EXPECT_FALSE(transactions.owned().contains("a"));
    // After a desktop switch or a drag nothing of before holds: every window may be tried
    // anew.
    EXPECT_FALSE(transactions.hasFailure("b")) << "forgetting empties every record";
    EXPECT_TRUE(transactions.owned().empty());
}

// What counts as the transactions' own frame: anything on the way from the start to the
// wish, of any size up to the larger of the two; once ended, the frame it ended at.
TEST_F(ReservationFrameTransactionsTest, AFrameOnTheWayIsOwnedAndAPausedWriteEndsOnlyWhenResumed) {
    frame = {0, 0, 800, 600};
    // The change lands only after half a second, so the write is still under way during the
    // ownership checks.
    delay = 0.5;
    ASSERT_TRUE(transactions.write("w", {0, 0, 800, 500}));
    EXPECT_EQ(transactions.pendingTarget("w"), (Rect{0, 0, 800, 500}));
    struct Case {
        Rect frame;
        bool owned;
    };
    // The way has one point of slack: 550 lies between 500 and 600, and 801 x 601 is over by one
    // and passes, while 802 wide or x = 2 is off by two and fails. A width of 0 is not owned
    // either, although it is below the larger size.
    for (const Case& c : {Case{{0, 0, 800, 550}, true}, Case{{0, 0, 802, 550}, false}, Case{{0, 0, 801, 601}, true},
                          Case{{2, 0, 800, 550}, false}, Case{{0, 0, 0, 550}, false}})
        EXPECT_EQ(transactions.owns("w", c.frame), c.owned) << c.frame.w << " x " << c.frame.h << " at " << c.frame.x;

    transactions.pause({"w", "none"});
    EXPECT_TRUE(transactions.isPaused("w"));
    const std::size_t written = applied.size();
    // Two seconds cover both the landing at 0.5 s and the 1 s time-out, so neither of them ends a
    // paused write.
    scheduler.advance(2);
    EXPECT_EQ(applied.size(), written) << "a paused write is polled no more";
    EXPECT_TRUE(transactions.hasPending());
    transactions.cancelAll(false);
    EXPECT_TRUE(transactions.hasPending()) << "cancelling keeps paused writes";

    changed.clear();
    // The window reached its wish during the pause, so resuming ends the write within the call and
    // reports it; from then on the starting height of 600 is no longer owned.
    transactions.resume({"w"});
    EXPECT_FALSE(transactions.hasPending());
    EXPECT_EQ(changed, std::vector<std::string>{"w"});
    EXPECT_TRUE(transactions.owns("w", {0, 0, 800, 500})) << "the frame it reached";
    EXPECT_FALSE(transactions.owns("w", {0, 0, 800, 600}));
}

}  // namespace
}  // namespace veskadock
