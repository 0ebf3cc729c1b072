/*
 * Tests the countdown that runs while the same screen edge stays the target. Each call to
 * remaining takes the time and the current target, updates the remembered state when the target
 * changes and returns the time left, so the calls on one object form a sequence.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ZavoRovu/rules/DockEdgeDwell.h"

using zavorovu::DockEdgeDwell;
using zavorovu::Edge;
using zavorovu::Rect;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const DockEdgeDwell::Target bottom{Edge::bottom, Rect{0, 0, 1440, 900}, false};

TEST(DockEdgeDwell, CountsDownWhileTheTargetStays) {
    DockEdgeDwell dwell;
    EXPECT_NEAR(*dwell.remaining(10, bottom), 0.25, 1e-3);
    EXPECT_NEAR(*dwell.remaining(10.1, bottom), 0.15, 1e-3);
    EXPECT_EQ(*dwell.remaining(11, bottom), 0);  // never negative
    // Calls with an unchanged target must leave the start time alone, or the countdown would begin
    // again at each of them.
    EXPECT_EQ(dwell.started, 10);
}

TEST(DockEdgeDwell, AnyChangeOfTargetRestarts) {
    DockEdgeDwell::Target fullscreen = bottom;
    fullscreen.fullscreen = true;
    DockEdgeDwell::Target otherScreen = bottom;
    otherScreen.screen.x = 1440;
    DockEdgeDwell::Target otherEdge = bottom;
    otherEdge.edge = Edge::left;

    for (const DockEdgeDwell::Target& next : {fullscreen, otherScreen, otherEdge}) {
        DockEdgeDwell dwell;
        dwell.remaining(10, bottom);
        // A fullscreen target waits 0.45, the others 0.25. The count begins anew at 10.1, so at
        // 10.2 there is 0.1 less.
        const double expected = next.fullscreen ? 0.45 : 0.25;
        EXPECT_NEAR(*dwell.remaining(10.1, next), expected, 1e-3);
        EXPECT_NEAR(*dwell.remaining(10.2, next), expected - 0.1, 1e-3);
        EXPECT_EQ(dwell.target, next);
    }
}

TEST(DockEdgeDwell, LeavingTheEdgeForgetsTheTarget) {
    DockEdgeDwell dwell;
    EXPECT_EQ(dwell.remaining(5, std::nullopt), std::nullopt);
    EXPECT_EQ(dwell, DockEdgeDwell());  // nothing to forget

    dwell.remaining(10, bottom);
    EXPECT_EQ(dwell.remaining(10.3, std::nullopt), std::nullopt);
    EXPECT_EQ(dwell.target, std::nullopt);
    // Forgetting a target sets started to the time of leaving, while a call with no target to
    // forget changes nothing.
    EXPECT_EQ(dwell.started, 10.3);
    EXPECT_NEAR(*dwell.remaining(10.4, bottom), 0.25, 1e-3);
}

TEST(DockEdgeDwell, TimesThatMakeNoNumberCountAsElapsed) {
    DockEdgeDwell dwell;
    dwell.remaining(10, bottom);
    EXPECT_EQ(*dwell.remaining(nan, bottom), 0);
    DockEdgeDwell fromNan;
    fromNan.remaining(nan, bottom);
    // With a NaN start, each later time difference is NaN too; it has to come out as 0, or the
    // wait would never end.
    EXPECT_EQ(*fromNan.remaining(1, bottom), 0);
}

}  // namespace
