#include "VeskaDock/activation/ColdLaunchOptionSwitch.h"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

using platform::Task;
using AppSetup = platform::sim::Desktop::ApplicationSetup;

Task<void> finish(Task<void> task, std::optional<double>& endedAt, platform::Scheduler& scheduler) {
    co_await std::move(task);
    endedAt = scheduler.uptime();
}

class ColdLaunchOptionSwitchTest : public ::testing::Test {
protected:
    static AppSetup app(const std::string& name,
                        platform::ActivationPolicy policy = platform::ActivationPolicy::regular) {
        AppSetup setup;
        setup.bundlePath = "/wharfline-test/applications/" + name + ".desktop";
        setup.name = name;
        setup.activationPolicy = policy;
        return setup;
    }

    ColdLaunchOptionSwitch::Services services(bool background = false) {
        return {scheduler, desktop.workspace(), background};
    }

    // Starts the follow-up; the virtual time it ended at, once it did.
    std::optional<double>& start(Task<void> task) {
        ended.emplace_back();
        platform::start(scheduler, finish(std::move(task), ended.back(), scheduler));
        return ended.back();
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::list<std::optional<double>> ended;
};

// The previous front application is hidden once the clicked one is in front, and only then.
TEST_F(ColdLaunchOptionSwitchTest, HidePreviousWaitsForTheClickedApplicationAndGivesUpWhenTheUserMovesOn) {
    const auto previous = desktop.launch(app("Viewer"));
    const auto clicked = desktop.launch(app("Editor"));
    const auto third = desktop.launch(app("Player"));

    // In front at the first check: hidden at once, without a sleep.
    desktop.activate(clicked);
    auto& atOnce = start(ColdLaunchOptionSwitch::hidePrevious(services(), previous, clicked));
    scheduler.runPending();
    EXPECT_EQ(atOnce, 0.0);
    EXPECT_TRUE(previous->isHidden());
    desktop.unhide(previous);

    // A third application came forward first: nothing is hidden.
    desktop.activate(previous);
    auto& movedOn = start(ColdLaunchOptionSwitch::hidePrevious(services(), previous, clicked));
    scheduler.advance(0.12);
    desktop.activate(third);
    scheduler.advance(0.1);
    EXPECT_TRUE(movedOn);
    desktop.activate(clicked);
    scheduler.advance(3);
    EXPECT_FALSE(previous->isHidden());

    // Forty checks without the clicked application in front: nothing, after 2 s.
    desktop.activate(previous);
    const double began = scheduler.uptime();
    auto& timedOut = start(ColdLaunchOptionSwitch::hidePrevious(services(), previous, clicked));
    scheduler.advance(5);
    ASSERT_TRUE(timedOut);
    EXPECT_NEAR(*timedOut - began, ColdLaunchOptionSwitch::checks * ColdLaunchOptionSwitch::checkInterval, 1e-9);
    EXPECT_FALSE(previous->isHidden());

    // Ourselves as the previous application, and a headless run, hide nothing.
    desktop.activate(clicked);
    start(ColdLaunchOptionSwitch::hidePrevious(services(), desktop.ownApplication(), clicked));
    start(ColdLaunchOptionSwitch::hidePrevious(services(true), previous, clicked));
    scheduler.advance(3);
    EXPECT_FALSE(desktop.ownApplication()->isHidden());
    EXPECT_FALSE(previous->isHidden()) << "a background run hid the user's application";
}

// Every other regular application that is not hidden yet is hidden once the clicked one is
// in front; the previous one in front is waited past, any other is not.
TEST_F(ColdLaunchOptionSwitchTest, HideOthersHidesTheRegularApplicationsOnceTheClickedOneIsInFront) {
    const auto previous = desktop.launch(app("Viewer"));
    const auto clicked = desktop.launch(app("Editor"));
    const auto accessory = desktop.launch(app("Helper", platform::ActivationPolicy::accessory));
    const auto hidden = desktop.launch(app("Player"));
    desktop.hide(hidden);
    const std::size_t hidesBefore = desktop.calls().callsTo("Workspace", "hide").size();

    desktop.activate(previous);
    auto& withoutPrevious = start(ColdLaunchOptionSwitch::hideOthers(services(), std::nullopt, clicked));
    scheduler.runPending();
    EXPECT_EQ(withoutPrevious, 0.0) << "another application in front ends it at the first check";

    auto& waited = start(ColdLaunchOptionSwitch::hideOthers(services(), previous->pid(), clicked));
    scheduler.advance(0.3);
    EXPECT_FALSE(waited);
    desktop.activate(clicked);
    scheduler.advance(0.1);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(previous->isHidden());
    EXPECT_FALSE(accessory->isHidden());
    EXPECT_FALSE(clicked->isHidden());
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "hide").size(), hidesBefore + 1)
        << "only the one regular application that showed was hidden";

    desktop.unhide(previous);
    start(ColdLaunchOptionSwitch::hideOthers(services(true), std::nullopt, clicked));
    scheduler.advance(3);
    EXPECT_FALSE(previous->isHidden());
}

}  // namespace
}  // namespace veskadock
