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

// A window as the groups of windows of a display or a Space read it: whose it is, whether
// it is on screen, and which displays (window-server frames) it overlaps; its title and
// its place within a display play no part.
struct Placement {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    bool onScreen = false;
    std::uint64_t displays = 0;

    friend bool operator==(const Placement&, const Placement&) = default;
};

Placement placementOf(const WindowInfo& window, const std::vector<zavorovu::Rect>& displays) {
    Placement placement{window.id, window.pid, window.onScreen, 0};
    const std::vector<zavorovu::WindowPresence> presence{{window.pid, window.bounds}};
    for (std::size_t index = 0; index < displays.size() && index < 64; ++index)
        if (!zavorovu::AppVisibility::pids(presence, displays[index]).empty()) placement.displays |= 1ull << index;
    return placement;
}

std::vector<Placement> placements(const RuntimeService::Windows& windows, const std::vector<zavorovu::Rect>& displays) {
    std::vector<Placement> result;
    result.reserve(windows.size());
    for (const WindowInfo& window : windows) result.push_back(placementOf(window, displays));
    std::ranges::sort(result, {}, &Placement::id);
    return result;
}

std::set<std::int32_t> pidsOf(const RuntimeService::Windows& windows) {
    std::set<std::int32_t> pids;
    for (const auto& window : windows) pids.insert(window.pid);
    return pids;
}

}  // namespace

// ---- Windows and minimized windows ------------------------------------------------------

RuntimeService::WindowReader& RuntimeService::windowReader() {
    if (windowReader_) return *windowReader_;
    WindowReader::Read read = injections_.windowRead;
    if (!read) {
        auto reader = std::make_shared<NativeWindowCatalogReader>(
            [&scheduler = scheduler_] { return scheduler.uptime(); },
            [&accessibility = platform_.accessibility()] { return accessibility.isProcessTrusted(); },
            [&server = platform_.windowServer()](const WindowCatalogContext& context) {
                return NativeDesktopSnapshots::windows(server, false, context, std::nullopt);
            },
            [&accessibility = platform_.accessibility(), &scheduler = scheduler_](
                const Windows& windows, const WindowCatalogContext::Owner& owner,
                double deadline) -> std::optional<Windows> {
                const auto records = NativeDesktopSnapshots::readNative(
                    accessibility, [&scheduler] { return scheduler.uptime(); }, owner.identity.pid, deadline, true);
                if (!records) return std::nullopt;
                return NativeDesktopSnapshots::minimizedWindows(windows, *records, owner);
            });
        read = [reader](const WindowCatalogContext& context) { return reader->read(context); };
    }
    windowReader_ = std::make_unique<WindowReader>(makeQueue_("zidiv.edadadova.window-catalog-read"), std::move(read));
    windowReader_->setPublish(
        [self = QPointer<RuntimeService>(this)](const WindowCatalogContext& context, WindowCatalogSnapshot snapshot) {
            if (self) self->windowPassRead(context, std::move(snapshot));
        });
    // A read that threw is tried again at once, once: the lists would otherwise stand
    // stale until the next poll. Another failure waits for it.
    windowReader_->setFailed([self = QPointer<RuntimeService>(this)](const WindowCatalogContext&) {
        if (!self || self->observationClosed_ || self->windowPassRetried_) return;
        self->windowPassRetried_ = true;
        self->requestWindowPass();
    });
    return *windowReader_;
}

void RuntimeService::refreshWindows() {
    if (observationClosed_) return;
    if (backgroundTest_ && !injections_.windowRead) {
        platform::WindowServer& server = platform_.windowServer();
        Windows onScreen = NativeDesktopSnapshots::windows(server, true, windowOwners_, std::nullopt);
        Windows all = NativeDesktopSnapshots::windows(server, false, windowOwners_, std::nullopt);
        updateWindows(std::move(onScreen), std::move(all));
        synchronizeMinimized();
        return;
    }
    requestWindowPass();
}

void RuntimeService::requestWindowPass() {
    WindowReader& reader = windowReader();
    // A pass that runs is left to finish and publish its window list; the newer context
    // is read right after it, so that steady churn cannot starve the lists.
    if (reader.isInFlight() && reader.latest()) {
        windowPassDue_ = true;
        return;
    }
    windowPassDue_ = false;
    windowListChanged_ = false;
    reader.request(windowOwners_, false);
}

