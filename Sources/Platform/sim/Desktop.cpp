/*
 * Keeps a whole desktop in memory, with its processes, windows, stacking and Spaces, and turns
 * each change into events that the scheduler delivers later. A public call that raises events
 * takes mutex_, lets the helpers ending in Locked do the work and fill a local Outbox, then frees
 * the mutex and gives the Outbox to post. Window list changes travel apart from these: they gather
 * in unannounced_ until windowListChanged folds them into one pending delivery. Processes are
 * keyed by a serial counted up at each launch, so a pid can return after a quit without being
 * taken for the old process. order_ lists the windows front to back, and focus and the next
 * application to activate are both chosen from it.
 */
#include "Platform/sim/Desktop.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/WindowLevels.h"
#include "Platform/sim/DesktopModel.h"

namespace platform::sim {

std::string_view eventName(WorkspaceEvent event) {
    switch (event) {
        case WorkspaceEvent::didLaunchApplication: return "didLaunchApplication";
        case WorkspaceEvent::didTerminateApplication: return "didTerminateApplication";
        case WorkspaceEvent::didActivateApplication: return "didActivateApplication";
        case WorkspaceEvent::didDeactivateApplication: return "didDeactivateApplication";
        case WorkspaceEvent::didHideApplication: return "didHideApplication";
        case WorkspaceEvent::didUnhideApplication: return "didUnhideApplication";
        case WorkspaceEvent::activeSpaceDidChange: return "activeSpaceDidChange";
        case WorkspaceEvent::didWake: return "didWake";
        case WorkspaceEvent::accessibilityDisplayOptionsDidChange: return "accessibilityDisplayOptionsDidChange";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers that
    // check enum switches can point out a new event that has no name yet.
    return "unknown";
}

Desktop::Desktop(ManualScheduler& scheduler) : Desktop(scheduler, Options{}) {}

// calls_ keeps a reference to the scheduler as its clock, so the scheduler must outlive the
// desktop. The levels_ table starts from the windowLevels constants and can be changed per key
// through setWindowLevel.
Desktop::Desktop(ManualScheduler& scheduler, Options options)
    : scheduler_(scheduler),
      options_(std::move(options)),
      calls_(scheduler),
      workspace_(*this),
      windowServer_(*this),
      spaces_(*this),
      accessibility_(*this),
      simDisplays_(scheduler, calls_),
      pointer_(scheduler, calls_),
      sleepWake_(calls_),
      frameClock_(scheduler, calls_),
      permissions_(scheduler, calls_),
      appearance_(calls_),
      hotKeys_(calls_),
      windowReservation_(calls_),
      reservableWindows_(scheduler, calls_),
      windowCapture_(scheduler),
      responsiveness_(scheduler),
      applicationBus_(scheduler, calls_),
      menuBar_(scheduler, calls_),
      offscreenContents_(scheduler),
      nextPid_(options_.firstPid),
      levels_{{WindowLevelKey::dock, windowLevels::dock},
              {WindowLevelKey::popUpMenu, windowLevels::popUpMenu},
              {WindowLevelKey::screenSaver, windowLevels::screenSaver},
              {WindowLevelKey::desktopIcon, windowLevels::desktopIcon}} {
    // This application runs before anything is watched: nothing is announced.
    ownSerial_ = nextSerial_++;
    // Its launch date is the date at uptime zero, and the last argument marks it as having
    // finished launching.
    auto own =
        std::make_shared<SimApplication>(options_.ownPid, options_.ownApplication, options_.dateAtZeroUptime, true);
    processes_.emplace(ownSerial_, Process(own, ownSerial_));
}

// Observers are collected as strong pointers under the lock and detached after it, so detach runs
// without mutex_ held and no observer can disappear halfway through the loop.
Desktop::~Desktop() {
    timers_.clear();
    std::vector<std::shared_ptr<SimObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : observers_)
            if (auto observer = weak.lock()) observers.push_back(std::move(observer));
    }
    for (const auto& observer : observers) observer->detach();
}

// The services are plain pointers to members of this desktop, so they are valid only as long as it
// lives.
Platform::Services Desktop::platformServices() {
    Platform::Services services;
    services.workspace = &workspace_;
    services.windowServer = &windowServer_;
    services.spaces = &spaces_;
    services.accessibility = &accessibility_;
    services.displays = &simDisplays_;
    services.pointerInput = &pointer_;
    services.sleepWake = &sleepWake_;
    services.frameClock = &frameClock_;
    services.permissions = &permissions_;
    services.appearance = &appearance_;
    services.desktopOverview = &desktopOverview_;
    services.globalHotKeys = &hotKeys_;
    services.windowReservation = &windowReservation_;
    services.reservableWindows = &reservableWindows_;
    services.windowCapture = &windowCapture_;
    services.desktopPictures = &desktopPictures_;
    services.keyboardGrab = &keyboardGrab_;
    services.responsiveness = &responsiveness_;
    services.applicationBus = &applicationBus_;
    services.offscreenContents = &offscreenContents_;
    services.menuBar = &menuBar_;
    services.inputMethod = &inputMethod_;
    return services;
}

// Gives the short form of an element for the log: pid 0 with reference 1 is "system", pid 500 with
// reference 0 is the application itself and gives "500", and pid 500 with reference 12 gives
// "500.12".
std::string Desktop::describe(const ax::Element& element) {
    if (element.pid() == 0 && element.reference() == 1) return "system";
    if (element.reference() == 0) return decimal(element.pid());
    return decimal(element.pid()) + "." + decimal(element.reference());
}

void Desktop::record(std::string service, std::string call, std::string argument, double began) {
    calls_.append(CallLog::Call{std::move(service), std::move(call), std::move(argument), began, scheduler_.uptime()});
}

// Hands the deliveries to the scheduler in the order they were queued, then the window list
// changes after them. Call it with mutex_ released, because windowListChanged takes that mutex
// itself.
void Desktop::post(Outbox& outbox) {
    for (auto& [label, delivery] : outbox.deliveries) scheduler_.post(std::move(label), std::move(delivery));
    outbox.deliveries.clear();
    windowListChanged();
}

