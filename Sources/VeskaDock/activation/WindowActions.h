#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/activation/ApplicationActivationBackend.h"
#include "VeskaDock/activation/ApplicationActivationDriver.h"
#include "VeskaDock/activation/FrontWindowActionDriver.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/runtime/WindowRecords.h"

namespace platform {
class ApplicationBus;
class Responsiveness;
class WindowServer;
}  // namespace platform

namespace veskadock {

// The window actions of the process: their tables, the one activation driver, and what
// every native backend acts through. Main thread.
class WindowActions final {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        platform::Accessibility& accessibility;
        platform::Workspace& workspace;
        const platform::PointerInput& pointer;
        zavorovu::FileSystem& fileSystem;
        std::string homeFolder;
        bool backgroundTest = false;
        ActivationRecorder log;
        // The screens of the moment, the primary first; none while they cannot be told.
        std::function<std::optional<WindowScreenTopology>()> topology;
        // Asks whether an application answers; none: no application is waited for.
        platform::Responsiveness* responsiveness = nullptr;
        // Where the file manager and bus-started applications are asked; none: they are
        // reached by xdg-open and the entries' Exec lines.
        platform::ApplicationBus* applicationBus = nullptr;
        // The window list, for the commands on one window.
        platform::WindowServer* windowServer = nullptr;
    };

    explicit WindowActions(Environment environment);
    WindowActions(const WindowActions&) = delete;
    WindowActions& operator=(const WindowActions&) = delete;

    WindowActionsContext& context() { return context_; }
    ApplicationActivationDriver& activationDriver() { return driver_; }
    const std::shared_ptr<const FrontWindowServices>& windows() const { return windows_; }
    const std::shared_ptr<const FolderOpening>& folders() const { return folders_; }

    // A backend for one click on a running application, for the clicked display.
    std::shared_ptr<ApplicationActivationBackend> backend(platform::RunningApplicationPtr application,
                                                          std::optional<std::string> displayID) const;

    // A click on the item of the frontmost application: "nothing", "hide", "minimize" or
    // "cycle", through the window backend kept for that application instance, or through
    // the windows of all its processes when the application runs as several.
    platform::Task<WindowActionResult> frontClick(platform::RunningApplicationPtr application, std::string action);
    // Moves the ordinary windows of every process of the application onto the display,
    // then activates it.
    platform::Task<WindowActionResult> gatherWindows(platform::RunningApplicationPtr application,
                                                     std::optional<std::string> displayID);
    // Brings one window forward, restoring it first; closes, minimizes or toggles full
    // screen on one window.
    platform::Task<WindowActionResult> raise(WindowInfo window);
    platform::Task<WindowActionResult> control(WindowInfo window, std::string command);
    // Forgets the backends and cycle orders of instances that no longer run.
    void pruneFrontActions(const std::vector<platform::RunningApplicationPtr>& running);
    FrontWindowActionDriver& frontDriver() { return frontDriver_; }
    std::size_t frontBackendCount() const { return frontBackends_.size(); }

private:
    std::shared_ptr<NativeFrontWindowBackend> frontBackend(platform::RunningApplicationPtr application);
    WindowActionsContext context_;
    ApplicationActivationDriver driver_;
    FrontWindowActionDriver frontDriver_;
    std::map<std::string, std::shared_ptr<NativeFrontWindowBackend>> frontBackends_;
    std::shared_ptr<const FrontWindowServices> windows_;
    std::shared_ptr<const FolderOpening> folders_;
};

}  // namespace veskadock
