// The services the simulated desktop hands to the application: its workspace, window
// server and Spaces, answered from the desktop's model and recorded in its call log.
#include "Platform/sim/Desktop.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "Platform/sim/DesktopModel.h"

namespace platform::sim {

namespace {

// The rectangle is half open: with minX 0 and maxX 100, x = 0 is inside and x = 100 is not. Two
// windows that share an edge therefore never both contain a point on it.
bool contains(const zavorovu::Rect& rect, zavorovu::Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

template <class T>
std::string joined(const std::vector<T>& values) {
    // Gives "3,7" for 3 and 7, and an empty string for an empty list. Empty text marks the first
    // value, which works because decimal() never returns an empty string.
    std::string text;
    for (const auto& value : values) {
        if (!text.empty()) text += ',';
        text += decimal(value);
    }
    return text;
}

}  // namespace

// --- The workspace service

std::vector<RunningApplicationPtr> Desktop::WorkspaceService::runningApplications() {
    // The start time is read before the lock is taken, so the span handed to the log includes any
    // wait for it. The record is made after the inner block has released the lock. The same shape
    // recurs in the methods below.
    const double began = desktop_.scheduler_.uptime();
    std::vector<RunningApplicationPtr> found;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The shared pointers keep the application records alive for the caller even after their
        // processes have left the model.
        for (const auto& [serial, process] : desktop_.processes_) found.push_back(process.application);
    }
    desktop_.record("Workspace", "runningApplications", {}, began);
    return found;
}

RunningApplicationPtr Desktop::WorkspaceService::runningApplication(std::int32_t pid) {
    const double began = desktop_.scheduler_.uptime();
    RunningApplicationPtr found;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The result stays null when no live process has this pid; the call is logged either way.
        if (const auto* process = desktop_.livePidLocked(pid)) found = process->application;
    }
    desktop_.record("Workspace", "runningApplication", decimal(pid), began);
    return found;
}

std::vector<RunningApplicationPtr> Desktop::WorkspaceService::runningApplications(const std::string& bundleIdentifier) {
    const double began = desktop_.scheduler_.uptime();
    std::vector<RunningApplicationPtr> found;
    {
        std::lock_guard lock(desktop_.mutex_);
        // An application without a bundle identifier holds an empty optional, which never equals a
        // string, so it can't match even an empty argument. Several running instances of one
        // bundle are all returned.
        for (const auto& [serial, process] : desktop_.processes_)
            if (process.application->bundleIdentifier() == bundleIdentifier) found.push_back(process.application);
    }
    desktop_.record("Workspace", "runningApplications", bundleIdentifier, began);
    return found;
}

RunningApplicationPtr Desktop::WorkspaceService::frontmostApplication() {
    const double began = desktop_.scheduler_.uptime();
    RunningApplicationPtr found;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The active process is stored as a serial, and at() throws if the map lacks it. Code that
        // removes a process must therefore clear or replace the active serial under the same lock.
        // With no active process the result is null.
        if (desktop_.active_) found = desktop_.processes_.at(*desktop_.active_).application;
    }
    desktop_.record("Workspace", "frontmostApplication", {}, began);
    return found;
}

std::int32_t Desktop::WorkspaceService::ownProcessIdentifier() {
    desktop_.record("Workspace", "ownProcessIdentifier", {}, desktop_.scheduler_.uptime());
    // Read without the lock, so this relies on the options staying unchanged while the service is
    // in use.
    return desktop_.options_.ownPid;
}

bool Desktop::WorkspaceService::processExists(std::int32_t pid) {
    const double began = desktop_.scheduler_.uptime();
    bool exists = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        exists = desktop_.livePidLocked(pid) != nullptr;
    }
    desktop_.record("Workspace", "processExists", decimal(pid), began);
    return exists;
}

bool Desktop::WorkspaceService::accessibilityDisplayShouldReduceMotion() {
    const double began = desktop_.scheduler_.uptime();
    bool reduce = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        reduce = desktop_.reduceMotion_;
    }
    desktop_.record("Workspace", "accessibilityDisplayShouldReduceMotion", {}, began);
    return reduce;
}

