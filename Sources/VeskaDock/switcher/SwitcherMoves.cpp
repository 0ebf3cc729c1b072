#include "VeskaDock/switcher/SwitcherMoves.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "VeskaDock/activation/WindowMinimization.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"

namespace veskadock {

namespace ax = platform::ax;

SwitcherMoves::SwitcherMoves(WindowActionsContext& context, platform::Workspace& workspace,
                             platform::Accessibility& accessibility, const platform::PointerInput& pointer,
                             const platform::Displays& displays)
    : context_(context), workspace_(workspace), accessibility_(accessibility), pointer_(pointer), displays_(displays) {}

zavorovu::Rect SwitcherMoves::destination(const zavorovu::Rect& window, const zavorovu::Rect& from,
                                          const zavorovu::Rect& to) {
    const double width = std::min(to.w, window.w);
    const double height = std::min(to.h, window.h);
    // How far into the free space it sat; at least a point of it, so a window as wide as
    // its area counts as at one edge or the other.
    const auto fraction = [](double offset, double free) {
        const double share = offset / std::max(free, 1.0);
        return share <= 0 ? 0.0 : std::min(share, 1.0);
    };
    const double tx = fraction(window.minX() - from.minX(), from.w - window.w);
    const double ty = fraction(window.minY() - from.minY(), from.h - window.h);
    return {std::round(to.minX() + tx * (to.w - width)), std::round(to.minY() + ty * (to.h - height)), width, height};
}

std::optional<ax::Element> SwitcherMoves::element(std::int32_t pid, std::uint32_t number) const {
    const auto windows =
        accessibility_.attribute(accessibility_.applicationElement(pid), ax::attribute::windows, applicationTimeout);
    if (!windows.ok()) return std::nullopt;
    const auto* elements = ax::as<std::vector<ax::Element>>(windows.value());
    if (!elements) return std::nullopt;
    for (const auto& candidate : *elements) {
        const auto found = accessibility_.windowNumber(candidate, windowTimeout);
        if (found.ok() && found.value() == number) return candidate;
    }
    return std::nullopt;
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
        if (restored.kind != WindowActionResult::Kind::performed) co_return restored;
    }

    const auto flip = displays_.coordinateFlip();
    if (!flip) co_return WindowActionResult::failed(WindowActionFailure::displayUnavailable);
    const auto launched = application->launchDate();
    auto placement = std::make_shared<NativeWindowPlacementBackend>(
        context_, accessibility_, pointer_, *found,
        [application, launched] { return !application->isTerminated() && application->launchDate() == launched; });
    WindowPlacementDriver placer(context_);
    const auto result = co_await placer.move(std::move(placement), flip->screenRect(target), flip->flipLine());
    if (result.kind == WindowActionResult::Kind::performed) lastMoved_ = Moved{window.id, *found};
    co_return result;
}

platform::Task<void> SwitcherMoves::focus(SwitcherWindow window) {
    const auto application = workspace_.runningApplication(window.pid);
    if (!application || !lastMoved_ || lastMoved_->id != window.id) co_return;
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
    const auto application = workspace_.runningApplication(window.pid);
    if (!application || application->isTerminated()) co_return;
    const auto found = element(window.pid, window.id);
    if (!found) co_return;
    WindowMinimizationDriver minimizer(context_);
    auto backend = std::make_shared<NativeWindowMinimizationBackend>(context_, accessibility_, *found, application);
    co_await minimizer.set(std::move(backend), true, restoreTimeout);
}

platform::Task<WindowActionResult> SwitcherMoves::close(SwitcherWindow window) {
    if (context_.backgroundTest()) co_return WindowActionResult::suppressed();
    if (!accessibility_.isProcessTrusted()) co_return WindowActionResult::failed(WindowActionFailure::permission);
    const auto application = workspace_.runningApplication(window.pid);
    if (!application || application->isTerminated()) {
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    }
    const auto found = element(window.pid, window.id);
    if (!found) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    const auto button = accessibility_.attribute(*found, ax::attribute::closeButton, windowTimeout);
    const auto* pressed = button.ok() ? ax::as<ax::Element>(button.value()) : nullptr;
    if (!pressed) co_return WindowActionResult::failed(WindowActionFailure::unsupported);
    if (accessibility_.performAction(*pressed, ax::action::press, windowTimeout) != ax::Error::success) {
        co_return WindowActionResult::failed(WindowActionFailure::rejected);
    }
    co_return WindowActionResult::performed();
}

}  // namespace veskadock
