/*
 * Sets a window's minimized state and polls until the change has held for a short while.
 * WindowMinimizationDriver::set runs the sequence of read, write and repeated reads through the
 * backend interface, and the native backend turns these into Accessibility calls after checking
 * that its target is still the same. Running requests share the context's minimizationRequests
 * map, keyed by request id. A request whose entry has been removed by a newer one ends as
 * suppressed.
 */
#include "VeskaDock/activation/WindowMinimization.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/CancellationToken.h"

namespace veskadock {

namespace ax = platform::ax;
using platform::Task;

namespace {

// Virtual and real clocks sum their steps with rounding; a poll due exactly at a limit counts.
constexpr double epsilon = 1e-9;

}  // namespace

// The choice of unavailable matters to set: its poll loop waits through that failure and ends on
// the others. So cannotComplete from a busy application is retried, while invalidUIElement stops
// the wait.
WindowActionFailure minimizationFailure(ax::Error error) {
    switch (error) {
        case ax::Error::noValue:
        case ax::Error::cannotComplete: return WindowActionFailure::unavailable;
        case ax::Error::apiDisabled: return WindowActionFailure::permission;
        case ax::Error::notImplemented:
        case ax::Error::attributeUnsupported: return WindowActionFailure::unsupported;
        case ax::Error::invalidUIElement: return WindowActionFailure::targetUnavailable;
        default: return WindowActionFailure::rejected;
    }
}

// launch_ is read from the member application_, as the parameter has been moved from by then. This
// relies on application_ being declared before launch_.
NativeWindowMinimizationBackend::NativeWindowMinimizationBackend(const WindowActionsContext& context,
                                                                 platform::Accessibility& accessibility,
                                                                 ax::Element window,
                                                                 platform::RunningApplicationPtr application)
    : context_(context),
      accessibility_(accessibility),
      window_(window),
      application_(std::move(application)),
      launch_(application_ ? application_->launchDate() : std::nullopt) {}

// Without an application the answer is false, even for the same object. A backend of another type
// also compares as different.
bool NativeWindowMinimizationBackend::isSameWindow(const WindowMinimizationBackend& other) const {
    const auto* native = dynamic_cast<const NativeWindowMinimizationBackend*>(&other);
    return native && application_ && native->application_ && native->application_->pid() == application_->pid() &&
           native->launch_ == launch_ && native->window_ == window_;
}

std::optional<WindowActionFailure> NativeWindowMinimizationBackend::unusable() const {
    if (context_.backgroundTest() || !accessibility_.isProcessTrusted()) return WindowActionFailure::permission;
    // The null test must stay ahead of the calls on application_ here and below.
    if (!application_ || application_->isTerminated()) return WindowActionFailure::targetUnavailable;
    // A process id that another launch took over is not the window meant.
    if (application_->launchDate() != launch_) return WindowActionFailure::targetUnavailable;
    if (window_.pid() != application_->pid()) return WindowActionFailure::targetUnavailable;
    return std::nullopt;
}

// The target is checked again on each read, because the application can quit or be relaunched
// between two polls.
WindowMinimizedRead NativeWindowMinimizationBackend::read() {
    if (const auto failure = unusable()) return WindowMinimizedRead::failed(*failure);
    const auto answer = accessibility_.attribute(window_, ax::attribute::minimized, messagingTimeout);
    if (!answer.ok()) return WindowMinimizedRead::failed(minimizationFailure(answer.error()));
    if (const bool* flag = ax::as<bool>(answer.value())) return WindowMinimizedRead::state(*flag);
    return WindowMinimizedRead::failed(WindowActionFailure::unavailable);
}

WindowActionResult NativeWindowMinimizationBackend::write(bool minimized) {
    if (const auto failure = unusable()) return WindowActionResult::failed(*failure);
    // A full-screen window is neither minimized nor restored.
    const auto fullScreen = accessibility_.attribute(window_, ax::attribute::fullScreen, messagingTimeout);
    // A window without the full-screen attribute cannot be in full screen, so the write goes on.
    // Other errors leave the state unknown and refuse it.
    if (!fullScreen.ok()) {
        if (fullScreen.error() != ax::Error::attributeUnsupported)
            return WindowActionResult::failed(minimizationFailure(fullScreen.error()));
    } else {
        const bool* flag = ax::as<bool>(fullScreen.value());
        if (!flag) return WindowActionResult::failed(WindowActionFailure::unavailable);
        if (*flag) return WindowActionResult::failed(WindowActionFailure::unsupported);
    }
    const ax::Error error =
        accessibility_.setAttribute(window_, ax::attribute::minimized, ax::Value{minimized}, messagingTimeout);
    if (error != ax::Error::success) return WindowActionResult::failed(minimizationFailure(error));
    return WindowActionResult::performed();
}

Task<WindowActionResult> WindowMinimizationDriver::set(std::shared_ptr<WindowMinimizationBackend> backend,
                                                       bool minimized, double timeout) {
    const platform::CancellationToken token = co_await platform::currentCancellation();
    if (token.isCancelled()) co_return WindowActionResult::suppressed();
    auto& requests = context_.minimizationRequests;
    platform::Scheduler& scheduler = context_.scheduler();

    const std::uint64_t id = context_.nextRequestID();
    // Removing the older entry is the signal to stop: that request finds its id gone at its next
    // poll. Its coroutine still holds its own pointer to the backend.
    std::erase_if(requests, [&](const auto& entry) { return entry.second->isSameWindow(*backend); });
    requests[id] = backend;
    // Exits after the registration above go through leave, otherwise a finished request would stay
    // in the map. Erasing an id that a newer request already removed does nothing.
    const auto leave = [&](WindowActionResult result) {
        requests.erase(id);
        return result;
    };

    // Only a failure counts here. A window already in the wanted state is still written and must
    // still settle.
    if (const WindowMinimizedRead first = backend->read(); first.kind == WindowMinimizedRead::Kind::failed)
        co_return leave(WindowActionResult::failed(first.failure));
    if (const WindowActionResult written = backend->write(minimized);
        written.kind != WindowActionResult::Kind::performed)
        co_return leave(written);

    const double started = scheduler.uptime();
    // A timeout of 5 becomes 1.2 and 0 becomes 0.06. NaN is caught first because clamp would pass
    // it through, and the comparison with the deadline would then never be true.
    const double budget = std::isnan(timeout) ? minimumBudget : std::clamp(timeout, minimumBudget, standardTimeout);
    std::optional<double> settledSince;
    while (true) {
        if (token.isCancelled() || !requests.contains(id)) co_return leave(WindowActionResult::suppressed());
        const double now = scheduler.uptime();
        const WindowMinimizedRead state = backend->read();
        if (state.kind == WindowMinimizedRead::Kind::failed && state.failure != WindowActionFailure::unavailable)
            co_return leave(WindowActionResult::failed(state.failure));
        // A passing failure or the other state restarts the settling. Seen at 0, lost at 0.02 and
        // seen again at 0.04 s, the state is accepted at 0.08 s at the earliest.
        if (state.kind != WindowMinimizedRead::Kind::minimized || state.minimized != minimized) {
            settledSince.reset();
        } else if (!settledSince) {
            settledSince = now;
        } else if (now - *settledSince >= settleInterval - epsilon) {
            co_return leave(WindowActionResult::performed());
        }
        // Tested after the settling, so a state first seen at 0.02 s and still there at 0.06 s
        // succeeds even with the smallest budget.
        if (now >= started + budget - epsilon) {
            if (token.isCancelled() || !requests.contains(id)) co_return leave(WindowActionResult::suppressed());
            co_return leave(WindowActionResult::failed(WindowActionFailure::minimizationIncomplete));
        }
        if (!co_await scheduler.sleep(pollInterval)) co_return leave(WindowActionResult::suppressed());
    }
}

}  // namespace veskadock