bool Desktop::WorkspaceService::openURL(const std::string& url) {
    const double began = desktop_.scheduler_.uptime();
    Outbox outbox;
    bool handed = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The scheme is the text before the first colon: "mailto:someone" looks up "mailto". A
        // string without a colon, or with a scheme nobody handles, launches nothing and returns
        // false.
        const auto colon = url.find(':');
        if (colon != std::string::npos) {
            const auto handler = desktop_.urlHandlers_.find(url.substr(0, colon));
            if (handler != desktop_.urlHandlers_.end())
                handed = desktop_.launchInstalledLocked(handler->second, outbox);
        }
    }
    // Posting waits until the lock is released, since the outbox carries work for application
    // handlers, which may call back into the desktop. An outbox left empty by a failed launch is
    // posted all the same.
    desktop_.post(outbox);
    desktop_.record("Workspace", "openURL", url, began);
    return handed;
}

bool Desktop::WorkspaceService::openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) {
    // The file paths go no further than the log text; the launch depends on the application path
    // alone. Application "/A" with files "x" and "y" is logged as "/A x y".
    std::string argument = applicationPath;
    for (const auto& path : paths) argument += " " + path;
    return launchInstalled(applicationPath, "openFiles", argument);
}

Workspace::Start Desktop::WorkspaceService::startApplication(const std::string& applicationPath) {
    const double began = desktop_.scheduler_.uptime();
    Outbox outbox;
    Start start;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The counter is raised under the lock, so no two starts share an ID. A number is used up
        // even when the launch then fails.
        start.startupID = "sim-start-" + std::to_string(++desktop_.starts_);
        // A path with a handover launches nothing. The start is noted as due to be taken by the
        // given pid once the delay has passed: begun at uptime 10 with a delay of 0.5, it is
        // reported by startTakenBy() from 10.5 on.
        if (const auto handover = desktop_.handovers_.find(applicationPath); handover != desktop_.handovers_.end()) {
            start.handed = true;
            start.notifies = true;
            desktop_.takenStarts_[start.startupID] = {handover->second.pid, began + handover->second.after};
        } else {
            // Without a handover, notifies keeps its default and no taken start is noted, so
            // startTakenBy() finds nothing for this ID.
            start.handed = desktop_.launchInstalledLocked(applicationPath, outbox);
        }
    }
    desktop_.post(outbox);
    desktop_.record("Workspace", "startApplication", applicationPath, began);
    return start;
}

std::optional<std::int32_t> Desktop::WorkspaceService::startTakenBy(const std::string& startupID) {
    const double now = desktop_.scheduler_.uptime();
    std::optional<std::int32_t> taker;
    {
        std::lock_guard lock(desktop_.mutex_);
        const auto found = desktop_.takenStarts_.find(startupID);
        // An unknown ID and a start that isn't due yet both give an empty result. The entry is not
        // removed when found, so asking again later returns the same pid.
        if (found != desktop_.takenStarts_.end() && now >= found->second.second) taker = found->second.first;
    }
    desktop_.record("Workspace", "startTakenBy", startupID, now);
    return taker;
}

bool Desktop::WorkspaceService::launchApplication(const std::string& applicationPath) {
    return launchInstalled(applicationPath, "launchApplication", applicationPath);
}

bool Desktop::WorkspaceService::launchNewInstance(const std::string& applicationPath,
                                                  const std::vector<std::string>& arguments) {
    const double began = desktop_.scheduler_.uptime();
    Outbox outbox;
    bool handed = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        const auto found = desktop_.installed_.find(applicationPath);
        // Launches straight from the installed setup, without going through
        // launchInstalledLocked(). A path that isn't installed leaves the outbox empty and returns
        // false.
        if (found != desktop_.installed_.end()) {
            desktop_.launchLocked(found->second, std::nullopt, outbox);
            handed = true;
        }
    }
    desktop_.post(outbox);
    std::string argument = applicationPath;
    // The arguments are only written to the log; the launched process doesn't receive them.
    for (const auto& word : arguments) argument += " " + word;
    desktop_.record("Workspace", "launchNewInstance", argument, began);
    return handed;
}

bool Desktop::WorkspaceService::runAction(const std::string& applicationPath, const std::string& actionID) {
    const double began = desktop_.scheduler_.uptime();
    bool handed = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        // Nothing is launched or announced. True means that the action ID isn't empty and the
        // application is installed; the ID isn't compared with any list of actions.
        handed = !actionID.empty() && desktop_.installed_.count(applicationPath) != 0;
    }
    desktop_.record("Workspace", "runAction", applicationPath + " " + actionID, began);
    return handed;
}

