#include "VeskaDock/runtime/RuntimeService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <stdexcept>
#include <system_error>

#include <QPointer>

#include "Platform/Displays.h"
#include "Platform/Permissions.h"
#include "Platform/Spaces.h"
#include "Platform/Task.h"
#include "VeskaDock/runtime/DockApplications.h"
#include "VeskaDock/runtime/NativeDesktopSnapshots.h"
#include "VeskaDock/runtime/NativeWindowCatalogReader.h"
#include "VeskaDock/store/Published.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/rules/AppVisibility.h"
#include "ZavoRovu/rules/RunningAppsScope.h"

namespace veskadock {

namespace {

using platform::WorkspaceEvent;

// Dates of the runtime clock count from 2001-01-01 00:00:00 UTC.
constexpr double referenceDateInUnixSeconds = 978'307'200;

double referenceSeconds(platform::RunningApplication::Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count() - referenceDateInUnixSeconds;
}

}  // namespace

// The watch of one launching application, a task on the main thread that looks until
// the application is visibly up. Where the window server announces its changes, a window
// that comes ends the watch from the announcement, and the task only waits for the next
// instant that can end it by time.
struct LaunchWatch {
    static platform::Task<void> run(QPointer<RuntimeService> service, platform::Scheduler& scheduler,
                                    RuntimeService::Application application, std::string path, double start,
                                    std::uint64_t generation) {
        const std::int32_t pid = application->pid();
        bool first = true;
        for (;;) {
            if (!service || !service->launchWatchCurrent(pid, generation)) co_return;
            if (service->holdNow() - start >= RuntimeService::launchWatchBudget || application->isTerminated()) break;
            if ((first || !service->platform_.windowServer().announcesChanges()) && service->hasOnScreenWindow(pid))
                break;
            first = false;
            if (application->isFinishedLaunching() && service->holdNow() - start > RuntimeService::launchSettleTime)
                break;
            // A sleep cut short means the watch was ended for it, or the service is going.
            if (!co_await scheduler.sleep(service->launchWatchWait(*application, start))) {
                if (!service || !service->launchWatchCurrent(pid, generation)) co_return;
                break;
            }
        }
        if (service) service->launchWatchEnded(pid, path);
    }
};

RuntimeService::RuntimeService(RuntimeEnvironment environment, RuntimeInjections injections, QObject* parent)
    : QObject(parent),
      scheduler_(environment.scheduler),
      platform_(environment.platform),
      fileSystem_(environment.fileSystem),
      backgroundTest_(environment.backgroundTest),
      injections_(std::move(injections)),
      clock_(new RuntimeClock(std::move(environment.currentDate), this)),
      makeQueue_(std::move(environment.makeQueue)),
      badgeSource_(std::move(environment.badgeSource)) {
    if (!makeQueue_) throw std::invalid_argument("the runtime model needs its background queues");
    platform::Workspace& workspace = platform_.workspace();
    ownPID_ = workspace.ownProcessIdentifier();
    if (const auto own = workspace.runningApplication(ownPID_)) ownBundleIdentifier_ = own->bundleIdentifier();
    instances_ = std::make_unique<RunningApplicationInstances>(environment.uuids, departing_,
                                                               std::move(environment.fileManager));

    windowObservation_ = std::make_shared<NativeWindowCatalogObservation>(
        platform_.accessibility(), scheduler_, makeQueue_, platform_.windowServer().announcesChanges());

    refreshApps();

    const QPointer<RuntimeService> self(this);
    if (badgeSource_ && badgeSource_->pushesChanges())
        badgeSource_->setChangeHandler([self] {
            if (self && self->badgeSampling_) self->refreshBadges(true);
        });
    windowObservation_->setOnChange([self](std::int32_t pid, bool affectsMinimization) {
        if (self) self->scheduleWindowRefresh(pid, affectsMinimization);
    });
    windowListChanges_ = platform_.windowServer().observeChanges([self](const platform::WindowChanges& changes) {
        if (self) self->windowServerChanged(changes);
    });
    for (const WorkspaceEvent event : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didTerminateApplication,
                                       WorkspaceEvent::activeSpaceDidChange, WorkspaceEvent::didActivateApplication,
                                       WorkspaceEvent::didHideApplication, WorkspaceEvent::didUnhideApplication}) {
        tokens_.emplace_back(workspace.subscribe(event, [self, event](const Application& application) {
            if (self) self->workspaceChanged(event, application);
        }));
    }
    tokens_.emplace_back(workspace.subscribe(WorkspaceEvent::didWake, [self](const Application&) {
        if (self) self->refreshApps();
    }));
}