// Windows of the desktop's own process are left out of the per-window report. The stacking and
// desktops flags are set elsewhere without this check, so opening an own window still counts as a
// stacking change.
void Desktop::changedLocked(const Window& window, WindowChangeKinds kinds) {
    if (window.pid == options_.ownPid) return;
    unannounced_.add(window.number, window.pid, kinds);
}

// Takes what has gathered since the last call and either merges it into the delivery already
// waiting or posts a new one. Three changes made before the scheduler runs therefore reach the
// handlers as one merged report.
void Desktop::windowListChanged() {
    WindowChanges changes;
    {
        std::lock_guard lock(mutex_);
        changes = std::exchange(unannounced_, WindowChanges{});
    }
    // The changes were already taken out above, so those made while announcing is off are dropped
    // and do not turn up once it is switched on.
    if (changes.isEmpty() || !announcesWindowChanges_) return;
    {
        // The pending changes have a mutex of their own because the posted delivery reaches them
        // without going through the desktop or its mutex_.
        std::lock_guard lock(pendingChanges_->mutex);
        if (pendingChanges_->changes) {
            // The delivery on its way tells of these too.
            pendingChanges_->changes->merge(changes);
            return;
        }
        pendingChanges_->changes = std::move(changes);
    }
    // The posted task may still be queued when the desktop is gone. With weak pointers it then
    // finds nothing and ends, instead of touching destroyed state.
    std::weak_ptr<Subscribers<ChangeHandler>> weakObservers = windowListObservers_;
    std::weak_ptr<PendingChanges> weakPending = pendingChanges_;
    scheduler_.post("window server change", [weakObservers, weakPending] {
        const auto pending = weakPending.lock();
        if (!pending) return;
        WindowChanges delivered;
        {
            std::lock_guard lock(pending->mutex);
            if (!pending->changes) return;
            // The slot is emptied before the handlers run. A change made by a handler then posts a
            // new delivery, where otherwise it would be merged into a report that has already gone
            // out.
            delivered = std::move(*std::exchange(pending->changes, std::nullopt));
        }
        if (const auto observers = weakObservers.lock())
            observers->forEach([&delivered](const ChangeHandler& changed) {
                // A copy, so a handler may cancel its own subscription.
                const auto handler = changed;
                if (handler) handler(delivered);
                return true;
            });
    });
}

// --- Lookups

Desktop::Process* Desktop::processLocked(const RunningApplication& application) {
    // Compares the address of the application object, not its pid. A handle to an application that
    // has quit finds nothing, even if a relaunch took over the same pid, and the public calls then
    // leave the desktop as it is.
    for (auto& [serial, process] : processes_)
        if (process.application.get() == &application) return &process;
    return nullptr;
}

Desktop::Process* Desktop::livePidLocked(std::int32_t pid) {
    // quitLocked erases a process when it ends, so a match here is a running one, the desktop's
    // own process included.
    for (auto& [serial, process] : processes_)
        if (process.pid() == pid) return &process;
    return nullptr;
}

// An unknown number throws, so a test that uses a closed window fails at that call. The reference
// points into windows_ and ends when the window is closed.
Desktop::Window& Desktop::windowLocked(std::uint32_t window) {
    const auto found = windows_.find(window);
    if (found == windows_.end()) throw std::out_of_range("the simulated desktop has no window " + decimal(window));
    return found->second;
}

const Desktop::Window& Desktop::windowLocked(std::uint32_t window) const {
    const auto found = windows_.find(window);
    if (found == windows_.end()) throw std::out_of_range("the simulated desktop has no window " + decimal(window));
    return found->second;
}

// Returns null for an unknown Space; some callers ignore that and others throw. Use the pointer
// under the same lock, since addSpace may later grow displays_.
Desktop::DisplayRecord* Desktop::displayOfSpaceLocked(std::uint64_t space) {
    for (auto& display : displays_)
        for (const auto& each : display.spaces)
            if (each.id == space) return &display;
    return nullptr;
}

// Each display has its own current Space, so several Spaces can be current at once. A display
// without one matches nothing.
bool Desktop::isCurrentSpaceLocked(std::uint64_t space) const {
    return std::any_of(displays_.begin(), displays_.end(),
                       [&](const DisplayRecord& display) { return display.current == space; });
}

// Being minimized or belonging to a hidden application outweighs everything else, even allSpaces.
// Layer and alpha play no part: a fully transparent window still counts as on screen.
bool Desktop::onScreenLocked(const Window& window) const {
    if (window.minimized) return false;
    const auto process = processes_.find(window.process);
    if (process == processes_.end() || process->second.application->isHidden()) return false;
    if (window.allSpaces) return true;
    // Where there are no Spaces, a window is on the one desktop there is.
    if (window.spaces.empty())
        return std::none_of(displays_.begin(), displays_.end(),
                            [](const DisplayRecord& display) { return display.current.has_value(); });
    // One current Space is enough: a window on Spaces 3 and 5 is on screen while either is shown
    // by some display.
    return std::any_of(window.spaces.begin(), window.spaces.end(),
                       [&](std::uint64_t space) { return isCurrentSpaceLocked(space); });
}

// Walks order_ and not windows_, so the numbers come back front to back.
std::vector<std::uint32_t> Desktop::accessibleWindowsLocked(std::uint64_t process) const {
    std::vector<std::uint32_t> found;
    for (const auto number : order_) {
        const auto& window = windows_.at(number);
        if (window.process == process && window.accessible) found.push_back(number);
    }
    return found;
}

WindowListEntry Desktop::entryLocked(const Window& window) const {
    WindowListEntry entry;
    entry.number = window.number;
    entry.ownerPid = window.pid;
    // The owner's name is filled in only while the process is still listed; otherwise the entry
    // keeps its default.
    if (const auto process = processes_.find(window.process); process != processes_.end())
        entry.ownerName = process->second.application->localizedName();
    entry.name = window.title;
    entry.layer = window.layer;
    entry.bounds = window.bounds;
    entry.alpha = window.alpha;
    entry.onScreen = onScreenLocked(window);
    if (window.fullScreenSpace) entry.fullScreen = true;
    return entry;
}

