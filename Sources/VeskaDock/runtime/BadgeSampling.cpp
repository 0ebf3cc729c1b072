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

// ---- The system Dock's tiles -------------------------------------------------------------

SystemDockBadgeReader::SystemDockBadgeReader(platform::Accessibility& accessibility, std::function<double()> now)
    : accessibility_(accessibility), now_(std::move(now)) {}

bool SystemDockBadgeReader::index(const BadgeReaderInput& input) {
    namespace ax = platform::ax;
    tiles_.clear();
    indexed_.reset();
    const double timeout = readBudget;
    const auto children =
        accessibility_.attribute(accessibility_.applicationElement(input.pid), ax::attribute::children, timeout);
    const auto* top = children.ok() ? ax::as<std::vector<ax::Element>>(children.value()) : nullptr;
    if (!top) return false;
    std::optional<ax::Element> list;
    for (const ax::Element& child : *top) {
        const auto role = accessibility_.attribute(child, ax::attribute::role, timeout);
        if (role.ok() && ax::as<std::string>(role.value()) && *ax::as<std::string>(role.value()) == ax::role::list) {
            list = child;
            break;
        }
    }
    if (!list) return false;
    const auto items = accessibility_.attribute(*list, ax::attribute::children, timeout);
    const auto* tiles = items.ok() ? ax::as<std::vector<ax::Element>>(items.value()) : nullptr;
    if (!tiles || tiles->size() > maximumTiles) return false;
    for (const ax::Element& tile : *tiles) {
        const auto subrole = accessibility_.attribute(tile, ax::attribute::subrole, timeout);
        const auto* text = subrole.ok() ? ax::as<std::string>(subrole.value()) : nullptr;
        if (!text || *text != ax::subrole::applicationDockItem) continue;
        std::optional<std::string> path;
        if (const auto url = accessibility_.attribute(tile, ax::attribute::url, timeout); url.ok())
            if (const auto* value = ax::as<ax::Url>(url.value())) {
                std::string location = value->text;
                if (location.starts_with("file://")) location.erase(0, 7);
                while (location.size() > 1 && location.back() == '/') location.pop_back();
                if (input.paths.contains(location)) path = location;
            }
        if (!path)
            if (const auto title = accessibility_.attribute(tile, ax::attribute::title, timeout); title.ok())
                if (const auto* value = ax::as<std::string>(title.value()))
                    if (const auto named = input.names.find(*value); named != input.names.end()) path = named->second;
        if (path && input.paths.contains(*path)) tiles_.emplace_back(tile, *path);
    }
    indexed_ = input;
    return true;
}

BadgeSnapshot SystemDockBadgeReader::read(const BadgeReaderInput& input) {
    namespace ax = platform::ax;
    BadgeSnapshot snapshot;
    if (!indexed_ || !(*indexed_ == input))
        if (!index(input)) return snapshot;
    const double deadline = now_() + readBudget;
    snapshot.complete = true;
    for (const auto& [tile, path] : tiles_) {
        const double left = deadline - now_();
        if (!(left > 0)) {
            snapshot.complete = false;
            break;
        }
        const auto label = accessibility_.attribute(tile, ax::attribute::statusLabel, left);
        if (label.ok()) {
            const auto* text = ax::as<std::string>(label.value());
            snapshot.values[path] = text ? *text : std::string();
        } else if (label.error() == ax::Error::noValue || label.error() == ax::Error::attributeUnsupported) {
            snapshot.values[path] = std::string();
        } else {
            snapshot.complete = false;
        }
    }
    return snapshot;
}

}  // namespace veskadock
