#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/BackgroundSnapshot.h"
#include "Platform/Cancellable.h"
#include "Platform/CancellationToken.h"
#include "Platform/Platform.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/runtime/ApplicationInstances.h"
#include "VeskaDock/runtime/ApplicationMinimizedState.h"
#include "VeskaDock/runtime/BadgeSampling.h"
#include "VeskaDock/runtime/NativeWindowCatalogObservation.h"
#include "VeskaDock/runtime/RunningApplicationInstances.h"
#include "VeskaDock/runtime/RuntimeClock.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A Dock item's launch bounce, in seconds of system uptime: the item bounces from
// `start`, counting its cycles from there, until `end`.
struct LaunchBounce {
    double start = 0;
    double end = 0;

    friend bool operator==(const LaunchBounce&, const LaunchBounce&) = default;
};

// The system Dock's recent applications, as Docks may show them. Linux has no system
// Dock that keeps such a list, so there it stays empty.
struct DockRecents {
    struct Application {
        // An application item; its target is the application's path.
        zavorovu::DockItem item;
        std::string bundleID;

        friend bool operator==(const Application&, const Application&) = default;
    };

    bool shown = true;
    // In the system Dock's order; empty while not shown.
    std::vector<Application> applications;

    friend bool operator==(const DockRecents&, const DockRecents&) = default;
};

// What the runtime model runs against: the application's start-up builds it from the
// real scheduler, platform, UUIDs and wall clock; a test from the simulated desktop.
struct RuntimeEnvironment {
    platform::Scheduler& scheduler;
    platform::Platform& platform;
    // Makes the serial queue of each background reader, by its label.
    std::function<std::shared_ptr<platform::SerialQueue>(const std::string& label)> makeQueue;
    // Instance tokens and reference identifiers.
    zavorovu::UuidGenerator& uuids;
    // Resolves the links in application paths.
    zavorovu::FileSystem& fileSystem;
    // The wall clock, for the published date and launch dates; every hold and budget
    // reads the scheduler's uptime instead.
    RuntimeClock::DateSource currentDate;
    bool backgroundTest = false;
    // The bundle identifier of the desktop's file manager (the application that opens
    // folders), which file-manager items present; none when the desktop names none.
    std::optional<std::string> fileManager = std::nullopt;
    // Where notification badges come from; none: no badges on this desktop.
    std::shared_ptr<BadgeSource> badgeSource = nullptr;
};

// Replacements of the model's own readers, for checks and fixtures; each left empty
// keeps the default.
struct RuntimeInjections {
    using Application = platform::RunningApplicationPtr;

    // The running applications, instead of the workspace's regular ones.
    std::function<std::vector<Application>()> applicationInventory{};
    // Whether the system Dock shows its recent applications (default: shown).
    std::function<bool()> readShowRecents{};
    // The system Dock's recent applications as application items (default: none).
    std::function<std::vector<zavorovu::DockItem>()> readRecentApplications{};
    // The bundle identifier of the application at a path (default: none readable).
    std::function<std::optional<std::string>(const std::string& path)> bundleIdentifierAt{};
    // One window catalog pass, instead of the catalog reader's.
    std::function<WindowCatalogSnapshot(const WindowCatalogContext&)> windowRead{};
    // Re-reads whether the system Dock minimizes windows into their application's tile
    // (default: it does not).
    std::function<bool()> readMinimizeToApplication{};
    // Hands the minimized windows to the thumbnail store; `shown` says whether their
    // tiles are shown (default: nothing).
    std::function<void(const std::vector<WindowInfo>& minimized, bool shown)> syncThumbnails{};
    // The activation log of quits (default: none).
    std::function<void(const ActivationLogMessage&)> log{};
};

