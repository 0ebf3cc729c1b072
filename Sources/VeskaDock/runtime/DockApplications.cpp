/*
 * Derives what the Docks need from their configuration and picks the running applications to show.
 * `configurationNeeds` scans the enabled Docks for features that need window data, minimized-state
 * sampling or clock updates. For a group of applications, `candidates` filters out ended and
 * excluded ones, and `visible` narrows such a list to those with windows on a screen. The
 * functions keep no state between calls.
 */
#include "VeskaDock/runtime/DockApplications.h"

#include <algorithm>
#include <cmath>

#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/model/ItemOptions.h"
#include "ZavoRovu/rules/RunningAppsScope.h"

namespace veskadock::DockApplications {

namespace {

std::string lastComponent(const std::string& path) {
    return zavorovu::paths::lastComponent(zavorovu::paths::trimmed(path));
}

bool isGroup(zavorovu::ItemKind kind) {
    return kind == zavorovu::ItemKind::runningApps || kind == zavorovu::ItemKind::spaceApps;
}

// The pointer leads into `options` and is valid only as long as that map keeps the entry. Null
// means the option is not set.
const std::string* option(const Options& options, std::string_view key) {
    const auto found = options.find(std::string(key));
    return found == options.end() ? nullptr : &found->second;
}

}  // namespace

LiveIconKind liveIconKind(const zavorovu::DockItem& item) {
    // An icon set on the item takes precedence over a live one, and the item's options can turn
    // the live icon off.
    if (item.kind != zavorovu::ItemKind::app || !item.icon.empty() || !zavorovu::ItemOptions::liveIcon(item.options))
        return LiveIconKind::none;
    const std::string name = lastComponent(item.target);
    if (name == "Calendar.app") return LiveIconKind::calendar;
    if (name == "Clock.app") return LiveIconKind::clock;
    return LiveIconKind::none;
}

ConfigurationNeeds configurationNeeds(const zavorovu::AppConfig& config, const std::vector<Application>& running) {
    ConfigurationNeeds needs;
    bool hasGroup = false;
    for (const zavorovu::DockConfig& dock : config.docks) {
        if (!dock.enabled) continue;
        for (const zavorovu::DockItem& item : dock.items) {
            if (isGroup(item.kind)) {
                hasGroup = true;
                // One group narrower than `all` is enough. The scope depends on the item's kind
                // and options and on the Dock's own setting together.
                if (zavorovu::resolveRunningAppsScope(item.kind, dock.behavior.activeSpaceOnly, item.options) !=
                    zavorovu::RunningAppsScope::all)
                    needs.usesWindowScopedItems = true;
            }
            // Only the exact text "true" turns this on, and any kind of item can carry the option.
            if (const auto* dim = option(item.options, "dimMinimized"); dim && *dim == "true")
                needs.needsMinimizedSampling = true;
            if (liveIconKind(item) != LiveIconKind::none) needs.needsClockUpdates = true;
        }
    }
    // A group can show a running clock or calendar that is not pinned, so the running applications
    // matter only if a group exists. The scan is skipped when a pinned item has already settled
    // the answer.
    if (hasGroup && !needs.needsClockUpdates) {
        needs.needsClockUpdates = std::ranges::any_of(running, [](const Application& application) {
            const auto path = application->bundlePath();
            if (!path) return false;
            const std::string name = lastComponent(*path);
            return name == "Clock.app" || name == "Calendar.app";
        });
    }
    return needs;
}

double pollInterval(double samplingInterval) {
    // NaN has to be caught first, because its comparisons are all false and `clamp` would hand it
    // back. Otherwise 3 becomes 10, 600 stays and infinity becomes 3600.
    if (std::isnan(samplingInterval)) return 10;
    return std::clamp(samplingInterval, 10.0, 3600.0);
}

std::vector<Application> candidates(const std::vector<Application>& ordered, const DepartingApplications& departing,
                                    const std::set<std::string>& excludedApps, const Options& options) {
    // A copy, so the options' own exclusions can be added without touching the caller's set. An
    // application is dropped if either source names it.
    std::set<std::string> identifiers = excludedApps;
    if (const auto* text = option(options, "excludedApps")) identifiers.merge(zavorovu::AppVisibility::excluded(*text));
    const std::vector<std::string> pathList = zavorovu::ItemOptions::excludedPaths(options);
    const std::set<std::string> paths(pathList.begin(), pathList.end());

    std::vector<Application> result;
    for (const Application& application : ordered) {
        // Leaves out instances that have ended or are departing, as judged by
        // `RunningApplicationInstances::ended`, before the exclusions are looked at.
        if (RunningApplicationInstances::ended(*application, departing)) continue;
        if (identifiers.contains(application->bundleIdentifier().value_or(std::string()))) continue;
        if (paths.contains(application->bundlePath().value_or(std::string()))) continue;
        result.push_back(application);
    }
    return result;
}

zavorovu::Rect windowServerFrame(const zavorovu::Rect& screen, const std::optional<zavorovu::Rect>& firstScreen) {
    // Turns a frame with y upward into one with y downward from the top of the first screen. With
    // a first screen 1080 high at 0, a 900 high screen above it has its top edge at 1980 and gets
    // y = 1080 - 1980 = -900. Without a first screen the flip is done around 0.
    const double flip = firstScreen ? firstScreen->maxY() : 0;
    return zavorovu::Rect{screen.x, flip - screen.maxY(), screen.w, screen.h};
}

std::vector<Application> visible(const std::vector<Application>& candidates,
                                 const std::vector<zavorovu::WindowPresence>& windows,
                                 const std::optional<zavorovu::Rect>& screen) {
    // Matching goes by pid, so two instances of one application are judged separately. The result
    // keeps the order of `candidates`, not that of the windows.
    const std::set<std::int32_t> pids = zavorovu::AppVisibility::pids(windows, screen);
    std::vector<Application> result;
    for (const Application& application : candidates)
        if (pids.contains(application->pid())) result.push_back(application);
    return result;
}

}  // namespace veskadock::DockApplications
