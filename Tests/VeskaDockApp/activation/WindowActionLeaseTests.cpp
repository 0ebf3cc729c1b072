/*
 * Checks how leases taken under a string key displace one another, and how window action results
 * compare and read as text. The lease tests share one WindowActionsContext, whose leaseRequests
 * holds one entry per contested key. Taking a lease takes over the entry, and finish() removes it
 * only for the lease that still holds it. No test here advances the scheduler, so a lease must
 * change state within the constructor, finish() or cancel() itself.
 */
#include "VeskaDock/activation/WindowActionLease.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"

namespace veskadock {
namespace {

class WindowActionLeaseTest : public ::testing::Test {
protected:
    // Declared before the context, which is built from it; members are constructed in this order.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    WindowActionsContext context{scheduler, false, {}};
    platform::CancellationToken token;
};

TEST_F(WindowActionLeaseTest, TheNewestLeaseOnAKeyWinsAndOnlyItsFinishFreesTheKey) {
    WindowActionLease a(context, "42/1767225600", token);
    EXPECT_TRUE(a.current());
    WindowActionLease b(context, "42/1767225600", token);
    EXPECT_FALSE(a.current());
    EXPECT_TRUE(b.current());

    // A finishing late leaves B alone.
    a.finish();
    EXPECT_TRUE(b.current());
    // The one entry left is B's. A finish that erased by key alone would have dropped it.
    EXPECT_EQ(context.leaseRequests.size(), 1u);

    b.finish();
    EXPECT_FALSE(a.current());
    EXPECT_FALSE(b.current());
    EXPECT_TRUE(context.leaseRequests.empty());
    b.finish();  // twice: nothing left to free

    // Reusing a freed key must not bring A or B back, or two holders would act under one key.
    WindowActionLease c(context, "42/1767225600", token);
    EXPECT_TRUE(c.current());
    EXPECT_FALSE(a.current() || b.current());
}

TEST_F(WindowActionLeaseTest, InstancesOfOtherProcessesOrLaunchesKeepTheirOwnLeases) {
    // The key counts as a whole: the same number before the slash with another part after it, or
    // the reverse, makes a separate entry.
    WindowActionLease first(context, "42/1767225600", token);
    WindowActionLease otherLaunch(context, "42/1767225700.5", token);
    WindowActionLease otherPid(context, "43/1767225600", token);
    WindowActionLease noLaunch(context, "42/running", token);
    EXPECT_TRUE(first.current() && otherLaunch.current() && otherPid.current() && noLaunch.current());
    otherLaunch.finish();
    EXPECT_TRUE(first.current());
}

TEST_F(WindowActionLeaseTest, ALeaseOfACancelledTaskIsNotCurrent) {
    platform::CancellationToken cancelled;
    cancelled.cancel();
    WindowActionLease late(context, "7/running", cancelled);
    EXPECT_FALSE(late.current());
    EXPECT_EQ(context.leaseRequests.count("7/running"), 1u) << "it still supersedes older leases";

    // Here the lease comes first and the cancel second, so current() has to follow the token
    // rather than remember its state at construction.
    WindowActionLease running(context, "8/running", token);
    token.cancel();
    EXPECT_FALSE(running.current());
}

TEST(WindowActionResultTest, ResultsCompareByCaseAndFailureAndEveryFailureHasItsOwnSentence) {
    using F = WindowActionFailure;
    EXPECT_EQ(WindowActionResult::failed(F::noWindow), WindowActionResult::failed(F::noWindow));
    EXPECT_NE(WindowActionResult::failed(F::noWindow), WindowActionResult::failed(F::rejected));
    EXPECT_NE(WindowActionResult::performed(), WindowActionResult::suppressed());
    EXPECT_EQ(WindowActionResult::failed(F::displayChanged).text(), "failed(displayChanged)");

    std::set<std::string> sentences;
    // insert() reports false for a sentence already in the set, and caseName then names the later
    // of the two failures. The list is written by hand, so a new failure is covered only once it
    // is added here.
    for (const F failure : {F::permission, F::noWindow, F::unsupported, F::unavailable, F::targetUnavailable,
                            F::rejected, F::restoredNotRaised, F::minimizationIncomplete, F::placementIncomplete,
                            F::locationUnavailable, F::displayUnavailable, F::displayChanged})
        EXPECT_TRUE(sentences.insert(message(failure)).second) << caseName(failure);
}

}  // namespace
}  // namespace veskadock