// The one live model of the other applications that the Docks draw: the regular
// applications that run and their stable instances, their on-screen windows, launch
// bounces, attention requests and the system Dock's recent applications. It follows the
// workspace's announcements and samples only while some Dock is on screen. Where the
// window server announces its changes, each pass of them updates the window lists once:
// a retitling, move or restacking from the windows it names alone, anything that may
// concern minimization by a catalog pass; the poll then only stands by. Time comes from
// the scheduler alone. Main thread only.
//
// Published properties announce every assignment on `objectWillChange()` and on their
// own signal with the new value, both before the member holds it. The three value-less
// signals tell readers what to re-read: `layoutChanges` what Docks show, `cellChanges`
// per-item decorations, `applicationPresentationChanges` which instance an item presents
// and which application is active.
class RuntimeService final : public QObject {
    Q_OBJECT

public:
    using Application = platform::RunningApplicationPtr;
    using Applications = std::vector<Application>;
    using Attention = std::map<std::int32_t, double>;
    using Bounces = std::map<std::string, LaunchBounce>;
    using BundleIdentifiers = std::set<std::string>;
    using Options = std::map<std::string, std::string>;
    using Windows = std::vector<WindowInfo>;
    using PIDs = std::set<std::int32_t>;
    using Badges = std::map<std::string, std::string>;
    using DepartureAnimator = std::function<bool(std::int32_t pid)>;

    static constexpr double bounceLength = 8;
    static constexpr double bounceCycle = 0.62;
    // Where the window server does not announce its changes, a launch is looked at this
    // often; where it does, a window that comes is heard of.
    static constexpr double launchWatchStep = 0.1;
    static constexpr double launchWatchBudget = 8;
    static constexpr double launchSettleTime = 2;
    static constexpr double bouncePurgeAge = 2;
    static constexpr double qualifyingWindowSide = 100;
    static constexpr double departureDelay = 0.45;
    static constexpr double clockInterval = 1;
    static constexpr double recentLaunch = 8;
    static constexpr double badgeInterval = 0.55;
    // A badge that rises asks for attention this long.
    static constexpr double badgeAttention = 5;
    // Window events are read at most this often.
    static constexpr double windowEventSpacing = 0.3;

    // Reads the applications at once and follows the workspace from then on.
    explicit RuntimeService(RuntimeEnvironment environment, RuntimeInjections injections = {},
                            QObject* parent = nullptr);
    ~RuntimeService() override;

    // ---- State ----------------------------------------------------------------------
    RuntimeClock& clock() const { return *clock_; }
    // Sorted by name, then pid; never this application.
    const Applications& running() const { return running_; }
    const RunningApplicationInstances& applicationInstances() const { return *instances_; }
    RunningApplicationInstances& applicationInstances() { return *instances_; }
    const DepartingApplications& departing() const { return departing_; }
    // The on-screen windows of every process, front to back, all windows, and the
    // minimized windows of the last accepted catalog pass.
    const Windows& windows() const { return windows_; }
    const Windows& allWindows() const { return allWindows_; }
    const Windows& minimizedWindows() const { return minimizedWindows_; }
    // Whether minimized windows go into their application's icon, as last read.
    bool minimizeToApplication() const { return minimizeToApplication_; }
    // The applications whose every window is minimized, for dimming their icons.
    const PIDs& minimizedPIDs() const { return minimizedPIDs_; }
    // What the next catalog pass is asked to read.
    const WindowCatalogContext& windowOwners() const { return windowOwners_; }
    // The processes whose windows are observed through Accessibility.
    std::set<std::int32_t> observedWindowOwners() const { return windowObservation_->observed(); }
    // The distinct owners of the on-screen windows, frontmost first.
    const std::vector<std::int32_t>& visibleWindowPIDs() const { return visibleWindowPIDs_; }
    const BundleIdentifiers& excludedApps() const { return excludedApps_; }
    // Until when (uptime) an application asks for attention, by pid.
    const Attention& attention() const { return attention_; }
    // By the path key of the application's path.
    const Bounces& bounces() const { return bounces_; }
    const std::set<std::int32_t>& launchWatches() const { return launchWatches_; }
    const DockRecents& dockRecents() const { return dockRecents_; }
    // The badge text per application path.
    const Badges& badges() const { return badges_; }
    bool isSamplingBadges() const { return badgeSampling_; }
    bool surfacesVisible() const { return surfacesVisible_; }
    double samplingInterval() const { return samplingInterval_; }
    bool usesWindowScopedItems() const { return usesWindowScopedItems_; }
    bool needsMinimizedSampling() const { return needsMinimizedSampling_; }
    bool needsClockUpdates() const { return needsClockUpdates_; }
    bool isPolling() const { return pollTimer_.isPending(); }
    bool isClockTimerRunning() const { return clockTimer_.isPending(); }
    // The hidden state of the process as last seen; false for an unknown one.
    bool isApplicationHidden(std::int32_t pid) const;