// --- Announcements

void Desktop::announceLocked(WorkspaceEvent event, RunningApplicationPtr application, Outbox& outbox) {
    // A Space change shows other windows; the windows of a launch, a quit or a hiding
    // tell of their own changes.
    if (event == WorkspaceEvent::activeSpaceDidChange) unannounced_.desktops = true;
    // Subscriptions cancelled since the last announcement are swept out here, before the receivers
    // are chosen.
    std::erase_if(subscriptions_, [](const auto& subscription) { return subscription->cancelled.load(); });
    // The receivers are settled now, not at delivery. Someone who subscribes between the event and
    // its delivery does not hear of it, and the shared pointers keep the chosen subscriptions
    // alive until then.
    std::vector<std::shared_ptr<Subscription>> receivers;
    for (const auto& subscription : subscriptions_)
        if (subscription->event == event) receivers.push_back(subscription);
    outbox.deliveries.emplace_back("workspace " + std::string(eventName(event)),
                                   [receivers = std::move(receivers), application = std::move(application)] {
                                       for (const auto& receiver : receivers) {
                                           // Checked again because a subscription may be cancelled
                                           // after the event was queued, or by a handler that ran
                                           // earlier in this same loop.
                                           if (receiver->cancelled) continue;
                                           // A copy, so a handler may cancel its own subscription.
                                           const auto handler = receiver->handler;
                                           if (handler) handler(application);
                                       }
                                   });
}

// Queues a notification for the observers registered on the element itself or, through reference
// 0, on its whole application. With reference 7, both {process, 7, name} and {process, 0, name}
// match, and an observer holding both registrations still gets one delivery.
void Desktop::notifyLocked(std::uint64_t process, std::uint64_t reference, std::string_view notification,
                           Outbox& outbox) {
    const auto found = processes_.find(process);
    if (found == processes_.end()) return;
    // The pid is copied into the element now, because the process may have quit by the time the
    // notification is delivered.
    const ax::Element element(found->second.pid(), reference);
    const SimObserver::Key exact{process, reference, std::string(notification)};
    const SimObserver::Key whole{process, 0, std::string(notification)};
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : observers_) {
        auto observer = weak.lock();
        if (!observer) continue;
        // This strong pointer may become the last one if the owner lets go meanwhile. Kept in the
        // Outbox, the observer is then destroyed after mutex_ is released and not under it.
        outbox.released.push_back(observer);
        if (observer->isInvalid() || observer->pid() != element.pid()) continue;
        if (!observer->registrations.contains(exact) && !observer->registrations.contains(whole)) continue;
        // The delivery holds the observer weakly, so one dropped before the scheduler gets to it
        // hears nothing.
        outbox.deliveries.emplace_back("accessibility " + std::string(notification),
                                       [weak, element, name = std::string(notification)] {
                                           if (const auto receiver = weak.lock()) receiver->deliver(element, name);
                                       });
    }
}

// An inaccessible window sends no accessibility notifications, though its changes still reach the
// window change report.
void Desktop::notifyWindowLocked(const Window& window, std::string_view notification, Outbox& outbox) {
    if (window.accessible) notifyLocked(window.process, window.reference, notification, outbox);
}

// --- Applications

RunningApplicationPtr Desktop::ownApplication() const {
    std::lock_guard lock(mutex_);
    return processes_.at(ownSerial_).application;
}

// The steps shared by launch, relaunch and launchInstalledLocked: choose a pid, store the process
// under a new serial and queue the launch event. The caller holds mutex_ and posts the Outbox
// afterwards.
RunningApplicationPtr Desktop::launchLocked(ApplicationSetup setup, std::optional<std::int32_t> pid, Outbox& outbox) {
    if (pid) {
        // Checked before anything is stored, so a refused launch leaves the desktop as it was.
        if (livePidLocked(*pid)) throw std::logic_error("process id " + decimal(*pid) + " is in use");
    } else {
        while (livePidLocked(nextPid_) || nextPid_ == options_.ownPid) ++nextPid_;
        // The counter moves past the pid it gives out. With the counter at 500 and 500 already
        // taken by an explicit launch, this application gets 501 and the next search starts at
        // 502, so a pid freed by a quit is not handed out again by this path.
        pid = nextPid_++;
    }
    const std::uint64_t serial = nextSerial_++;
    std::optional<Date> launched;
    // The date follows virtual time: a launch at uptime 12.5 is dated 12.5 seconds after
    // dateAtZeroUptime. Without reportsLaunchDate it stays unset.
    if (setup.reportsLaunchDate)
        launched = options_.dateAtZeroUptime +
                   std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(scheduler_.uptime()));
    // Read now because setup is moved away on the next line.
    const double duration = setup.launchDuration;
    // Written as a negated comparison, so a duration of zero or below means the application has
    // finished launching at once and needs no timer.
    auto application = std::make_shared<SimApplication>(*pid, std::move(setup), launched, !(duration > 0));
    processes_.emplace(serial, Process(application, serial));
    // The timer holds the application weakly, so one that quits during its launch is not kept
    // alive by it.
    if (duration > 0)
        timers_.emplace_back(scheduler_.after(duration, "simulated launch", [weak = std::weak_ptr(application)] {
            if (const auto launching = weak.lock()) launching->setFinishedLaunching();
        }));
    // The event marks the start of the launch, even when launchDuration puts its finish later. The
    // process is already in processes_, so handlers can look it up.
    announceLocked(WorkspaceEvent::didLaunchApplication, application, outbox);
    return application;
}

RunningApplicationPtr Desktop::launch(ApplicationSetup setup, std::optional<std::int32_t> pid) {
    // Declared outside the locked block, here and in the calls below, so that it can be posted
    // after the lock ends and the observers it holds are let go without mutex_.
    Outbox outbox;
    RunningApplicationPtr application;
    {
        std::lock_guard lock(mutex_);
        application = launchLocked(std::move(setup), pid, outbox);
    }
    post(outbox);
    return application;
}

