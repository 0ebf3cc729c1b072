/*
 * Exercises simulated permissions, which start out ungranted and change when a test grants,
 * refuses or scripts an answer to a prompt. Plain permissions are asked for with request, while
 * automation is kept per numbered target and its prompt uses up virtual time.
 */
#include "Platform/sim/SimPermissions.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

class SimPermissionsTest : public ::testing::Test {
protected:
    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimPermissions permissions{scheduler, log};
};

TEST_F(SimPermissionsTest, NothingIsGrantedUntilTheTestGrantsIt) {
    for (auto permission :
         {Permission::accessibility, Permission::screenRecording, Permission::listenEvents, Permission::postEvents}) {
        SCOPED_TRACE(describe(permission));
        EXPECT_FALSE(permissions.isGranted(permission));
        permissions.grant(permission);
        EXPECT_TRUE(permissions.isGranted(permission));
        permissions.refuse(permission);
        EXPECT_FALSE(permissions.isGranted(permission));
    }
}

TEST_F(SimPermissionsTest, APromptAnswersWhatItFindsAndTheUsersAnswerComesAfter) {
    EXPECT_FALSE(permissions.request(Permission::accessibility)) << "an ignored prompt grants nothing";
    EXPECT_FALSE(permissions.isGranted(Permission::accessibility));

    permissions.answerPrompts(Permission::accessibility, true);
    // The prompt is answered with yes during this call, yet the call reports the state it found;
    // the request after it is the first to return true. Ignored, answered and already granted
    // requests count alike: 3.
    EXPECT_FALSE(permissions.request(Permission::accessibility));
    EXPECT_TRUE(permissions.isGranted(Permission::accessibility));
    EXPECT_TRUE(permissions.request(Permission::accessibility));
    EXPECT_EQ(permissions.requestCount(Permission::accessibility), 3);
    EXPECT_EQ(permissions.requestCount(Permission::screenRecording), 0);
}

TEST_F(SimPermissionsTest, AskingForAutomationWaitsForTheUserInVirtualTime) {
    permissions.setAutomation(200, AutomationPermission::targetNotRunning);
    permissions.setAutomation(300, AutomationPermission::denied);
    permissions.answerAutomationPrompts(true);
    permissions.setAutomationPromptSeconds(4);

    // Without asking, an undecided target just reports that consent is needed, and no time passes.
    EXPECT_EQ(permissions.automation(100, false), AutomationPermission::wouldRequireConsent);
    // This call shows the prompt and moves the virtual time on from 0 to 4 before it returns.
    // Target 100 is decided from then on, while 200 and 300 have a state already, so the later
    // calls begin and end at 4 and the prompt count stays 1.
    EXPECT_EQ(permissions.automation(100, true), AutomationPermission::granted);
    EXPECT_EQ(permissions.automation(100, true), AutomationPermission::granted) << "decided: no second prompt";
    EXPECT_EQ(permissions.automation(200, true), AutomationPermission::targetNotRunning);
    EXPECT_EQ(permissions.automation(300, true), AutomationPermission::denied);
    EXPECT_EQ(permissions.automationPromptCount(), 1);
    EXPECT_EQ(log.callsTo("Permissions", "automation"),
              (std::vector<CallLog::Call>{{"Permissions", "automation", "100", 0, 0},
                                          {"Permissions", "automation", "100 asking", 0, 4},
                                          {"Permissions", "automation", "100 asking", 4, 4},
                                          {"Permissions", "automation", "200 asking", 4, 4},
                                          {"Permissions", "automation", "300 asking", 4, 4}}));
}

}  // namespace
}  // namespace platform::sim