RuntimeService::~RuntimeService() {
    const auto watches = std::exchange(launchWatchStates_, {});
    for (const auto& [pid, watch] : watches) watch.token.cancel();
}

double RuntimeService::holdNow() const { return scheduler_.uptime(); }

bool RuntimeService::isApplicationHidden(std::int32_t pid) const {
    const auto found = windowOwners_.owners.find(pid);
    return found != windowOwners_.owners.end() && found->second.hidden;
}

// ---- Inventory ---------------------------------------------------------------------

bool RuntimeService::isListable(const platform::RunningApplication& application) const {
    if (application.activationPolicy() != platform::ActivationPolicy::regular) return false;
    // By pid: this application may have no identifier, and then every application
    // without one would look like this one.
    if (application.pid() == ownPID_) return false;
    return !ownBundleIdentifier_ || application.bundleIdentifier() != ownBundleIdentifier_;
}

std::optional<std::int32_t> RuntimeService::frontmostPID() const {
    const auto frontmost = platform_.workspace().frontmostApplication();
    return frontmost ? std::optional(frontmost->pid()) : std::nullopt;
}

void RuntimeService::refreshApps() {
    refreshDockRecents();
    clock_->stamp();
    Applications inventory;
    if (injections_.applicationInventory) {
        inventory = injections_.applicationInventory();
    } else {
        for (const Application& application : platform_.workspace().runningApplications())
            if (application && isListable(*application)) inventory.push_back(application);
    }
    setApplicationInventory(std::move(inventory));
}

void RuntimeService::setApplicationInventory(Applications list) {
    list = RunningApplicationInstances::unique(list, departing_);
    {
        struct Keyed {
            std::string name;
            std::int32_t pid;
            Application application;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(list.size());
        for (Application& application : list) {
            keyed.push_back(
                {zavorovu::unicode::canonicallyComposed(application->localizedName().value_or(std::string())),
                 application->pid(), std::move(application)});
        }
        std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
            if (a.name != b.name) return a.name < b.name;
            return a.pid < b.pid;
        });
        list.clear();
        for (Keyed& each : keyed) list.push_back(std::move(each.application));
    }

    if (list == running_) {
        refreshWindowOwners();
        if (instances_->updateActivePID(frontmostPID())) announcePresentation();
    } else {
        setRunning(std::move(list));
    }

    if (badgeSampling_) refreshBadges();
    Attention kept = attention_;
    std::erase_if(kept, [this](const auto& entry) { return !windowOwners_.owners.contains(entry.first); });
    if (kept.size() != attention_.size()) setAttention(std::move(kept));
    if (surfacesVisible_ || backgroundTest_ || injections_.windowRead) refreshWindows();
}

void RuntimeService::setRunning(Applications value) {
    publish(*this, running_, std::move(value), &RuntimeService::runningChanged);
    instances_->synchronize(running_, frontmostPID());
    refreshWindowOwners();
    badgeInput_.reset();
    emit layoutChanges();
    emit applicationPresentationChanges();
    emit cellChanges();
}

void RuntimeService::refreshWindowOwners() {
    std::map<std::int32_t, WindowCatalogContext::Owner> owners;
    const auto& snapshots = instances_->snapshots();
    for (const Application& application : instances_->ordered()) {
        const auto snapshot = snapshots.find(application->pid());
        if (snapshot == snapshots.end()) continue;
        ReservationProcessIdentity identity(snapshot->second.pid, snapshot->second.launched, snapshot->second.path);
        owners.emplace(application->pid(), WindowCatalogContext::Owner{std::move(identity), application->isHidden()});
    }
    // A revision stays only with the same run of its process.
    std::erase_if(windowOwners_.minimizationRevisions, [&](const auto& entry) {
        const auto now = owners.find(entry.first);
        const auto before = windowOwners_.owners.find(entry.first);
        return now == owners.end() || before == windowOwners_.owners.end() ||
               !(now->second.identity == before->second.identity);
    });
    windowOwners_.owners = std::move(owners);
}