// Ends a launch by hand. The timer from launchLocked is not removed and may mark the application
// as finished a second time. An application that has quit is ignored.
void Desktop::finishLaunching(const RunningApplicationPtr& application) {
    std::lock_guard lock(mutex_);
    if (auto* process = processLocked(*application)) process->application->setFinishedLaunching();
}

void Desktop::quitLocked(Process& process, Outbox& outbox) {
    const std::uint64_t serial = process.serial;
    // The numbers are collected first because closing a window erases it from windows_, which must
    // not happen while that container is being walked.
    std::vector<std::uint32_t> owned;
    for (const auto& [number, window] : windows_)
        if (window.process == serial) owned.push_back(number);
    // Closed without announcing: the windows of a quitting process send no elementDestroyed and
    // hand focus to no sibling, but the window change report still lists them as gone.
    for (const auto number : owned) closeWindowLocked(number, false, outbox);
    // Removes what closing the windows did not reach, such as nodes that hang from no window.
    std::erase_if(nodes_, [&](const auto& node) { return node.second.process == serial; });
    // A copy of the shared pointer, needed because erasing the process below destroys the one it
    // holds.
    const auto application = process.application;
    const bool wasActive = active_ == serial;
    if (wasActive) {
        // Must be cleared before activateNextLocked runs. Otherwise activateLocked would look up
        // the previous application by a serial that is no longer in processes_, and that lookup
        // throws.
        active_.reset();
        application->setActive(false);
    }
    application->setTerminated();
    // From here on the process parameter refers to a destroyed object; only the copied serial and
    // application may be used.
    processes_.erase(serial);
    announceLocked(WorkspaceEvent::didTerminateApplication, application, outbox);
    // Comes after the termination is queued, so subscribers hear of the quit before they hear of
    // the next application's activation.
    if (wasActive) activateNextLocked(serial, outbox);
}

void Desktop::quit(const RunningApplicationPtr& application) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (auto* process = processLocked(*application)) quitLocked(*process, outbox);
    }
    post(outbox);
}

RunningApplicationPtr Desktop::relaunch(const RunningApplicationPtr& application, bool samePid) {
    const auto* sim = dynamic_cast<const SimApplication*>(application.get());
    // Only a SimApplication carries the setup needed to launch again. A null pointer fails the
    // cast too and throws here.
    if (!sim) throw std::invalid_argument("not an application of the simulated desktop");
    Outbox outbox;
    RunningApplicationPtr relaunched;
    {
        std::lock_guard lock(mutex_);
        // Quitting and launching share one lock, so no other launch can take the pid in between.
        // If the application had already quit and another process now has its pid, asking for the
        // same pid throws in launchLocked.
        if (auto* process = processLocked(*application)) quitLocked(*process, outbox);
        relaunched = launchLocked(sim->setup(), samePid ? std::optional(sim->pid()) : std::nullopt, outbox);
    }
    post(outbox);
    return relaunched;
}

// Queues events in a fixed order: unhide, then the deactivation of the previous application, then
// this one's activation. If the application is already active those last two are skipped, but its
// windows are still brought forward.
void Desktop::activateLocked(Process& process, bool allWindows, Outbox& outbox) {
    if (process.application->isHidden()) unhideLocked(process, outbox);
    if (active_ != process.serial) {
        if (active_) {
            auto& previous = processes_.at(*active_);
            previous.application->setActive(false);
            notifyLocked(previous.serial, 0, ax::notification::applicationDeactivated, outbox);
            announceLocked(WorkspaceEvent::didDeactivateApplication, previous.application, outbox);
        }
        active_ = process.serial;
        process.application->setActive(true);
        notifyLocked(process.serial, 0, ax::notification::applicationActivated, outbox);
        announceLocked(WorkspaceEvent::didActivateApplication, process.application, outbox);
    }
    if (allWindows) {
        std::vector<std::uint32_t> owned;
        // The windows are collected before any is moved, since placeLocked rearranges order_. On
        // one layer, an order of A1, B, A2 yields A1 and A2; raising A2 and then A1 gives A1, A2,
        // B.
        for (const auto number : order_)
            if (windows_.at(number).process == process.serial) owned.push_back(number);
        // Back to front, so they keep their order among themselves.
        for (auto each = owned.rbegin(); each != owned.rend(); ++each) placeLocked(*each, true);
    } else if (process.focused) {
        // Without allWindows only the focused window comes forward; an application with no focused
        // window leaves the stacking alone.
        placeLocked(*process.focused, true);
    }
}

// Picks the frontmost window that is on screen, on layer 0 and owned by a regular application
// other than the leaving one, and activates its owner. If there is none, no application is active
// afterwards.
void Desktop::activateNextLocked(std::uint64_t leaving, Outbox& outbox) {
    for (const auto number : order_) {
        const auto& window = windows_.at(number);
        if (window.process == leaving || window.layer != 0 || !onScreenLocked(window)) continue;
        auto& process = processes_.at(window.process);
        if (process.application->activationPolicy() != ActivationPolicy::regular) continue;
        activateLocked(process, false, outbox);
        // The loop has to end here, because activateLocked may have rearranged order_ while it is
        // being walked.
        return;
    }
}

// Hiding a hidden application does nothing, so events are not repeated. Subscribers hear of the
// hiding first, then the deactivation, then the activation of the application that takes over.
void Desktop::hideLocked(Process& process, Outbox& outbox) {
    if (process.application->isHidden()) return;
    process.application->setHidden(true);
    for (const auto& [number, window] : windows_)
        if (window.process == process.serial) changedLocked(window, WindowChange::state);
    notifyLocked(process.serial, 0, ax::notification::applicationHidden, outbox);
    announceLocked(WorkspaceEvent::didHideApplication, process.application, outbox);
    if (active_ == process.serial) {
        // Cleared before activateNextLocked, or activateLocked would deactivate this application
        // again and queue those events twice.
        active_.reset();
        process.application->setActive(false);
        notifyLocked(process.serial, 0, ax::notification::applicationDeactivated, outbox);
        announceLocked(WorkspaceEvent::didDeactivateApplication, process.application, outbox);
        activateNextLocked(process.serial, outbox);
    }
}

