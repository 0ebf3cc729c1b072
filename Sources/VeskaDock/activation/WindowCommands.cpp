/*
 * Finds the one window a `WindowInfo` stands for and raises, closes, minimizes or toggles full
 * screen on it. The window is looked up by its number among the application's accessibility
 * elements, and failing that by comparing those elements with the window server's entry. Both
 * commands take a lease on the application instance before they change anything and give up as
 * suppressed once a newer request holds it. Accessibility errors are translated into window action
 * failures, and a close or full screen change counts only when its effect can be seen.
 */
#include "VeskaDock/activation/WindowCommands.h"

#include <cmath>

#include "Platform/Scheduler.h"
#include "Platform/WindowServer.h"
#include "VeskaDock/activation/WindowActionLease.h"
#include "VeskaDock/activation/WindowMinimization.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"

namespace veskadock::WindowCommands {

namespace ax = platform::ax;
using platform::Task;
using F = WindowActionFailure;

namespace {

// Calls `finish()` on every way out of the coroutine, including the early `co_return`s and the
// destruction of a suspended frame. It must be declared after its lease, so that it is destroyed
// first.
struct LeaseGuard {
    WindowActionLease& lease;
    ~LeaseGuard() { lease.finish(); }
};

// Accepts an entry only if both number and process agree, so a number that now belongs to another
// process is refused. Bounds are required; a missing name becomes an empty one, and a missing
// on-screen flag counts as off screen.
std::optional<zavorovu::WindowActionTarget> targetOf(const platform::WindowListEntry& entry, const WindowInfo& window) {
    if (!entry.number || *entry.number != window.id || !entry.ownerPid || *entry.ownerPid != window.pid)
        return std::nullopt;
    if (!entry.bounds) return std::nullopt;
    return zavorovu::WindowActionTarget{window.id, window.pid, entry.name.value_or(std::string()), *entry.bounds,
                                        entry.onScreen.value_or(false)};
}

// Returns nothing both for a failed read and for a value that is not a boolean. `error` is written
// only in the first case, so a caller that wants to tell them apart sets it to `success`
// beforehand.
std::optional<bool> readBool(platform::Accessibility& accessibility, const ax::Element& element, std::string_view name,
                             ax::Error* error = nullptr) {
    const auto value = accessibility.attribute(element, name, NativeWindowPlacementBackend::messagingTimeout);
    if (!value.ok()) {
        if (error) *error = value.error();
        return std::nullopt;
    }
    const bool* flag = ax::as<bool>(value.value());
    if (!flag) return std::nullopt;
    return *flag;
}

// A press that was taken may still be held up (a prompt to save keeps the window): the
// command counts once it shows.
Task<WindowActionResult> confirm(platform::Scheduler& scheduler, const WindowActionLease& lease,
                                 std::function<bool()> shows) {
    // Looks before it sleeps, so an immediate effect costs no wait and there is a last look when
    // the time is up. Only the sleeps are counted, not the time spent in `shows`.
    for (double waited = 0;; waited += confirmInterval) {
        // Asked before `shows`, so a superseded command is never reported as performed.
        if (!lease.current()) co_return WindowActionResult::suppressed();
        if (shows()) co_return WindowActionResult::performed();
        // The small tolerance absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999,
        // which would otherwise miss a limit of 1 and cost another sleep.
        if (waited >= confirmTimeout - 1e-9) co_return WindowActionResult::failed(F::rejected);
        if (!co_await scheduler.sleep(confirmInterval)) co_return WindowActionResult::suppressed();
    }
}

// An unknown process and a terminated one both come back as null, so callers need a single check.
platform::RunningApplicationPtr runningOwner(const FrontWindowServices& s, std::int32_t pid) {
    platform::RunningApplicationPtr application = s.workspace.runningApplication(pid);
    if (!application || application->isTerminated()) return nullptr;
    return application;
}

}  // namespace

// With `restored` set, every error becomes `restoredNotRaised`, because the window has already
// changed and the user should hear that. `cannotComplete` thus gives `unavailable` normally, but
// `restoredNotRaised` after a restore.
WindowActionResult mapped(ax::Error error, bool restored) {
    if (error == ax::Error::success) return WindowActionResult::performed();
    if (restored) return WindowActionResult::failed(F::restoredNotRaised);
    switch (error) {
        case ax::Error::apiDisabled: return WindowActionResult::failed(F::permission);
        case ax::Error::attributeUnsupported:
        case ax::Error::actionUnsupported:
        case ax::Error::notImplemented: return WindowActionResult::failed(F::unsupported);
        case ax::Error::cannotComplete: return WindowActionResult::failed(F::unavailable);
        case ax::Error::invalidUIElement: return WindowActionResult::failed(F::targetUnavailable);
        default: return WindowActionResult::failed(F::rejected);
    }
}

// Asks for the single window first and reads the full list only for a window recorded as off
// screen. An on-screen window absent from the first answer is taken as gone.
std::optional<zavorovu::WindowActionTarget> currentTarget(const FrontWindowServices& s, const WindowInfo& window) {
    if (s.context.backgroundTest() || !s.windowServer || window.id == 0) return std::nullopt;
    if (const auto entries = s.windowServer->windowEntries({window.id}))
        for (const auto& entry : *entries)
            if (auto target = targetOf(entry, window)) return target;
    if (window.onScreen) return std::nullopt;
    // A window off screen may be missing from the answer about it alone.
    if (const auto all = s.windowServer->windowList({.onScreenOnly = false, .excludeDesktopElements = true}))
        for (const auto& entry : *all)
            if (auto target = targetOf(entry, window)) return target;
    return std::nullopt;
}

// Identifies the window by number alone, so title and frame play no part. An element whose number
// cannot be read is passed over. Too many elements or a used-up budget ends the search with
// nothing.
std::optional<ax::Element> boundWindow(const FrontWindowServices& s, std::int32_t pid, std::uint32_t number) {
    if (number == 0) return std::nullopt;
    const ax::Element app = s.accessibility.applicationElement(pid);
    const auto list = s.accessibility.attribute(app, ax::attribute::windows, applicationTimeout);
    const std::vector<ax::Element>* elements = list.ok() ? ax::as<std::vector<ax::Element>>(list.value()) : nullptr;
    if (!elements || elements->size() > zavorovu::WindowTargetMatcher::maximumCandidates) return std::nullopt;
    platform::Scheduler& scheduler = s.context.scheduler();
    const double start = scheduler.uptime();
    for (const ax::Element& element : *elements) {
        // The budget is checked between elements, not during a call, so the last call may still
        // run past it.
        if (scheduler.uptime() >= start + lookupBudget) return std::nullopt;
        const auto found = s.accessibility.windowNumber(element, windowTimeout);
        if (found.ok() && found.value() == number) return element;
    }
    return std::nullopt;
}

// Tries the number first and falls back to comparing frames and titles with the window server's
// entry. `allowMinimizedTitleFallback` also makes the minimized state of the candidates available
// to the matcher when the target is off screen.
std::optional<ax::Element> axWindow(const FrontWindowServices& s, const WindowInfo& window,
                                    bool allowMinimizedTitleFallback) {
    if (s.context.backgroundTest() || !s.accessibility.isProcessTrusted() || window.id == 0) return std::nullopt;
    if (auto bound = boundWindow(s, window.pid, window.id)) return bound;
    const auto target = currentTarget(s, window);
    if (!target) return std::nullopt;
    const ax::Element app = s.accessibility.applicationElement(window.pid);
    const auto list = s.accessibility.attribute(app, ax::attribute::windows, applicationTimeout);
    // Points into `list`, which therefore has to live until the chosen element is copied out at
    // the end.
    const std::vector<ax::Element>* elements = list.ok() ? ax::as<std::vector<ax::Element>>(list.value()) : nullptr;
    if (!elements || elements->size() > zavorovu::WindowTargetMatcher::maximumCandidates) return std::nullopt;
    platform::Scheduler& scheduler = s.context.scheduler();
    const double start = scheduler.uptime();
    std::vector<zavorovu::WindowActionCandidate> candidates;
    for (const ax::Element& element : *elements) {
        // Gives up instead of matching over part of the list, since the unread rest could hold
        // another window that fits equally well.
        if (scheduler.uptime() >= start + lookupBudget) return std::nullopt;
        NativeWindowPlacementBackend reader(s.context, s.accessibility, s.pointer, element, [] { return true; });
        zavorovu::WindowActionCandidate candidate;
        candidate.frame = reader.readFrame();
        const auto title = s.accessibility.attribute(element, ax::attribute::title, windowTimeout);
        // A window without a title remains a candidate with its title unset. Any other error
        // abandons the search, because the comparison would rest on incomplete data.
        if (!title.ok() && title.error() != ax::Error::noValue && title.error() != ax::Error::attributeUnsupported)
            return std::nullopt;
        if (title.ok())
            if (const std::string* text = ax::as<std::string>(title.value())) candidate.title = *text;
        if (allowMinimizedTitleFallback && !target->onScreen)
            candidate.minimized = readBool(s.accessibility, element, ax::attribute::minimized).value_or(false);
        candidates.push_back(std::move(candidate));
    }
    // The check in the loop comes before each element's reads, so the time taken by the last
    // element is only noticed here.
    if (scheduler.uptime() >= start + lookupBudget) return std::nullopt;
    const auto index =
        zavorovu::WindowTargetMatcher::index(window.id, window.pid, target, candidates, allowMinimizedTitleFallback);
    if (!index) return std::nullopt;
    // The index fits `elements` because the loop adds exactly one candidate per element, in the
    // same order, or returns.
    return (*elements)[*index];
}

// Brings the application forward first and then the window. Everything that can refuse the request
// without touching the application is checked before the lease is taken.
Task<WindowActionResult> raise(const FrontWindowServices& s, WindowInfo window) {
    if (s.context.backgroundTest()) co_return WindowActionResult::suppressed();
    const platform::RunningApplicationPtr application = runningOwner(s, window.pid);
    if (!application) co_return WindowActionResult::failed(F::targetUnavailable);
    std::optional<ax::Element> element;
    // A window recorded with its minimized owner must still belong to that very process, as a
    // process number can be reused. It is then found by number only, without the frame and title
    // comparison.
    if (window.minimizedOwner) {
        if (*window.minimizedOwner != ReservationProcessIdentity(*application))
            co_return WindowActionResult::failed(F::targetUnavailable);
        if (!s.accessibility.isProcessTrusted()) co_return WindowActionResult::failed(F::permission);
        element = boundWindow(s, window.pid, window.id);
        if (!element) co_return WindowActionResult::failed(F::targetUnavailable);
    } else if (!currentTarget(s, window)) {
        co_return WindowActionResult::failed(F::targetUnavailable);
    }
    const platform::CancellationToken token = co_await platform::currentCancellation();
    WindowActionLease lease(s.context, applicationInstanceKey(*application), token);
    const LeaseGuard guard{lease};
    if (!lease.current()) co_return WindowActionResult::suppressed();
    // Activation comes before the permission check, so for a window without a recorded owner the
    // application still comes to the front when accessibility is not granted, and the result then
    // reports `permission`.
    s.workspace.unhide(*application);
    s.workspace.activate(*application, platform::ActivationOptions{true});
    if (!s.accessibility.isProcessTrusted()) co_return WindowActionResult::failed(F::permission);
    if (!element) element = axWindow(s, window, true);
    if (!element) co_return WindowActionResult::failed(F::targetUnavailable);
    const std::optional<bool> minimized = readBool(s.accessibility, *element, ax::attribute::minimized);
    if (!minimized) co_return WindowActionResult::failed(F::unavailable);
    // A minimized window has to be restored before it can be raised. The wait may outlast this
    // request, so the lease is asked again before the raise, and a failed restore is returned as
    // it is.
    if (*minimized) {
        // Named first: gcc 12 mishandles temporaries inside a co_await expression.
        std::shared_ptr<WindowMinimizationBackend> backend =
            std::make_shared<NativeWindowMinimizationBackend>(s.context, s.accessibility, *element, application);
        WindowMinimizationDriver driver(s.context);
        const WindowActionResult restored = co_await driver.set(std::move(backend), false, minimizeTimeout);
        if (!lease.current()) co_return WindowActionResult::suppressed();
        if (restored != WindowActionResult::performed()) co_return restored;
        co_return mapped(
            s.accessibility.performAction(*element, ax::action::raise, NativeWindowPlacementBackend::messagingTimeout),
            true);
    }
    co_return mapped(
        s.accessibility.performAction(*element, ax::action::raise, NativeWindowPlacementBackend::messagingTimeout));
}

// Unlike `raise`, this does not activate the application. Permission is checked first because
// every command works through accessibility, and the window is looked up without the minimized
// title fallback.
Task<WindowActionResult> control(const FrontWindowServices& s, WindowInfo window, std::string command) {
    if (s.context.backgroundTest()) co_return WindowActionResult::suppressed();
    if (!s.accessibility.isProcessTrusted()) co_return WindowActionResult::failed(F::permission);
    const std::optional<ax::Element> element = axWindow(s, window, false);
    if (!element) co_return WindowActionResult::failed(F::targetUnavailable);
    const platform::RunningApplicationPtr application = runningOwner(s, window.pid);
    if (!application) co_return WindowActionResult::failed(F::targetUnavailable);
    const platform::CancellationToken token = co_await platform::currentCancellation();
    WindowActionLease lease(s.context, applicationInstanceKey(*application), token);
    const LeaseGuard guard{lease};
    if (!lease.current()) co_return WindowActionResult::suppressed();
    platform::Scheduler& scheduler = s.context.scheduler();
    constexpr double timeout = NativeWindowPlacementBackend::messagingTimeout;

    if (command == "close") {
        const auto button = s.accessibility.attribute(*element, ax::attribute::closeButton, timeout);
        if (!button.ok()) co_return mapped(button.error());
        const ax::Element* press = ax::as<ax::Element>(button.value());
        if (!press) co_return WindowActionResult::failed(F::unsupported);
        // Success here means only that the press was accepted; the window may remain, so the
        // result comes from `confirm`.
        const ax::Error pressed = s.accessibility.performAction(*press, ax::action::press, timeout);
        if (pressed != ax::Error::success) co_return mapped(pressed);
        // Only `invalidUIElement` proves that the window is gone. Other errors, such as an
        // application too busy to answer, keep the wait going.
        const std::function<bool()> gone = [&] {
            const auto role = s.accessibility.attribute(*element, ax::attribute::role, timeout);
            return !role.ok() && role.error() == ax::Error::invalidUIElement;
        };
        const WindowActionResult result = co_await confirm(scheduler, lease, gone);
        co_return result;
    }
    if (command == "minimize") {
        std::shared_ptr<WindowMinimizationBackend> backend =
            std::make_shared<NativeWindowMinimizationBackend>(s.context, s.accessibility, *element, application);
        WindowMinimizationDriver driver(s.context);
        const WindowActionResult result = co_await driver.set(std::move(backend), true, minimizeTimeout);
        // The driver's result is dropped if a newer request took over during the wait, since that
        // request now reports for the window.
        co_return lease.current() ? result : WindowActionResult::suppressed();
    }
    if (command == "fullscreen") {
        ax::Error error = ax::Error::success;
        const std::optional<bool> now = readBool(s.accessibility, *element, ax::attribute::fullScreen, &error);
        // `error` still being `success` means the read worked but gave no boolean, which is
        // reported as `unavailable`; a real error is translated.
        if (!now) co_return error != ax::Error::success ? mapped(error) : WindowActionResult::failed(F::unavailable);
        // Fixed once from the state before the write, so later looks compare with a steady goal: a
        // window not in full screen gives `wanted` true.
        const bool wanted = !*now;
        const ax::Error written =
            s.accessibility.setAttribute(*element, ax::attribute::fullScreen, ax::Value{wanted}, timeout);
        if (written != ax::Error::success) co_return mapped(written);
        // A failed read yields an empty optional, which equals neither true nor false, so it
        // counts as not yet flipped even when `wanted` is false.
        const std::function<bool()> flipped = [&] {
            return readBool(s.accessibility, *element, ax::attribute::fullScreen) == wanted;
        };
        const WindowActionResult result = co_await confirm(scheduler, lease, flipped);
        co_return result;
    }
    // An unknown command ends here without having touched the window, and the guard frees the
    // lease.
    co_return WindowActionResult::failed(F::unsupported);
}

}  // namespace veskadock::WindowCommands
