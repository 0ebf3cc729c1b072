#include "VeskaDock/activation/NativeCellActivation.h"

#include <fcntl.h>

#include <system_error>

#include "Platform/ApplicationBus.h"
#include "Platform/Scheduler.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/ApplicationActivationBackend.h"
#include "VeskaDock/activation/ColdLaunchOptionSwitch.h"
#include "VeskaDock/activation/ItemPath.h"
#include "VeskaDock/runtime/NativeDesktopSnapshots.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"

namespace veskadock {

using platform::Task;

namespace {

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && std::string_view(text).substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

NativeCellActivation::NativeCellActivation(platform::Scheduler& scheduler, platform::Workspace& workspace,
                                           platform::WindowServer& windowServer, zavorovu::FileSystem& fileSystem,
                                           std::string homeFolder, WindowActions& windowActions)
    : scheduler_(scheduler),
      workspace_(workspace),
      windowServer_(windowServer),
      fileSystem_(fileSystem),
      home_(std::move(homeFolder)),
      windowActions_(windowActions) {}

std::string NativeCellActivation::expanded(const std::string& path) const { return expandedItemPath(path, home_); }

bool NativeCellActivation::isFrontmost(const platform::RunningApplication& application) {
    const Application front = workspace_.frontmostApplication();
    return front && front->pid() == application.pid();
}

Task<WindowActionResult> NativeCellActivation::activate(Application application, ActivationRequest request) {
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

Task<WindowActionResult> NativeCellActivation::raise(WindowInfo window) {
    const WindowActionResult result = co_await windowActions_.raise(std::move(window));
    co_return result;
}

Task<WindowActionResult> NativeCellActivation::gatherWindows(Application application,
                                                             std::optional<std::string> displayID) {
    const WindowActionResult result =
        co_await windowActions_.gatherWindows(std::move(application), std::move(displayID));
    co_return result;
}

Task<WindowActionResult> NativeCellActivation::frontClick(Application application, std::string action) {
    const WindowActionResult result = co_await windowActions_.frontClick(std::move(application), std::move(action));
    co_return result;
}

Task<WindowActionResult> NativeCellActivation::openFinder(std::string folder) {
    co_return co_await veskadock::openFinder(*windowActions_.folders(), std::move(folder));
}

Task<void> NativeCellActivation::hideOthers(std::optional<std::int32_t> previous, Application application) {
    co_await ColdLaunchOptionSwitch::hideOthers(followUps(), previous, std::move(application));
}

Task<void> NativeCellActivation::hidePrevious(Application previous, Application application) {
    co_await ColdLaunchOptionSwitch::hidePrevious(followUps(), std::move(previous), std::move(application));
}

ColdLaunchOptionSwitch::Services NativeCellActivation::followUps() {
    return {scheduler_, workspace_, windowActions_.context().backgroundTest()};
}

Task<LaunchOutcome> NativeCellActivation::launchApplication(std::string path) {
    const std::string wanted = RuntimeService::standardized(path);
    if (!workspace_.launchApplication(path)) co_return LaunchOutcome{};
    // The launched process is known once it runs under the entry's path.
    for (int step = 0;; ++step) {
        for (const Application& application : workspace_.runningApplications())
            if (application && !application->isTerminated() && application->bundlePath() &&
                RuntimeService::standardized(*application->bundlePath()) == wanted)
                co_return LaunchOutcome{application, std::nullopt};
        if (step == launchWaitSteps || !co_await scheduler_.sleep(launchWaitStep)) co_return LaunchOutcome{};
    }
}

NativeCellActivation::Application NativeCellActivation::processWithoutWindows(const std::string& path) {
    return workspace_.processWithoutWindows(expanded(path));
}

bool NativeCellActivation::openFile(const std::string& path) {
    const std::string file = expanded(path);
    // An application entry opens by starting its application, never as a text file.
    if (endsWith(file, ".desktop")) return workspace_.launchApplication(file);
    return workspace_.openURL(zavorovu::fileUrl(file));
}

bool NativeCellActivation::openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) {
    std::vector<std::string> files;
    files.reserve(paths.size());
    for (const std::string& path : paths) files.push_back(expanded(path));
    return workspace_.openFiles(files, expanded(applicationPath));
}

bool NativeCellActivation::openURL(const std::string& url) { return workspace_.openURL(url); }

bool NativeCellActivation::revealInFileManager(const std::string& path) {
    std::string item = expanded(path);
    while (item.size() > 1 && item.ends_with('/')) item.pop_back();
    const auto slash = item.rfind('/');
    const std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : item.substr(0, slash);
    platform::ApplicationBus* bus = windowActions_.folders() ? windowActions_.folders()->bus : nullptr;
    if (!bus) return workspace_.openURL(zavorovu::fileUrl(folder));
    // The file manager on the bus shows the item selected; where nobody there takes the
    // call, its folder opens. One that does not answer in time is not asked twice.
    bus->showItems({zavorovu::fileUrl(item)}, [workspace = &workspace_, folder = zavorovu::fileUrl(folder)](
                                                  platform::ApplicationBus::Reply reply) {
        if (reply == platform::ApplicationBus::Reply::refused) workspace->openURL(folder);
    });
    return true;
}

bool NativeCellActivation::openTrash() { return workspace_.openURL("trash:///"); }

NativeCellActivation::Application NativeCellActivation::frontmostApplication() {
    return workspace_.frontmostApplication();
}

bool NativeCellActivation::fileExists(const std::string& path) { return itemPathExists(path, home_, fileSystem_); }

bool NativeCellActivation::hasSizeableWindow(std::int32_t pid) {
    return NativeDesktopSnapshots::hasOnScreenWindow(windowServer_, pid);
}

}  // namespace veskadock
