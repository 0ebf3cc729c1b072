#include "VeskaDock/runtime/RunningApplicationInstances.h"

#include <algorithm>
#include <utility>

namespace veskadock {

RunningApplicationInstances::RunningApplicationInstances(zavorovu::UuidGenerator& uuids,
                                                         const DepartingApplications& departing,
                                                         std::optional<std::string> fileManager)
    : identities_(uuids), departing_(departing), fileManager_(std::move(fileManager)) {}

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
        if (old != applications_.end() && old->second == application && oldSnapshot != snapshots_.end() &&
            oldSnapshot->second.launched) {
            snapshot = oldSnapshot->second;
        } else {
            snapshot = ApplicationProcessSnapshot(pid, application->launchDate(),
                                                  application->bundlePath().value_or(std::string()), false);
        }
        list.push_back(snapshot);
        snapshots.emplace(pid, std::move(snapshot));
    }
    identities_.synchronize(list, retired);

    applications_.clear();
    for (const Application& application : ordered_) applications_.emplace(application->pid(), application);
    snapshots_ = std::move(snapshots);

    paths_.clear();
    fileManagers_.clear();
    for (const Application& application : ordered_) {
        const ApplicationProcessSnapshot& snapshot = snapshots_.at(application->pid());
        paths_[snapshot.path].push_back(snapshot);
        if (fileManager_ && application->bundleIdentifier() == fileManager_) fileManagers_.push_back(snapshot);
    }
    updateActivePID(frontmost);
}

RunningApplicationInstances::Application RunningApplicationInstances::indexed(std::int32_t pid) const {
    const auto found = applications_.find(pid);
    return found == applications_.end() ? nullptr : found->second;
}

RunningApplicationInstances::Application RunningApplicationInstances::presented(const Application& application) const {
    if (!application || indexed(application->pid()) != application) return nullptr;
    if (application->isTerminated() && !departing_.contains(application->pid())) return nullptr;
    return application;
}

RunningApplicationInstances::Application RunningApplicationInstances::application(
    const ApplicationInstanceOwner& owner) const {
    if (!identities_.contains(owner)) return nullptr;
    Application found = indexed(owner.pid);
    if (!found || found->isTerminated()) return nullptr;
    // A pid that now belongs to another launch stops resolving.
    return identities_.owner(ApplicationProcessSnapshot(*found)) == owner ? found : nullptr;
}

std::optional<ApplicationInstanceOwner> RunningApplicationInstances::owner(const Application& application) const {
    if (!application || application->isTerminated()) return std::nullopt;
    const auto found = identities_.owner(ApplicationProcessSnapshot(*application));
    if (!found || !this->application(*found)) return std::nullopt;
    return found;
}

std::optional<std::int32_t> RunningApplicationInstances::choose(
    const std::vector<ApplicationProcessSnapshot>& candidates, const std::vector<std::int32_t>& visiblePIDs) const {
    if (activePID_ && std::ranges::any_of(candidates, [&](const auto& each) { return each.pid == *activePID_; }))
        return activePID_;
    return ApplicationInstanceIDs::preferred(candidates, visiblePIDs);
}

RunningApplicationInstances::Application RunningApplicationInstances::pinned(
    const std::string& path, bool fileManager, const std::vector<std::int32_t>& visiblePIDs, bool validate) const {
    const std::vector<ApplicationProcessSnapshot>* candidates = nullptr;
    if (fileManager) {
        candidates = &fileManagers_;
    } else if (const auto group = paths_.find(path); group != paths_.end()) {
        candidates = &group->second;
    }
    if (!candidates || candidates->empty()) return nullptr;
    const auto pid = choose(*candidates, visiblePIDs);
    Application choice = pid ? indexed(*pid) : nullptr;
    if (!validate) return choice;
    if (!choice) return nullptr;
    if (!choice->isTerminated()) return choice;
    std::vector<ApplicationProcessSnapshot> live;
    for (const auto& candidate : *candidates)
        if (const auto each = indexed(candidate.pid); each && !each->isTerminated()) live.push_back(candidate);
    if (live.empty()) return nullptr;
    const auto livePID = choose(live, visiblePIDs);
    return livePID ? indexed(*livePID) : nullptr;
}

bool RunningApplicationInstances::updateActivePID(std::optional<std::int32_t> pid) {
    if (pid == activePID_) return false;
    activePID_ = pid;
    return true;
}

}  // namespace veskadock
