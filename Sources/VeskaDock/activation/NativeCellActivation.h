#pragma once

#include <string>

#include "VeskaDock/activation/CellActivation.h"
#include "VeskaDock/activation/ColdLaunchOptionSwitch.h"
#include "VeskaDock/activation/WindowActions.h"

namespace platform {
class Scheduler;
class WindowServer;
class Workspace;
}  // namespace platform

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// The cell actions over the process's window actions: activating a clicked application
// and opening a folder run through the activation driver (restoring, reopening,
// recovering and bringing the window to the clicked display); a click on the frontmost
// application's item runs the front-click driver (hide, minimize, cycle); a Shift-click
// gathers the application's windows onto the clicked display; one window is raised by
// the window commands; the Option-click follow-ups hide once the clicked application is
// in front; launching waits for the launched process to appear. Main thread.
class NativeCellActivation final : public CellActivationService {
public:
    static constexpr double launchWaitStep = 0.1;
    static constexpr int launchWaitSteps = 80;

    NativeCellActivation(platform::Scheduler& scheduler, platform::Workspace& workspace,
                         platform::WindowServer& windowServer, zavorovu::FileSystem& fileSystem, std::string homeFolder,
                         WindowActions& windowActions);

    platform::Task<WindowActionResult> activate(Application application, ActivationRequest request) override;
    platform::Task<WindowActionResult> raise(WindowInfo window) override;
    platform::Task<WindowActionResult> gatherWindows(Application application,
                                                     std::optional<std::string> displayID) override;
    platform::Task<WindowActionResult> frontClick(Application application, std::string action) override;
    platform::Task<WindowActionResult> openFinder(std::string folder) override;
    platform::Task<void> hideOthers(std::optional<std::int32_t> previous, Application application) override;
    platform::Task<void> hidePrevious(Application previous, Application application) override;
    platform::Task<LaunchOutcome> launchApplication(std::string path) override;

    bool openFile(const std::string& path) override;
    bool openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) override;
    bool openURL(const std::string& url) override;
    bool revealInFileManager(const std::string& path) override;
    bool openTrash() override;

    Application frontmostApplication() override;
    Application processWithoutWindows(const std::string& path) override;
    bool fileExists(const std::string& path) override;
    bool hasSizeableWindow(std::int32_t pid) override;
    std::string homeFolder() override { return home_; }

private:
    bool isFrontmost(const platform::RunningApplication& application);
    ColdLaunchOptionSwitch::Services followUps();
    std::string expanded(const std::string& path) const;

    platform::Scheduler& scheduler_;
    platform::Workspace& workspace_;
    platform::WindowServer& windowServer_;
    zavorovu::FileSystem& fileSystem_;
    std::string home_;
    WindowActions& windowActions_;
};

}  // namespace veskadock
