/*
 * Rebuilds its tables from each new list of applications and answers lookups from them until the
 * next one. Lookups compare the application object as well as its pid, because a pid can pass to
 * another process. Two notions of being present run side by side: a terminated application that is
 * still departing stays in the index and can be presented, but it no longer resolves as an owner.
 * Since the departing set is shared by reference, answers can change between two synchronizations.
 * The active pid takes precedence wherever one process must stand for several.
 */
#include "VeskaDock/runtime/RunningApplicationInstances.h"

#include <algorithm>
#include <utility>

namespace veskadock {

// The generator and the departing set are kept as references, so both must outlive this object.
RunningApplicationInstances::RunningApplicationInstances(zavorovu::UuidGenerator& uuids,
                                                         const DepartingApplications& departing,
                                                         std::optional<std::string> fileManager)
    : uuids_(uuids), identities_(uuids), departing_(departing), fileManager_(std::move(fileManager)) {}

bool RunningApplicationInstances::ended(const platform::RunningApplication& application,
                                        const DepartingApplications& departing) {
    return application.isTerminated() && !departing.contains(application.pid());
}

std::vector<RunningApplicationInstances::Application> RunningApplicationInstances::unique(
    const std::vector<Application>& applications, const DepartingApplications& departing) {
    std::vector<Application> kept;
    kept.reserve(applications.size());
    std::set<std::int32_t> pids;
    for (const Application& application : applications) {
        // An ended entry is dropped before its pid is recorded, so a live one further down the
        // list with the same pid is still kept. Among the remaining entries of one pid the first
        // wins.
        if (!application || ended(*application, departing)) continue;
        if (pids.insert(application->pid()).second) kept.push_back(application);
    }
    return kept;
}

bool RunningApplicationInstances::hasEnded(const std::vector<Application>& applications,
                                           const DepartingApplications& departing) {
    return std::ranges::any_of(
        applications, [&](const Application& application) { return application && ended(*application, departing); });
}

void RunningApplicationInstances::synchronize(const std::vector<Application>& applications,
                                              std::optional<std::int32_t> frontmost) {
    // Collected from the previous index before it is replaced, because the new list may no longer
    // contain the applications that ended.
    std::set<std::int32_t> retired;
    for (const auto& [pid, application] : applications_)
        if (ended(*application, departing_)) retired.insert(pid);

    ordered_ = unique(applications, departing_);

    std::map<std::int32_t, ApplicationProcessSnapshot> snapshots;
    std::vector<ApplicationProcessSnapshot> list;
    list.reserve(ordered_.size());
    for (const Application& application : ordered_) {
        const std::int32_t pid = application->pid();
        const auto old = applications_.find(pid);
        const auto oldSnapshot = snapshots_.find(pid);
        ApplicationProcessSnapshot snapshot;
        // Reuse needs the very same object, not just the same pid. While the launch date is
        // missing the snapshot is read anew each time, so a date that becomes available later is
        // picked up.
        if (old != applications_.end() && old->second == application && oldSnapshot != snapshots_.end() &&
            oldSnapshot->second.launched) {
            snapshot = oldSnapshot->second;
        } else {
            snapshot = ApplicationProcessSnapshot(pid, application->launchDate(),
                                                  application->bundlePath().value_or(std::string()), false);
        }
        // Copied into the list first, as the next line moves the snapshot away.
        list.push_back(snapshot);
        snapshots.emplace(pid, std::move(snapshot));
    }
    identities_.synchronize(list, retired);

    applications_.clear();
    for (const Application& application : ordered_) applications_.emplace(application->pid(), application);
    snapshots_ = std::move(snapshots);

    paths_.clear();
    fileManagers_.clear();
    // Groups follow the order of the de-duplicated list. Processes without a path share the empty
    // key although they have nothing else in common.
    for (const Application& application : ordered_) {
        const ApplicationProcessSnapshot& snapshot = snapshots_.at(application->pid());
        paths_[snapshot.path].push_back(snapshot);
        if (fileManager_ && application->bundleIdentifier() == fileManager_) fileManagers_.push_back(snapshot);
    }
    // An application that no process runs any more is a new one when it comes back.
    std::erase_if(applicationReferences_, [&](const auto& entry) { return !paths_.contains(entry.first); });
    // The pid is stored even if it is not indexed; choose() checks that it is among the candidates
    // before using it.
    updateActivePID(frontmost);
}

RunningApplicationInstances::Application RunningApplicationInstances::indexed(std::int32_t pid) const {
    const auto found = applications_.find(pid);
    return found == applications_.end() ? nullptr : found->second;
}

// The process itself is in the result even if it has ended or was never indexed. With 10, 11 and
// 12 on one path and 12 ended, asking for 10 gives 10 and 11, and asking for 12 gives all three.
std::set<std::int32_t> RunningApplicationInstances::applicationPIDs(const Application& application) const {
    if (!application) return {};
    std::set<std::int32_t> pids{application->pid()};
    const auto snapshot = snapshots_.find(application->pid());
    const std::string path = snapshot != snapshots_.end() && indexed(application->pid()) == application
                                 ? snapshot->second.path
                                 : application->bundlePath().value_or(std::string());
    // Must return before the lookup, or unrelated processes without a path would be reported as
    // one application.
    if (path.empty()) return pids;
    if (const auto group = paths_.find(path); group != paths_.end())
        for (const ApplicationProcessSnapshot& member : group->second)
            if (const Application each = indexed(member.pid); each && !ended(*each, departing_))
                pids.insert(member.pid);
    return pids;
}

// Another object with the same pid is refused, even if it describes the same process.
RunningApplicationInstances::Application RunningApplicationInstances::presented(const Application& application) const {
    if (!application || indexed(application->pid()) != application) return nullptr;
    if (application->isTerminated() && !departing_.contains(application->pid())) return nullptr;
    return application;
}

RunningApplicationInstances::Application RunningApplicationInstances::application(
    const ApplicationInstanceOwner& owner) const {
    // The owner must still be known to the identities, its pid must be indexed, and the indexed
    // object must not be terminated, departing or not.
    if (!identities_.contains(owner)) return nullptr;
    Application found = indexed(owner.pid);
    if (!found || found->isTerminated()) return nullptr;
    // A pid that now belongs to another launch stops resolving.
    return identities_.owner(ApplicationProcessSnapshot(*found)) == owner ? found : nullptr;
}

std::optional<ApplicationInstanceOwner> RunningApplicationInstances::owner(const Application& application) const {
    if (!application || application->isTerminated()) return std::nullopt;
    const auto found = identities_.owner(ApplicationProcessSnapshot(*application));
    // Resolving the owner back through application() ensures that what is handed out can be looked
    // up again right away.
    if (!found || !this->application(*found)) return std::nullopt;
    return found;
}

// The active process wins only if it is a candidate; otherwise the choice depends on the
// candidates and the visible pids.
std::optional<std::int32_t> RunningApplicationInstances::choose(
    const std::vector<ApplicationProcessSnapshot>& candidates, const std::vector<std::int32_t>& visiblePIDs) const {
    if (activePID_ && std::ranges::any_of(candidates, [&](const auto& each) { return each.pid == *activePID_; }))
        return activePID_;
    return ApplicationInstanceIDs::preferred(candidates, visiblePIDs);
}

RunningApplicationInstances::Application RunningApplicationInstances::pinned(
    const std::string& path, bool fileManager, const std::vector<std::int32_t>& visiblePIDs, bool validate) const {
    // Points into the index to avoid a copy, and stays null when no process has the path.
    const std::vector<ApplicationProcessSnapshot>* candidates = nullptr;
    if (fileManager) {
        candidates = &fileManagers_;
    } else if (const auto group = paths_.find(path); group != paths_.end()) {
        candidates = &group->second;
    }
    if (!candidates || candidates->empty()) return nullptr;
    const auto pid = choose(*candidates, visiblePIDs);
    Application choice = pid ? indexed(*pid) : nullptr;
    // Without validation the choice may be a terminated application whose departure is still
    // running.
    if (!validate) return choice;
    if (!choice) return nullptr;
    if (!choice->isTerminated()) return choice;
    // Choosing again among live candidates also drops a terminated active process. If 20 is active
    // but terminated and 21 is live, the first choice is 20 and this one gives 21.
    std::vector<ApplicationProcessSnapshot> live;
    for (const auto& candidate : *candidates)
        if (const auto each = indexed(candidate.pid); each && !each->isTerminated()) live.push_back(candidate);
    if (live.empty()) return nullptr;
    const auto livePID = choose(live, visiblePIDs);
    return livePID ? indexed(*livePID) : nullptr;
}

std::vector<RunningApplicationInstances::Application> RunningApplicationInstances::perApplication(
    const std::vector<Application>& listed, const std::vector<std::int32_t>& visiblePIDs) const {
    const auto pathOf = [this](const Application& application) {
        const auto snapshot = snapshots_.find(application->pid());
        return snapshot != snapshots_.end() && indexed(application->pid()) == application
                   ? snapshot->second.path
                   : application->bundlePath().value_or(std::string());
    };
    // Groups are complete before anything is placed, because the instance to show may be listed
    // after the first of its path. They hold listed processes only, so an unlisted instance cannot
    // be chosen. For A1, B1, A2 with A2 active, the result is A2, B1.
    std::map<std::string, std::vector<ApplicationProcessSnapshot>> members;
    for (const Application& application : listed) {
        if (!application) continue;
        const std::string path = pathOf(application);
        if (path.empty()) continue;
        const auto snapshot = snapshots_.find(application->pid());
        members[path].push_back(snapshot != snapshots_.end() ? snapshot->second
                                                             : ApplicationProcessSnapshot(*application));
    }
    std::vector<Application> result;
    std::set<std::string> placed;
    for (const Application& application : listed) {
        if (!application) continue;
        const std::string path = pathOf(application);
        if (path.empty()) {
            result.push_back(application);
            continue;
        }
        if (!placed.insert(path).second) continue;
        const auto& group = members.at(path);
        // The first listed process of the path remains if the chosen pid matches none of the
        // listed ones.
        Application chosen = application;
        if (group.size() > 1) {
            const auto pid = choose(group, visiblePIDs);
            for (const Application& each : listed)
                if (each && pid && each->pid() == *pid && pathOf(each) == path) chosen = each;
        }
        result.push_back(chosen);
    }
    return result;
}

// Without a path the reference comes from the process's own instance. Otherwise the first request
// for a base under a path issues an identifier, and later requests get the same one whichever
// process asks. synchronize() drops the entries of a path once no indexed process has it.
zavorovu::Uuid RunningApplicationInstances::applicationReference(const ApplicationProcessSnapshot& snapshot,
                                                                 const zavorovu::Uuid& base) {
    if (snapshot.path.empty()) return identities_.reference(snapshot, base).first;
    auto& references = applicationReferences_[snapshot.path];
    const auto found = references.find(base);
    if (found != references.end()) return found->second;
    return references.emplace(base, uuids_.next()).first->second;
}

// Having no active process is a value like the others: going from 7 to none reports a change,
// going from none to none does not.
bool RunningApplicationInstances::updateActivePID(std::optional<std::int32_t> pid) {
    if (pid == activePID_) return false;
    activePID_ = pid;
    return true;
}

}  // namespace veskadock
