/*
 * Maps each process id to a token that names one run of an application, so a pid the system hands
 * out again does not pass for the old process. `synchronize` rebuilds the table from a full list
 * of snapshots, while `reference` adds or replaces a single entry on demand. Both rely on
 * `compatible` to decide whether a stored entry still describes the process. `owner` and
 * `contains` look things up without changing the table, and `preferred` works on its arguments
 * alone.
 */
#include "VeskaDock/runtime/ApplicationInstances.h"

#include <algorithm>

namespace veskadock {

ApplicationProcessSnapshot::ApplicationProcessSnapshot(const platform::RunningApplication& application)
    : pid(application.pid()),
      launched(application.launchDate()),
      path(application.bundlePath().value_or(std::string())),
      active(application.isActive()) {}

bool ApplicationInstanceIDs::compatible(const ApplicationProcessSnapshot& a, const ApplicationProcessSnapshot& b) {
    if (a.pid != b.pid || a.path != b.path) return false;
    // With one date missing, equal pid and path are enough. The relation is therefore not
    // transitive: dates 100 and 200 both match a missing date but not each other.
    return !a.launched || !b.launched || *a.launched == *b.launched;
}

void ApplicationInstanceIDs::synchronize(const std::vector<ApplicationProcessSnapshot>& snapshots,
                                         const std::set<std::int32_t>& retired) {
    std::map<std::int32_t, Entry> table;
    for (const ApplicationProcessSnapshot& snapshot : snapshots) {
        // Later snapshots of a pid must stop here, because the first one may already have moved
        // the old entry's contents out of `entries_`.
        if (table.contains(snapshot.pid)) continue;
        const auto old = entries_.find(snapshot.pid);
        if (old != entries_.end() && !retired.contains(snapshot.pid) && compatible(old->second.snapshot, snapshot)) {
            // Moving the whole entry carries over the token and the `items` map, so identifiers
            // handed out by `reference` stay the same.
            Entry kept = std::move(old->second);
            // A launch date once known stays known.
            const auto launched = snapshot.launched ? snapshot.launched : kept.snapshot.launched;
            // The date had to be worked out before this line overwrites it. If 100 is stored and
            // the new snapshot has none, 100 stays, and a later snapshot dated 200 is still
            // recognised as another process.
            kept.snapshot = snapshot;
            kept.snapshot.launched = launched;
            table.emplace(snapshot.pid, std::move(kept));
        } else {
            table.emplace(snapshot.pid, Entry{snapshot, uuids_.next(), {}});
        }
    }
    entries_ = std::move(table);
}

std::pair<zavorovu::Uuid, ApplicationInstanceOwner> ApplicationInstanceIDs::reference(
    const ApplicationProcessSnapshot& snapshot, const zavorovu::Uuid& base) {
    auto found = entries_.find(snapshot.pid);
    if (found == entries_.end() || !compatible(found->second.snapshot, snapshot)) {
        // An incompatible entry is replaced: the pid now names another instance.
        found = entries_.insert_or_assign(snapshot.pid, Entry{snapshot, uuids_.next(), {}}).first;
    }
    Entry& entry = found->second;
    auto item = entry.items.find(base);
    // The first request for a base draws a new identifier and later ones find it here. Replacing
    // the entry starts with an empty map, so a new instance shares no identifiers with the old
    // one.
    if (item == entry.items.end()) item = entry.items.emplace(base, uuids_.next()).first;
    return {item->second, ApplicationInstanceOwner{snapshot.pid, entry.token}};
}

std::optional<ApplicationInstanceOwner> ApplicationInstanceIDs::owner(
    const ApplicationProcessSnapshot& snapshot) const {
    const auto found = entries_.find(snapshot.pid);
    if (found == entries_.end() || !compatible(found->second.snapshot, snapshot)) return std::nullopt;
    return ApplicationInstanceOwner{snapshot.pid, found->second.token};
}

bool ApplicationInstanceIDs::contains(const ApplicationInstanceOwner& owner) const {
    const auto found = entries_.find(owner.pid);
    // Comparing the token as well as the pid makes a handle fail once its pid has passed to a new
    // entry.
    return found != entries_.end() && found->second.token == owner.token;
}

std::optional<std::int32_t> ApplicationInstanceIDs::preferred(const std::vector<ApplicationProcessSnapshot>& snapshots,
                                                              const std::vector<std::int32_t>& visiblePIDs) {
    if (snapshots.empty()) return std::nullopt;
    for (const auto& snapshot : snapshots)
        if (snapshot.active) return snapshot.pid;
    // The order of `visiblePIDs` decides here, not the order of the snapshots.
    for (const std::int32_t pid : visiblePIDs)
        if (std::ranges::any_of(snapshots, [pid](const auto& snapshot) { return snapshot.pid == pid; })) return pid;
    const auto newer = [](const ApplicationProcessSnapshot& a, const ApplicationProcessSnapshot& b) {
        const auto dateA = a.launched.value_or(ApplicationProcessSnapshot::Date::min());
        const auto dateB = b.launched.value_or(ApplicationProcessSnapshot::Date::min());
        if (dateA != dateB) return dateA > dateB;
        return a.pid < b.pid;
    };
    // The comparator puts the newest first, so the minimum is the newest. Pids 7 and 5 launched at
    // 100 and pid 3 without a date give 5. The range must not be empty, which the first check
    // ensures.
    return std::ranges::min(snapshots, newer).pid;
}

}  // namespace veskadock
