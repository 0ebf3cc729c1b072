#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/runtime/WindowRecords.h"

namespace veskadock {

// What an activation of a clicked application is asked to do.
struct ActivationRequest {
    std::optional<std::string> location;  // where to reopen it when it has no window (file manager)
    bool move = false;                    // bring the chosen window to the clicked display
    bool preserveFront = false;           // keep its current front window
    bool allowRecovery = true;
    std::optional<std::string> displayID;  // the clicked display

    friend bool operator==(const ActivationRequest&, const ActivationRequest&) = default;
};

// What the launch of an application gave: the running application, else the error the
// platform named (none when it named none).
struct LaunchOutcome {
    platform::RunningApplicationPtr application;
    std::optional<int> error;
};

// What a Dock cell's click needs of the desktop: activating, launching and opening,
// and the few facts its launch flow reads. `NativeCellActivation` implements it over the
// process's window actions. Main thread; every task runs on the scheduler it was made for.
class CellActivationService {
public:
    using Application = platform::RunningApplicationPtr;

    CellActivationService() = default;
    CellActivationService(const CellActivationService&) = delete;
    CellActivationService& operator=(const CellActivationService&) = delete;
    virtual ~CellActivationService() = default;

    virtual platform::Task<WindowActionResult> activate(Application application, ActivationRequest request) = 0;
    // Brings one window forward: unhides and activates its application, restores it.
    virtual platform::Task<WindowActionResult> raise(WindowInfo window) = 0;
    // Moves the application's windows onto the display, then activates it.
    virtual platform::Task<WindowActionResult> gatherWindows(Application application,
                                                             std::optional<std::string> displayID) = 0;
    // "hide", "minimize" or "cycle" on a frontmost application.
    virtual platform::Task<WindowActionResult> frontClick(Application application, std::string action) = 0;
    // Opens a folder in the file manager; a leading "~" is the home folder.
    virtual platform::Task<WindowActionResult> openFinder(std::string folder) = 0;
    // Once `application` is frontmost (waiting a short while), hides every other
    // regular application; `previous` is the one that was frontmost at the click.
    virtual platform::Task<void> hideOthers(std::optional<std::int32_t> previous, Application application) = 0;
    // Once `application` is frontmost, hides `previous`; stops when a third one took
    // the front or either ended.
    virtual platform::Task<void> hidePrevious(Application previous, Application application) = 0;
    // Launches the application at `path`, activating it, and hands back the launched one.
    virtual platform::Task<LaunchOutcome> launchApplication(std::string path) = 0;

    // Each answers whether the platform took the request.
    virtual bool openFile(const std::string& path) = 0;
    // Opens the files with the application at `applicationPath`.
    virtual bool openFiles(const std::vector<std::string>& paths, const std::string& applicationPath) = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual bool revealInFileManager(const std::string& path) = 0;
    virtual bool openTrash() = 0;

    virtual Application frontmostApplication() = 0;
    // A process that runs the application at `path` though it has no window, which the
    // running applications leave out; null when none does.
    virtual Application processWithoutWindows(const std::string& path) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // The process shows a sizeable ordinary window on screen: a launched application is up.
    virtual bool hasSizeableWindow(std::int32_t pid) = 0;
    virtual std::string homeFolder() = 0;
};

}  // namespace veskadock
