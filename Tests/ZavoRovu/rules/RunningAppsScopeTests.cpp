#include <gtest/gtest.h>

#include "ZavoRovu/rules/RunningAppsScope.h"

using namespace zavorovu;

TEST(RunningAppsScopeTest, FirstDecidingRuleWins) {
    using Options = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        ItemKind kind;
        bool onlySpace;
        Options options;
        RunningAppsScope expected;
    };
    const Case cases[] = {
        {"space apps", ItemKind::spaceApps, false, {{"displayOnly", "true"}}, RunningAppsScope::activeSpace},
        {"display only", ItemKind::runningApps, true, {{"displayOnly", "true"}}, RunningAppsScope::display},
        {"all displays beats the Dock", ItemKind::runningApps, true, {{"displayOnly", "false"}}, RunningAppsScope::all},
        {"unknown value follows the Dock",
         ItemKind::runningApps,
         true,
         {{"displayOnly", "yes"}},
         RunningAppsScope::activeSpace},
        {"no options, Dock not limited", ItemKind::runningApps, false, {}, RunningAppsScope::all},
        {"no options, Dock limited", ItemKind::runningApps, true, {}, RunningAppsScope::activeSpace},
        {"item's own space option",
         ItemKind::runningApps,
         false,
         {{"activeSpaceOnly", "true"}},
         RunningAppsScope::activeSpace},
        {"space option in capitals",
         ItemKind::runningApps,
         false,
         {{"activeSpaceOnly", "TRUE"}},
         RunningAppsScope::all},
        {"other kind with the space option",
         ItemKind::app,
         false,
         {{"activeSpaceOnly", "true"}},
         RunningAppsScope::activeSpace},
        {"other kind ignores displayOnly", ItemKind::app, false, {{"displayOnly", "true"}}, RunningAppsScope::all},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveRunningAppsScope(c.kind, c.onlySpace, c.options), c.expected) << c.name;
    }
}
