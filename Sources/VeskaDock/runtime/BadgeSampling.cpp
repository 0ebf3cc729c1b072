#include "VeskaDock/runtime/BadgeSampling.h"

#include <charconv>
#include <utility>

#include "ZavoRovu/foundation/UnicodeText.h"

namespace veskadock {

namespace {

std::optional<long long> integer(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::set<std::string> BadgeTracker::apply(const std::map<std::string, std::string>& values, bool complete,
                                          const std::set<std::string>& activePaths) {
    std::erase_if(badges, [&](const auto& entry) { return !activePaths.contains(entry.first); });
    std::erase_if(observed, [&](const std::string& path) { return !activePaths.contains(path); });
    std::set<std::string> risen;
    for (const std::string& path : activePaths) {
        const auto found = values.find(path);
        if (found == values.end() && !complete) continue;
        const std::string text = zavorovu::unicode::characterPrefix(
            zavorovu::unicode::trimmingWhitespaceAndNewlines(found == values.end() ? "" : found->second),
            maximumLength);
        const auto stored = badges.find(path);
        const std::string before = stored == badges.end() ? std::string() : stored->second;
        const bool nothing = text.empty() || text == "0";
        if (observed.contains(path) && text != before && !nothing) {
            const auto now = integer(text);
            const auto then = integer(before);
            if (!(now && then && *now <= *then)) risen.insert(path);
        }
        observed.insert(path);
        if (nothing)
            badges.erase(path);
        else
            badges[path] = text;
    }
    return risen;
}

namespace BadgeSampling {

std::set<BadgeScope> scopes(const std::vector<zavorovu::DockConfig>& docks) {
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
        ++holders[application->localizedName().value_or(std::string())];
        const auto path = application->bundlePath();
        if (!path) continue;
        for (const BadgeScope& scope : scopes)
            if ((scope.dynamicApps || scope.pinnedPaths.contains(*path)) && !scope.exclusions.contains(identifier)) {
                result.paths.insert(*path);
                break;
            }
    }
    for (const Application& application : ordered) {
        const std::string name = application->localizedName().value_or(std::string());
        const auto path = application->bundlePath();
        if (name.empty() || !path || holders[name] != 1) continue;
        result.names[name] = *path;
    }
    return result;
}

}  // namespace BadgeSampling

}  // namespace veskadock
