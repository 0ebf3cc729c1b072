/*
 * Works out which applications need their badges read. `scopes` reduces each Dock that shows
 * badges to the paths, groups and exclusions that matter, and `input` matches the running
 * applications against those scopes.
 */
#include "VeskaDock/runtime/BadgeSampling.h"

#include <utility>

namespace veskadock {

namespace BadgeSampling {

std::set<BadgeScope> scopes(const std::vector<zavorovu::DockConfig>& docks) {
    // Docks with equal wishes collapse into one scope, which leaves fewer to test per application.
    std::set<BadgeScope> result;
    for (const zavorovu::DockConfig& dock : docks) {
        if (!dock.behavior.badges) continue;
        BadgeScope scope;
        for (const zavorovu::DockItem& item : dock.items) {
            if (item.kind == zavorovu::ItemKind::app) scope.pinnedPaths.insert(item.target);
            if (item.kind == zavorovu::ItemKind::runningApps || item.kind == zavorovu::ItemKind::spaceApps)
                scope.dynamicApps = true;
        }
        scope.exclusions.insert(dock.behavior.badgeExclusions.begin(), dock.behavior.badgeExclusions.end());
        result.insert(std::move(scope));
    }
    return result;
}

BadgeReaderInput input(std::int32_t dockPID, std::optional<platform::RunningApplication::Date> dockLaunched,
                       const std::vector<Application>& ordered, const std::set<BadgeScope>& scopes) {
    BadgeReaderInput result;
    result.pid = dockPID;
    result.launched = dockLaunched;
    std::map<std::string, int> holders;
    for (const Application& application : ordered) {
        const std::string identifier = application->bundleIdentifier().value_or(std::string());
        // Counted before the path check, so an application without a path still makes a shared
        // name ambiguous.
        ++holders[application->localizedName().value_or(std::string())];
        const auto path = application->bundlePath();
        if (!path) continue;
        // One willing scope is enough: an application excluded in one Dock is still read if
        // another Dock wants it.
        for (const BadgeScope& scope : scopes)
            if ((scope.dynamicApps || scope.pinnedPaths.contains(*path)) && !scope.exclusions.contains(identifier)) {
                result.paths.insert(*path);
                break;
            }
    }
    for (const Application& application : ordered) {
        const std::string name = application->localizedName().value_or(std::string());
        const auto path = application->bundlePath();
        // A name held by two applications can't be traced to one path, so both are left out. Names
        // are not limited to the wanted paths.
        if (name.empty() || !path || holders[name] != 1) continue;
        result.names[name] = *path;
    }
    return result;
}

}  // namespace BadgeSampling

}  // namespace veskadock