void RuntimeService::windowPassRead(const WindowCatalogContext& context, WindowCatalogSnapshot snapshot) {
    windowPassRetried_ = false;
    if (observationClosed_) return;
    if (!(context == windowOwners_)) {
        // Outdated for the minimized windows, which are read again; the window list itself
        // still holds, with today's hidden flags.
        const auto rehide = [this](Windows& windows) {
            for (WindowInfo& window : windows) {
                const auto owner = windowOwners_.owners.find(window.pid);
                window.hidden = owner != windowOwners_.owners.end() && owner->second.hidden;
            }
        };
        rehide(snapshot.onScreen);
        rehide(snapshot.all);
        updateWindows(std::move(snapshot.onScreen), std::move(snapshot.all));
        synchronizeWindowObservation();
        requestWindowPass();
        return;
    }
    const bool pidsDiffer = pidsOf(windows_) != pidsOf(snapshot.onScreen);
    updateWindows(std::move(snapshot.onScreen), std::move(snapshot.all));
    synchronizeMinimized();
    if (pidsDiffer && needsMinimizedSampling_) refreshMinimized();
    if (minimizedWindows_ != snapshot.minimized) setMinimizedWindows(std::move(snapshot.minimized));
    synchronizeWindowObservation();
    scheduleWindowVerification(snapshot.nextMinimizationRead);
    if (windowPassDue_) requestWindowPass();
}

void RuntimeService::updateWindows(Windows onScreen, Windows all, std::optional<bool> geometryChanged) {
    if (windows_ == onScreen && allWindows_ == all) return;
    const std::vector<std::int32_t> oldPIDs = visibleWindowPIDs_;
    bool relayout = usesWindowScopedItems_ && geometryChanged.value_or(true);
    if (relayout && !geometryChanged) {
        const auto displays = windowServerDisplays();
        relayout = placements(allWindows_, displays) != placements(all, displays);
    }
    if (windows_ != onScreen) {
        publish(*this, windows_, std::move(onScreen), &RuntimeService::windowsChanged);
        std::vector<std::int32_t> pids;
        std::unordered_set<std::int32_t> seen;
        seen.reserve(windowOwners_.owners.size() + 1);
        for (const auto& window : windows_)
            if (seen.insert(window.pid).second) pids.push_back(window.pid);
        visibleWindowPIDs_ = std::move(pids);
    }
    if (allWindows_ != all) publish(*this, allWindows_, std::move(all), &RuntimeService::allWindowsChanged);
    if (visibleWindowPIDs_ != oldPIDs) announcePresentation();
    if (relayout) emit layoutChanges();
}

void RuntimeService::windowServerChanged(const platform::WindowChanges& changes) {
    if (observationClosed_) return;
    checkLaunchWatches(changes);
    // Without a Dock on screen nothing is read; the first sample when one shows reads.
    windowListChanged_ = true;
    if (!surfacesVisible_) return;
    pendingWindowChanges_.merge(changes);
    if (std::exchange(windowChangesPosted_, true)) return;
    // However many announcements come in one pass, the lists are brought up to date once.
    scheduler_.post("runtime.window changes", [self = QPointer<RuntimeService>(this)] {
        if (self) self->applyWindowChanges();
    });
}

void RuntimeService::applyWindowChanges() {
    windowChangesPosted_ = false;
    const platform::WindowChanges changes = std::exchange(pendingWindowChanges_, platform::WindowChanges{});
    if (!surfacesVisible_ || observationClosed_) return;
    using platform::WindowChange;
    // Windows that come, go, leave the screen or change their level or owner may concern
    // minimization and the catalog itself: a pass reads them.
    constexpr platform::WindowChangeKinds structural = WindowChange::appeared | WindowChange::went |
                                                       WindowChange::state | WindowChange::level |
                                                       WindowChange::desktop | WindowChange::owner;
    if (!changes.desktops && !changes.any(structural)) {
        // An opacity is nothing the lists hold.
        if (!changes.stacking && !changes.any(WindowChange::name | WindowChange::frame)) {
            windowListChanged_ = false;
            return;
        }
        if (patchWindows(changes)) {
            windowListChanged_ = false;
            return;
        }
    }
    refreshWindows();
}

