/*
 * Builds WindowActions for tests from separate services, from a platform::Platform or from a
 * desktop type. The last two overloads only take their source apart and forward to the first,
 * which fills the Environment, so a change to the Environment is made in one place.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Platform.h"
#include "Platform/Responsiveness.h"
#include "VeskaDock/activation/WindowActions.h"

namespace veskadock::test {

// The window actions over a desktop's services, with the given screens (none: no screen
// to move windows to).
inline std::unique_ptr<WindowActions> windowActions(
    platform::Scheduler& scheduler, platform::Accessibility& accessibility, platform::Workspace& workspace,
    const platform::PointerInput& pointer, platform::Responsiveness& responsiveness, zavorovu::FileSystem& fileSystem,
    std::string home, std::optional<WindowScreenTopology> screens = std::nullopt, ActivationRecorder log = {},
    bool backgroundTest = false, platform::ApplicationBus* bus = nullptr,
    platform::WindowServer* windowServer = nullptr) {
    // The initializers are positional and must keep the order of the Environment's members. The
    // screens callback holds its own copy of the topology, so it gives the same answer on each
    // call, even after a test changes the desktop's displays.
    return std::make_unique<WindowActions>(WindowActions::Environment{
        scheduler, accessibility, workspace, pointer, fileSystem, std::move(home), backgroundTest, std::move(log),
        [screens] { return screens; }, &responsiveness, bus, windowServer});
}

// Passes no screens, so actions built this way have no display to gather windows to.
inline std::unique_ptr<WindowActions> windowActions(platform::Scheduler& scheduler, platform::Platform& platform,
                                                    zavorovu::FileSystem& fileSystem, std::string home) {
    return windowActions(scheduler, platform.accessibility(), platform.workspace(), platform.pointerInput(),
                         platform.responsiveness(), fileSystem, std::move(home), std::nullopt, {}, false,
                         &platform.applicationBus(), &platform.windowServer());
}

// Fits any type with the accessors called below; the pointer accessor is pointer() here, but
// pointerInput() on a Platform.
template <class Desktop>
std::unique_ptr<WindowActions> windowActions(platform::Scheduler& scheduler, Desktop& desktop,
                                             zavorovu::FileSystem& fileSystem, std::string home,
                                             std::optional<WindowScreenTopology> screens = std::nullopt,
                                             ActivationRecorder log = {}) {
    return windowActions(scheduler, desktop.accessibility(), desktop.workspace(), desktop.pointer(),
                         desktop.responsiveness(), fileSystem, std::move(home), std::move(screens), std::move(log),
                         false, &desktop.applicationBus(), &desktop.windowServer());
}

}  // namespace veskadock::test
