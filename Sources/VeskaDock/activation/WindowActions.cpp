/*
 * Ties the window actions of the process together: one context, one set of services and the
 * drivers that share them. A click on the frontmost application goes through window backends kept
 * per application instance, and several processes of one application are joined into a single
 * backend for the click. Gathering runs over the processes one after another and folds their
 * results into one, while raising and controlling a window are handed on to the window commands.
 * Pruning has to use the same keys as the clicks, or cycle orders are lost or outlive their
 * applications.
 */
#include "VeskaDock/activation/WindowActions.h"

#include <algorithm>
#include <set>

#include "Platform/Responsiveness.h"
#include "VeskaDock/activation/ApplicationFrontWindows.h"
#include "VeskaDock/activation/WindowCommands.h"
#include "VeskaDock/activation/WindowGather.h"

namespace veskadock {

namespace {

// The placement lines reach the activation log as its own "placement " lines.
PlacementLog::Sink placementSink(ActivationRecorder log) {
    // An empty sink lets `PlacementLog::note` return before it builds a message; a wrapper around
    // an empty recorder would look like a real sink.
    if (!log) return {};
    // `PlacementLog::note` has already put "placement " in front, so it is cut off before the line
    // becomes a placement message: "placement moved" is passed on as "moved".
    return [log = std::move(log)](const std::string& line) {
        constexpr std::string_view prefix = "placement ";
        log(ActivationLogMessage::placement(line.starts_with(prefix) ? line.substr(prefix.size()) : line));
    };
}

}  // namespace

// `context_` is declared before both drivers and so is constructed first, which they need because
// they receive it here.
WindowActions::WindowActions(Environment e)
    : context_(e.scheduler, e.backgroundTest, placementSink(e.log)), driver_(context_, e.log), frontDriver_(context_) {
    driver_.setHomeFolder(e.homeFolder);
    // The context cannot be copied, so the services refer to this object's own one. Sharing the
    // services does not prolong its life.
    windows_ = std::make_shared<const FrontWindowServices>(
        FrontWindowServices{context_, e.accessibility, e.workspace, e.pointer,
                            e.responsiveness ? responsivenessProbe(*e.responsiveness) : ResponsivenessProbe{}, e.log,
                            e.topology, e.windowServer});
    folders_ = std::make_shared<const FolderOpening>(
        FolderOpening{e.workspace, e.fileSystem, e.homeFolder, e.backgroundTest, e.applicationBus});
}

// Unlike the front backends, this one is made anew on every call, since it belongs to one click
// and its display. The services behind it are shared.
std::shared_ptr<ApplicationActivationBackend> WindowActions::backend(platform::RunningApplicationPtr application,
                                                                     std::optional<std::string> displayID) const {
    return std::make_shared<NativeApplicationActivationBackend>(windows_, folders_, std::move(application),
                                                                std::move(displayID));
}

// The application must not be null. The key is taken before the pointer is moved from, and the map
// reference stays valid because nothing is erased in between. A backend whose process has ended is
// replaced in place.
std::shared_ptr<NativeFrontWindowBackend> WindowActions::frontBackend(platform::RunningApplicationPtr application) {
    std::shared_ptr<NativeFrontWindowBackend>& cached = frontBackends_[applicationInstanceKey(*application)];
    // A cached backend keeps the elements its snapshots learned, so repeated clicks reuse them.
    if (!cached || cached->application()->isTerminated())
        cached = std::make_shared<NativeFrontWindowBackend>(windows_, std::move(application));
    return cached;
}

platform::Task<WindowActionResult> WindowActions::frontClick(platform::RunningApplicationPtr application,
                                                             std::string action) {
    if (context_.backgroundTest()) co_return WindowActionResult::suppressed();
    if (!application) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    // With one process or none found, the click goes to the given application itself.
    const std::vector<platform::RunningApplicationPtr> processes =
        applicationProcesses(windows_->workspace, application);
    std::shared_ptr<FrontWindowBackend> backend;
    if (processes.size() > 1) {
        // One application in several processes: its click goes through all their windows.
        std::vector<std::shared_ptr<FrontWindowBackend>> members;
        // The joined backend is built for each click, but its members are the kept ones, so what
        // they have learned about their windows survives.
        for (const auto& process : processes) members.push_back(frontBackend(process));
        backend = std::make_shared<ApplicationFrontWindowBackend>(
            applicationWindowsKey(application->bundlePath().value_or(std::string())), std::move(members));
    } else {
        backend = frontBackend(std::move(application));
    }
    const WindowActionResult result = co_await frontDriver_.run(std::move(action), std::move(backend));
    co_return result;
}

platform::Task<WindowActionResult> WindowActions::gatherWindows(platform::RunningApplicationPtr application,
                                                                std::optional<std::string> displayID) {
    // The services outlive every gathering: they belong to the process's window actions.
    const std::shared_ptr<const FrontWindowServices> services = windows_;
    // The lookup may find nothing; the application passed in is then gathered alone, so the loop
    // below runs at least once.
    std::vector<platform::RunningApplicationPtr> processes = applicationProcesses(services->workspace, application);
    if (processes.empty()) processes.push_back(std::move(application));
    // The clicked process last, so that it is the one left in front.
    if (processes.size() > 1) std::rotate(processes.begin(), processes.begin() + 1, processes.end());
    std::optional<WindowActionResult> failed;
    bool performed = false;
    // A suppressed process ends the whole gathering at once, even if earlier ones have moved their
    // windows. Otherwise the loop goes on after a failure and remembers only the first.
    for (auto& process : processes) {
        const WindowActionResult result = co_await WindowGather::gather(*services, std::move(process), displayID);
        if (result == WindowActionResult::suppressed()) co_return result;
        if (result == WindowActionResult::performed())
            performed = true;
        else if (!failed)
            failed = result;
    }
    // One success outweighs any failures: `noWindow` followed by `performed` gives `performed`,
    // but `noWindow` followed by `rejected` gives `noWindow`.
    if (performed || !failed) co_return WindowActionResult::performed();
    co_return *failed;
}

// The local shared pointer lives in the coroutine frame and keeps the services alive across
// suspensions, as the command takes them by reference.
platform::Task<WindowActionResult> WindowActions::raise(WindowInfo window) {
    const std::shared_ptr<const FrontWindowServices> services = windows_;
    const WindowActionResult result = co_await WindowCommands::raise(*services, std::move(window));
    co_return result;
}

platform::Task<WindowActionResult> WindowActions::control(WindowInfo window, std::string command) {
    const std::shared_ptr<const FrontWindowServices> services = windows_;
    const WindowActionResult result =
        co_await WindowCommands::control(*services, std::move(window), std::move(command));
    co_return result;
}

// Each running application contributes two keys, its instance key and the one made from its bundle
// path. `frontClick` uses the second for applications in several processes, so without it their
// cycle order would be dropped while they still run.
void WindowActions::pruneFrontActions(const std::vector<platform::RunningApplicationPtr>& running) {
    std::set<std::string> keys;
    for (const auto& application : running) {
        if (!application) continue;
        keys.insert(applicationInstanceKey(*application));
        if (const auto path = application->bundlePath(); path && !path->empty())
            keys.insert(applicationWindowsKey(*path));
    }
    std::erase_if(frontBackends_, [&keys](const auto& entry) { return !keys.contains(entry.first); });
    frontDriver_.prune(keys);
}

}  // namespace veskadock
