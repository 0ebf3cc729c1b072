/*
 * Moves an application's standard windows one after another onto a chosen display, then requests
 * its activation. gather resolves the display and lists the windows once, filters them with
 * isRegular, and hands one native backend per window to a shared WindowPlacementDriver, with a
 * target area from cascaded. The count of finished moves sets the next cascade step and, with the
 * count of failures, the result. hasWindowsElsewhere works from window records and makes no
 * Accessibility call.
 */
#include "VeskaDock/activation/WindowGather.h"

#include <algorithm>

#include "VeskaDock/activation/ApplicationActivationBackend.h"
#include "VeskaDock/activation/WindowCommands.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"

namespace veskadock::WindowGather {

namespace ax = platform::ax;
using platform::Task;

bool isRegular(platform::Accessibility& accessibility, const ax::Element& window) {
    constexpr double timeout = NativeWindowPlacementBackend::messagingTimeout;
    const auto subrole = accessibility.attribute(window, ax::attribute::subrole, timeout);
    const std::string* text = subrole.ok() ? ax::as<std::string>(subrole.value()) : nullptr;
    // A failed read or a value that is not a string leaves text null, so the window is passed over
    // and not counted as a failure.
    if (!text || *text != ax::subrole::standardWindow) return false;
    const auto minimized = accessibility.attribute(window, ax::attribute::minimized, timeout);
    const bool* flag = minimized.ok() ? ax::as<bool>(minimized.value()) : nullptr;
    return !(flag && *flag);
}

zavorovu::Rect cascaded(const zavorovu::Rect& visible, int moved) {
    // For a 1000 by 800 area at 0,0 and moved = 2 the offset is 52, giving 52, 0, 948, 748. From
    // six windows on it stays at 156, which needs both sides above 468.
    const double offset = std::min(moved, cascadeSteps) * cascadeStep;
    if (!(offset > 0) || !(3 * offset < visible.w) || !(3 * offset < visible.h)) return visible;
    // Screen space grows upward: the top edge comes down by lowering the height alone.
    return zavorovu::Rect{visible.x + offset, visible.y, visible.w - offset, visible.h - offset};
}

Task<WindowActionResult> gather(const FrontWindowServices& s, platform::RunningApplicationPtr application,
                                std::optional<std::string> displayID) {
    using F = WindowActionFailure;
    if (s.context.backgroundTest()) co_return WindowActionResult::suppressed();
    if (!s.accessibility.isProcessTrusted()) co_return WindowActionResult::failed(F::permission);
    if (!application || application->isTerminated()) co_return WindowActionResult::failed(F::targetUnavailable);
    const std::optional<WindowScreenTopology> topology = s.topology ? s.topology() : std::nullopt;
    if (!topology) co_return WindowActionResult::failed(F::displayUnavailable);
    const std::optional<WindowScreenGeometry> target = topology->resolve(displayID, s.context.log());
    if (!target) co_return WindowActionResult::failed(F::displayUnavailable);

    // A hidden application's windows cannot be placed: it is shown first, so that none of
    // them is passed over.
    if (application->isHidden()) s.workspace.unhide(*application);
    const ax::Element app = s.accessibility.applicationElement(application->pid());
    const auto list =
        s.accessibility.attribute(app, ax::attribute::windows, NativeWindowPlacementBackend::messagingTimeout);
    // A refused read says why (no permission, the application busy); no value is no window.
    if (!list.ok() && list.error() != ax::Error::noValue) co_return WindowCommands::mapped(list.error());
    const std::vector<ax::Element>* elements = list.ok() ? ax::as<std::vector<ax::Element>>(list.value()) : nullptr;
    if (!elements || elements->empty()) co_return WindowActionResult::failed(F::noWindow);
    const std::vector<ax::Element> windows = *elements;

    // The launch date tells this run of the application from a later one. The closure captures by
    // value because each backend stores it and asks it again between the driver's suspensions.
    const auto launch = application->launchDate();
    const auto available = [application, launch] {
        return !application->isTerminated() && !application->isHidden() && application->launchDate() == launch;
    };
    int moved = 0, failed = 0;
    WindowPlacementDriver driver(s.context);
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (!isRegular(s.accessibility, *window)) continue;
        auto placement =
            std::make_shared<NativeWindowPlacementBackend>(s.context, s.accessibility, s.pointer, *window, available);
        // readFullscreen has no gate of its own, hence these checks. A full-screen window enters
        // neither count; an unreadable state is no reason to skip here, and the backend's own gate
        // refuses it later.
        if (available() && s.accessibility.isProcessTrusted()) {
            const WindowFullscreenRead fullscreen = placement->readFullscreen();
            if (fullscreen.kind == WindowFullscreenRead::Kind::value && fullscreen.flag) continue;
        }
        // A window that cannot be read now is one the gathering failed to bring.
        const std::optional<zavorovu::Rect> frame = available() ? placement->readFrame() : std::nullopt;
        if (!frame) {
            ++failed;
            continue;
        }
        // A window whose display cannot be told, or that is already on the requested one, takes no
        // cascade step.
        const std::optional<std::string> on = topology->display(*frame);
        if (!on || on == displayID) continue;
        // Named first: gcc 12 mishandles temporaries inside a co_await expression.
        std::shared_ptr<WindowPlacementBackend> backend = placement;
        // moved counts finished moves, not loop turns, so a failed move leaves no gap in the
        // cascade.
        const zavorovu::Rect into = cascaded(target->visible, moved);
        const WindowActionResult result = co_await driver.move(std::move(backend), into, target->desktopTop);
        // Suppression ends the whole run without activation or a log entry; windows moved before
        // it stay where they are.
        if (result == WindowActionResult::suppressed()) co_return result;
        if (result == WindowActionResult::performed())
            ++moved;
        else
            ++failed;
    }
    RunningApplicationActivation::request(s, *application);
    if (s.log) s.log(ActivationLogMessage::gather(application->pid(), moved, failed));
    // Two moved and one failed gives performed; none moved and three failed gives
    // placementIncomplete; none of either gives performed, as there was nothing to bring.
    co_return moved == 0 && failed > 0 ? WindowActionResult::failed(F::placementIncomplete)
                                       : WindowActionResult::performed();
}

// isRegular is not asked here, so a true answer does not promise that gather will find a window to
// move.
bool hasWindowsElsewhere(const FrontWindowServices& s, const std::vector<WindowInfo>& windows, std::int32_t pid,
                         const std::optional<std::string>& displayID) {
    const std::optional<WindowScreenTopology> topology = s.topology ? s.topology() : std::nullopt;
    if (!topology || !displayID || displayID->empty()) return false;
    for (const WindowInfo& window : windows) {
        if (window.pid != pid) continue;
        const auto on = topology->display(window.bounds);
        if (on && *on != *displayID) return true;
    }
    return false;
}

}  // namespace veskadock::WindowGather