bool RuntimeService::patchWindows(const platform::WindowChanges& changes) {
    // A pass in flight read before these changes and would publish over them; none ran
    // yet: there is nothing to patch.
    if (backgroundTest_ || !windowReader_ || windowReader_->isInFlight() || windowPassDue_ ||
        !windowReader_->latest() || !(*windowReader_->latest() == windowOwners_))
        return false;
    platform::WindowServer& server = platform_.windowServer();
    std::vector<std::uint32_t> numbers;
    for (const auto& window : changes.windows)
        if (window.kinds.intersects(platform::WindowChange::name | platform::WindowChange::frame))
            numbers.push_back(window.number);

    Windows all = allWindows_;
    // Whether what the groups of a display or a Space read changed.
    bool geometryChanged = false;
    std::optional<std::vector<zavorovu::Rect>> displays;
    if (!numbers.empty()) {
        const auto entries = server.windowEntries(numbers);
        if (!entries) return false;
        std::set<std::uint32_t> dropped;
        for (const std::uint32_t number : numbers) {
            const auto entry = std::ranges::find(*entries, std::optional(number), &platform::WindowListEntry::number);
            std::vector<WindowInfo> records;
            if (entry != entries->end())
                records = NativeDesktopSnapshots::windows(std::vector<platform::WindowListEntry>{*entry}, windowOwners_,
                                                          std::nullopt);
            // Few windows change at once: each is looked for, no index is built.
            const auto known = std::ranges::find(all, number, &WindowInfo::id);
            if (records.empty()) {
                // Gone before it was read, or no catalog window now: never kept from the
                // announcement alone.
                if (known != all.end()) {
                    dropped.insert(number);
                    geometryChanged = true;
                }
                continue;
            }
            // A window the lists lack has its place found by a pass.
            if (known == all.end()) return false;
            if (usesWindowScopedItems_ && !geometryChanged) {
                if (!displays) displays = windowServerDisplays();
                geometryChanged = placementOf(*known, *displays) != placementOf(records.front(), *displays);
            }
            *known = std::move(records.front());
        }
        if (!dropped.empty())
            std::erase_if(all, [&dropped](const WindowInfo& window) { return dropped.contains(window.id); });
    }
    if (changes.stacking) {
        const auto order = server.windowOrder();
        if (!order) return false;
        std::unordered_map<std::uint32_t, std::size_t> position;
        position.reserve(all.size());
        for (std::size_t index = 0; index < all.size(); ++index) position.emplace(all[index].id, index);
        Windows ordered;
        ordered.reserve(all.size());
        for (const std::uint32_t number : *order)
            if (const auto found = position.find(number); found != position.end())
                ordered.push_back(std::move(all[found->second]));
        // A window the order no longer holds went: a pass tells what else did.
        if (ordered.size() != all.size()) return false;
        all = std::move(ordered);
    }
    Windows onScreen;
    onScreen.reserve(windows_.size() + 1);
    for (const WindowInfo& window : all)
        if (window.onScreen) onScreen.push_back(window);
    updateWindows(std::move(onScreen), std::move(all), geometryChanged);
    return true;
}

void RuntimeService::setMinimizedWindows(Windows value) {
    publish(*this, minimizedWindows_, std::move(value), &RuntimeService::minimizedWindowsChanged);
    if (!backgroundTest_ && injections_.readMinimizeToApplication)
        minimizeToApplication_ = injections_.readMinimizeToApplication();
    emit layoutChanges();
    if (injections_.syncThumbnails)
        injections_.syncThumbnails(minimizedWindows_, backgroundTest_ || !minimizeToApplication_);
}

void RuntimeService::setMinimizedPIDs(PIDs value) {
    if (value == minimizedPIDs_) return;
    publish(*this, minimizedPIDs_, std::move(value), &RuntimeService::minimizedPIDsChanged);
    emit cellChanges();
}

void RuntimeService::scheduleWindowVerification(std::optional<double> instant) {
    windowVerification_.cancel();
    if (!surfacesVisible_ || !instant) return;
    windowVerification_ = scheduler_.after(std::max(*instant - scheduler_.uptime(), 0.0), "runtime.window verification",
                                           [self = QPointer<RuntimeService>(this)] {
                                               if (self) self->refreshWindows();
                                           });
}

void RuntimeService::scheduleWindowRefresh(std::int32_t pid, bool affectsMinimization) {
    if (!surfacesVisible_ || observationClosed_) return;
    // The window server's own announcements tell of every move and retitling.
    if (!affectsMinimization && platform_.windowServer().announcesChanges()) return;
    if (affectsMinimization) pendingMinimization_.insert(pid);
    if (windowRefresh_.isPending()) return;
    const double delay = lastWindowEventRead_ + windowEventSpacing - scheduler_.uptime();
    if (delay <= 0) {
        readWindowEvents();
        return;
    }
    windowRefresh_ = scheduler_.after(delay, "runtime.window events", [self = QPointer<RuntimeService>(this)] {
        if (self) self->readWindowEvents();
    });
}

