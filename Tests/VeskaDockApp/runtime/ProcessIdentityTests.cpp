/*
 * Checks equality and hashing of ReservationProcessIdentity, built either from a running
 * application or from a pid, a launch date and a path. A simulated desktop launches two instances
 * of one application, starts the first again under its old pid, and adds a process with neither
 * bundle path nor launch date.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <unordered_set>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/runtime/WindowRecords.h"

namespace veskadock {
namespace {

// One run of one process: what is kept per process is never carried over to another run,
// even under the same pid, nor shared between two instances of one application.
TEST(ProcessIdentityTest, NamesOneRunOfOneProcess) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop(scheduler);
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = "/usr/share/applications/org.example.Notes.desktop";
    setup.name = "Notes";
    const auto first = desktop.launch(setup, 300);
    const auto second = desktop.launch(setup, 301);
    // Time has to pass before the relaunch: pid and path come back the same, so the launch date is
    // what tells the two runs apart.
    scheduler.advance(2);
    const auto again = desktop.relaunch(first);
    ASSERT_EQ(again->pid(), 300);
    platform::sim::Desktop::ApplicationSetup bare;
    bare.name = "tool";
    bare.reportsLaunchDate = false;
    const auto tool = desktop.launch(bare, 400);

    const ReservationProcessIdentity notes(*first);
    EXPECT_EQ(notes, ReservationProcessIdentity(*first)) << "read twice";
    EXPECT_EQ(notes.path, "/usr/share/applications/org.example.Notes.desktop");
    EXPECT_NE(notes, ReservationProcessIdentity(*second)) << "another instance of the application";
    EXPECT_NE(notes, ReservationProcessIdentity(*again)) << "started again under the same pid";

    const ReservationProcessIdentity unbundled(*tool);
    // A missing bundle path is read as an empty string, which is why the identity equals one built
    // by hand from pid 400, no date and "".
    EXPECT_EQ(unbundled.path, "");
    EXPECT_FALSE(unbundled.launched);
    EXPECT_EQ(unbundled, ReservationProcessIdentity(400, std::nullopt, ""));
    EXPECT_NE(unbundled, ReservationProcessIdentity(401, std::nullopt, "")) << "still told apart by pid";
    EXPECT_NE(unbundled, ReservationProcessIdentity(400, notes.launched, "")) << "and by a launch date";

    // As a key: equal identities meet, different ones do not.
    std::unordered_set<ReservationProcessIdentity> seen{notes, ReservationProcessIdentity(*second), unbundled};
    // Equal identities must hash alike, or the lookups below would miss a freshly built copy of a
    // stored one.
    EXPECT_EQ(std::hash<ReservationProcessIdentity>{}(notes),
              std::hash<ReservationProcessIdentity>{}(ReservationProcessIdentity(*first)));
    EXPECT_TRUE(seen.contains(ReservationProcessIdentity(*first)));
    EXPECT_TRUE(seen.contains(ReservationProcessIdentity(400, std::nullopt, "")));
    EXPECT_FALSE(seen.contains(ReservationProcessIdentity(*again)));
    // Pid and path match the stored unbundled entry, but that entry has no date.
    EXPECT_FALSE(seen.contains(ReservationProcessIdentity(400, notes.launched, "")));
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace veskadock
