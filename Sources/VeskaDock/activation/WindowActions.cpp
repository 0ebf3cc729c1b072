#include "VeskaDock/activation/WindowActions.h"

#include <set>

#include "Platform/Responsiveness.h"
#include "VeskaDock/activation/WindowCommands.h"
#include "VeskaDock/activation/WindowGather.h"

namespace veskadock {

namespace {

// The placement lines reach the activation log as its own "placement " lines.
PlacementLog::Sink placementSink(ActivationRecorder log) {
    if (!log) return {};
    return [log = std::move(log)](const std::string& line) {
        constexpr std::string_view prefix = "placement ";
        log(ActivationLogMessage::placement(line.starts_with(prefix) ? line.substr(prefix.size()) : line));
    };
}

}  // namespace

WindowActions::WindowActions(Environment e)
    : context_(e.scheduler, e.backgroundTest, placementSink(e.log)), driver_(context_, e.log), frontDriver_(context_) {
    driver_.setHomeFolder(e.homeFolder);
    windows_ = std::make_shared<const FrontWindowServices>(
        FrontWindowServices{context_, e.accessibility, e.workspace, e.pointer,
                            e.responsiveness ? responsivenessProbe(*e.responsiveness) : ResponsivenessProbe{}, e.log,
                            e.topology, e.windowServer});
    folders_ = std::make_shared<const FolderOpening>(
        FolderOpening{e.workspace, e.fileSystem, e.homeFolder, e.backgroundTest, e.applicationBus});
}

std::shared_ptr<ApplicationActivationBackend> WindowActions::backend(platform::RunningApplicationPtr application,
                                                                     std::optional<std::string> displayID) const {
    return std::make_shared<NativeApplicationActivationBackend>(windows_, folders_, std::move(application),
                                                                std::move(displayID));
}

platform::Task<WindowActionResult> WindowActions::frontClick(platform::RunningApplicationPtr application,
                                                             std::string action) {
    if (context_.backgroundTest()) co_return WindowActionResult::suppressed();
    if (!application) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    const std::string key = applicationInstanceKey(*application);
    std::shared_ptr<NativeFrontWindowBackend>& cached = frontBackends_[key];
    // A cached backend keeps the elements its snapshots learned, so repeated clicks reuse them.
    if (!cached || cached->application()->isTerminated())
        cached = std::make_shared<NativeFrontWindowBackend>(windows_, std::move(application));
    // Named first: gcc 12 mishandles temporaries inside a co_await expression.
    std::shared_ptr<FrontWindowBackend> backend = cached;
    const WindowActionResult result = co_await frontDriver_.run(std::move(action), std::move(backend));
    co_return result;
}

platform::Task<WindowActionResult> WindowActions::gatherWindows(platform::RunningApplicationPtr application,
                                                                std::optional<std::string> displayID) {
    // The services outlive every gathering: they belong to the process's window actions.
    const std::shared_ptr<const FrontWindowServices> services = windows_;
    const WindowActionResult result =
        co_await WindowGather::gather(*services, std::move(application), std::move(displayID));
    co_return result;
}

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

void WindowActions::pruneFrontActions(const std::vector<platform::RunningApplicationPtr>& running) {
    std::set<std::string> keys;
    for (const auto& application : running)
        if (application) keys.insert(applicationInstanceKey(*application));
    std::erase_if(frontBackends_, [&keys](const auto& entry) { return !keys.contains(entry.first); });
    frontDriver_.prune(keys);
}

}  // namespace veskadock