// Only makes the windows visible again. It neither activates the application nor changes the
// stacking; activateLocked does that after calling it.
void Desktop::unhideLocked(Process& process, Outbox& outbox) {
    if (!process.application->isHidden()) return;
    process.application->setHidden(false);
    for (const auto& [number, window] : windows_)
        if (window.process == process.serial) changedLocked(window, WindowChange::state);
    notifyLocked(process.serial, 0, ax::notification::applicationShown, outbox);
    announceLocked(WorkspaceEvent::didUnhideApplication, process.application, outbox);
}

void Desktop::activate(const RunningApplicationPtr& application, bool allWindows) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (auto* process = processLocked(*application)) activateLocked(*process, allWindows, outbox);
    }
    post(outbox);
}

void Desktop::hide(const RunningApplicationPtr& application) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (auto* process = processLocked(*application)) hideLocked(*process, outbox);
    }
    post(outbox);
}

void Desktop::unhide(const RunningApplicationPtr& application) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (auto* process = processLocked(*application)) unhideLocked(*process, outbox);
    }
    post(outbox);
}

void Desktop::install(ApplicationSetup setup) {
    if (!setup.bundlePath) throw std::invalid_argument("an installed application needs a path");
    std::lock_guard lock(mutex_);
    // The key is read before the setup is moved, because the move takes place only when the
    // assignment itself runs. Installing again under the same path replaces the earlier setup.
    installed_[*setup.bundlePath] = std::move(setup);
}

void Desktop::handStartsTo(const std::string& applicationPath, std::int32_t pid, double after) {
    std::lock_guard lock(mutex_);
    handovers_[applicationPath] = {pid, after};
}

void Desktop::setURLHandler(const std::string& scheme, const std::string& applicationPath) {
    std::lock_guard lock(mutex_);
    urlHandlers_[scheme] = applicationPath;
}

// An application already running from this path is activated and not started a second time.
// Returns false when the path is neither running nor installed.
bool Desktop::launchInstalledLocked(const std::string& path, Outbox& outbox) {
    for (auto& [serial, process] : processes_)
        if (process.application->bundlePath() == path) {
            activateLocked(process, false, outbox);
            return true;
        }
    const auto found = installed_.find(path);
    if (found == installed_.end()) return false;
    // The setup is passed as a copy and stays in installed_, so the application can be launched
    // again after it quits.
    const auto application = launchLocked(found->second, std::nullopt, outbox);
    // The lookup cannot come back null: launchLocked stored this process a moment ago under the
    // same lock.
    activateLocked(*processLocked(*application), false, outbox);
    return true;
}

void Desktop::setReduceMotion(bool reduceMotion) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        // Setting the same value again is silent, so subscribers hear of real changes only.
        if (reduceMotion_ == reduceMotion) return;
        reduceMotion_ = reduceMotion;
        announceLocked(WorkspaceEvent::accessibilityDisplayOptionsDidChange, nullptr, outbox);
    }
    post(outbox);
}

void Desktop::wake() { announce(WorkspaceEvent::didWake, nullptr); }

// Queues an event without changing any state behind it. The application is null for events that
// concern none, as with wake.
void Desktop::announce(WorkspaceEvent event, RunningApplicationPtr application) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        announceLocked(event, std::move(application), outbox);
    }
    post(outbox);
}

// --- Spaces

std::uint64_t Desktop::addSpace(const std::string& display, std::int32_t type) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        auto record = std::find_if(displays_.begin(), displays_.end(),
                                   [&](const DisplayRecord& each) { return each.id == display; });
        // A display comes into being with its first Space and has no current one until the lines
        // below give it one.
        if (record == displays_.end())
            record = displays_.insert(displays_.end(), DisplayRecord{display, {}, std::nullopt});
        id = nextSpace_++;
        record->spaces.push_back(Space{id, type});
        // The first Space added to a display becomes its current one; later ones do not replace
        // it. No activeSpaceDidChange is raised for this, only the window change report.
        if (!record->current) record->current = id;
        unannounced_.desktops = true;
    }
    windowListChanged();
    return id;
}

void Desktop::removeSpace(std::uint64_t space) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        auto* display = displayOfSpaceLocked(space);
        // An unknown Space is ignored here, while switchToSpace throws for one.
        if (!display) return;
        unannounced_.desktops = true;
        std::erase_if(display->spaces, [&](const Space& each) { return each.id == space; });
        // When the shown Space goes, the display falls back to the first one left, or to none. The
        // event is queued in both cases.
        if (display->current == space) {
            display->current.reset();
            if (!display->spaces.empty()) display->current = display->spaces.front().id;
            announceLocked(WorkspaceEvent::activeSpaceDidChange, nullptr, outbox);
        }
        // Has to follow the choice of a new current Space, because the windows left without one
        // are moved there.
        rehomeLocked(space, *display);
    }
    post(outbox);
}

void Desktop::rehomeLocked(std::uint64_t removed, const DisplayRecord& display) {
    // Takes the removed Space from each window that has it, and moves a window only if it has no
    // other left. With Space 4 removed and 2 current, a window on {4} ends on {2}, and one on {4,
    // 6} stays on {6}. If the display has no current Space, the window's set stays empty.
    for (auto& [number, window] : windows_)
        if (window.spaces.erase(removed) && window.spaces.empty() && display.current)
            window.spaces.insert(*display.current);
}

// Changes the current Space of the one display that owns it; other displays keep theirs. Switching
// to the Space already shown queues no event, and an unknown one throws.
void Desktop::switchToSpaceLocked(std::uint64_t space, Outbox& outbox) {
    auto* display = displayOfSpaceLocked(space);
    if (!display) throw std::out_of_range("the simulated desktop has no Space " + decimal(space));
    if (display->current == space) return;
    display->current = space;
    announceLocked(WorkspaceEvent::activeSpaceDidChange, nullptr, outbox);
}