    // ---- Start-up, the workspace and sampling -----------------------------------------
    // Re-reads the recents, the clock and the inventory; also on wake.
    void refreshApps();
    // Set by the Docks: whether at least one is on screen. Sampling runs only then.
    void setSurfacesVisible(bool visible);
    // Final: afterwards timers and announcements do nothing.
    void shutdownObservation();
    // Whoever follows the Accessibility permission calls this after it changed.
    void accessibilityPermissionChanged();
    // Set by the Docks before `setSurfacesVisible`: the configurations of the Docks shown,
    // one per shown panel.
    void setVisibleBadgeDocks(const std::vector<zavorovu::DockConfig>& docks);
    // Merges a badge sample; `activePaths` none: the paths of the running applications.
    void applyBadgeSample(const BadgeSnapshot& sample, const std::optional<std::set<std::string>>& activePaths);
    // The badge of an item: of the running application's path when one is given, else of
    // the item's target.
    std::optional<std::string> badge(const zavorovu::DockItem& item, const Application& application) const;
    // Asks for a window catalog pass now.
    void refreshWindows();
    // Samples the fully minimized applications now, or stops when it may not.
    void refreshMinimized();
    // What the window observation reports: the windows of `pid` may have changed.
    void scheduleWindowRefresh(std::int32_t pid, bool affectsMinimization);
    // What the workspace announced; `application` is null when it named none.
    void workspaceChanged(platform::WorkspaceEvent event, const Application& application);
    // Called after every change of the inventory, hidden state or Space that can change
    // what Docks show.
    void setOnApplicationsChanged(std::function<void()> hook) { onApplicationsChanged_ = std::move(hook); }
    // A Dock bar that can animate an application's departure; it answers whether it
    // started one. Keyed by the bar.
    void addDepartureAnimator(const void* key, DepartureAnimator animator);
    void removeDepartureAnimator(const void* key);

    // ---- Applications a Dock shows ----------------------------------------------------
    void applyDockConfiguration(const zavorovu::AppConfig& config);
    // The running applications a group item shows on `screen` (screen space; none: on
    // any screen), in inventory order: one per application, however many of its
    // processes run (RunningApplicationInstances::perApplication).
    Applications apps(zavorovu::ItemKind kind, bool onlySpace, const std::optional<zavorovu::Rect>& screen,
                      const Options& options) const;
    // The running instance an item presents: a bound entry its application while that
    // is still presented; an application or file-manager item the active, else the
    // preferred, instance of its target.
    Application presentedApplication(const zavorovu::DockItem& item, const Application& bound,
                                     bool instanceBound) const;
    void setExcludedApps(BundleIdentifiers value);

    // ---- Launch bounces and attention ---------------------------------------------------
    // Before a Dock item launches the application at `path`.
    void beginLaunchBounce(const std::string& path);
    // The running bounce of an application path.
    std::optional<LaunchBounce> bounce(const std::optional<std::string>& path) const;
    // Watches a launching application until it shows a sizeable window, quits, has
    // settled, or the budget is spent; then its bounce ends on a whole cycle.
    void watchLaunch(const Application& application, const std::string& path);
    void finishLaunchBounce(const std::string& path);
    void setAttention(Attention value);

