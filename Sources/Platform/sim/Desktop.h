#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/Cancellable.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/Spaces.h"
#include "Platform/Subscribers.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "Platform/sim/SimApplicationBus.h"
#include "Platform/sim/SimDesktopOverview.h"
#include "Platform/sim/SimDesktopPictures.h"
#include "Platform/sim/SimDisplays.h"
#include "Platform/sim/SimFrameClock.h"
#include "Platform/sim/SimHotKeys.h"
#include "Platform/sim/SimKeyboardGrab.h"
#include "Platform/sim/SimInputMethod.h"
#include "Platform/sim/SimMenuBar.h"
#include "Platform/sim/SimOffscreenContents.h"
#include "Platform/sim/SimPermissions.h"
#include "Platform/sim/SimPointer.h"
#include "Platform/sim/SimReservableWindows.h"
#include "Platform/sim/SimResponsiveness.h"
#include "Platform/sim/SimSleepWake.h"
#include "Platform/sim/SimWindowCapture.h"
#include "Platform/sim/SimWindowReservation.h"

namespace platform::sim {

class SimApplication;
class SimObserver;

// A whole desktop in memory, in the virtual time of a ManualScheduler: applications with
// processes, windows stacked by level and order on the Spaces of displays, and the
// Accessibility trees of the applications with their observers. Tests drive it through
// its own members; the application sees it only through the platform services it
// implements (`workspace()`, `windowServer()`, `spaces()`, `accessibility()`).
//
// Every call of a service is recorded in `calls()` with the virtual time it began and
// ended. Handle constructors (`applicationElement`) and the properties of application
// objects are no calls and are not recorded. An Accessibility call takes the answering
// process's response time, or fails with `cannotComplete` after its time-out when that
// is longer; the time passes through `ManualScheduler::elapse`, so the caller's own clock
// reads move on while nothing else runs inside the call.
//
// What the desktop announces (workspace events, Accessibility notifications) is posted to
// the scheduler and delivered on the main thread at its next `runPending` or `advance`.
// Frames are in window-server space. Display ids are the displays' identity texts.
// Thread-safe: service calls may come from background queues.
class Desktop {
public:
    using Date = RunningApplication::Date;

    struct ApplicationSetup {
        std::optional<std::string> bundlePath{};
        std::optional<std::string> bundleIdentifier{};
        std::optional<std::string> name{};
        ActivationPolicy activationPolicy = ActivationPolicy::regular;
        // Seconds from its launch until it has finished launching; 0: at once.
        double launchDuration = 0;
        // Whether the platform gives its launch date.
        bool reportsLaunchDate = true;
        // Whether it quits when the workspace asks it to.
        bool quitsWhenAsked = true;
    };

    struct Options {
        std::int32_t ownPid = 100;
        ApplicationSetup ownApplication{"/usr/share/applications/wharfline.desktop", "app.wharfline.Wharfline",
                                        "Wharfline", ActivationPolicy::accessory};
        // Process ids are handed out from here on, skipping those in use.
        std::int32_t firstPid = 500;
        // The wall-clock date at uptime 0; launch dates follow the virtual clock from it.
        Date dateAtZeroUptime = Date{} + std::chrono::seconds(1'767'225'600);  // 2026-01-01
    };

    struct WindowSetup {
        // The owner: a running process.
        std::int32_t pid = 0;
        std::optional<std::string> title{};
        zavorovu::Rect bounds{0, 0, 400, 300};
        std::int32_t layer = 0;
        double alpha = 1;
        // The Space it opens on; none: the current Space of the first display that has
        // one, or no Space at all when none has.
        std::optional<std::uint64_t> space{};
        // Shown on every Space (a window that joins all Spaces).
        bool allSpaces = false;
        std::string subrole{ax::subrole::standardWindow};
        std::optional<std::string> document{};
        bool modal = false;
        // Has a minimize button and a settable minimized state.
        bool minimizable = true;
        // Whether the application's Accessibility tree lists it.
        bool accessible = true;
    };

    // The state of one window, for tests.
    struct WindowState {
        std::uint32_t number = 0;
        std::int32_t pid = 0;
        std::optional<std::string> title;
        zavorovu::Rect bounds;
        std::int32_t layer = 0;
        double alpha = 1;
        bool minimized = false;
        bool fullScreen = false;
        bool onScreen = false;
        std::set<std::uint64_t> spaces;

