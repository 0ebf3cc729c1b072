#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"
#include "VeskaDock/windows/WindowCreationDriver.h"

namespace platform {
class Spaces;
class WindowServer;
}  // namespace platform

namespace veskadock {

// What every native backend reads through; outlives them.
struct NativeWindowCreationServices {
    platform::WindowServer& windowServer;
    // None: this desktop has no Spaces.
    platform::Spaces* spaces = nullptr;
    const WindowCreationDesktop& desktop;
    // The activation's window services: the placement tables, Accessibility, the
    // workspace, the pointer and the screens.
    std::shared_ptr<const FrontWindowServices> windows;
    // The identifier of the application at a path, read from the disk; none: not one.
    std::function<std::optional<std::string>(const std::string& path)> bundleIdentifierAt;
    bool backgroundTest = false;
    // A running application's own New Window, pressed in the menus it exports: `performed`,
    // or `unavailable`/`targetUnavailable` where it has no such command to press.
    std::function<platform::Task<WindowActionResult>(platform::RunningApplicationPtr)> pressNewWindow{};
    // Runs the new-window action of the desktop entry at a path; false where it has none.
    std::function<bool(const std::string& path)> newWindowAction{};
};

// The window of a process with that window-server number through Accessibility; none
// when it is not exactly one of at most 128 windows, or the search takes 0.25 s.
std::optional<platform::ax::Element> findCreatedWindow(const FrontWindowServices& services, std::int32_t pid,
                                                       std::uint32_t number);

// Opens a window through `perform` and watches the application's windows through the
// window server, moves one to a Space through the Spaces service and places it through
// the activation's placement driver. One per request. Main thread.
class NativeWindowCreationBackend final : public WindowCreationBackend {
public:
    struct Request {
        // The application's path, standardized with links resolved.
        std::string application;
        std::string bundleID;
        std::optional<WindowCreationContext> requestedContext;
        std::optional<std::string> originDisplay;
        bool placeOnDisplay = false;
        std::function<platform::Task<void>()> perform;
    };

    NativeWindowCreationBackend(const NativeWindowCreationServices& services, Request request);

    std::optional<WindowCreationScene> scene() override;
    platform::Task<void> create() override;
    bool requestMove(const WindowCreationCandidate& window, const WindowCreationContext& context) override;
    platform::Task<void> placeOnScreen(const WindowCreationCandidate& window,
                                       const WindowCreationScreen& target) override;

    WindowCreationPlacement placement() const;

private:
    // The running application of a window's owner token, when it still runs.
    platform::RunningApplicationPtr application(const WindowCreationCandidate& window) const;
    std::optional<WindowCreationContext> currentContext(const std::optional<std::string>& fallback) const;
    bool stillCurrent(const WindowCreationCandidate& window, const WindowCreationScreen& target);

    const NativeWindowCreationServices& services_;
    Request request_;
    // Each run of the application the backend has seen, with its token.
    std::map<const platform::RunningApplication*, std::pair<platform::RunningApplicationPtr, zavorovu::Uuid>>
        instances_;
};

// A path standardized with its links resolved, as requests name applications.
std::string resolvedApplicationPath(const std::string& path);

}  // namespace veskadock