    // The path as bounces are keyed: standardized, then its links resolved where it exists.
    std::string pathKey(const std::string& path) const;
    // Without ".", "..", repeated and trailing slashes, by the text alone.
    static std::string standardized(const std::string& path);

signals:
    void objectWillChange();
    void runningChanged(const veskadock::RuntimeService::Applications& value);
    void excludedAppsChanged(const veskadock::RuntimeService::BundleIdentifiers& value);
    void attentionChanged(const veskadock::RuntimeService::Attention& value);
    void bouncesChanged(const veskadock::RuntimeService::Bounces& value);
    void dockRecentsChanged(const veskadock::DockRecents& value);
    void badgesChanged(const veskadock::RuntimeService::Badges& value);
    void windowsChanged(const veskadock::RuntimeService::Windows& value);
    void allWindowsChanged(const veskadock::RuntimeService::Windows& value);
    void minimizedWindowsChanged(const veskadock::RuntimeService::Windows& value);
    void minimizedPIDsChanged(const veskadock::RuntimeService::PIDs& value);
    void layoutChanges();
    void cellChanges();
    void applicationPresentationChanges();

private:
    using WindowReader = platform::BackgroundSnapshot<WindowCatalogContext, WindowCatalogSnapshot>;
    using BadgeReader = platform::BackgroundSnapshot<BadgeReaderInput, BadgeSnapshot>;
    // The system Dock process last found: its pid and launch date, so that a new process
    // under the same pid is noticed.
    struct BadgeDock {
        std::int32_t pid = 0;
        std::optional<platform::RunningApplication::Date> launched;
    };

    friend struct LaunchWatch;

    // Uptime: every hold and budget reads it.
    double holdNow() const;
    bool isListable(const platform::RunningApplication& application) const;
    std::optional<std::int32_t> frontmostPID() const;
    void setApplicationInventory(Applications list);
    void setRunning(Applications value);
    void refreshWindowOwners();
    bool addApplication(const Application& application);
    bool isLaunching(const platform::RunningApplication& application) const;
    bool beginDeparture(const Application& application);
    void removeTerminated(const Application& application);
    void applicationsChanged();
    void startPolling();
    void poll();
    bool windowsMayHaveChanged() const;
    void updateClockTimer();
    void clockTick();
    void refreshDockRecents();
    void setDockRecents(DockRecents value);
    void setBounces(Bounces value);
    void launchWatchEnded(std::int32_t pid, const std::string& path);
    // Whether the watch of that launch is still the one running.
    bool launchWatchCurrent(std::int32_t pid, std::uint64_t generation) const;
    // How long a watch waits before it looks again.
    double launchWatchWait(const platform::RunningApplication& application, double start) const;
    // Ends the watch now, as its own step would have.
    void endLaunchWatch(std::int32_t pid);
    // Ends the watches of launches that now show a sizeable window on screen.
    void checkLaunchWatches(const platform::WindowChanges& changes);
    void announcePresentation();

    // Windows and minimized windows.
    WindowReader& windowReader();
    void requestWindowPass();
    void windowPassRead(const WindowCatalogContext& context, WindowCatalogSnapshot snapshot);
    // `geometryChanged`: whether a frame or the set of windows changed, where the caller knows.
    void updateWindows(Windows onScreen, Windows all, std::optional<bool> geometryChanged = std::nullopt);
    // What the window server announced: applied once per pass of the event loop.
    void windowServerChanged(const platform::WindowChanges& changes);
    void applyWindowChanges();
    // Brings the window lists up to date from the windows the changes name alone, without
    // a catalog pass; false when they need one.
    bool patchWindows(const platform::WindowChanges& changes);
    void setMinimizedWindows(Windows value);
    void setMinimizedPIDs(PIDs value);
    void scheduleWindowVerification(std::optional<double> instant);
    void readWindowEvents();
    void synchronizeMinimized();
    void synchronizeWindowObservation();
    void stopWindowObservation();
    bool accessibilityGranted() const;
    bool minimizedSamplingAllowed() const;
    std::vector<MinimizedApplicationIdentity> minimizedCandidates() const;
    ApplicationMinimizedState& minimizedState();
    bool hasOnScreenWindow(std::int32_t pid) const;
    // The displays' frames in window-server space, as the groups of a display compare windows with.
    std::vector<zavorovu::Rect> windowServerDisplays() const;
    // Badges.
    BadgeReader& badgeReader();
    void updateBadgeSampling();
    // `changed`: the source told of a change; a read in flight is outdated.
    void refreshBadges(bool changed = false);
    bool badgeDockAlive() const;
    void badgeRead(const BadgeReaderInput& input, BadgeSnapshot snapshot);