void RuntimeService::announcePresentation() {
    emit applicationPresentationChanges();
    emit cellChanges();
}

void RuntimeService::applicationsChanged() {
    if (onApplicationsChanged_) onApplicationsChanged_();
}

bool RuntimeService::addApplication(const Application& application) {
    if (!isListable(*application)) return false;
    if (instances_->presented(application)) return false;
    if (const auto owner = windowOwners_.owners.find(application->pid());
        owner != windowOwners_.owners.end() && owner->second.identity == ReservationProcessIdentity(*application))
        return false;
    Applications list;
    for (const Application& each : running_)
        if (each->pid() != application->pid()) list.push_back(each);
    list.push_back(application);
    setApplicationInventory(std::move(list));
    return true;
}

bool RuntimeService::isLaunching(const platform::RunningApplication& application) const {
    if (!isListable(application)) return false;
    if (!application.isFinishedLaunching()) return true;
    const auto launched = application.launchDate();
    return launched && clock_->currentDate() - referenceSeconds(*launched) < recentLaunch;
}

void RuntimeService::workspaceChanged(platform::WorkspaceEvent event, const Application& application) {
    switch (event) {
        case WorkspaceEvent::didLaunchApplication: {
            if (!application) return;
            const bool changed = addApplication(application);
            if (isListable(*application))
                if (const auto path = application->bundlePath()) watchLaunch(application, *path);
            if (changed) applicationsChanged();
            return;
        }
        case WorkspaceEvent::didTerminateApplication:
            // Where windows are announced the watch waits for no step to see the quit.
            if (application && platform_.windowServer().announcesChanges()) endLaunchWatch(application->pid());
            if (application && injections_.log && !backgroundTest_) {
                const std::int32_t pid = application->pid();
                const bool listed =
                    std::ranges::any_of(running_, [pid](const Application& each) { return each->pid() == pid; });
                injections_.log(
                    ActivationLogMessage::quitNotified(pid, listed, std::int64_t(departureAnimators_.size())));
            }
            if (application && beginDeparture(application)) return;
            removeTerminated(application);
            return;
        case WorkspaceEvent::didActivateApplication: {
            if (application && addApplication(application)) {
                if (isLaunching(*application))
                    if (const auto path = application->bundlePath()) watchLaunch(application, *path);
                applicationsChanged();
            }
            if (instances_->updateActivePID(application ? std::optional(application->pid()) : std::nullopt))
                announcePresentation();
            if (application && attention_.contains(application->pid())) {
                Attention kept = attention_;
                kept.erase(application->pid());
                setAttention(std::move(kept));
            }
            if (surfacesVisible_) refreshWindows();
            return;
        }
        case WorkspaceEvent::didHideApplication:
        case WorkspaceEvent::didUnhideApplication: {
            const bool hidden = event == WorkspaceEvent::didHideApplication;
            if (application) {
                const auto owner = windowOwners_.owners.find(application->pid());
                if (owner != windowOwners_.owners.end() && owner->second.hidden != hidden) {
                    owner->second.hidden = hidden;
                    emit cellChanges();
                    applicationsChanged();
                }
            }
            if (surfacesVisible_) refreshWindows();
            return;
        }
        case WorkspaceEvent::activeSpaceDidChange:
            if (usesWindowScopedItems_) emit layoutChanges();
            if (surfacesVisible_) refreshWindows();
            applicationsChanged();
            return;
        default: return;
    }
}

void RuntimeService::addDepartureAnimator(const void* key, DepartureAnimator animator) {
    departureAnimators_[key] = std::move(animator);
}