void RuntimeService::readWindowEvents() {
    windowRefresh_.cancel();
    if (!surfacesVisible_ || observationClosed_) return;
    lastWindowEventRead_ = scheduler_.uptime();
    for (const std::int32_t pid : pendingMinimization_)
        if (windowOwners_.owners.contains(pid)) ++windowOwners_.minimizationRevisions[pid];
    const bool minimization = !pendingMinimization_.empty();
    pendingMinimization_.clear();
    refreshWindows();
    if (minimization && needsMinimizedSampling_) refreshMinimized();
}

bool RuntimeService::accessibilityGranted() const {
    return platform_.permissions().isGranted(platform::Permission::accessibility);
}

bool RuntimeService::minimizedSamplingAllowed() const {
    return needsMinimizedSampling_ && surfacesVisible_ && !backgroundTest_ && accessibilityGranted();
}

std::vector<MinimizedApplicationIdentity> RuntimeService::minimizedCandidates() const {
    std::vector<MinimizedApplicationIdentity> identities;
    identities.reserve(running_.size());
    for (const Application& application : running_) identities.emplace_back(*application);
    return identities;
}

ApplicationMinimizedState& RuntimeService::minimizedState() {
    if (minimizedState_) return *minimizedState_;
    minimizedQueue_ = makeQueue_("zidiv.edadadova.minimized-applications");
    auto reader = std::make_shared<NativeApplicationMinimizedReader>(
        platform_.accessibility(), platform_.workspace(), [&scheduler = scheduler_] { return scheduler.uptime(); });
    std::weak_ptr<platform::SerialQueue> queue = minimizedQueue_;
    minimizedState_ = std::make_unique<ApplicationMinimizedState>(
        [queue, reader](std::vector<MinimizedApplicationIdentity> order,
                        std::function<void(ApplicationMinimizedState::Identities)> done) {
            if (const auto target = queue.lock())
                target->async([reader, order = std::move(order)] { return reader->read(order); }, std::move(done));
        },
        [self = QPointer<RuntimeService>(this)](const PIDs& pids) {
            if (self) self->setMinimizedPIDs(pids);
        });
    return *minimizedState_;
}

void RuntimeService::synchronizeMinimized() {
    if (!minimizedSamplingAllowed()) return;
    const std::vector<std::int32_t>& visible = visibleWindowPIDs_;
    minimizedState().synchronize(minimizedCandidates(), PIDs(visible.begin(), visible.end()), true);
}

void RuntimeService::refreshMinimized() {
    if (!minimizedSamplingAllowed()) {
        if (minimizedState_) minimizedState_->stop();
        return;
    }
    const std::vector<std::int32_t>& visible = visibleWindowPIDs_;
    minimizedState().refresh(minimizedCandidates(), PIDs(visible.begin(), visible.end()), true);
}

void RuntimeService::synchronizeWindowObservation() {
    if (surfacesVisible_ && accessibilityGranted() && !backgroundTest_)
        windowObservation_->synchronize(windowOwners_.owners, allWindows_);
    else
        windowObservation_->stop();
}

void RuntimeService::accessibilityPermissionChanged() {
    if (observationClosed_ || backgroundTest_) return;
    updateBadgeSampling();
    if (!surfacesVisible_) return;
    synchronizeWindowObservation();
    ++windowOwners_.observationGeneration;
    refreshWindows();
}

void RuntimeService::stopWindowObservation() {
    windowVerification_.cancel();
    windowRefresh_.cancel();
    pendingMinimization_.clear();
    lastWindowEventRead_ = -std::numeric_limits<double>::infinity();
    windowReader().reset();
    windowPassDue_ = false;
    windowObservation_->stop();
}

// ---- Badges -----------------------------------------------------------------------------

void RuntimeService::setVisibleBadgeDocks(const std::vector<zavorovu::DockConfig>& docks) {
    std::set<BadgeScope> scopes = BadgeSampling::scopes(docks);
    if (scopes == badgeScopes_) return;
    badgeScopes_ = std::move(scopes);
    badgeInput_.reset();
    if (badgeSampling_ && !badgeScopes_.empty() && surfacesVisible_) refreshBadges();
    updateBadgeSampling();
}

RuntimeService::BadgeReader& RuntimeService::badgeReader() {
    if (badgeReader_) return *badgeReader_;
    std::shared_ptr<BadgeSource> source = badgeSource_;
    badgeReader_ = std::make_unique<BadgeReader>(
        makeQueue_("zidiv.edadadova.badges"),
        [source](const BadgeReaderInput& input) { return source ? source->read(input) : BadgeSnapshot{}; });
    badgeReader_->setPublish(
        [self = QPointer<RuntimeService>(this)](const BadgeReaderInput& input, BadgeSnapshot snapshot) {
            if (self) self->badgeRead(input, std::move(snapshot));
        });
    return *badgeReader_;
}