void Desktop::switchToSpace(std::uint64_t space) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        switchToSpaceLocked(space, outbox);
    }
    post(outbox);
}

// Raises no workspace event. The change is told only through the desktops flag of the window
// change report.
void Desktop::setSeparateSpaces(bool separate) {
    {
        std::lock_guard lock(mutex_);
        separateSpaces_ = separate;
        unannounced_.desktops = true;
    }
    windowListChanged();
}

void Desktop::setSpacesAvailable(bool available) {
    {
        std::lock_guard lock(mutex_);
        spacesAvailable_ = available;
        unannounced_.desktops = true;
    }
    windowListChanged();
}

// --- Windows

void Desktop::placeLocked(std::uint32_t number, bool front) {
    unannounced_.stacking = true;
    // Taken out first so that the number appears once and the window is not compared with itself.
    // A new window is simply not found, and the same code then inserts it.
    std::erase(order_, number);
    // The window must already be in windows_ with its final layer, or it is missing or sorted
    // wrongly.
    const std::int32_t layer = windows_.at(number).layer;
    // Keeps order_ sorted by layer, highest first, and places the window at the front or back of
    // its own layer. With layers 25, 0, 0, -1 in the list, a window of layer 0 goes to index 1 for
    // the front and index 3 for the back.
    const auto position = std::find_if(order_.begin(), order_.end(), [&](std::uint32_t other) {
        const std::int32_t otherLayer = windows_.at(other).layer;
        return front ? otherLayer <= layer : otherLayer < layer;
    });
    order_.insert(position, number);
}

// Focus is kept per process and is separate from which application is active. Only a gain sends
// focusedWindowChanged; clearing the focus or setting it again to the same window is silent.
void Desktop::setFocusLocked(Process& process, std::optional<std::uint32_t> window, Outbox& outbox) {
    if (process.focused == window) return;
    process.focused = window;
    if (window) notifyWindowLocked(windows_.at(*window), ax::notification::focusedWindowChanged, outbox);
}

// Gives focus to the process's frontmost accessible window that is not minimized, whatever its
// layer or Space, and clears it if there is none.
void Desktop::refocusLocked(Process& process, Outbox& outbox) {
    for (const auto number : order_) {
        const auto& window = windows_.at(number);
        if (window.process == process.serial && window.accessible && !window.minimized) {
            setFocusLocked(process, number, outbox);
            return;
        }
    }
    setFocusLocked(process, std::nullopt, outbox);
}

// Builds the window completely, then stores it and announces it. The new window becomes the
// focused one of its process, but the application is not activated.
std::uint32_t Desktop::openWindow(WindowSetup setup) {
    Outbox outbox;
    std::uint32_t number = 0;
    {
        std::lock_guard lock(mutex_);
        auto* process = livePidLocked(setup.pid);
        if (!process) throw std::invalid_argument("no running process " + decimal(setup.pid) + " to own a window");
        Window window;
        window.number = number = nextWindowNumber_++;
        window.process = process->serial;
        window.pid = setup.pid;
        window.reference = nextReference_++;
        window.title = std::move(setup.title);
        window.bounds = setup.bounds;
        window.layer = setup.layer;
        window.alpha = setup.alpha;
        window.allSpaces = setup.allSpaces;
        window.subrole = std::move(setup.subrole);
        window.document = std::move(setup.document);
        window.modal = setup.modal;
        window.minimizable = setup.minimizable;
        window.accessible = setup.accessible;
        if (setup.space) {
            // Checked before the window or its buttons are stored, so a throw leaves the tables
            // without half a window.
            if (!displayOfSpaceLocked(*setup.space))
                throw std::out_of_range("the simulated desktop has no Space " + decimal(*setup.space));
            window.spaces.insert(*setup.space);
        } else if (!setup.allSpaces) {
            // With no Space named, the window goes to the current one of the first display that
            // has one. Without Spaces its set stays empty, which onScreenLocked takes as being on
            // the single desktop.
            for (const auto& display : displays_)
                if (display.current) {
                    window.spaces.insert(*display.current);
                    break;
                }
        }
        // Stores a button node whose parent is the window element and returns its reference.
        const auto button = [&](Node::Kind kind, std::string_view subrole) {
            Node node;
            node.kind = kind;
            node.process = process->serial;
            node.pid = setup.pid;
            node.parent = ax::Element(setup.pid, window.reference);
            node.window = number;
            node.attributes.emplace(std::string(ax::attribute::role), ax::Value{std::string(ax::role::button)});
            node.attributes.emplace(std::string(ax::attribute::subrole), ax::Value{std::string(subrole)});
            node.actions.emplace_back(ax::action::press);
            // Buttons and windows draw from the same counter, so a reference names either a window
            // or a node and not both.
            const std::uint64_t reference = nextReference_++;
            nodes_.emplace(reference, std::move(node));
            return reference;
        };
        if (window.minimizable) window.minimizeButton = button(Node::Kind::minimizeButton, ax::subrole::minimizeButton);
        window.closeButton = button(Node::Kind::closeButton, ax::subrole::closeButton);
        windowsByReference_.emplace(window.reference, number);
        // Saved because the window is moved into windows_ on the next line.
        const bool accessible = window.accessible;
        windows_.emplace(number, std::move(window));
        // The steps from here need the window in windows_: placeLocked reads its layer there and
        // setFocusLocked looks it up to notify.
        changedLocked(windows_.at(number), WindowChange::appeared);
        placeLocked(number, true);
        notifyWindowLocked(windows_.at(number), ax::notification::windowCreated, outbox);
        if (accessible) setFocusLocked(*process, number, outbox);
    }
    post(outbox);
    return number;
}

