/*
 * Gathers the running processes that share one application path and presents their windows as a
 * single list. applicationProcesses finds the processes; the backend class holds one
 * FrontWindowBackend per process and passes requests on to them. snapshot puts the process key in
 * front of each window id, and setMinimized and raise use that prefix to send the id back to the
 * process it came from. Ids handed to them therefore have to come from snapshot, and a process key
 * must not change in between.
 */
#include "VeskaDock/activation/ApplicationFrontWindows.h"

#include <algorithm>
#include <utility>

namespace veskadock {

namespace {

// Keys made by applicationInstanceKey hold a pid, a slash and a launch time, so this character
// does not occur in them and marks where the key ends.
constexpr char separator = '#';

}  // namespace

std::vector<platform::RunningApplicationPtr> applicationProcesses(platform::Workspace& workspace,
                                                                  const platform::RunningApplicationPtr& application) {
    if (!application) return {};
    std::vector<platform::RunningApplicationPtr> processes{application};
    // An application without a path cannot be matched with others, so it is returned alone.
    const std::string path = application->bundlePath().value_or(std::string());
    if (path.empty()) return processes;
    std::vector<platform::RunningApplicationPtr> others;
    // The pid test keeps `application` from being listed twice, since it already stands first.
    for (const auto& running : workspace.runningApplications())
        if (running && running->pid() != application->pid() && !running->isTerminated() &&
            running->bundlePath() == path)
            others.push_back(running);
    // In process order, so that a window list keeps its order from one click to the next.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a->pid() < b->pid(); });
    processes.insert(processes.end(), others.begin(), others.end());
    return processes;
}

std::string applicationWindowsKey(const std::string& entryPath) { return "application:" + entryPath; }

ApplicationFrontWindowBackend::ApplicationFrontWindowBackend(std::string key,
                                                             std::vector<std::shared_ptr<FrontWindowBackend>> processes)
    : key_(std::move(key)), processes_(std::move(processes)) {
    // The merged order does not depend on the caller's order. Keys compare as text, so "10/5.0"
    // comes before "9/5.0".
    std::sort(processes_.begin(), processes_.end(), [](const auto& a, const auto& b) { return a->key() < b->key(); });
}

bool ApplicationFrontWindowBackend::trusted() const {
    // all_of holds for an empty list, so having no process is ruled out separately.
    return !processes_.empty() && std::ranges::all_of(processes_, [](const auto& each) { return each->trusted(); });
}

FrontWindowRead ApplicationFrontWindowBackend::snapshot() {
    FrontWindowSnapshot merged;
    std::optional<FrontWindowRead> failure;
    std::optional<std::string> firstMain;
    bool read = false;
    for (const auto& process : processes_) {
        const FrontWindowRead one = process->snapshot();
        // A process that cannot be read now leaves its windows out; the others still cycle.
        if (!one.ok()) {
            if (!failure) failure = one;
            continue;
        }
        read = true;
        const FrontWindowSnapshot& snapshot = one.snapshot();
        const auto named = [&process](const std::optional<std::string>& id) -> std::optional<std::string> {
            if (!id) return std::nullopt;
            return process->key() + separator + *id;
        };
        for (FrontActionWindow window : snapshot.windows) {
            window.id = process->key() + separator + window.id;
            merged.windows.push_back(std::move(window));
        }
        // Focused and main are replaced together, so both name windows of the same process. If
        // several processes report a focus, the last one read wins.
        if (snapshot.focused || snapshot.focusedUnsupported) {
            merged.focused = named(snapshot.focused);
            merged.main = named(snapshot.main);
            merged.focusedUnsupported = snapshot.focusedUnsupported;
        }
        if (!firstMain) firstMain = named(snapshot.main);
    }
    // One readable process is enough for success. Otherwise the first failure is returned, or
    // unavailable when there are no processes.
    if (!read) return failure.value_or(FrontWindowRead{FrontWindowReadFailure::unavailable});
    if (!merged.focused && !merged.focusedUnsupported) merged.main = firstMain;
    return {std::move(merged)};
}

bool ApplicationFrontWindowBackend::hide() {
    bool hidden = !processes_.empty();
    // The call stands left of &&, so the remaining processes are still asked to hide after one has
    // refused.
    for (const auto& process : processes_) hidden = process->hide() && hidden;
    return hidden;
}

std::pair<FrontWindowBackend*, std::string> ApplicationFrontWindowBackend::owner(const std::string& id) const {
    for (const auto& process : processes_) {
        // The separator belongs to the prefix: "12/5.0#window-1" matches key "12/5.0" and yields
        // "window-1", while key "12/5" does not match.
        const std::string prefix = process->key() + separator;
        if (id.starts_with(prefix)) return {process.get(), id.substr(prefix.size())};
    }
    return {nullptr, {}};
}

platform::Task<WindowActionResult> ApplicationFrontWindowBackend::setMinimized(std::string id, bool minimized) {
    const auto [process, own] = owner(id);
    if (!process) co_return WindowActionResult::failed(WindowActionFailure::unavailable);
    // Named first: gcc 12 mishandles temporaries inside a co_await expression.
    std::string asked = own;
    const WindowActionResult result = co_await process->setMinimized(std::move(asked), minimized);
    co_return result;
}

bool ApplicationFrontWindowBackend::raise(const std::string& id) {
    const auto [process, own] = owner(id);
    return process && process->raise(own);
}

}  // namespace veskadock