void RuntimeService::removeDepartureAnimator(const void* key) { departureAnimators_.erase(key); }

bool RuntimeService::beginDeparture(const Application& application) {
    const std::int32_t pid = application->pid();
    if (departing_.contains(pid) || departureAnimators_.empty()) return false;
    if (std::ranges::none_of(running_, [pid](const Application& each) { return each->pid() == pid; })) return false;
    // Another process of its desktop entry runs on: the application has not quit.
    if (const auto path = application->bundlePath(); path && !path->empty())
        if (std::ranges::any_of(running_, [&](const Application& each) {
                return each->pid() != pid && !RunningApplicationInstances::ended(*each, departing_) &&
                       each->bundlePath() == path;
            }))
            return false;
    bool started = false;
    // Every bar is asked, also after one has started its animation.
    for (const auto& [key, animator] : departureAnimators_) started = animator(pid) || started;
    if (!started) return false;
    departing_.insert(pid);
    departures_[pid] = scheduler_.after(departureDelay, "runtime.departure",
                                        [self = QPointer<RuntimeService>(this), application, pid] {
                                            if (!self) return;
                                            self->departures_.erase(pid);
                                            if (self->departing_.erase(pid) > 0) self->removeTerminated(application);
                                        });
    return true;
}

void RuntimeService::removeTerminated(const Application& application) {
    if (application) {
        const auto owner = windowOwners_.owners.find(application->pid());
        if (owner != windowOwners_.owners.end()) {
            const auto& recorded = owner->second.identity.launched;
            const auto launched = application->launchDate();
            if (instances_->presented(application) || !recorded || !launched || *recorded == *launched) {
                Applications list;
                for (const Application& each : running_)
                    if (each->pid() != application->pid()) list.push_back(each);
                setApplicationInventory(std::move(list));
                applicationsChanged();
                return;
            }
        }
    }
    // No owner of this very process: drop only what has really ended.
    if (!RunningApplicationInstances::hasEnded(running_, departing_)) return;
    Applications kept;
    for (const Application& each : running_)
        if (!RunningApplicationInstances::ended(*each, departing_)) kept.push_back(each);
    setApplicationInventory(std::move(kept));
    applicationsChanged();
}

// ---- Sampling ----------------------------------------------------------------------

void RuntimeService::setSurfacesVisible(bool visible) {
    if (visible == surfacesVisible_ || observationClosed_) return;
    surfacesVisible_ = visible;
    if (visible) {
        ++windowOwners_.observationGeneration;
        startPolling();
        scheduler_.post("runtime.first sample", [self = QPointer<RuntimeService>(this)] {
            if (self) self->poll();
        });
    } else {
        pollTimer_.cancel();
        stopWindowObservation();
        if (minimizedState_) minimizedState_->stop();
    }
    updateClockTimer();
    updateBadgeSampling();
}

void RuntimeService::startPolling() {
    pollTimer_ = scheduler_.every(DockApplications::pollInterval(samplingInterval_), "runtime.poll",
                                  [self = QPointer<RuntimeService>(this)] {
                                      if (self) self->poll();
                                  });
}

void RuntimeService::poll() {
    if (observationClosed_ || !surfacesVisible_) return;
    refreshDockRecents();
    if (!windowsMayHaveChanged()) return;
    refreshWindows();
    if (needsMinimizedSampling_) refreshMinimized();
}

bool RuntimeService::windowsMayHaveChanged() const {
    // Where the window server announces every change of its list, a pass of the input the
    // last one was asked for, with no change announced since, would read the same windows.
    if (!platform_.windowServer().announcesChanges() || windowListChanged_ || windowPassDue_) return true;
    return !windowReader_ || !windowReader_->latest() || !(*windowReader_->latest() == windowOwners_);
}

void RuntimeService::shutdownObservation() {
    observationClosed_ = true;
    updateBadgeSampling();
    updateClockTimer();
    stopWindowObservation();
    pollTimer_.cancel();
    tokens_.clear();
}

// ---- Applications a Dock shows ---------------------------------------------------------

