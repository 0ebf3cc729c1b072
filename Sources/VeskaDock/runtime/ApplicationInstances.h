#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Workspace.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// One process as seen at one moment.
struct ApplicationProcessSnapshot {
    using Date = platform::RunningApplication::Date;

    std::int32_t pid = 0;
    // Missing when the platform gives none.
    std::optional<Date> launched{};
    // The bundle's path (on Linux the desktop entry's); empty for an application without one.
    std::string path{};
    bool active = false;

    ApplicationProcessSnapshot() = default;
    ApplicationProcessSnapshot(std::int32_t pid, std::optional<Date> launched, std::string path, bool active = false)
        : pid(pid), launched(launched), path(std::move(path)), active(active) {}
    // Reads the application's properties now.
    explicit ApplicationProcessSnapshot(const platform::RunningApplication& application);

    friend bool operator==(const ApplicationProcessSnapshot&, const ApplicationProcessSnapshot&) = default;
};

// The handle of one running instance, stable while the instance lives.
struct ApplicationInstanceOwner {
    std::int32_t pid = 0;
    zavorovu::Uuid token{};

    friend bool operator==(const ApplicationInstanceOwner&, const ApplicationInstanceOwner&) = default;
    friend auto operator<=>(const ApplicationInstanceOwner&, const ApplicationInstanceOwner&) = default;
};

// The table of instance tokens: one token per process id for as long as the process
// stays the same instance, and within it one reference identifier per base identifier
// (so that an item bound to one running instance keeps its identity across refreshes).
// Main thread only.
class ApplicationInstanceIDs {
public:
    explicit ApplicationInstanceIDs(zavorovu::UuidGenerator& uuids) : uuids_(uuids) {}

    // One entry per distinct pid of `snapshots` (the first snapshot of a pid wins); an
    // entry keeps its token while its pid is not retired and its snapshot stays
    // compatible. Pids absent from `snapshots` are forgotten.
    void synchronize(const std::vector<ApplicationProcessSnapshot>& snapshots, const std::set<std::int32_t>& retired);

    // The reference identifier of `base` within the instance `snapshot` describes, and
    // that instance's owner; an unknown or incompatible pid gets a new instance.
    std::pair<zavorovu::Uuid, ApplicationInstanceOwner> reference(const ApplicationProcessSnapshot& snapshot,
                                                                  const zavorovu::Uuid& base);

    // Never creates entries.
    std::optional<ApplicationInstanceOwner> owner(const ApplicationProcessSnapshot& snapshot) const;
    bool contains(const ApplicationInstanceOwner& owner) const;

    // The pid to present among several instances: the first active one, else the first
    // visible pid among them, else the newest launch (a missing date counts as the
    // earliest; equal dates go to the lower pid).
    static std::optional<std::int32_t> preferred(const std::vector<ApplicationProcessSnapshot>& snapshots,
                                                 const std::vector<std::int32_t>& visiblePIDs);

    // The same process: equal pids and paths, and launch dates that do not disagree
    // (one missing is no disagreement). Activity plays no part.
    static bool compatible(const ApplicationProcessSnapshot& a, const ApplicationProcessSnapshot& b);

private:
    struct Entry {
        ApplicationProcessSnapshot snapshot;
        zavorovu::Uuid token;
        std::map<zavorovu::Uuid, zavorovu::Uuid> items;
    };

    zavorovu::UuidGenerator& uuids_;
    std::map<std::int32_t, Entry> entries_;
};

}  // namespace veskadock