    platform::Scheduler& scheduler_;
    platform::Platform& platform_;
    zavorovu::FileSystem& fileSystem_;
    const bool backgroundTest_;
    const RuntimeInjections injections_;
    RuntimeClock* clock_;
    std::int32_t ownPID_ = 0;
    std::optional<std::string> ownBundleIdentifier_;

    DepartingApplications departing_;
    std::unique_ptr<RunningApplicationInstances> instances_;
    Applications running_;
    WindowCatalogContext windowOwners_;
    Windows windows_;
    Windows allWindows_;
    Windows minimizedWindows_;
    PIDs minimizedPIDs_;
    std::vector<std::int32_t> visibleWindowPIDs_;
    std::function<std::shared_ptr<platform::SerialQueue>(const std::string&)> makeQueue_;
    std::unique_ptr<WindowReader> windowReader_;
    // A pass was asked for while one ran; it follows that one, which stays publishable.
    bool windowPassDue_ = false;
    platform::ScopedCancellable windowRefresh_;
    platform::ScopedCancellable windowVerification_;
    PIDs pendingMinimization_;
    double lastWindowEventRead_ = -std::numeric_limits<double>::infinity();
    bool minimizeToApplication_ = false;
    std::shared_ptr<NativeWindowCatalogObservation> windowObservation_;
    std::shared_ptr<platform::SerialQueue> minimizedQueue_;
    std::unique_ptr<ApplicationMinimizedState> minimizedState_;

    std::shared_ptr<BadgeSource> badgeSource_;
    std::set<BadgeScope> badgeScopes_;
    platform::ScopedCancellable badgeTimer_;
    bool badgeSampling_ = false;
    std::optional<BadgeDock> badgeDock_;
    std::optional<BadgeReaderInput> badgeInput_;
    Badges badges_;
    BadgeTracker badgeTracker_;
    std::unique_ptr<BadgeReader> badgeReader_;

    bool usesWindowScopedItems_ = true;
    bool needsMinimizedSampling_ = false;
    bool needsClockUpdates_ = true;
    double samplingInterval_ = 2;
    BundleIdentifiers excludedApps_;
    bool surfacesVisible_ = false;
    bool observationClosed_ = false;

    Attention attention_;
    Bounces bounces_;
    std::set<std::int32_t> launchWatches_;
    DockRecents dockRecents_;

    std::function<void()> onApplicationsChanged_;
    std::map<const void*, DepartureAnimator> departureAnimators_;
    std::map<std::int32_t, platform::ScopedCancellable> departures_;
    std::vector<platform::ScopedCancellable> tokens_;
    platform::ScopedCancellable pollTimer_;
    platform::ScopedCancellable windowListChanges_;
    // The window server announced a change since the last window pass was asked for.
    bool windowListChanged_ = true;
    // The last window pass threw and was asked for again at once.
    bool windowPassRetried_ = false;
    // What the window server announced that the update posted for it has not applied yet.
    platform::WindowChanges pendingWindowChanges_;
    bool windowChangesPosted_ = false;
    platform::ScopedCancellable clockTimer_;
    // The running launch watches: each is cancelled when it ends early or the service
    // goes, so that none outlives it.
    struct LaunchWatchState {
        std::uint64_t generation = 0;
        std::string path;
        platform::CancellationToken token;
    };
    std::map<std::int32_t, LaunchWatchState> launchWatchStates_;
    std::uint64_t launchWatchGeneration_ = 0;
};

}  // namespace veskadock