void RuntimeService::applyDockConfiguration(const zavorovu::AppConfig& config) {
    const DockApplications::ConfigurationNeeds needs = DockApplications::configurationNeeds(config, running_);
    usesWindowScopedItems_ = needs.usesWindowScopedItems;
    needsMinimizedSampling_ = needs.needsMinimizedSampling;
    needsClockUpdates_ = needs.needsClockUpdates;
    updateClockTimer();

    const double old = samplingInterval_;
    samplingInterval_ = config.samplingInterval;
    if (surfacesVisible_ && DockApplications::pollInterval(samplingInterval_) != DockApplications::pollInterval(old))
        startPolling();

    const auto preference = config.preferences.find("excludedApps");
    BundleIdentifiers excluded =
        zavorovu::AppVisibility::excluded(preference == config.preferences.end() ? "" : preference->second);
    if (excluded != excludedApps_) setExcludedApps(std::move(excluded));
}

void RuntimeService::setExcludedApps(BundleIdentifiers value) {
    const bool changed = value != excludedApps_;
    publish(*this, excludedApps_, std::move(value), &RuntimeService::excludedAppsChanged);
    if (changed) emit layoutChanges();
}

RuntimeService::Applications RuntimeService::apps(zavorovu::ItemKind kind, bool onlySpace,
                                                  const std::optional<zavorovu::Rect>& screen,
                                                  const Options& options) const {
    const Applications candidates =
        DockApplications::candidates(instances_->ordered(), departing_, excludedApps_, options);
    std::optional<zavorovu::Rect> frame;
    if (screen) {
        const auto first = platform_.displays().primaryScreen();
        frame = DockApplications::windowServerFrame(*screen, first ? std::optional(first->frame) : std::nullopt);
    }

    std::vector<zavorovu::WindowPresence> presences;
    const auto present = [&](const WindowInfo& window) { presences.push_back({window.pid, window.bounds}); };
    switch (zavorovu::resolveRunningAppsScope(kind, onlySpace, options)) {
        case zavorovu::RunningAppsScope::all: return instances_->perApplication(candidates, visibleWindowPIDs_);
        case zavorovu::RunningAppsScope::display:
            if (!frame) return {};
            for (const auto& window : allWindows_) present(window);
            break;
        case zavorovu::RunningAppsScope::activeSpace:
            if (backgroundTest_ || !platform_.permissions().isGranted(platform::Permission::accessibility)) {
                for (const auto& window : windows_) present(window);
            } else {
                std::set<std::uint64_t> current;
                if (const auto spaces = platform_.spaces().managedDisplaySpaces())
                    for (const auto& display : *spaces)
                        if (display.current) current.insert(display.current->id);
                // The Spaces of every window in one read, not one read per window.
                std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> spaces;
                if (!current.empty()) {
                    std::vector<std::uint32_t> ids;
                    ids.reserve(allWindows_.size());
                    for (const auto& window : allWindows_) ids.push_back(window.id);
                    spaces = platform_.spaces().spacesOfEachWindow(ids);
                }
                for (const auto& window : allWindows_) {
                    bool shown = window.onScreen;
                    if (spaces)
                        if (const auto found = spaces->find(window.id); found != spaces->end())
                            shown = std::ranges::any_of(found->second,
                                                        [&](std::uint64_t space) { return current.contains(space); });
                    if (shown) present(window);
                }
            }
            break;
    }
    return instances_->perApplication(DockApplications::visible(candidates, presences, frame), visibleWindowPIDs_);
}

RuntimeService::Application RuntimeService::presentedApplication(const zavorovu::DockItem& item,
                                                                 const Application& bound, bool instanceBound) const {
    if (bound || instanceBound) return bound ? instances_->presented(bound) : nullptr;
    if (item.kind != zavorovu::ItemKind::app && item.kind != zavorovu::ItemKind::finder) return nullptr;
    return instances_->pinned(item.target, item.kind == zavorovu::ItemKind::finder, visibleWindowPIDs_, false);
}

// ---- Launch bounces and attention -----------------------------------------------------