// Shared by openFiles() and launchApplication(). The call name and argument serve the log alone,
// so each caller shows up under its own name while the launch uses just the path.
bool Desktop::WorkspaceService::launchInstalled(const std::string& applicationPath, const char* call,
                                                const std::string& argument) {
    const double began = desktop_.scheduler_.uptime();
    Outbox outbox;
    bool handed = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        handed = desktop_.launchInstalledLocked(applicationPath, outbox);
    }
    desktop_.post(outbox);
    desktop_.record("Workspace", call, argument, began);
    return handed;
}

bool Desktop::WorkspaceService::activate(const RunningApplication& application, ActivationOptions options) {
    // The lambda captures by reference, which is sound because withProcess() runs it before
    // returning and doesn't keep it.
    return withProcess(application, "activate", [&](Process& process, Outbox& outbox) {
        desktop_.activateLocked(process, options.allWindows, outbox);
    });
}

bool Desktop::WorkspaceService::hide(const RunningApplication& application) {
    return withProcess(application, "hide",
                       [&](Process& process, Outbox& outbox) { desktop_.hideLocked(process, outbox); });
}

bool Desktop::WorkspaceService::unhide(const RunningApplication& application) {
    return withProcess(application, "unhide",
                       [&](Process& process, Outbox& outbox) { desktop_.unhideLocked(process, outbox); });
}

bool Desktop::WorkspaceService::terminate(const RunningApplication& application) {
    return withProcess(application, "terminate", [&](Process& process, Outbox& outbox) {
        // A process that doesn't quit when asked is left running, yet the call still returns true:
        // the result says that the request reached a process, not that the process ended.
        // forceTerminate() skips this test.
        if (process.application->setup().quitsWhenAsked) desktop_.quitLocked(process, outbox);
    });
}

bool Desktop::WorkspaceService::forceTerminate(const RunningApplication& application) {
    return withProcess(application, "forceTerminate",
                       [&](Process& process, Outbox& outbox) { desktop_.quitLocked(process, outbox); });
}

// Common path of the calls that act on one application. The action runs with the desktop's lock
// held, so it must keep to the functions meant for that and put its announcements in the outbox.
// It is skipped, and false returned, when the application has no process in the model.
bool Desktop::WorkspaceService::withProcess(const RunningApplication& application, const char* call,
                                            const std::function<void(Process&, Outbox&)>& action) {
    const double began = desktop_.scheduler_.uptime();
    Outbox outbox;
    bool found = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        if (auto* process = desktop_.processLocked(application)) {
            // The process isn't touched again after this call, so the action is free to remove it.
            action(*process, outbox);
            found = true;
        }
    }
    desktop_.post(outbox);
    // The pid comes from the caller's object and not from the process, so a failed lookup is
    // logged with its pid too.
    desktop_.record("Workspace", call, decimal(application.pid()), began);
    return found;
}

Cancellable Desktop::WorkspaceService::subscribe(WorkspaceEvent event, WorkspaceHandler handler) {
    // The desktop's list holds the owning reference and the returned handle a weak one. A handle
    // that is kept for long thus doesn't keep the subscription alive once the desktop has dropped
    // it.
    auto subscription = std::make_shared<Subscription>(event, std::move(handler));
    {
        std::lock_guard lock(desktop_.mutex_);
        desktop_.subscriptions_.push_back(subscription);
    }
    desktop_.record("Workspace", "subscribe", std::string(eventName(event)), desktop_.scheduler_.uptime());
    return Cancellable(std::weak_ptr<platform::Cancellable::Target>(subscription));
}

// --- The window server

bool Desktop::WindowServerService::announcesChanges() const { return desktop_.announcesWindowChanges_; }

// Registers directly with the observer list; unlike subscribe(), this neither takes the desktop's
// lock nor writes to the call log.
Cancellable Desktop::WindowServerService::observeChanges(std::function<void(const WindowChanges&)> changed) {
    return desktop_.windowListObservers_->add(std::move(changed));
}

