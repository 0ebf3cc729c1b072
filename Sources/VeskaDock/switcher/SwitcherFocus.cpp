/*
 * Brings a chosen window to the front and checks that it got there. `switchTo` finds the window's
 * Accessibility element, makes it visible if hidden or minimized, then fronts it and confirms the
 * result, in at most two rounds. A window without an element goes to the general raise instead,
 * whose result is passed on as it is. The work is a coroutine that uses the object's references
 * after each pause, so the object and its services must outlive the task.
 */
#include "VeskaDock/switcher/SwitcherFocus.h"

#include <memory>

#include "VeskaDock/activation/WindowCommands.h"
#include "VeskaDock/activation/WindowMinimization.h"

namespace veskadock {

namespace ax = platform::ax;

WindowInfo windowInfo(const SwitcherWindow& window) {
    WindowInfo info;
    info.id = window.id;
    info.pid = window.pid;
    info.title = window.title;
    info.bounds = window.bounds;
    // A card without a state counts as on screen, and so does a full-screen one; any other state
    // makes this false.
    info.onScreen = !window.state || window.state == SwitcherWindowState::fullScreen;
    info.hidden = window.state == SwitcherWindowState::hidden;
    info.nativeTitle = window.title;
    info.minimizedOwner = window.minimizedOwner;
    return info;
}

SwitcherFocus::SwitcherFocus(WindowActionsContext& context, platform::Workspace& workspace,
                             platform::Accessibility& accessibility, platform::WindowServer& windowServer, Raise raise)
    : context_(context),
      workspace_(workspace),
      accessibility_(accessibility),
      windowServer_(windowServer),
      raise_(std::move(raise)) {}

// The returned callable shares ownership of the services, so they live as long as it does.
SwitcherFocus::Raise SwitcherFocus::generalRaise(std::shared_ptr<const FrontWindowServices> services) {
    return [services = std::move(services)](WindowInfo window) {
        return WindowCommands::raise(*services, std::move(window));
    };
}

// Asks the application for its windows and compares numbers one by one. Each call has its own
// short timeout: ten windows may take up to about 0.08 + 10 × 0.04 = 0.48 s. A window whose number
// cannot be read is passed over, while a failed list gives none.
std::optional<ax::Element> SwitcherFocus::element(std::int32_t pid, std::uint32_t number) const {
    const auto windows =
        accessibility_.attribute(accessibility_.applicationElement(pid), ax::attribute::windows, applicationTimeout);
    if (!windows.ok()) return std::nullopt;
    const auto* elements = ax::as<std::vector<ax::Element>>(windows.value());
    if (!elements) return std::nullopt;
    for (const auto& window : *elements) {
        const auto found = accessibility_.windowNumber(window, windowTimeout);
        if (found.ok() && found.value() == number) return window;
    }
    return std::nullopt;
}

std::vector<std::pair<std::int32_t, std::uint32_t>> SwitcherFocus::frontRows() const {
    std::vector<std::pair<std::int32_t, std::uint32_t>> rows;
    const auto list = windowServer_.windowList({.onScreenOnly = true, .excludeDesktopElements = true});
    if (!list) return rows;
    for (const auto& entry : *list) {
        // Rows lacking an owner or number could not be matched to a card, so they are dropped; the
        // order of the rest is kept, which `confirmed` relies on.
        if (entry.layer != 0 || !entry.ownerPid || !entry.number) continue;
        rows.emplace_back(*entry.ownerPid, *entry.number);
    }
    return rows;
}

void SwitcherFocus::front(const ax::Element& element, const platform::RunningApplication& application) {
    // Errors are left to the confirmation, which decides the result.
    accessibility_.setAttribute(element, ax::attribute::main, ax::Value{true}, windowTimeout);
    accessibility_.performAction(element, ax::action::raise, windowTimeout);
    workspace_.activate(application, {});
    // The activation may have fronted the application's other front window.
    accessibility_.performAction(element, ax::action::raise, windowTimeout);
}

// The application must be frontmost and its first row must be this window. With rows (7, 30), (5,
// 12), (5, 11) and process 5 frontmost, 12 is confirmed and 11 is not; rows of other processes are
// skipped.
bool SwitcherFocus::confirmed(std::int32_t pid, std::uint32_t number) const {
    const auto frontmost = workspace_.frontmostApplication();
    if (!frontmost || frontmost->pid() != pid) return false;
    for (const auto& [owner, window] : frontRows()) {
        if (owner == pid) return window == number;
    }
    return false;
}

platform::Task<WindowActionResult> SwitcherFocus::switchTo(SwitcherWindow window) {
    if (context_.backgroundTest()) co_return WindowActionResult::suppressed();
    const auto application = workspace_.runningApplication(window.pid);
    if (!application || application->isTerminated()) {
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    }
    // Tested before the element lookup so that a missing permission is reported as such, not as a
    // missing window.
    if (!accessibility_.isProcessTrusted()) co_return WindowActionResult::failed(WindowActionFailure::permission);

    const auto target = element(window.pid, window.id);
    if (!target) {
        if (!raise_) co_return WindowActionResult::failed(WindowActionFailure::noWindow);
        // Named first: gcc 12 frees temporaries inside an awaited call twice.
        WindowInfo info = windowInfo(window);
        co_return co_await raise_(std::move(info));
    }
    if (application->isHidden()) workspace_.unhide(*application);

    const auto minimized = accessibility_.attribute(*target, ax::attribute::minimized, windowTimeout);
    // If the flag cannot be read or is not a boolean, the window is treated as not minimized and
    // the switch goes on.
    if (minimized.ok()) {
        if (const auto* flag = ax::as<bool>(minimized.value()); flag && *flag) {
            WindowMinimizationDriver driver(context_);
            auto backend =
                std::make_shared<NativeWindowMinimizationBackend>(context_, accessibility_, *target, application);
            const auto restored = co_await driver.set(std::move(backend), false, restoreTimeout);
            // A restore that does not succeed ends the switch with its own result; nothing is
            // raised or activated.
            if (restored.kind != WindowActionResult::Kind::performed) co_return restored;
        }
    }

    auto& scheduler = context_.scheduler();
    // The pauses add up to at most 0.12 + 0.15 + 0.12 = 0.39 s. Termination is tested in each
    // round because the application may quit during the restore or a pause.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) co_await scheduler.sleep(retryDelay);
        if (application->isTerminated()) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
        front(*target, *application);
        // An interrupted pause does not stop the sequence.
        co_await scheduler.sleep(confirmDelay);
        if (confirmed(window.pid, window.id)) co_return WindowActionResult::performed();
    }
    co_return WindowActionResult::failed(WindowActionFailure::rejected);
}

}  // namespace veskadock
