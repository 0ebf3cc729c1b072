#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/activation/ApplicationActivationBackend.h"
#include "VeskaDock/activation/ApplicationActivationDriver.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionsContext.h"

namespace platform {
class Responsiveness;
}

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

private:
    WindowActionsContext context_;
    ApplicationActivationDriver driver_;
    std::shared_ptr<const FrontWindowServices> windows_;
    std::shared_ptr<const FolderOpening> folders_;
};

}  // namespace veskadock