        friend bool operator==(const WindowState&, const WindowState&) = default;
    };

    // A custom Accessibility element (a list, a Dock tile, a button).
    struct ElementSetup {
        std::map<std::string, ax::Value> attributes{};
        std::set<std::string> settable{};
        std::vector<std::string> actions{};
    };

    // Calls that fail as scripted: every field that is set must match.
    struct AccessibilityFailure {
        static constexpr int always = -1;

        std::optional<std::int32_t> pid{};
        std::optional<ax::Element> element{};
        // The member of the service ("attribute", "setAttribute", "addNotification", ...).
        std::string call{};
        // The attribute, action or notification asked for.
        std::string name{};
        ax::Error error = ax::Error::cannotComplete;
        // How many matching calls fail, or `always`.
        int times = 1;
    };

    // One notification registration of a live observer.
    struct Registration {
        ax::Element element;
        std::string notification;

        friend bool operator==(const Registration&, const Registration&) = default;
        friend auto operator<=>(const Registration& a, const Registration& b) {
            return std::tuple(a.element.pid(), a.element.reference(), a.notification) <=>
                   std::tuple(b.element.pid(), b.element.reference(), b.notification);
        }
    };

    explicit Desktop(ManualScheduler& scheduler);
    Desktop(ManualScheduler& scheduler, Options options);
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    // The services the application sees, each scriptable through its own sim class.
    Workspace& workspace() { return workspace_; }
    WindowServer& windowServer() { return windowServer_; }
    Spaces& spaces() { return spaces_; }
    Accessibility& accessibility() { return accessibility_; }
    SimDisplays& displays() { return simDisplays_; }
    SimPointer& pointer() { return pointer_; }
    SimSleepWake& sleepWake() { return sleepWake_; }
    SimFrameClock& frameClock() { return frameClock_; }
    SimPermissions& permissions() { return permissions_; }
    SimAppearance& appearance() { return appearance_; }
    SimDesktopOverview& desktopOverview() { return desktopOverview_; }
    SimHotKeys& hotKeys() { return hotKeys_; }
    SimWindowReservation& windowReservation() { return windowReservation_; }
    SimReservableWindows& reservableWindows() { return reservableWindows_; }
    SimWindowCapture& windowCapture() { return windowCapture_; }
    SimDesktopPictures& desktopPictures() { return desktopPictures_; }
    SimKeyboardGrab& keyboardGrab() { return keyboardGrab_; }
    SimResponsiveness& responsiveness() { return responsiveness_; }
    SimApplicationBus& applicationBus() { return applicationBus_; }
    SimOffscreenContents& offscreenContents() { return offscreenContents_; }
    SimMenuBar& menuBar() { return menuBar_; }
    SimInputMethod& inputMethod() { return inputMethod_; }
    Platform::Services platformServices();

    CallLog& calls() { return calls_; }
    ManualScheduler& scheduler() { return scheduler_; }

    // "42" for an application element, "42.7" for another element of process 42,
    // "system" for the system-wide element: how the call record names elements.
    static std::string describe(const ax::Element& element);

    // --- Applications. Each change is announced as the workspace would announce it.

    RunningApplicationPtr ownApplication() const;
    // Starts a process of the application; with `pid`, under that id (which no running
    // process may hold), else under a fresh one.
    RunningApplicationPtr launch(ApplicationSetup setup, std::optional<std::int32_t> pid = {});
    void finishLaunching(const RunningApplicationPtr& application);
    // The process ends: its windows and elements go, its pid is free again.
    void quit(const RunningApplicationPtr& application);
    // Quits and launches the same application again: a new object, under the same pid
    // when `samePid`.
    RunningApplicationPtr relaunch(const RunningApplicationPtr& application, bool samePid = true);
    void activate(const RunningApplicationPtr& application, bool allWindows = false);
    void hide(const RunningApplicationPtr& application);
    void unhide(const RunningApplicationPtr& application);
    // Makes the application known to `launchApplication` and `openFiles` by its path.
    void install(ApplicationSetup setup);
    // Starts of the application at `applicationPath` by its command line
    // (`startApplication`) go to the process `pid` instead, which shows the start's id on
    // its window `after` seconds later, as a single-instance program hands a start to the
    // process that runs; such an application says it shows the id. Without it a start goes
    // as `openFiles` goes, and no window shows its id.
    void handStartsTo(const std::string& applicationPath, std::int32_t pid, double after);
    // `openURL` hands URLs of this scheme ("https") to the installed application there.
    void setURLHandler(const std::string& scheme, const std::string& applicationPath);
    void setReduceMotion(bool reduceMotion);
    void wake();
    // Announces an event as given, also one that names no application or the wrong one.
    void announce(WorkspaceEvent event, RunningApplicationPtr application);