// Removes the window from every table that names it. The announce flag is false when the whole
// process quits, which leaves out the notification and the search for a new focus.
void Desktop::closeWindowLocked(std::uint32_t number, bool announce, Outbox& outbox) {
    // A copy, since the entry in windows_ is erased below while its process and children are still
    // needed.
    const Window window = windowLocked(number);
    changedLocked(window, WindowChange::went);
    if (announce) notifyWindowLocked(window, ax::notification::elementDestroyed, outbox);
    // Must go together with the entry in windows_: the walks over order_ look each number up with
    // at, which throws on one left behind.
    std::erase(order_, number);
    windowsByReference_.erase(window.reference);
    // Takes down the tree of nodes with a list in place of recursion, starting from the two
    // buttons and the window's direct children. References that have no node are skipped.
    std::vector<std::uint64_t> doomed{window.minimizeButton, window.closeButton};
    doomed.insert(doomed.end(), window.children.begin(), window.children.end());
    while (!doomed.empty()) {
        const auto reference = doomed.back();
        doomed.pop_back();
        if (const auto node = nodes_.find(reference); node != nodes_.end()) {
            // The children are copied out before the erase, which destroys the list that names
            // them.
            doomed.insert(doomed.end(), node->second.children.begin(), node->second.children.end());
            nodes_.erase(node);
        }
    }
    windows_.erase(number);
    if (const auto process = processes_.find(window.process);
        process != processes_.end() && process->second.focused == number) {
        // The focus is cleared in any case, as it would otherwise name a window that no longer
        // exists.
        process->second.focused.reset();
        if (announce) refocusLocked(process->second, outbox);
    }
}

void Desktop::closeWindow(std::uint32_t window) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        closeWindowLocked(window, true, outbox);
    }
    post(outbox);
}

void Desktop::raise(std::uint32_t window) {
    {
        std::lock_guard lock(mutex_);
        // Called for its check alone: an unknown number throws here, before placeLocked touches
        // the order.
        windowLocked(window);
        // Moves the window within its layer only. Neither the focus nor the active application
        // changes, so there are no events and no Outbox.
        placeLocked(window, true);
    }
    windowListChanged();
}

void Desktop::lower(std::uint32_t window) {
    {
        std::lock_guard lock(mutex_);
        windowLocked(window);
        placeLocked(window, false);
    }
    windowListChanged();
}

// Raises the window and makes it the focused one of its process without activating that process. A
// minimized or inaccessible window is only restacked.
void Desktop::focus(std::uint32_t number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        auto& window = windowLocked(number);
        placeLocked(number, true);
        if (window.accessible && !window.minimized) setFocusLocked(processes_.at(window.process), number, outbox);
    }
    post(outbox);
}

void Desktop::moveToSpace(std::uint32_t number, std::uint64_t space) {
    {
        std::lock_guard lock(mutex_);
        auto& window = windowLocked(number);
        if (!displayOfSpaceLocked(space))
            throw std::out_of_range("the simulated desktop has no Space " + decimal(space));
        // The new Space replaces all earlier ones and ends allSpaces, so the window is on this one
        // alone. The display does not switch to it.
        window.spaces = {space};
        window.allSpaces = false;
        changedLocked(window, WindowChange::desktop);
        placeLocked(number, true);
    }
    windowListChanged();
}

// Records one frame change however many sides differ, then notifies of the move before the resize.
// Going from 0, 0, 800, 600 to 0, 20, 800, 600 sends moved only, and equal bounds send nothing.
void Desktop::setBoundsLocked(Window& window, zavorovu::Rect bounds, Outbox& outbox) {
    const bool moved = window.bounds.x != bounds.x || window.bounds.y != bounds.y;
    const bool resized = window.bounds.w != bounds.w || window.bounds.h != bounds.h;
    window.bounds = bounds;
    if (moved || resized) changedLocked(window, WindowChange::frame);
    if (moved) notifyWindowLocked(window, ax::notification::moved, outbox);
    if (resized) notifyWindowLocked(window, ax::notification::resized, outbox);
}

void Desktop::setBounds(std::uint32_t window, zavorovu::Rect bounds) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        setBoundsLocked(windowLocked(window), bounds, outbox);
    }
    post(outbox);
}

void Desktop::setTitle(std::uint32_t number, std::optional<std::string> title) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        auto& window = windowLocked(number);
        // No title and an empty title differ, so changing from one to the other is announced.
        if (window.title == title) return;
        window.title = std::move(title);
        changedLocked(window, WindowChange::name);
        notifyWindowLocked(window, ax::notification::titleChanged, outbox);
    }
    post(outbox);
}

void Desktop::setAlpha(std::uint32_t window, double alpha) {
    {
        std::lock_guard lock(mutex_);
        auto& changed = windowLocked(window);
        changed.alpha = alpha;
        // Recorded even when the value is the same as before, and without an accessibility
        // notification.
        changedLocked(changed, WindowChange::opacity);
    }
    windowListChanged();
}

void Desktop::setLayer(std::uint32_t window, std::int32_t layer) {
    {
        std::lock_guard lock(mutex_);
        auto& changed = windowLocked(window);
        // Set before placeLocked, which reads it to find the place. The window ends up in front of
        // the others on its new layer.
        changed.layer = layer;
        changedLocked(changed, WindowChange::level);
        placeLocked(window, true);
    }
    windowListChanged();
}

void Desktop::minimizeLocked(Window& window, bool minimized, Outbox& outbox) {
    if (window.minimized == minimized) return;
    // Set before refocusLocked is called, which skips minimized windows and so cannot choose this
    // one again.
    window.minimized = minimized;
    changedLocked(window, WindowChange::state);
    auto& process = processes_.at(window.process);
    if (minimized) {
        notifyWindowLocked(window, ax::notification::windowMiniaturized, outbox);
        // Focus moves on only if this window had it; minimizing another window of the process
        // leaves it where it is.
        if (process.focused == window.number) refocusLocked(process, outbox);
    } else {
        // A restored window comes back to the front of its layer and, if accessible, takes the
        // focus of its process.
        placeLocked(window.number, true);
        notifyWindowLocked(window, ax::notification::windowDeminiaturized, outbox);
        if (window.accessible) setFocusLocked(process, window.number, outbox);
    }
}

