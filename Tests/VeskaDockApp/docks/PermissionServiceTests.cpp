/*
 * Each test drives a PermissionService against a simulated desktop and a hand-advanced clock, so
 * polling is checked at exact virtual times without waiting. The fixture builds the service, then
 * collects the changes it publishes and the lines it logs. Tests flip the permission on the
 * desktop, advance the scheduler, and compare the cached value with what was announced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/PermissionService.h"

namespace veskadock {
namespace {

using platform::Permission;

class PermissionServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<PermissionService> make(bool interactive, bool observe = true) {
        // The service holds the fixture's scheduler and desktop and writes to its log. Tests keep
        // it in a local variable, so it is destroyed before those members.
        auto service = std::make_unique<PermissionService>(
            PermissionService::Environment{scheduler, desktop.permissions(), &desktop.workspace(),
                                           [this](const std::string& line) { log.push_back(line); }},
            interactive, observe);
        // Connected only after construction, so whatever the constructor emits never lands in
        // published.
        QObject::connect(service.get(), &PermissionService::accessibilityChanged,
                         [this](const bool& value) { published.push_back(value); });
        return service;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::vector<bool> published;
    std::vector<std::string> log;
};

TEST_F(PermissionServiceTest, FollowsGrantsAndRevocationsWithinItsPoll) {
    desktop.permissions().refuse(Permission::accessibility);
    auto service = make(true);
    EXPECT_FALSE(service->accessibility());
    desktop.permissions().grant(Permission::accessibility);
    // The poll period is 2 seconds: at 1.9 the old value still stands, and the next 0.1 brings the
    // new one.
    scheduler.advance(1.9);
    EXPECT_FALSE(service->accessibility());
    scheduler.advance(0.1);
    EXPECT_TRUE(service->accessibility());
    desktop.permissions().refuse(Permission::accessibility);
    scheduler.advance(2);
    EXPECT_FALSE(service->accessibility());
    EXPECT_EQ(published, (std::vector<bool>{true, false}));
}

TEST_F(PermissionServiceTest, AnEqualReadPublishesNothingButMovesTheStamp) {
    desktop.permissions().grant(Permission::accessibility);
    // Without observing, the 5 seconds below pass with no read, so the stamp stays at 0, the time
    // of construction, until refresh() is called.
    auto service = make(true, false);
    EXPECT_EQ(published, std::vector<bool>{}) << "announced before anyone listened";
    scheduler.advance(5);
    EXPECT_EQ(service->checkedAt(), 0);
    service->refresh();
    EXPECT_EQ(service->checkedAt(), 5);
    EXPECT_TRUE(published.empty());
}

TEST_F(PermissionServiceTest, AnotherApplicationBecomingActiveReadsAtOnce) {
    desktop.permissions().refuse(Permission::accessibility);
    auto service = make(false);
    const auto application = desktop.launch({.bundlePath = std::string("/apps/a.desktop")});
    // Lets the launch settle while the permission is still refused, so the later change can only
    // come from the activation.
    scheduler.runPending();
    desktop.permissions().grant(Permission::accessibility);
    desktop.activate(application);
    // Half a second is well short of the 2-second poll, so the poll cannot account for the new
    // value.
    scheduler.advance(0.5);
    EXPECT_TRUE(service->accessibility());
}

TEST_F(PermissionServiceTest, OnlyAnInteractiveServiceAsksAndOpensSettings) {
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive);
        // The log belongs to the fixture and outlives each round's service, so it must be emptied
        // to count one round alone.
        log.clear();
        auto service = make(interactive);
        service->enableAccessibility();
        service->openSettings("");
        EXPECT_EQ(log.size(), interactive ? 2u : 0u);
    }
}

TEST_F(PermissionServiceTest, AfterShutdownTheValueStaysUntilARefresh) {
    desktop.permissions().refuse(Permission::accessibility);
    auto service = make(true);
    service->shutdown();
    EXPECT_FALSE(service->isObserving());
    desktop.permissions().grant(Permission::accessibility);
    // Ten seconds would cover five polls; the value stays false because shutdown ended them, while
    // an explicit refresh still reads.
    scheduler.advance(10);
    EXPECT_FALSE(service->accessibility());
    service->refresh();
    EXPECT_TRUE(service->accessibility());
}

}  // namespace
}  // namespace veskadock
