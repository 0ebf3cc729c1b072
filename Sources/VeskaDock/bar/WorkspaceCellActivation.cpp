/*
 * Carries out what a Dock cell asks for: activating, launching and hiding applications, and
 * opening files, folders and URLs through the workspace. Activation goes through the window
 * actions' driver, which raise and gatherWindows share with activate. Waiting is done by
 * coroutines that look, sleep a step on the scheduler and look again, up to a fixed number of
 * steps, because applications come to the front or quit in their own time. The methods that open
 * or check files expand a leading ~ first, while launchApplication takes its path as given.
 */
#include "VeskaDock/bar/WorkspaceCellActivation.h"

#include <fcntl.h>

#include <system_error>

#include <QString>
#include <QUrl>

#include "Platform/Scheduler.h"
#include "Platform/Workspace.h"
#include "VeskaDock/runtime/NativeDesktopSnapshots.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {

using platform::Task;

namespace {

std::string fileURL(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size is compared first because the unsigned subtraction would wrap for a text shorter
    // than the suffix, and substr would throw.
    return text.size() >= suffix.size() && std::string_view(text).substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

WorkspaceCellActivation::WorkspaceCellActivation(platform::Scheduler& scheduler, platform::Workspace& workspace,
                                                 platform::WindowServer& windowServer, zavorovu::FileSystem& fileSystem,
                                                 std::string homeFolder, WindowActions& windowActions)
    : scheduler_(scheduler),
      workspace_(workspace),
      windowServer_(windowServer),
      fileSystem_(fileSystem),
      home_(std::move(homeFolder)),
      windowActions_(windowActions) {}

// Only "~" itself and a leading "~/" stand for the home folder; "~name/x" comes back unchanged.
// substr(1) keeps the slash, so with home "/home/u" the path "~/Docs" gives "/home/u/Docs".
std::string WorkspaceCellActivation::expanded(const std::string& path) const {
    if (path == "~") return home_;
    if (path.starts_with("~/")) return home_ + path.substr(1);
    return path;
}

// Compares process identifiers, not pointers, so two objects for one process count as the same.
// False when nothing is in front.
bool WorkspaceCellActivation::isFrontmost(const platform::RunningApplication& application) {
    const Application front = workspace_.frontmostApplication();
    return front && front->pid() == application.pid();
}

// The application is taken by value so that the coroutine's frame keeps it alive across the
// sleeps. The caller must not pass null.
Task<bool> WorkspaceCellActivation::waitUntilFrontmost(Application application) {
    for (int step = 0;; ++step) {
        if (application->isTerminated()) co_return false;
        if (isFrontmost(*application)) co_return true;
        // The step count is tested before the sleep, so there are at most frontWaitSteps sleeps
        // and one look more than that. A sleep that returns false ends the wait at once.
        if (step == frontWaitSteps || !co_await scheduler_.sleep(frontWaitStep)) co_return false;
    }
}

Task<WindowActionResult> WorkspaceCellActivation::activate(Application application, ActivationRequest request) {
    if (!application || application->isTerminated())
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    std::shared_ptr<ApplicationActivationBackend> backend =
        windowActions_.backend(std::move(application), request.displayID);
    // Named first: gcc 12 mishandles temporaries inside a co_await expression.
    ApplicationActivationDriver::Request asked{request.location, request.move, request.preserveFront,
                                               request.allowRecovery};
    const WindowActionResult result =
        co_await windowActions_.activationDriver().run(std::move(backend), std::move(asked));
    co_return result;
}

// The window serves only to find its process; the application is then activated with a default
// request. A process that is no longer known gives targetUnavailable.
Task<WindowActionResult> WorkspaceCellActivation::raise(WindowInfo window) {
    Application application = workspace_.runningApplication(window.pid);
    if (!application) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    co_return co_await activate(std::move(application), {});
}

Task<WindowActionResult> WorkspaceCellActivation::gatherWindows(Application application, std::optional<std::string>) {
    co_return co_await activate(std::move(application), {});
}

Task<WindowActionResult> WorkspaceCellActivation::frontClick(Application application, std::string action) {
    // An application that is gone is reported before the action is looked at, so unsupported is
    // only told of a running one.
    if (!application || application->isTerminated())
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    if (action != "hide") co_return WindowActionResult::failed(WindowActionFailure::unsupported);
    co_return workspace_.hide(*application) ? WindowActionResult::performed()
                                            : WindowActionResult::failed(WindowActionFailure::rejected);
}

Task<WindowActionResult> WorkspaceCellActivation::openFinder(std::string folder) {
    // The qualified name is needed: inside the class, the method of the same name hides the free
    // function.
    co_return co_await veskadock::openFinder(*windowActions_.folders(), std::move(folder));
}

Task<void> WorkspaceCellActivation::hideOthers(std::optional<std::int32_t>, Application application) {
    // Nothing is hidden unless the application really reaches the front, so a failed activation
    // does not leave the user with an empty screen.
    if (!application || !co_await waitUntilFrontmost(application)) co_return;
    const std::int32_t own = workspace_.ownProcessIdentifier();
    for (const Application& other : workspace_.runningApplications()) {
        // The Dock's own process is spared, and so are applications that are not regular, are
        // already hidden or have quit.
        if (!other || other->pid() == application->pid() || other->pid() == own) continue;
        if (other->activationPolicy() != platform::ActivationPolicy::regular || other->isHidden() ||
            other->isTerminated())
            continue;
        workspace_.hide(*other);
    }
}

// Does its own waiting, because it must tell a third application in front from the previous one
// still being there. With previous 10 and new 20, a front of 10 or none waits on, 20 hides 10, and
// 30 ends without hiding anything.
Task<void> WorkspaceCellActivation::hidePrevious(Application previous, Application application) {
    if (!previous || !application || previous->pid() == application->pid()) co_return;
    for (int step = 0;; ++step) {
        if (previous->isTerminated() || application->isTerminated()) co_return;
        const Application front = workspace_.frontmostApplication();
        if (front && front->pid() == application->pid()) {
            workspace_.hide(*previous);
            co_return;
        }
        // Someone else took the front: the user moved on.
        if (front && front->pid() != previous->pid()) co_return;
        if (step == frontWaitSteps || !co_await scheduler_.sleep(frontWaitStep)) co_return;
    }
}

Task<LaunchOutcome> WorkspaceCellActivation::launchApplication(std::string path) {
    const std::string wanted = RuntimeService::standardized(path);
    // A refused launch and one whose process does not appear in time both give an empty outcome.
    if (!workspace_.launchApplication(path)) co_return LaunchOutcome{};
    // The launched process is known once it runs under the entry's path.
    for (int step = 0;; ++step) {
        // Both paths are standardized before comparing, so different spellings of one path match.
        // An instance already running under that path is found at the first look; one that has
        // terminated is skipped.
        for (const Application& application : workspace_.runningApplications())
            if (application && !application->isTerminated() && application->bundlePath() &&
                RuntimeService::standardized(*application->bundlePath()) == wanted)
                co_return LaunchOutcome{application, std::nullopt};
        if (step == launchWaitSteps || !co_await scheduler_.sleep(launchWaitStep)) co_return LaunchOutcome{};
    }
}

bool WorkspaceCellActivation::openFile(const std::string& path) {
    const std::string file = expanded(path);
    // An application entry opens by starting its application, never as a text file.
    if (endsWith(file, ".desktop")) return workspace_.launchApplication(file);
    return workspace_.openURL(fileURL(file));
}

// Files and application path are expanded alike, and the files keep their order.
bool WorkspaceCellActivation::openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) {
    std::vector<std::string> files;
    files.reserve(paths.size());
    for (const std::string& path : paths) files.push_back(expanded(path));
    return workspace_.openFiles(files, expanded(applicationPath));
}

bool WorkspaceCellActivation::openURL(const std::string& url) { return workspace_.openURL(url); }

// Opens the folder that holds the path. Trailing slashes go first, or "/home/u/Docs/" would open
// itself instead of "/home/u".
bool WorkspaceCellActivation::revealInFileManager(const std::string& path) {
    std::string folder = expanded(path);
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    const auto slash = folder.rfind('/');
    // An entry directly under the root, such as "/etc", has its only slash at 0 and opens "/"; so
    // does a path without a slash.
    folder = slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
    return workspace_.openURL(fileURL(folder));
}

bool WorkspaceCellActivation::openTrash() { return workspace_.openURL("trash:///"); }

WorkspaceCellActivation::Application WorkspaceCellActivation::frontmostApplication() {
    return workspace_.frontmostApplication();
}

bool WorkspaceCellActivation::fileExists(const std::string& path) {
    const std::string file = expanded(path);
    if (file.empty()) return false;
    // A path that cannot be examined counts as missing, so callers get an answer instead of an
    // exception.
    try {
        return zavorovu::exists(file, fileSystem_);
    } catch (const std::system_error&) {
        return false;
    }
}

bool WorkspaceCellActivation::hasSizeableWindow(std::int32_t pid) {
    return NativeDesktopSnapshots::hasOnScreenWindow(windowServer_, pid);
}

}  // namespace veskadock
