/*
 * Checks when the simulated window reservation applies a set of strips and when it leaves the
 * request aside. The tests count the applies and read their text from the call log, since an
 * ignored request leaves no entry there.
 */
#include "Platform/sim/SimWindowReservation.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using zavorovu::Edge;

// The second rectangle is what remains beside the strip, and the one the log prints: 875 - 800
// leaves 75 for the bottom strip, and 1440 - 1372 leaves 68 for the left one.
const ReservedStrip bottom{7, Edge::bottom, {0, 25, 1440, 875}, {0, 25, 1440, 800}};
const ReservedStrip left{9, Edge::left, {0, 25, 1440, 875}, {68, 25, 1372, 875}};

TEST(SimWindowReservation, ALayoutRequestEqualToTheLastIsIgnoredUntilForgotten) {
    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimWindowReservation reservation(log);
    EXPECT_TRUE(reservation.updateForLayout({bottom}));
    EXPECT_FALSE(reservation.updateForLayout({bottom}));
    EXPECT_TRUE(reservation.updateForLayout({bottom, left}));
    EXPECT_EQ(reservation.applied(), 2u);
    reservation.forgetLastLayoutRequest();
    EXPECT_TRUE(reservation.updateForLayout({bottom, left}));
    // Sleep forgets the last request too; an update applies whatever it is given.
    reservation.suspend();
    EXPECT_FALSE(reservation.lastLayoutRequest());
    reservation.update({bottom, left});
    reservation.update({bottom, left});
    // Five applies: the bottom strip alone, both strips, both again after forgetting, and the two
    // equal updates, which are not compared with the last request.
    EXPECT_EQ(reservation.applied(), 5u);
    EXPECT_EQ(reservation.strips(), (std::vector<ReservedStrip>{bottom, left}));
    const auto calls = log.callsTo("WindowReservation", "apply");
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.front().argument, "7 bottom 0,25 1440x800");
    EXPECT_EQ(calls[1].argument, "7 bottom 0,25 1440x800; 9 left 68,25 1372x875");
}

TEST(SimWindowReservation, ShutdownWithdrawsEveryStripOnceAndIgnoresLaterUpdates) {
    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimWindowReservation reservation(log);
    reservation.updateForLayout({bottom});
    reservation.shutdown();
    EXPECT_TRUE(reservation.isShutDown());
    EXPECT_TRUE(reservation.strips().empty());
    reservation.shutdown();
    EXPECT_FALSE(reservation.updateForLayout({left}));
    reservation.update({left});
    EXPECT_TRUE(reservation.strips().empty());
    const auto calls = log.callsTo("WindowReservation", "apply");
    // One apply for the bottom strip and one empty apply from the first shutdown, logged as
    // "none". The second shutdown and both later requests add nothing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().argument, "none");
}

}  // namespace
}  // namespace platform::sim