    // --- Spaces

    // Adds a Space to the display's list; a display's first Space becomes its current one.
    std::uint64_t addSpace(const std::string& display, std::int32_t type = Space::desktopType);
    // Windows leave it; when it was current, the display's first Space becomes current.
    void removeSpace(std::uint64_t space);
    // Makes the Space current on its display.
    void switchToSpace(std::uint64_t space);
    // Off: the displays share one list of Spaces, reported under "Main".
    void setSeparateSpaces(bool separate);
    // Off: the platform offers no Spaces at all.
    void setSpacesAvailable(bool available);

    // --- Windows

    // Opens the window in front of the windows of its level; it becomes its
    // application's focused window.
    std::uint32_t openWindow(WindowSetup setup);
    void closeWindow(std::uint32_t window);
    // To the front, or the back, of the windows of its level.
    void raise(std::uint32_t window);
    void lower(std::uint32_t window);
    // Raises the window and makes it its application's focused window.
    void focus(std::uint32_t window);
    // The window leaves its Spaces for this one.
    void moveToSpace(std::uint32_t window, std::uint64_t space);
    void setBounds(std::uint32_t window, zavorovu::Rect bounds);
    void setTitle(std::uint32_t window, std::optional<std::string> title);
    void setAlpha(std::uint32_t window, double alpha);
    // Moves the window to the front of its new level.
    void setLayer(std::uint32_t window, std::int32_t layer);
    void minimize(std::uint32_t window);
    void deminimize(std::uint32_t window);
    // The window takes a full-screen Space of its own on the display of its Space, with
    // `frame`, and that Space becomes current; leaving gives both back.
    void enterFullScreen(std::uint32_t window, zavorovu::Rect frame);
    void exitFullScreen(std::uint32_t window);

    WindowState window(std::uint32_t window) const;
    // Front to back, every window, or those shown on one Space.
    std::vector<std::uint32_t> stackingOrder(std::optional<std::uint64_t> space = {}) const;

    // --- The window list

    // The next `count` window lists cannot be read.
    void failWindowLists(int count);
    // Virtual seconds each window list takes.
    void setWindowListCost(double seconds);
    // An entry listed as given, in front of every window, for malformed entries.
    void addWindowListEntry(WindowListEntry entry);
    void setWindowLevel(WindowLevelKey key, std::int32_t level);
    // On: the window server announces changes of its list (as the X desktop does), after
    // every change of a window, a Space or an application, one delivery for all that
    // changes before it runs; the changes of this process's own windows are left out but
    // for the stacking order. Off (the default): it announces nothing, and only reading
    // the list again shows a change.
    void setAnnouncesWindowChanges(bool announces);

    // --- Accessibility

    void setTrusted(bool trusted);
    // How often an untrusted process asked the user for trust.
    int trustPrompts() const;
    ax::Element windowElement(std::uint32_t window) const;
    // Adds an element below `parent` (an application element or another element).
    ax::Element addElement(const ax::Element& parent, ElementSetup setup);
    // The element goes and its observers hear that it was destroyed.
    void removeElement(const ax::Element& element);
    // From now on the attribute of that element answers as given, whatever it was.
    void overrideAttribute(const ax::Element& element, const std::string& name, ax::Result<ax::Value> answer);
    void clearOverride(const ax::Element& element, const std::string& name);
    // Seconds the process takes to answer any call, or calls about one attribute,
    // action or notification (other calls by their member's name). Infinity: never.
    void setResponseTime(std::int32_t pid, double seconds);
    void setResponseTime(std::int32_t pid, const std::string& name, double seconds);
    void scriptFailure(AccessibilityFailure failure);
    // Reports a notification about the element to the observers registered for it.
    void postNotification(const ax::Element& element, const std::string& notification);
    // Off: window elements give no window number (`notImplemented`).
    void setWindowNumbersAvailable(bool available);
    // The registrations of the live, valid observers of a process, sorted.
    std::vector<Registration> registrations(std::int32_t pid) const;
    std::size_t observerCount(std::int32_t pid) const;

private:
    friend class SimObserver;

