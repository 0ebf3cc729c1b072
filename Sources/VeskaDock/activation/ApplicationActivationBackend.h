#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"

namespace platform {
class ApplicationBus;
}

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// One running application instance and the clicked display, as the activation driver
// reaches them. A test double stands in for the whole of it.
class ApplicationActivationBackend {
public:
    using Condition = std::function<bool()>;

    ApplicationActivationBackend() = default;
    ApplicationActivationBackend(const ApplicationActivationBackend&) = delete;
    ApplicationActivationBackend& operator=(const ApplicationActivationBackend&) = delete;
    virtual ~ApplicationActivationBackend() = default;

    virtual FrontWindowBackend& windowBackend() = 0;
    virtual bool isFrontmost() = 0;
    // Unhides the application and asks for it to be activated with all its windows.
    virtual bool requestActivation() = 0;
    // Opens the application again after a refused activation, while `stillCurrent` holds.
    virtual platform::Task<WindowActionResult> recoverActivation(std::optional<std::string> location,
                                                                 Condition stillCurrent) = 0;
    // Which of the windows lies on the clicked display.
    virtual RidurActivationWindow ridurWindow(const std::vector<std::string>& ids) = 0;
    virtual platform::Task<bool> waitUntilResponsive() = 0;
    // Asks for the application to show a window again; a location opens that folder in the
    // file manager instead.
    virtual platform::Task<WindowActionResult> reopen(std::optional<std::string> location) = 0;
    virtual platform::Task<ApplicationWindowMove> moveWindow(std::string id, Condition condition) = 0;
};

// What opening folders and applications again needs: the file system to check the
// folder, the home folder a leading "~" stands for, and the session bus the desktop's
// file manager and bus-started applications answer on (none: they are reached the other
// way, by xdg-open and the entry's Exec line).
struct FolderOpening {
    platform::Workspace& workspace;
    zavorovu::FileSystem& fileSystem;
    std::string homeFolder;
    bool backgroundTest = false;
    platform::ApplicationBus* bus = nullptr;
};

// The folder a location names, with one leading "~" expanded; none for a location that
// holds a NUL byte or is empty.
std::optional<std::string> expandedLocation(const std::string& location, const std::string& homeFolder);

// Opens a folder in the desktop's file manager, asking it over the bus first and through
// xdg-open when nobody there takes the call: `locationUnavailable` for anything but an
// existing folder (nothing is opened then), `rejected` when the desktop refuses or the
// file manager does not reply in time.
platform::Task<WindowActionResult> openFinder(const FolderOpening& opening, std::string location);

// Which road a start took.
enum class Reopened { no, onTheBus, byItsCommand };
struct Reopening {
    Reopened road = Reopened::no;
    // A start by the Exec line: its startup id, and whether the application says it shows it.
    std::string startupID{};
    bool notifies = false;
};

// Starts the application of a desktop entry again, as a launcher does: through its bus
// name when the entry is started on the bus, else by its Exec line (also when nobody on
// the bus takes the call). `no` when neither took it, or the bus call went unanswered
// (running the Exec line then might start a second instance).
platform::Task<Reopening> openApplicationAgain(const FolderOpening& opening, std::string applicationPath);
// The process that holds the entry's bus name now; none without a bus or an owner.
platform::Task<std::optional<std::int32_t>> busNameOwner(const FolderOpening& opening, std::string applicationPath);

// The activation request and the recovery through the workspace.
namespace RunningApplicationActivation {

bool request(const FrontWindowServices& services, const platform::RunningApplication& application);

// Opens the one running instance of the application again and waits up to 21 checks
// 20 ms apart for it to come forward. A start another process took (the bus name's owner,
// or the process whose window shows the start's startup id) fails it. The start of an
// application that says it shows the id is waited for first, up to 5 s.
platform::Task<WindowActionResult> recover(const FrontWindowServices& services, const FolderOpening& opening,
                                           platform::RunningApplicationPtr application,
                                           std::optional<std::string> location, std::function<bool()> stillCurrent);

inline constexpr int frontChecks = 21;
inline constexpr double frontCheckInterval = 0.02;
// 5 s, as long as a bus call may take.
inline constexpr int startChecks = 100;
inline constexpr double startCheckInterval = 0.05;

}  // namespace RunningApplicationActivation

// The platform's side of activating one clicked application on the display of its Dock.
class NativeApplicationActivationBackend final : public ApplicationActivationBackend {
public:
    NativeApplicationActivationBackend(std::shared_ptr<const FrontWindowServices> services,
                                       std::shared_ptr<const FolderOpening> opening,
                                       platform::RunningApplicationPtr application,
                                       std::optional<std::string> displayID);

    FrontWindowBackend& windowBackend() override { return native_; }
    bool isFrontmost() override;
    bool requestActivation() override;
    platform::Task<WindowActionResult> recoverActivation(std::optional<std::string> location,
                                                         Condition stillCurrent) override;
    RidurActivationWindow ridurWindow(const std::vector<std::string>& ids) override;
    platform::Task<bool> waitUntilResponsive() override { return native_.waitUntilResponsive(); }
    platform::Task<WindowActionResult> reopen(std::optional<std::string> location) override;
    platform::Task<ApplicationWindowMove> moveWindow(std::string id, Condition condition) override {
        return native_.move(std::move(id), displayID_, std::move(condition));
    }

private:
    std::shared_ptr<const FrontWindowServices> services_;
    std::shared_ptr<const FolderOpening> opening_;
    NativeFrontWindowBackend native_;
    std::optional<std::string> displayID_;
};

}  // namespace veskadock