void RuntimeService::updateBadgeSampling() {
    const bool run = badgeSource_ && !backgroundTest_ && !observationClosed_ && surfacesVisible_ &&
                     !badgeScopes_.empty() && (!badgeSource_->needsAccessibility() || accessibilityGranted());
    if (run == badgeSampling_) return;
    badgeSampling_ = run;
    if (run) {
        // A source that tells of its changes is read then, and when the applications change.
        if (!badgeSource_->pushesChanges())
            badgeTimer_ = scheduler_.every(badgeInterval, "runtime.badges", [self = QPointer<RuntimeService>(this)] {
                // Ticks never pile reads up.
                if (self && !self->badgeReader().isInFlight()) self->refreshBadges();
            });
        refreshBadges();
    } else {
        badgeTimer_.cancel();
        badgeReader().reset();
    }
}

bool RuntimeService::badgeDockAlive() const {
    if (!badgeDock_) return false;
    // By pid and launch date: a restarted Dock may come back under the same pid.
    const auto application = platform_.workspace().runningApplication(badgeDock_->pid);
    return application && !application->isTerminated() && application->launchDate() == badgeDock_->launched;
}

void RuntimeService::refreshBadges(bool changed) {
    if (!badgeSource_) return;
    if (const auto identifier = badgeSource_->dockBundleIdentifier()) {
        if (!badgeDockAlive()) {
            badgeDock_.reset();
            const auto found = platform_.workspace().runningApplications(*identifier);
            if (!found.empty() && found.front())
                badgeDock_ = BadgeDock{found.front()->pid(), found.front()->launchDate()};
            badgeInput_.reset();
        }
        if (!badgeDock_) return;
    }
    if (!badgeInput_)
        badgeInput_ =
            BadgeSampling::input(badgeDock_ ? badgeDock_->pid : 0, badgeDock_ ? badgeDock_->launched : std::nullopt,
                                 instances_->ordered(), badgeScopes_);
    if (!badgeInput_->paths.empty()) {
        badgeReader().request(*badgeInput_, changed);
        return;
    }
    applyBadgeSample(BadgeSnapshot{{}, true}, std::set<std::string>{});
}

void RuntimeService::badgeRead(const BadgeReaderInput& input, BadgeSnapshot snapshot) {
    if (observationClosed_ || !badgeSampling_ || !badgeInput_ || !(*badgeInput_ == input)) return;
    applyBadgeSample(snapshot, input.paths);
}

void RuntimeService::applyBadgeSample(const BadgeSnapshot& sample,
                                      const std::optional<std::set<std::string>>& activePaths) {
    std::set<std::string> paths;
    if (activePaths) {
        paths = *activePaths;
    } else {
        for (const Application& application : running_)
            if (const auto path = application->bundlePath()) paths.insert(*path);
    }
    const std::set<std::string> risen = badgeTracker_.apply(sample.values, sample.complete, paths);
    if (badgeTracker_.badges != badges_) {
        publish(*this, badges_, badgeTracker_.badges, &RuntimeService::badgesChanged);
        emit cellChanges();
    }
    Attention next = attention_;
    const double until = holdNow() + badgeAttention;
    for (const Application& application : running_) {
        const auto path = application->bundlePath();
        if (application->isActive() || !path || !risen.contains(*path)) continue;
        next[application->pid()] = until;
    }
    if (next != attention_) setAttention(std::move(next));
}

std::optional<std::string> RuntimeService::badge(const zavorovu::DockItem& item, const Application& application) const {
    const auto own = application ? application->bundlePath() : std::nullopt;
    const auto found = badges_.find(own ? *own : item.target);
    return found == badges_.end() ? std::nullopt : std::optional(found->second);
}

std::vector<zavorovu::Rect> RuntimeService::windowServerDisplays() const {
    const auto screens = platform_.displays().screens();
    std::vector<zavorovu::Rect> frames;
    frames.reserve(screens.size());
    const std::optional<zavorovu::Rect> first =
        screens.empty() ? std::nullopt : std::optional<zavorovu::Rect>(screens.front().frame);
    for (const auto& screen : screens) frames.push_back(DockApplications::windowServerFrame(screen.frame, first));
    return frames;
}

bool RuntimeService::hasOnScreenWindow(std::int32_t pid) const {
    return NativeDesktopSnapshots::hasOnScreenWindow(platform_.windowServer(), pid);
}

}  // namespace veskadock
