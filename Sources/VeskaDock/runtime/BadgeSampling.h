#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Workspace.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/rules/BadgeTracker.h"

// The rules of notification badge sampling: which applications the visible Docks want
// badges for, the input handed to a badge source, and how a sample merges into the
// badges shown. Free of Qt.
namespace veskadock {

// What one Dock that shows badges wants sampled.
struct BadgeScope {
    // The application items' targets.
    std::set<std::string> pinnedPaths{};
    // The Dock holds a running-applications group.
    bool dynamicApps = false;
    // Bundle identifiers whose badges this Dock does not show.
    std::set<std::string> exclusions{};

    friend bool operator==(const BadgeScope&, const BadgeScope&) = default;
    friend auto operator<=>(const BadgeScope&, const BadgeScope&) = default;
};

// What a badge source is asked to read.
struct BadgeReaderInput {
    // The system Dock's process, and when it launched; 0 and none for a source that
    // needs no Dock process.
    std::int32_t pid = 0;
    std::optional<platform::RunningApplication::Date> launched{};
    // An application's display name to its path, for names held by one application only.
    std::map<std::string, std::string> names{};
    // The application paths whose badges are wanted.
    std::set<std::string> paths{};

    friend bool operator==(const BadgeReaderInput&, const BadgeReaderInput&) = default;
};

// One sample: the badge text per application path.
struct BadgeSnapshot {
    std::map<std::string, std::string> values{};
    // Every wanted path was read; a missing value then means no badge.
    bool complete = false;

    friend bool operator==(const BadgeSnapshot&, const BadgeSnapshot&) = default;
};

using zavorovu::BadgeTracker;

namespace BadgeSampling {

using Application = platform::RunningApplicationPtr;

// The scopes of the Docks shown (one element per shown panel) that show badges.
std::set<BadgeScope> scopes(const std::vector<zavorovu::DockConfig>& docks);

// The input for the applications in index order.
BadgeReaderInput input(std::int32_t dockPID, std::optional<platform::RunningApplication::Date> dockLaunched,
                       const std::vector<Application>& ordered, const std::set<BadgeScope>& scopes);

}  // namespace BadgeSampling

// Where badges come from. `read` may run on any thread.
class BadgeSource {
public:
    virtual ~BadgeSource() = default;
    // The bundle identifier of the process that must run for a read; none: no process.
    virtual std::optional<std::string> dockBundleIdentifier() const = 0;
    // Whether reading needs the Accessibility permission.
    virtual bool needsAccessibility() const = 0;
    virtual BadgeSnapshot read(const BadgeReaderInput& input) = 0;
    // Whether the source tells of every change itself; then nothing polls it: it is read
    // when it tells and when the applications change.
    virtual bool pushesChanges() const { return false; }
    // Run on the main thread after each change the source tells of.
    virtual void setChangeHandler(std::function<void()> handler) { (void)handler; }
};

}  // namespace veskadock
