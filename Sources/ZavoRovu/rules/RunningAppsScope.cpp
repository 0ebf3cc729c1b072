/*
 * Decides which running applications an item lists by testing from the most specific setting to
 * the most general, the first match winning.
 */
#include "ZavoRovu/rules/RunningAppsScope.h"

namespace zavorovu {

namespace {
bool optionIs(const std::map<std::string, std::string>& options, const std::string& key, const char* value) {
    auto found = options.find(key);
    return found != options.end() && found->second == value;
}
}  // namespace

RunningAppsScope resolveRunningAppsScope(ItemKind kind, bool onlySpace,
                                         const std::map<std::string, std::string>& options) {
    if (kind == ItemKind::spaceApps) return RunningAppsScope::activeSpace;
    // An explicit "displayOnly" outranks the Dock's setting: "false" gives all even when onlySpace
    // is set. Another value falls through to the tests below.
    if (kind == ItemKind::runningApps && !options.empty()) {
        if (optionIs(options, "displayOnly", "true")) return RunningAppsScope::display;
        if (optionIs(options, "displayOnly", "false")) return RunningAppsScope::all;
    }
    if (onlySpace) return RunningAppsScope::activeSpace;
    if (optionIs(options, "activeSpaceOnly", "true")) return RunningAppsScope::activeSpace;
    return RunningAppsScope::all;
}

}  // namespace zavorovu