    struct Subscription;
    struct Process;
    struct Window;
    struct Node;
    struct DisplayRecord;
    struct Target;
    struct Outbox;

    class WorkspaceService final : public Workspace {
    public:
        explicit WorkspaceService(Desktop& desktop) : desktop_(desktop) {}
        std::vector<RunningApplicationPtr> runningApplications() override;
        RunningApplicationPtr runningApplication(std::int32_t pid) override;
        std::vector<RunningApplicationPtr> runningApplications(const std::string& bundleIdentifier) override;
        // None: the simulated desktop lists every running application, windows or not.
        RunningApplicationPtr processWithoutWindows(const std::string&) override { return nullptr; }
        RunningApplicationPtr frontmostApplication() override;
        std::int32_t ownProcessIdentifier() override;
        bool processExists(std::int32_t pid) override;
        bool accessibilityDisplayShouldReduceMotion() override;
        bool openURL(const std::string& url) override;
        bool openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) override;
        // Ids "sim-start-1", "sim-start-2", ...
        Start startApplication(const std::string& applicationPath) override;
        std::optional<std::int32_t> startTakenBy(const std::string& startupID) override;
        bool launchApplication(const std::string& applicationPath) override;
        bool launchNewInstance(const std::string& applicationPath, const std::vector<std::string>& arguments) override;
        // Handed over for an installed application; recorded with the action's id.
        bool runAction(const std::string& applicationPath, const std::string& actionID) override;
        bool activate(const RunningApplication& application, ActivationOptions options) override;
        bool hide(const RunningApplication& application) override;
        bool unhide(const RunningApplication& application) override;
        bool terminate(const RunningApplication& application) override;
        bool forceTerminate(const RunningApplication& application) override;
        Cancellable subscribe(WorkspaceEvent event, WorkspaceHandler handler) override;

    private:
        // Runs `action` on the process of `application`, if it still runs, and records the call.
        bool withProcess(const RunningApplication& application, const char* call,
                         const std::function<void(Process&, Outbox&)>& action);
        bool launchInstalled(const std::string& applicationPath, const char* call, const std::string& argument);

        Desktop& desktop_;
    };

    class WindowServerService final : public WindowServer {
    public:
        explicit WindowServerService(Desktop& desktop) : desktop_(desktop) {}
        std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) override;
        std::int32_t windowLevel(WindowLevelKey key) override;
        std::optional<WindowListEntry> windowAt(zavorovu::Point point) override;
        std::optional<std::vector<WindowListEntry>> windowEntries(const std::vector<std::uint32_t>& numbers) override;
        std::optional<std::vector<std::uint32_t>> windowOrder() override;
        bool announcesChanges() const override;
        Cancellable observeChanges(std::function<void(const WindowChanges&)> changed) override;

    private:
        Desktop& desktop_;
    };

    class SpacesService final : public Spaces {
    public:
        explicit SpacesService(Desktop& desktop) : desktop_(desktop) {}
        std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() override;
        std::optional<std::vector<std::uint64_t>> spacesForWindows(const std::vector<std::uint32_t>& windows) override;
        std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> spacesOfEachWindow(
            const std::vector<std::uint32_t>& windows) override;
        bool addWindowsToSpaces(const std::vector<std::uint32_t>& windows,
                                const std::vector<std::uint64_t>& spaces) override;
        bool removeWindowsFromSpaces(const std::vector<std::uint32_t>& windows,
                                     const std::vector<std::uint64_t>& spaces) override;
        bool moveWindowsToSpace(const std::vector<std::uint32_t>& windows, std::uint64_t space) override;

    private:
        Desktop& desktop_;
    };