std::optional<std::vector<WindowListEntry>> Desktop::WindowServerService::windowEntries(
    const std::vector<std::uint32_t>& numbers) {
    const double began = desktop_.scheduler_.uptime();
    std::optional<std::vector<WindowListEntry>> list;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The set removes repeated numbers, so a window asked for twice is returned once.
        const std::set<std::uint32_t> wanted(numbers.begin(), numbers.end());
        // Filled even if nothing matches, so the caller gets an empty list here and not the empty
        // optional by which windowList() reports a failure.
        list.emplace();
        for (const auto& entry : desktop_.rawEntries_)
            if (entry.number && wanted.contains(*entry.number)) list->push_back(entry);
        // Few windows are asked for: each is found by its number, then put in order.
        std::vector<std::pair<std::size_t, std::uint32_t>> placed;
        for (const std::uint32_t number : wanted) {
            // Numbers that no window has are passed over, so the result can be shorter than the
            // request and must be matched by number, not by index.
            if (!desktop_.windows_.contains(number)) continue;
            // The position is what restores the stacking order. With an order of 9, 3, 7 and a
            // request for 7 and 9, the pairs are (2, 7) and (0, 9), and sorting puts 9 first. A
            // window missing from the order would get the position past the end and come last.
            const auto position = std::find(desktop_.order_.begin(), desktop_.order_.end(), number);
            placed.emplace_back(static_cast<std::size_t>(position - desktop_.order_.begin()), number);
        }
        std::sort(placed.begin(), placed.end());
        for (const auto& [position, number] : placed)
            list->push_back(desktop_.entryLocked(desktop_.windows_.at(number)));
    }
    desktop_.record("WindowServer", "windowEntries", decimal(numbers.size()), began);
    return list;
}

std::optional<std::vector<std::uint32_t>> Desktop::WindowServerService::windowOrder() {
    const double began = desktop_.scheduler_.uptime();
    std::optional<std::vector<std::uint32_t>> order;
    {
        std::lock_guard lock(desktop_.mutex_);
        order.emplace();
        // An upper bound, since raw entries without a number are left out. Those with one come
        // ahead of the modelled windows, as they do in windowList().
        order->reserve(desktop_.rawEntries_.size() + desktop_.order_.size());
        for (const auto& entry : desktop_.rawEntries_)
            if (entry.number) order->push_back(*entry.number);
        order->insert(order->end(), desktop_.order_.begin(), desktop_.order_.end());
    }
    desktop_.record("WindowServer", "windowOrder", {}, began);
    return order;
}

std::optional<std::vector<WindowListEntry>> Desktop::WindowServerService::windowList(WindowListOptions options) {
    const double began = desktop_.scheduler_.uptime();
    std::optional<std::vector<WindowListEntry>> list;
    double cost = 0;
    {
        std::lock_guard lock(desktop_.mutex_);
        // Copied while the lock is held because the time is spent after its release.
        cost = desktop_.windowListCost_;
        // Each failing call uses up one: with a count of 2, the next two calls return an empty
        // optional and the third returns a list. A failing call still costs its time and is still
        // logged.
        if (desktop_.failingWindowLists_ > 0) {
            --desktop_.failingWindowLists_;
        } else {
            const std::int32_t desktopLevel = desktop_.levels_.at(WindowLevelKey::desktopIcon);
            const auto wanted = [&](const WindowListEntry& entry) {
                // The field is optional, and an unknown value counts as off screen here.
                if (options.onScreenOnly && entry.onScreen != true) return false;
                // An entry at or below the desktop icon level is dropped, while one without a
                // layer is kept. If that level were -20, layer -20 would go and layer 0 would
                // stay.
                return !(options.excludeDesktopElements && entry.layer && *entry.layer <= desktopLevel);
            };
            list.emplace();
            for (const auto& entry : desktop_.rawEntries_)
                if (wanted(entry)) list->push_back(entry);
            for (const auto number : desktop_.order_) {
                // at() throws for a number that windows_ lacks, so the stacking order and the
                // window map must be changed together under the lock. The entry is built first
                // because the filter works on entries, raw and modelled alike.
                auto entry = desktop_.entryLocked(desktop_.windows_.at(number));
                if (wanted(entry)) list->push_back(std::move(entry));
            }
        }
    }
    // Runs outside the lock, so other calls can reach the desktop meanwhile, and before the
    // record, so the cost falls after the logged start.
    desktop_.scheduler_.elapse(cost);
    std::string argument = options.onScreenOnly ? "onScreenOnly" : "all";
    if (options.excludeDesktopElements) argument += ",excludeDesktopElements";
    desktop_.record("WindowServer", "windowList", argument, began);
    return list;
}