std::string RuntimeService::standardized(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (const std::string& part : parts) {
        if (!result.empty() && result.back() != '/') result += '/';
        result += part;
    }
    return result.empty() ? std::string(".") : result;
}

std::string RuntimeService::pathKey(const std::string& path) const {
    std::string key = standardized(path);
    // A path that does not exist (yet), or cannot be followed, keeps its standard form.
    // Asked for every item at each refresh: a missing one must not throw.
    try {
        if (auto real = fileSystem_.realPathIfPresent(key)) key = std::move(*real);
    } catch (const std::system_error&) {
    }
    return key;
}

void RuntimeService::beginLaunchBounce(const std::string& path) {
    const double now = holdNow();
    Bounces kept = bounces_;
    std::erase_if(kept, [now](const auto& entry) { return !(entry.second.end > now - bouncePurgeAge); });
    kept[pathKey(path)] = LaunchBounce{now, now + bounceLength};
    setBounces(std::move(kept));
}

std::optional<LaunchBounce> RuntimeService::bounce(const std::optional<std::string>& path) const {
    if (bounces_.empty() || !path) return std::nullopt;
    // Bounces over stay listed until the next one begins; while none runs no path is resolved.
    const double now = holdNow();
    if (std::ranges::none_of(bounces_, [now](const auto& entry) { return entry.second.end > now; }))
        return std::nullopt;
    const auto found = bounces_.find(pathKey(*path));
    if (found == bounces_.end() || !(found->second.end > holdNow())) return std::nullopt;
    return found->second;
}

void RuntimeService::watchLaunch(const Application& application, const std::string& path) {
    if (!application || !launchWatches_.insert(application->pid()).second) return;
    const double now = holdNow();
    const std::string key = pathKey(path);
    if (const auto running = bounces_.find(key); running == bounces_.end() || !(running->second.end > now)) {
        Bounces next = bounces_;
        next[key] = LaunchBounce{now, now + bounceLength};
        setBounces(std::move(next));
    }
    const std::uint64_t generation = ++launchWatchGeneration_;
    platform::CancellationToken token;
    launchWatchStates_[application->pid()] = LaunchWatchState{generation, path, token};
    platform::start(scheduler_,
                    LaunchWatch::run(QPointer<RuntimeService>(this), scheduler_, application, path, now, generation),
                    token);
}

void RuntimeService::launchWatchEnded(std::int32_t pid, const std::string& path) {
    launchWatches_.erase(pid);
    launchWatchStates_.erase(pid);
    finishLaunchBounce(path);
}

bool RuntimeService::launchWatchCurrent(std::int32_t pid, std::uint64_t generation) const {
    const auto found = launchWatchStates_.find(pid);
    return found != launchWatchStates_.end() && found->second.generation == generation;
}

double RuntimeService::launchWatchWait(const platform::RunningApplication& application, double start) const {
    if (!platform_.windowServer().announcesChanges()) return launchWatchStep;
    const double elapsed = holdNow() - start;
    // The next instant that can end the watch by time: just past the settling time, the
    // budget, and after that (for an application that has not finished launching) the
    // step, which reads no window.
    double until = launchWatchBudget;
    if (elapsed <= launchSettleTime)
        until = std::min(until, launchSettleTime + launchWatchStep);
    else if (!application.isFinishedLaunching())
        until = std::min(until, elapsed + launchWatchStep);
    return std::max(until - elapsed, 0.0);
}

void RuntimeService::endLaunchWatch(std::int32_t pid) {
    const auto found = launchWatchStates_.find(pid);
    if (found == launchWatchStates_.end()) return;
    const platform::CancellationToken token = found->second.token;
    const std::string path = found->second.path;
    launchWatchEnded(pid, path);
    // Its task wakes, finds itself ended and stops.
    token.cancel();
}

