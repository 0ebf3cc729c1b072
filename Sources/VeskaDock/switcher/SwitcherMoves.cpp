/*
 * Carries one window to another display, gives it focus afterwards, and hands minimize and close
 * on to the shared window actions. A move goes through its checks in a fixed order: permission,
 * application, element, restore, display flip, placement; the first one to fail ends it with its
 * own result. A placement that was performed leaves the window's number and element in
 * `lastMoved_`, and focus does nothing for a window that isn't recorded there. Moving and focusing
 * are coroutines, so other main-thread work can run while they wait.
 */
#include "VeskaDock/switcher/SwitcherMoves.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "VeskaDock/activation/WindowCommands.h"
#include "VeskaDock/activation/WindowMinimization.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"

namespace veskadock {

namespace ax = platform::ax;

SwitcherMoves::SwitcherMoves(WindowActions& actions, platform::Workspace& workspace,
                             platform::Accessibility& accessibility, const platform::PointerInput& pointer,
                             const platform::Displays& displays)
    : actions_(actions),
      context_(actions.context()),
      workspace_(workspace),
      accessibility_(accessibility),
      pointer_(pointer),
      displays_(displays) {}

// A window without a special state counts as on screen. A minimized one comes out as neither on
// screen nor hidden.
WindowInfo SwitcherMoves::info(const SwitcherWindow& window) {
    WindowInfo info;
    info.id = window.id;
    info.pid = window.pid;
    info.title = window.title;
    info.bounds = window.bounds;
    info.onScreen = !window.state;
    info.hidden = window.state == SwitcherWindowState::hidden;
    info.minimizedOwner = window.minimizedOwner;
    return info;
}

zavorovu::Rect SwitcherMoves::destination(const zavorovu::Rect& window, const zavorovu::Rect& from,
                                          const zavorovu::Rect& to) {
    const double width = std::min(to.w, window.w);
    const double height = std::min(to.h, window.h);
    // How far into the free space it sat; at least a point of it, so a window as wide as
    // its area counts as at one edge or the other.
    const auto fraction = [](double offset, double free) {
        // A window as wide as its area has no free space: an offset of 0 gives 0, an offset of 5
        // gives 5 / 1, which is cut to 1. The floor of 1 also covers a window larger than its
        // area, where `free` is negative.
        const double share = offset / std::max(free, 1.0);
        return share <= 0 ? 0.0 : std::min(share, 1.0);
    };
    // A window 800 wide, 50 pt into an area 1000 wide, has used 50 of 200 free points, a share of
    // 0.25. In an area 1400 wide it lands 0.25 * 600 = 150 pt in.
    const double tx = fraction(window.minX() - from.minX(), from.w - window.w);
    const double ty = fraction(window.minY() - from.minY(), from.h - window.h);
    return {std::round(to.minX() + tx * (to.w - width)), std::round(to.minY() + ty * (to.h - height)), width, height};
}

std::optional<ax::Element> SwitcherMoves::element(std::int32_t pid, std::uint32_t number) const {
    // Within the window actions' bounds: at most 128 windows, looked through in 0.25 s.
    return WindowCommands::boundWindow(*actions_.windows(), pid, number);
}

platform::Task<WindowActionResult> SwitcherMoves::move(SwitcherWindow window, zavorovu::Rect target) {
    if (!accessibility_.isProcessTrusted()) co_return WindowActionResult::failed(WindowActionFailure::permission);
    const auto application = workspace_.runningApplication(window.pid);
    if (!application || application->isTerminated()) {
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    }
    if (window.state == SwitcherWindowState::hidden) workspace_.unhide(*application);
    const auto found = element(window.pid, window.id);
    if (!found) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);

    if (window.state == SwitcherWindowState::minimized) {
        WindowMinimizationDriver restorer(context_);
        auto backend = std::make_shared<NativeWindowMinimizationBackend>(context_, accessibility_, *found, application);
        const auto restored = co_await restorer.set(std::move(backend), false, restoreTimeout);
        // Any other outcome ends the move here, so no placement is tried on a window that may
        // still be minimized.
        if (restored.kind != WindowActionResult::Kind::performed) co_return restored;
    }

    const auto flip = displays_.coordinateFlip();
    if (!flip) co_return WindowActionResult::failed(WindowActionFailure::displayUnavailable);
    // Taken before the placement starts and compared whenever the placement asks, so an
    // application that quit or carries another launch date no longer counts as the target.
    const auto launched = application->launchDate();
    auto placement = std::make_shared<NativeWindowPlacementBackend>(
        context_, accessibility_, pointer_, *found,
        [application, launched] { return !application->isTerminated() && application->launchDate() == launched; });
    WindowPlacementDriver placer(context_);
    const auto result = co_await placer.move(std::move(placement), flip->screenRect(target), flip->flipLine());
    // A failed placement leaves the older record in place, so the window moved before can still be
    // focused.
    if (result.kind == WindowActionResult::Kind::performed) lastMoved_ = Moved{window.id, *found};
    co_return result;
}

platform::Task<void> SwitcherMoves::focus(SwitcherWindow window) {
    const auto application = workspace_.runningApplication(window.pid);
    if (!application || !lastMoved_ || lastMoved_->id != window.id) co_return;
    // A copy, because another move may replace `lastMoved_` during the pause; both rounds then
    // still go to the same element.
    const auto moved = *lastMoved_;
    for (const double delay : {0.0, focusRepeatDelay}) {
        // A cut-short pause still runs its round.
        if (delay > 0) co_await context_.scheduler().sleep(delay);
        workspace_.activate(*application, {});
        accessibility_.setAttribute(moved.element, ax::attribute::main, ax::Value{true}, windowTimeout);
        accessibility_.performAction(moved.element, ax::action::raise, windowTimeout);
    }
}

platform::Task<void> SwitcherMoves::minimize(SwitcherWindow window) {
    co_await actions_.control(info(window), "minimize");
}

platform::Task<WindowActionResult> SwitcherMoves::close(SwitcherWindow window) {
    const WindowActionResult result = co_await actions_.control(info(window), "close");
    co_return result;
}

}  // namespace veskadock