std::int32_t Desktop::WindowServerService::windowLevel(WindowLevelKey key) {
    const double began = desktop_.scheduler_.uptime();
    std::int32_t level = 0;
    {
        std::lock_guard lock(desktop_.mutex_);
        // at() throws for a level that hasn't been set up, so the map needs an entry for any key
        // that is asked for.
        level = desktop_.levels_.at(key);
    }
    desktop_.record("WindowServer", "windowLevel", std::string(name(key)), began);
    return level;
}

std::optional<WindowListEntry> Desktop::WindowServerService::windowAt(zavorovu::Point point) {
    const double began = desktop_.scheduler_.uptime();
    std::optional<WindowListEntry> found;
    {
        std::lock_guard lock(desktop_.mutex_);
        // Raw entries are tried before the modelled windows and win over them wherever they cover
        // the point. One whose visibility or bounds are unknown can't be hit.
        for (const auto& entry : desktop_.rawEntries_)
            if (entry.onScreen == true && entry.bounds && contains(*entry.bounds, point)) {
                found = entry;
                break;
            }
        if (!found)
            for (const auto number : desktop_.order_) {
                const auto& window = desktop_.windows_.at(number);
                if (desktop_.onScreenLocked(window) && contains(window.bounds, point)) {
                    found = desktop_.entryLocked(window);
                    break;
                }
            }
    }
    desktop_.record("WindowServer", "windowAt", decimal(point.x) + "," + decimal(point.y), began);
    return found;
}

// --- Spaces

std::optional<std::vector<DisplaySpaces>> Desktop::SpacesService::managedDisplaySpaces() {
    const double began = desktop_.scheduler_.uptime();
    std::optional<std::vector<DisplaySpaces>> found;
    {
        std::lock_guard lock(desktop_.mutex_);
        // Unavailable Spaces give an empty optional, which a caller can tell apart from an empty
        // list of displays.
        if (desktop_.spacesAvailable_) {
            found.emplace();
            for (const auto& display : desktop_.displays_) {
                // Stays empty when the display has no current Space or names one that isn't in its
                // list.
                std::optional<Space> current;
                for (const auto& space : display.spaces)
                    if (display.current == space.id) current = space;
                if (desktop_.separateSpaces_) {
                    found->push_back(DisplaySpaces{display.id, current, display.spaces});
                } else if (found->empty()) {
                    // Without separate Spaces all displays are merged into one record, opened by
                    // the first. Displays with Spaces 1, 2 (current 1) and 3 (current 3) become
                    // "Main" with 1, 2, 3 and current 1; the current Space of later displays isn't
                    // reported.
                    found->push_back(DisplaySpaces{"Main", current, display.spaces});
                } else {
                    auto& main = found->front().spaces;
                    main.insert(main.end(), display.spaces.begin(), display.spaces.end());
                }
            }
        }
    }
    desktop_.record("Spaces", "managedDisplaySpaces", {}, began);
    return found;
}

std::optional<std::vector<std::uint64_t>> Desktop::SpacesService::spacesForWindows(
    const std::vector<std::uint32_t>& windows) {
    const double began = desktop_.scheduler_.uptime();
    std::optional<std::vector<std::uint64_t>> found;
    {
        std::lock_guard lock(desktop_.mutex_);
        if (desktop_.spacesAvailable_) {
            // Collects the union over all the windows, without repeats and in ascending order: one
            // window on Space 2 and another on 1 and 2 give 1, 2. Which window is on which Space
            // is lost; spacesOfEachWindow() keeps that.
            std::set<std::uint64_t> spaces;
            for (const auto number : windows) {
                const auto window = desktop_.windows_.find(number);
                if (window == desktop_.windows_.end()) continue;
                // Such a window counts as being on whatever Space each display shows now, so the
                // answer changes when a display switches.
                if (window->second.allSpaces) {
                    for (const auto& display : desktop_.displays_)
                        if (display.current) spaces.insert(*display.current);
                } else {
                    spaces.insert(window->second.spaces.begin(), window->second.spaces.end());
                }
            }
            found.emplace(spaces.begin(), spaces.end());
        }
    }
    desktop_.record("Spaces", "spacesForWindows", joined(windows), began);
    return found;
}