void RuntimeService::checkLaunchWatches(const platform::WindowChanges& changes) {
    if (launchWatchStates_.empty()) return;
    constexpr platform::WindowChangeKinds showing = platform::WindowChange::appeared | platform::WindowChange::frame |
                                                    platform::WindowChange::state | platform::WindowChange::level |
                                                    platform::WindowChange::desktop | platform::WindowChange::owner;
    std::vector<std::uint32_t> numbers;
    for (const auto& window : changes.windows)
        if (window.kinds.intersects(showing) && launchWatchStates_.contains(window.ownerPid))
            numbers.push_back(window.number);
    if (numbers.empty()) return;
    auto entries = platform_.windowServer().windowEntries(numbers);
    if (!entries) return;
    std::erase_if(*entries, [](const platform::WindowListEntry& entry) { return entry.onScreen != true; });
    std::set<std::int32_t> up;
    for (const auto& entry : *entries)
        if (entry.ownerPid && NativeDesktopSnapshots::hasOnScreenWindow(*entries, *entry.ownerPid))
            up.insert(*entry.ownerPid);
    for (const std::int32_t pid : up) endLaunchWatch(pid);
}

void RuntimeService::finishLaunchBounce(const std::string& path) {
    const double now = holdNow();
    const std::string key = pathKey(path);
    Bounces next = bounces_;
    const auto found = next.find(key);
    if (found != next.end() && found->second.end > now) {
        // Stop at the end of the cycle in progress, after at least one whole cycle.
        const double cycles = std::max(std::ceil((now - found->second.start) / bounceCycle), 1.0);
        found->second.end = found->second.start + cycles * bounceCycle;
    } else {
        next[key] = LaunchBounce{now, now + bounceCycle};
    }
    setBounces(std::move(next));
}

void RuntimeService::setBounces(Bounces value) {
    const bool changed = value != bounces_;
    publish(*this, bounces_, std::move(value), &RuntimeService::bouncesChanged);
    if (changed) emit cellChanges();
}

void RuntimeService::setAttention(Attention value) {
    const Attention old = attention_;
    publish(*this, attention_, std::move(value), &RuntimeService::attentionChanged);
    if (old.empty() != attention_.empty()) updateClockTimer();
    if (old != attention_) emit cellChanges();
}

// ---- Clock and recents ---------------------------------------------------------------

void RuntimeService::updateClockTimer() {
    const bool shouldRun = !observationClosed_ && surfacesVisible_ && (needsClockUpdates_ || !attention_.empty());
    if (!shouldRun) {
        clockTimer_.cancel();
        return;
    }
    if (clockTimer_.isPending()) return;
    clockTimer_ = scheduler_.every(clockInterval, "runtime.clock", [self = QPointer<RuntimeService>(this)] {
        if (self) self->clockTick();
    });
}

void RuntimeService::clockTick() {
    const double now = holdNow();
    Attention kept = attention_;
    std::erase_if(kept, [now](const auto& entry) { return !(entry.second > now); });
    if (kept.size() != attention_.size()) setAttention(std::move(kept));
    if (needsClockUpdates_) clock_->stamp();
}

void RuntimeService::refreshDockRecents() {
    const bool shown = injections_.readShowRecents ? injections_.readShowRecents() : true;
    std::vector<DockRecents::Application> list;
    if (shown && injections_.readRecentApplications) {
        for (zavorovu::DockItem item : injections_.readRecentApplications()) {
            const auto known = std::ranges::find_if(dockRecents_.applications,
                                                    [&](const auto& each) { return each.item.target == item.target; });
            if (known != dockRecents_.applications.end()) {
                // A recent application keeps its identity while its path stays listed.
                item.id = known->item.id;
                list.push_back({std::move(item), known->bundleID});
                continue;
            }
            const auto identifier =
                injections_.bundleIdentifierAt ? injections_.bundleIdentifierAt(item.target) : std::nullopt;
            if (!identifier || identifier == ownBundleIdentifier_) continue;
            list.push_back({std::move(item), *identifier});
        }
    }
    if (shown == dockRecents_.shown && list == dockRecents_.applications) return;
    setDockRecents(DockRecents{shown, std::move(list)});
}

void RuntimeService::setDockRecents(DockRecents value) {
    publish(*this, dockRecents_, std::move(value), &RuntimeService::dockRecentsChanged);
    emit layoutChanges();
}

}  // namespace veskadock
