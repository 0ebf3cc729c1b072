#include <gtest/gtest.h>

#include "ZavoRovu/rules/ApplicationClickPolicy.h"

using zavorovu::ApplicationClickPlan;
namespace ApplicationClickPolicy = zavorovu::ApplicationClickPolicy;

namespace {

// The Option action when the preference "optionClick" is absent.
constexpr const char* defaultOptionAction = "hide";

TEST(ApplicationClickPolicy, PlanTable) {
    struct Case {
        bool active;
        bool option;
        bool visible;
        const char* front;
        const char* optionAction;
        bool bring;
        ApplicationClickPlan expected;
    };
    const auto front = ApplicationClickPlan::frontAction;
    const ApplicationClickPlan keep = ApplicationClickPlan::keepFront();
    const ApplicationClickPlan activate = ApplicationClickPlan::activate();
    const Case cases[] = {
        // Plain click on an inactive application activates whatever the actions say.
        {false, false, true, "hide", defaultOptionAction, false, activate},
        {false, false, false, "minimize", "cycle", true, activate},
        {false, false, true, "nothing", defaultOptionAction, false, activate},
        // Plain click on the active application runs the front action.
        {true, false, true, "hide", defaultOptionAction, false, front("hide")},
        {true, false, true, "minimize", defaultOptionAction, true, front("minimize")},
        {true, false, false, "cycle", defaultOptionAction, false, front("cycle")},
        // No front action: windows stay unless they are to be brought to the clicked display.
        {true, false, true, "nothing", defaultOptionAction, false, keep},
        {true, false, true, "nothing", defaultOptionAction, true, activate},
        {true, false, false, "nothing", defaultOptionAction, false, activate},
        {true, false, true, "", defaultOptionAction, false, keep},
        {true, false, true, "Hide", defaultOptionAction, false, keep},
        {true, false, true, "hide ", defaultOptionAction, true, activate},
        // Option-click uses the Option action, active or not, and ignores the front action.
        {false, true, true, "nothing", defaultOptionAction, false, front("hide")},
        {true, true, true, "minimize", defaultOptionAction, true, front("hide")},
        {false, true, false, "hide", "minimize", true, front("minimize")},
        {true, true, true, "hide", "cycle", false, front("cycle")},
        {true, true, true, "hide", "activate", false, keep},
        {false, true, true, "hide", "nothing", true, activate},
        {false, true, false, "hide", "", false, activate},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationClickPolicy::plan(c.active, c.option, c.visible, c.front, c.optionAction, c.bring),
                  c.expected)
            << "active=" << c.active << " option=" << c.option << " visible=" << c.visible << " front=" << c.front
            << " optionAction=" << c.optionAction << " bring=" << c.bring;
    }
}

TEST(ApplicationClickPolicy, PlanTextIsTheLogForm) {
    EXPECT_EQ(ApplicationClickPlan::frontAction("minimize").text(), "frontAction(\"minimize\")");
    EXPECT_EQ(ApplicationClickPlan::keepFront().text(), "keepFront");
    EXPECT_EQ(ApplicationClickPlan::activate().text(), "activate");
    EXPECT_NE(ApplicationClickPlan::frontAction("hide"), ApplicationClickPlan::frontAction("cycle"));
}

}  // namespace