    class AccessibilityService final : public Accessibility {
    public:
        explicit AccessibilityService(Desktop& desktop) : desktop_(desktop) {}
        bool isProcessTrusted() override;
        bool checkTrust(bool prompt) override;
        ax::Element applicationElement(std::int32_t pid) override;
        ax::Element systemWideElement() override;
        ax::Result<ax::Value> attribute(const ax::Element& element, std::string_view name, double timeout) override;
        ax::Result<std::vector<std::string>> attributeNames(const ax::Element& element, double timeout) override;
        ax::Result<bool> isAttributeSettable(const ax::Element& element, std::string_view name,
                                             double timeout) override;
        ax::Error setAttribute(const ax::Element& element, std::string_view name, const ax::Value& value,
                               double timeout) override;
        ax::Result<std::vector<std::string>> actionNames(const ax::Element& element, double timeout) override;
        ax::Error performAction(const ax::Element& element, std::string_view action, double timeout) override;
        ax::Result<ax::Element> elementAtPosition(const ax::Element& root, ax::Point point, double timeout) override;
        ax::Result<std::uint32_t> windowNumber(const ax::Element& window, double timeout) override;
        ax::Result<std::shared_ptr<ax::Observer>> createObserver(std::int32_t pid,
                                                                 ax::NotificationHandler handler) override;

    private:
        Desktop& desktop_;
    };

    // Everything below is guarded by `mutex_`; the members ending in `Locked` expect it
    // held and collect what they announce in an `Outbox`, posted once it is released.
    Process* processLocked(const RunningApplication& application);
    Process* livePidLocked(std::int32_t pid);
    Window& windowLocked(std::uint32_t window);
    const Window& windowLocked(std::uint32_t window) const;
    RunningApplicationPtr launchLocked(ApplicationSetup setup, std::optional<std::int32_t> pid, Outbox& outbox);
    void quitLocked(Process& process, Outbox& outbox);
    void activateLocked(Process& process, bool allWindows, Outbox& outbox);
    void hideLocked(Process& process, Outbox& outbox);
    void unhideLocked(Process& process, Outbox& outbox);
    void activateNextLocked(std::uint64_t leaving, Outbox& outbox);
    bool launchInstalledLocked(const std::string& path, Outbox& outbox);
    void announceLocked(WorkspaceEvent event, RunningApplicationPtr application, Outbox& outbox);
    void notifyLocked(std::uint64_t process, std::uint64_t reference, std::string_view notification, Outbox& outbox);
    void notifyWindowLocked(const Window& window, std::string_view notification, Outbox& outbox);
    void setFocusLocked(Process& process, std::optional<std::uint32_t> window, Outbox& outbox);
    void refocusLocked(Process& process, Outbox& outbox);
    void placeLocked(std::uint32_t window, bool front);
    void closeWindowLocked(std::uint32_t window, bool announce, Outbox& outbox);
    void setBoundsLocked(Window& window, zavorovu::Rect bounds, Outbox& outbox);
    void minimizeLocked(Window& window, bool minimized, Outbox& outbox);
    void switchToSpaceLocked(std::uint64_t space, Outbox& outbox);
    // Windows left without a Space when `removed` went move to the display's current one.
    void rehomeLocked(std::uint64_t removed, const DisplayRecord& display);
    DisplayRecord* displayOfSpaceLocked(std::uint64_t space);
    bool isCurrentSpaceLocked(std::uint64_t space) const;
    bool onScreenLocked(const Window& window) const;
    std::vector<std::uint32_t> accessibleWindowsLocked(std::uint64_t process) const;
    WindowListEntry entryLocked(const Window& window) const;
    void post(Outbox& outbox);
    // Notes what changed of a window (not of this process's own, which the window server
    // keeps to itself), for the next announcement.
    void changedLocked(const Window& window, WindowChangeKinds kinds);
    // Announces what changed since the last call, where the window server does: one
    // delivery for all that changes before it runs.
    void windowListChanged();

    // Accessibility
    std::optional<Target> resolveLocked(const ax::Element& element) const;
    double responseTimeLocked(std::int32_t pid, std::string_view name) const;
    std::optional<ax::Error> scriptedFailureLocked(const ax::Element& element, std::string_view call,
                                                   std::string_view name);
    ax::Result<ax::Value> attributeLocked(const Target& target, std::string_view name) const;
    std::vector<std::string> attributeNamesLocked(const Target& target) const;
    bool settableLocked(const Target& target, std::string_view name) const;
    ax::Error setAttributeLocked(const Target& target, std::string_view name, const ax::Value& value, Outbox& outbox);
    std::vector<std::string> actionNamesLocked(const Target& target) const;
    ax::Error performActionLocked(const Target& target, std::string_view action, Outbox& outbox);
    ax::Result<ax::Element> elementAtLocked(const ax::Element& root, ax::Point point) const;
    ax::Error registerLocked(SimObserver& observer, const Target& target, std::string_view notification, bool add);