std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> Desktop::SpacesService::spacesOfEachWindow(
    const std::vector<std::uint32_t>& windows) {
    const double began = desktop_.scheduler_.uptime();
    std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> found;
    {
        std::lock_guard lock(desktop_.mutex_);
        if (desktop_.spacesAvailable_) {
            found.emplace();
            for (const auto number : windows) {
                const auto window = desktop_.windows_.find(number);
                if (window == desktop_.windows_.end()) continue;
                // Started afresh for each window, so that Spaces don't carry over from one to the
                // next.
                std::set<std::uint64_t> spaces;
                if (window->second.allSpaces) {
                    for (const auto& display : desktop_.displays_)
                        if (display.current) spaces.insert(*display.current);
                } else {
                    spaces.insert(window->second.spaces.begin(), window->second.spaces.end());
                }
                // A window on no Space gets no key, just like an unknown number, so a missing key
                // doesn't tell the two apart.
                if (!spaces.empty()) (*found)[number] = std::vector<std::uint64_t>(spaces.begin(), spaces.end());
            }
        }
    }
    desktop_.record("Spaces", "spacesOfEachWindow", joined(windows), began);
    return found;
}

bool Desktop::SpacesService::addWindowsToSpaces(const std::vector<std::uint32_t>& windows,
                                                const std::vector<std::uint64_t>& spaces) {
    const double began = desktop_.scheduler_.uptime();
    bool available = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        // This is also the return value: true says that Spaces are available, not that a window
        // was added. Unknown windows and Spaces that belong to no display are skipped without
        // notice.
        available = desktop_.spacesAvailable_;
        if (available)
            for (const auto number : windows)
                if (const auto window = desktop_.windows_.find(number); window != desktop_.windows_.end())
                    for (const auto space : spaces)
                        if (desktop_.displayOfSpaceLocked(space)) window->second.spaces.insert(space);
    }
    desktop_.record("Spaces", "addWindowsToSpaces", joined(windows) + " -> " + joined(spaces), began);
    return available;
}

bool Desktop::SpacesService::moveWindowsToSpace(const std::vector<std::uint32_t>& windows, std::uint64_t space) {
    const double began = desktop_.scheduler_.uptime();
    bool moved = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        // The destination is checked once, before any window is touched, and this alone decides
        // the result. A list of unknown windows still returns true.
        moved = desktop_.spacesAvailable_ && desktop_.displayOfSpaceLocked(space);
    }
    if (moved)
        for (const auto number : windows) {
            bool exists = false;
            {
                // The lock is held just for the lookup and released before moveToSpace(), which is
                // called without it. Windows therefore move one by one, and another thread may see
                // some moved and others not yet.
                std::lock_guard lock(desktop_.mutex_);
                exists = desktop_.windows_.count(number) > 0;
            }
            if (exists) desktop_.moveToSpace(number, space);
        }
    desktop_.record("Spaces", "moveWindowsToSpace", joined(windows) + " -> " + decimal(space), began);
    return moved;
}

bool Desktop::SpacesService::removeWindowsFromSpaces(const std::vector<std::uint32_t>& windows,
                                                     const std::vector<std::uint64_t>& spaces) {
    const double began = desktop_.scheduler_.uptime();
    bool available = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        // As with adding, the result reports availability alone. Space IDs need no check here
        // because erasing an absent one does nothing. A window can lose its last Space this way,
        // and spacesOfEachWindow() then leaves it out unless it is on all Spaces.
        available = desktop_.spacesAvailable_;
        if (available)
            for (const auto number : windows)
                if (const auto window = desktop_.windows_.find(number); window != desktop_.windows_.end())
                    for (const auto space : spaces) window->second.spaces.erase(space);
    }
    desktop_.record("Spaces", "removeWindowsFromSpaces", joined(windows) + " -> " + joined(spaces), began);
    return available;
}

}  // namespace platform::sim
