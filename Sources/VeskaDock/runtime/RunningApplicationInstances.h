#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Workspace.h"
#include "VeskaDock/runtime/ApplicationInstances.h"

namespace veskadock {

// The process ids of applications that quit while their departure is animated; such an
// application still counts as present until its departure ends. One set per runtime
// model, shared by every index that model hands it to.
using DepartingApplications = std::set<std::int32_t>;

// The index of running applications, rebuilt from every new list of running
// applications: the instances per bundle path and of the file manager, their stable
// tokens, and the active process. Main thread only.
class RunningApplicationInstances {
public:
    using Application = platform::RunningApplicationPtr;

    // `fileManager` is the bundle identifier of the desktop's file manager (the
    // application that opens folders); none when the desktop names none.
    RunningApplicationInstances(zavorovu::UuidGenerator& uuids, const DepartingApplications& departing,
                                std::optional<std::string> fileManager = std::nullopt);

    ApplicationInstanceIDs& identities() { return identities_; }
    const ApplicationInstanceIDs& identities() const { return identities_; }
    // The last synchronized list after de-duplication, in the caller's order.
    const std::vector<Application>& ordered() const { return ordered_; }
    const std::map<std::int32_t, ApplicationProcessSnapshot>& snapshots() const { return snapshots_; }
    std::optional<std::int32_t> activePID() const { return activePID_; }
    const DepartingApplications& departing() const { return departing_; }
    // The desktop's file manager, as given.
    const std::optional<std::string>& fileManager() const { return fileManager_; }

    // Rebuilds the index from a new list; `frontmost` is the pid of the workspace's
    // frontmost application. An application whose object stays indexed and whose
    // launch date is known is not read again.
    void synchronize(const std::vector<Application>& applications, std::optional<std::int32_t> frontmost);

    // The application itself while it is the object indexed for its pid and has not
    // ended (a departing one has not); otherwise null.
    Application presented(const Application& application) const;
    // The live application that `owner` names; departing ones are not live.
    Application application(const ApplicationInstanceOwner& owner) const;
    // The owner of a live, indexed application.
    std::optional<ApplicationInstanceOwner> owner(const Application& application) const;
    // The instance an application item pinned in a Dock presents: among the instances
    // of `path`, or of the file manager: the active one, else the preferred one. With
    // `validate`, a terminated choice gives way to the preferred live instance.
    Application pinned(const std::string& path, bool fileManager, const std::vector<std::int32_t>& visiblePIDs,
                       bool validate) const;
    // Returns whether the active pid changed.
    bool updateActivePID(std::optional<std::int32_t> pid);

    // An application on Linux is its desktop entry, however many processes run it: the
    // listed processes of one bundle path become one, at the place of the first, that
    // path's instance as a pinned item presents it (the active one among them, else the
    // preferred). A process without a path stands alone. In order.
    std::vector<Application> perApplication(const std::vector<Application>& listed,
                                            const std::vector<std::int32_t>& visiblePIDs) const;
    // The processes of the application `application` is one of: every indexed process of
    // its bundle path that has not ended (xterm runs one per window), and that process
    // itself; a process without a path alone.
    std::set<std::int32_t> applicationPIDs(const Application& application) const;
    // The reference identifier of `base` within the application `snapshot` belongs to:
    // the same while some process of its bundle path is indexed, so that an entry keeps
    // its identity when another process comes to present it; without a path, within the
    // process's own instance.
    zavorovu::Uuid applicationReference(const ApplicationProcessSnapshot& snapshot, const zavorovu::Uuid& base);

    // Terminated and not departing.
    static bool ended(const platform::RunningApplication& application, const DepartingApplications& departing);
    // The list without ended applications and repeated pids, in order.
    static std::vector<Application> unique(const std::vector<Application>& applications,
                                           const DepartingApplications& departing);
    static bool hasEnded(const std::vector<Application>& applications, const DepartingApplications& departing);

private:
    std::optional<std::int32_t> choose(const std::vector<ApplicationProcessSnapshot>& candidates,
                                       const std::vector<std::int32_t>& visiblePIDs) const;
    Application indexed(std::int32_t pid) const;

    zavorovu::UuidGenerator& uuids_;
    ApplicationInstanceIDs identities_;
    const DepartingApplications& departing_;
    const std::optional<std::string> fileManager_;
    std::map<std::int32_t, Application> applications_;
    std::vector<Application> ordered_;
    std::map<std::int32_t, ApplicationProcessSnapshot> snapshots_;
    std::map<std::string, std::vector<ApplicationProcessSnapshot>> paths_;
    std::vector<ApplicationProcessSnapshot> fileManagers_;
    std::optional<std::int32_t> activePID_;
    // Per bundle path, the reference identifier issued for each base.
    std::map<std::string, std::map<zavorovu::Uuid, zavorovu::Uuid>> applicationReferences_;
};

}  // namespace veskadock