    // Runs one Accessibility call: trust, time-out and element checks, scripted
    // failures, the answering process's time, the body under the lock, the record.
    template <class Result, class Body>
    Result accessibilityCall(std::string_view call, const ax::Element& element, std::string_view name, double timeout,
                             std::string argument, Body body);
    void record(std::string service, std::string call, std::string argument, double began);

    ManualScheduler& scheduler_;
    const Options options_;
    CallLog calls_;
    WorkspaceService workspace_;
    WindowServerService windowServer_;
    SpacesService spaces_;
    AccessibilityService accessibility_;
    SimDisplays simDisplays_;
    SimPointer pointer_;
    SimSleepWake sleepWake_;
    SimFrameClock frameClock_;
    SimPermissions permissions_;
    SimAppearance appearance_;
    SimDesktopOverview desktopOverview_;
    SimHotKeys hotKeys_;
    SimWindowReservation windowReservation_;
    SimReservableWindows reservableWindows_;
    SimWindowCapture windowCapture_;
    SimDesktopPictures desktopPictures_;
    SimKeyboardGrab keyboardGrab_;
    SimResponsiveness responsiveness_;
    SimApplicationBus applicationBus_;
    SimMenuBar menuBar_;
    SimInputMethod inputMethod_{scheduler_};
    SimOffscreenContents offscreenContents_;

    mutable std::mutex mutex_;
    std::map<std::uint64_t, Process> processes_;  // live processes by serial
    std::uint64_t nextSerial_ = 1;
    std::uint64_t ownSerial_ = 0;
    std::int32_t nextPid_ = 0;
    std::optional<std::uint64_t> active_;
    std::map<std::string, ApplicationSetup> installed_;
    std::map<std::string, std::string> urlHandlers_;
    struct Handover {
        std::int32_t pid = 0;
        double after = 0;
    };
    std::map<std::string, Handover> handovers_;
    // The starts whose id a window shows: the process, from when on.
    std::map<std::string, std::pair<std::int32_t, double>> takenStarts_;
    std::uint64_t starts_ = 0;
    bool reduceMotion_ = false;
    std::vector<std::shared_ptr<Subscription>> subscriptions_;

    std::map<std::uint32_t, Window> windows_;
    std::vector<std::uint32_t> order_;  // front to back, grouped by level, highest first
    std::uint32_t nextWindowNumber_ = 1;
    std::vector<WindowListEntry> rawEntries_;
    int failingWindowLists_ = 0;
    double windowListCost_ = 0;
    std::map<WindowLevelKey, std::int32_t> levels_;
    std::atomic<bool> announcesWindowChanges_ = false;
    // What changed since the last announcement was made, and what the delivery on its way
    // carries (guarded by the lock).
    WindowChanges unannounced_;
    struct PendingChanges {
        std::mutex mutex;
        std::optional<WindowChanges> changes;
    };
    // Shared with the deliveries, which may outlive the desktop in the scheduler's queue.
    std::shared_ptr<PendingChanges> pendingChanges_ = std::make_shared<PendingChanges>();
    using ChangeHandler = std::function<void(const WindowChanges&)>;
    std::shared_ptr<Subscribers<ChangeHandler>> windowListObservers_ = std::make_shared<Subscribers<ChangeHandler>>();

    std::vector<DisplayRecord> displays_;
    std::uint64_t nextSpace_ = 1;
    bool separateSpaces_ = true;
    bool spacesAvailable_ = true;

    bool trusted_ = true;
    int trustPrompts_ = 0;
    bool windowNumbersAvailable_ = true;
    std::uint64_t nextReference_ = 2;  // 0 names an application, 1 the system-wide element
    std::map<std::uint64_t, Node> nodes_;
    std::map<std::uint64_t, std::uint32_t> windowsByReference_;
    std::map<std::tuple<std::uint64_t, std::uint64_t, std::string>, ax::Result<ax::Value>> overrides_;
    std::vector<AccessibilityFailure> failures_;
    std::vector<std::weak_ptr<SimObserver>> observers_;
    std::vector<ScopedCancellable> timers_;
};

}  // namespace platform::sim