void Desktop::minimize(std::uint32_t window) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        minimizeLocked(windowLocked(window), true, outbox);
    }
    post(outbox);
}

void Desktop::deminimize(std::uint32_t window) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        minimizeLocked(windowLocked(window), false, outbox);
    }
    post(outbox);
}

void Desktop::enterFullScreen(std::uint32_t number, zavorovu::Rect frame) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        auto& window = windowLocked(number);
        // A window that is already full screen is left alone, and the new frame is ignored.
        if (window.fullScreenSpace) return;
        DisplayRecord* display = nullptr;
        // Uses the display of the first of the window's Spaces that is found. A window without its
        // own Space, such as one on all Spaces, falls back to the first display.
        for (const auto space : window.spaces)
            if ((display = displayOfSpaceLocked(space))) break;
        if (!display && !displays_.empty()) display = &displays_.front();
        if (!display) throw std::logic_error("a full-screen window needs a display with Spaces");
        const std::uint64_t space = nextSpace_++;
        display->spaces.push_back(Space{space, Space::fullscreenType});
        // The current Space, bounds and Spaces are saved before the lines below overwrite them;
        // exitFullScreen puts them back.
        window.returnSpace = display->current;
        window.savedBounds = window.bounds;
        window.savedSpaces = window.spaces;
        window.spaces = {space};
        window.fullScreenSpace = space;
        changedLocked(window, WindowChange::state | WindowChange::desktop);
        setBoundsLocked(window, frame, outbox);
        placeLocked(number, true);
        // Comes last, so the frame notifications are queued ahead of activeSpaceDidChange.
        switchToSpaceLocked(space, outbox);
    }
    post(outbox);
}

void Desktop::exitFullScreen(std::uint32_t number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        auto& window = windowLocked(number);
        if (!window.fullScreenSpace) return;
        // Reads the Space and clears the mark in one step, so the window no longer counts as full
        // screen when the changes below are recorded.
        const std::uint64_t space = *std::exchange(window.fullScreenSpace, std::nullopt);
        window.spaces = window.savedSpaces;
        changedLocked(window, WindowChange::state | WindowChange::desktop);
        setBoundsLocked(window, window.savedBounds, outbox);
        // Null if the Space was removed while the window was full screen. The window then just
        // gets its saved Spaces and bounds back.
        if (auto* display = displayOfSpaceLocked(space)) {
            std::erase_if(display->spaces, [&](const Space& each) { return each.id == space; });
            // If the display has been switched elsewhere meanwhile, it stays there and no event is
            // queued.
            if (display->current == space) {
                display->current.reset();
                // The Space to return to may have been removed in the meantime. With full-screen
                // Space 7 entered from 2, the display goes back to 2 if it still exists, and
                // otherwise to the first one left.
                const bool returns = window.returnSpace &&
                                     std::any_of(display->spaces.begin(), display->spaces.end(),
                                                 [&](const Space& each) { return each.id == *window.returnSpace; });
                if (returns)
                    display->current = window.returnSpace;
                else if (!display->spaces.empty())
                    display->current = display->spaces.front().id;
                announceLocked(WorkspaceEvent::activeSpaceDidChange, nullptr, outbox);
            }
            // Serves other windows that were moved into the full-screen Space. This one already
            // has its saved Spaces back.
            rehomeLocked(space, *display);
        }
        window.returnSpace.reset();
    }
    post(outbox);
}

// Returns a snapshot made under the lock, so later changes do not show in it. The number must
// exist, or it throws.
Desktop::WindowState Desktop::window(std::uint32_t number) const {
    std::lock_guard lock(mutex_);
    const auto& window = windowLocked(number);
    WindowState state;
    state.number = window.number;
    state.pid = window.pid;
    state.title = window.title;
    state.bounds = window.bounds;
    state.layer = window.layer;
    state.alpha = window.alpha;
    state.minimized = window.minimized;
    state.fullScreen = window.fullScreenSpace.has_value();
    state.onScreen = onScreenLocked(window);
    state.spaces = window.spaces;
    return state;
}

// Lists windows front to back, including minimized and hidden ones. Given a Space, it keeps the
// windows on it and those on all Spaces.
std::vector<std::uint32_t> Desktop::stackingOrder(std::optional<std::uint64_t> space) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> found;
    for (const auto number : order_) {
        const auto& window = windows_.at(number);
        if (!space || window.allSpaces || window.spaces.contains(*space)) found.push_back(number);
    }
    return found;
}

void Desktop::failWindowLists(int count) {
    std::lock_guard lock(mutex_);
    // A negative count is stored as 0.
    failingWindowLists_ = std::max(count, 0);
}

void Desktop::setWindowListCost(double seconds) {
    std::lock_guard lock(mutex_);
    windowListCost_ = seconds;
}

void Desktop::addWindowListEntry(WindowListEntry entry) {
    {
        std::lock_guard lock(mutex_);
        rawEntries_.push_back(std::move(entry));
        // Bypasses changedLocked, so an entry is reported even under the desktop's own pid, and
        // with pid 0 if it has none. An entry without a number cannot be named in the report and
        // only marks the stacking as changed.
        if (rawEntries_.back().number)
            unannounced_.add(*rawEntries_.back().number, rawEntries_.back().ownerPid.value_or(0),
                             WindowChange::appeared);
        else
            unannounced_.stacking = true;
    }
    windowListChanged();
}

// Takes effect the next time changes are handed over; a delivery already posted still goes out.
void Desktop::setAnnouncesWindowChanges(bool announces) { announcesWindowChanges_ = announces; }

void Desktop::setWindowLevel(WindowLevelKey key, std::int32_t level) {
    std::lock_guard lock(mutex_);
    // Changes only the table entry for this key. Windows already open keep their layer, and no
    // change is reported.
    levels_[key] = level;
}

}  // namespace platform::sim
