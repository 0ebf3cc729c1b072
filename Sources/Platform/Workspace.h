#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"

namespace platform {

enum class ActivationPolicy {
    regular,     // appears in the Dock and the application switcher
    accessory,   // has windows, but no Dock tile
    prohibited,  // a background process
};

// One run of an application. The object is its identity: a relaunch is a new object,
// also when the new process gets the same process id. The platform keeps the
// properties current; each read gives the value of that moment. Any thread.
class RunningApplication {
public:
    using Date = std::chrono::system_clock::time_point;

    RunningApplication() = default;
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;
    virtual ~RunningApplication() = default;

    virtual std::int32_t pid() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    // Where the application's bundle lies; on Linux the path of its desktop entry.
    virtual std::optional<std::string> bundlePath() const = 0;
    virtual std::optional<std::string> localizedName() const = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual std::optional<Date> launchDate() const = 0;
    virtual bool isFinishedLaunching() const = 0;
    virtual bool isTerminated() const = 0;
    virtual bool isActive() const = 0;
    virtual bool isHidden() const = 0;
};

using RunningApplicationPtr = std::shared_ptr<const RunningApplication>;

// What the workspace announces.
enum class WorkspaceEvent {
    didLaunchApplication,
    didTerminateApplication,
    didActivateApplication,
    didDeactivateApplication,
    didHideApplication,
    didUnhideApplication,
    activeSpaceDidChange,
    didWake,
    accessibilityDisplayOptionsDidChange,
};

// Told the application an event concerns; null for the events about no application,
// and when the platform named none.
using WorkspaceHandler = std::function<void(const RunningApplicationPtr& application)>;

struct ActivationOptions {
    // Bring every window of the application forward, not only its front window.
    bool allWindows = false;
};

// The running applications and what the user's session does with them. Queries may be
// made from any thread; actions and subscriptions on the main thread.
class Workspace {
public:
    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    virtual ~Workspace() = default;

    // Every application that runs, in the order they launched: this one included, except
    // on X11, whose backend knows applications by their client windows and leaves this
    // process out (the runtime leaves it out anyway).
    virtual std::vector<RunningApplicationPtr> runningApplications() = 0;
    // The running application of a process, or null.
    virtual RunningApplicationPtr runningApplication(std::int32_t pid) = 0;
    // The running applications with a bundle identifier, in launch order.
    virtual std::vector<RunningApplicationPtr> runningApplications(const std::string& bundleIdentifier) = 0;
    // A process that runs the application at `applicationPath` (a desktop entry, or an
    // executable) yet is not among the running applications: on X11 one that shows no
    // window. Null when there is none, and where every process is listed as an application.
    virtual RunningApplicationPtr processWithoutWindows(const std::string& applicationPath) = 0;
    // The application that receives key events, or null.
    virtual RunningApplicationPtr frontmostApplication() = 0;
    virtual std::int32_t ownProcessIdentifier() = 0;
    // Whether a process with that id exists, application or not (a signal-0 probe).
    virtual bool processExists(std::int32_t pid) = 0;
    virtual bool accessibilityDisplayShouldReduceMotion() = 0;

    // Each answers whether the request was handed over; what follows is announced.
    // Opens a URL (a web address, a file URL) with its default application.
    virtual bool openURL(const std::string& url) = 0;
    // Opens files with the application at `applicationPath`, launching it if needed.
    virtual bool openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) = 0;
    // What a start of an application by its own command line handed over.
    struct Start {
        bool handed = false;
        // The startup-notification id the started program was given (DESKTOP_STARTUP_ID),
        // which the process that takes the start shows on its window; empty where the
        // platform gives none.
        std::string startupID{};
        // The application says it shows the id (StartupNotify in its desktop entry).
        bool notifies = false;
    };
    // Starts the application at `applicationPath` as `openFiles` with no files does, and
    // tells which start it was.
    virtual Start startApplication(const std::string& applicationPath) = 0;
    // The process whose window shows the startup id `startupID` now; none while no window
    // does. The id is only compared.
    virtual std::optional<std::int32_t> startTakenBy(const std::string& startupID) = 0;
    // Launches the application at `applicationPath`, or activates it when it runs.
    virtual bool launchApplication(const std::string& applicationPath) = 0;
    // Starts another instance of the application with these arguments after its own,
    // without activating anything, also when it runs already. On Linux the desktop entry's
    // Exec line with its field codes expanded; never through a shell.
    virtual bool launchNewInstance(const std::string& applicationPath, const std::vector<std::string>& arguments) = 0;
    // Runs one of the application's own commands by its id, as its launcher offers them.
    // On Linux the Exec line of the entry's [Desktop Action <id>] group, never through a
    // shell; false for an id the entry does not list.
    virtual bool runAction(const std::string& applicationPath, const std::string& actionID) = 0;
    virtual bool activate(const RunningApplication& application, ActivationOptions options) = 0;
    virtual bool hide(const RunningApplication& application) = 0;
    virtual bool unhide(const RunningApplication& application) = 0;
    // Asks the application to quit; it may refuse or take its time.
    virtual bool terminate(const RunningApplication& application) = 0;
    // Ends that run of the application at once, without asking; false when it has ended
    // (a process that took its id over since is never touched).
    virtual bool forceTerminate(const RunningApplication& application) = 0;

    // Calls `handler` on the main thread after each `event`, in the order of
    // subscription, until the handle is cancelled (keep it in a `ScopedCancellable`).
    virtual Cancellable subscribe(WorkspaceEvent event, WorkspaceHandler handler) = 0;
};

}  // namespace platform
