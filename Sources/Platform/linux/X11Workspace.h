#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/Subscribers.h"
#include "Platform/Workspace.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/DesktopEntries.h"

namespace platform::x11 {

// Whether a process whose executable is `executable` (links resolved) and whose arguments
// are `commandLine` runs `command` (a program and its first arguments), the programs found
// through `searchPath`: the same program, or it after one interpreter, with those
// arguments first.
bool runsCommand(const std::vector<std::string>& command, const std::vector<std::string>& commandLine,
                 const std::string& executable, const std::vector<std::string>& searchPath);

// Starts a program with these arguments (argv[0] is the program, found through PATH when
// it has no '/'), detached from us, in `workingDirectory` (empty: ours); never through a
// shell, with `environment` ("NAME=value") in place of those variables of ours. True when
// it started; `started` then gets its process id where it is known.
using CommandLauncher =
    std::function<bool(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::vector<std::string>& environment, std::int32_t* started)>;
// The launcher of the application: startDetachedProcess.
bool startDetached(const std::vector<std::string>& argv, const std::string& workingDirectory,
                   const std::vector<std::string>& environment, std::int32_t* started);

// A startup-notification id no other start has: this process, a count, and 64 random bits,
// so that no other client can guess it before it is given.
std::string newStartupID(std::int32_t ownPid, std::uint64_t count);

class X11Application;

// The running applications of an X11 desktop. An application is the set of managed
// client windows that share one _NET_WM_PID (clients without one are grouped by their
// WM_CLASS class); a process without a client window is no application, and one whose
// last window closed has ended. This process is left out. Its bundle is the desktop
// entry that matches it (DesktopEntries::match), else its executable.
//
// Launches and terminations follow the client list, plus a pidfd per process that tells
// when it exits; activation follows _NET_ACTIVE_WINDOW, hiding the hidden state of every
// client, the active Space the current desktop. The state is updated on the main thread
// from the events of `clients`; queries may come from any thread.
class X11Workspace final : public Workspace {
public:
    // `entries` and `clients` outlive the workspace. Main thread.
    X11Workspace(ClientWindows& clients, DesktopEntries& entries, CommandLauncher launcher);
    ~X11Workspace() override;

    std::vector<RunningApplicationPtr> runningApplications() override;
    RunningApplicationPtr runningApplication(std::int32_t pid) override;
    std::vector<RunningApplicationPtr> runningApplications(const std::string& bundleIdentifier) override;
    // Among this user's processes without a client window, the first started whose command
    // line is the entry's Exec line without its file codes (after an interpreter, for a
    // script): the same program, found through PATH and links resolved, with the entry's
    // own arguments first.
    RunningApplicationPtr processWithoutWindows(const std::string& applicationPath) override;
    RunningApplicationPtr frontmostApplication() override;
    std::int32_t ownProcessIdentifier() override;
    bool processExists(std::int32_t pid) override;
    bool accessibilityDisplayShouldReduceMotion() override;

    bool openURL(const std::string& url) override;
    bool openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) override;
    // The entry's or program's start as `openFiles` makes it, with a startup id of its own.
    Start startApplication(const std::string& applicationPath) override;
    // The process of the first client window, front to back, that shows the id on itself
    // or on its client leader (where GTK puts it).
    std::optional<std::int32_t> startTakenBy(const std::string& startupID) override;
    bool launchApplication(const std::string& applicationPath) override;
    bool launchNewInstance(const std::string& applicationPath, const std::vector<std::string>& arguments) override;
    bool runAction(const std::string& applicationPath, const std::string& actionID) override;
    bool activate(const RunningApplication& application, ActivationOptions options) override;
    bool hide(const RunningApplication& application) override;
    bool unhide(const RunningApplication& application) override;
    bool terminate(const RunningApplication& application) override;
    bool forceTerminate(const RunningApplication& application) override;

    Cancellable subscribe(WorkspaceEvent event, WorkspaceHandler handler) override;

private:
    // What groups windows into one application.
    struct Key {
        std::int32_t pid = 0;
        // For clients without a pid.
        std::string className{};
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Tracked;
    struct Announcement {
        WorkspaceEvent event;
        RunningApplicationPtr application;
    };

    Key keyOf(const ClientWindow& window) const;
    // Brings the applications in line with the client windows. Main thread.
    void reconcile(bool announce);
    std::shared_ptr<Tracked> track(const Key& key, const std::vector<ClientWindow>& windows);
    void end(Tracked& tracked, std::vector<Announcement>& announcements);
    void processExited(const X11Application* application);
    void deliver(const std::vector<Announcement>& announcements);
    // The windows of a tracked application, front to back; empty when it has ended.
    std::vector<ClientWindow> windowsOf(const RunningApplication& application) const;
    std::shared_ptr<Tracked> trackedLocked(const RunningApplication& application) const;
    bool isRegular(const ClientWindow& window) const;
    // Programs start in the home folder, as the desktop's own launchers start them, or in
    // the folder an entry names; never in ours.
    // A process started from an entry belongs to that entry, whatever entry its windows match.
    // Each start is given a startup id (`startupID`, else a new one) in DESKTOP_STARTUP_ID.
    bool run(const std::vector<std::string>& argv, const std::string& workingDirectory = {},
             const std::string& entryPath = {}, const std::string& startupID = {});
    bool launchEntryOrProgram(const std::string& applicationPath, const std::vector<std::string>& targets,
                              const std::string& startupID = {});
    void activateWindows(const std::vector<xcb_window_t>& backToFront);

    ClientWindows& clients_;
    XcbConnection& connection_;
    DesktopEntries& entries_;
    CommandLauncher launcher_;
    const std::int32_t ownPid_;
    QObject context_;

    mutable std::mutex mutex_;
    // In launch order.
    std::vector<std::shared_ptr<Tracked>> applications_;
    std::shared_ptr<X11Application> active_;
    std::uint32_t currentDesktop_ = 0;
    // Processes that exited while their windows may still be listed, with their start
    // ticks: their windows make no new application.
    std::map<std::int32_t, std::optional<std::uint64_t>> exited_;
    // Processes we started from a desktop entry, with its path, until their first window.
    std::map<std::int32_t, std::string> launches_;
    // Main thread: the starts so far, for their ids.
    std::uint64_t starts_ = 0;

    std::map<WorkspaceEvent, Subscribers<WorkspaceHandler>> subscribers_;
};

}  // namespace platform::x11
